#pragma once

// One build of a unit: its model, build name, module versions, hardware
// configuration word and its position in the name tables (NameTables.h).
// The upgrade setup keeps two: the build detected on the unit and the build
// selected to be loaded. Operations report failure by their result only and leave
// the build unchanged then. Not thread-safe: one thread at a time.

#include <cstdint>
#include <vector>
#include <wx/string.h>

class wxChoice;

class CBuildInfo
{
public:
    // One entry of a choice row as the hardware page offers it.
    struct ChoiceEntry
    {
        wxString name; // the table text
        int index;     // its index in the table (the choice item's client data)
    };

    CBuildInfo();
    virtual ~CBuildInfo();

    // All strings empty, the configuration word 0, the four indexes -1.
    void Clear();

    // Sets the model when name is one of ModelNames (letter case ignored); the name
    // is kept exactly as passed. False for an unknown name.
    bool SetModel(const wxString& name);

    // Sets the video board (index into BoardNames/VideoBoardNames) and the tuner
    // (index into TunerNames) and composes m_build = model_board_tuner in upper
    // case. False when no model is set, an index is outside its table or the model
    // does not allow the board or the tuner.
    bool SetVideoAndTuner(int video, int tuner);

    // Sets video board and tuner from a build name such as "R514_ZN782M_XM" (the
    // model part is not looked at). "ZN782M" is the HX420 (index 3) when the top
    // hexadecimal digit of m_hardwareConfig is 1, else the HX450 (index 4): read
    // the configuration word first. False when board or tuner are unknown or not
    // allowed on the model.
    bool SetBuild(const wxString& build);

    // Sets the DSP board (index into DspBoardNames) when the model allows it.
    bool SetDspBoard(int index);

    // Derives the DSP board from m_dspVersion: a version "v1.02c" means KD300,
    // "v1.02e" KD300nz, "v1.05d" KD600nz (letter as written, lower case), any other
    // form KD600. Then SetDspBoard with it.
    bool SetDspBoardFromVersion();

    // m_hardwareConfig = the text's value when it is exactly eight hexadecimal
    // digits; otherwise 0 and false.
    bool ParseHardwareConfig(const wxString& text);

    // The name of the build's entry in ChoiceRows[row] (row 0 DSP board, 1 video
    // board, 2 tuner, 3 model), or the translated "unknown" when the index (or the
    // row) is out of range.
    wxString GetChoiceName(int row) const;

    // Display name of a module kind (MODULE_MAIN..MODULE_UART): the ModuleNames
    // text, except that MODULE_VIDEO_MCU is "Video" unless the video board is the
    // HX600 (index 5). Translated "unknown" for a kind outside 0..5.
    wxString GetModuleName(int kind) const;

    // What a drop-down list of row `row` offers for this build: the row's entries in
    // table order that the model allows (the model row, 3, is never filtered; with
    // no model set rows 0 to 2 offer nothing; an unknown row offers nothing).
    // selection is the position in entries to select: the build's own entry for the
    // row; failing that the entry named previousSelection (letter case ignored);
    // failing that 0; -1 when entries is empty.
    void GetChoiceEntries(int row, const wxString& previousSelection,
                          std::vector<ChoiceEntry>& entries, int& selection) const;

    // Refills a choice control with GetChoiceEntries, given the control's current
    // selection text; each item carries its table index as untyped client data
    // (read it back with GetChoiceClientIndex). GUI thread only. Defined in the
    // library rxx4_setup_gui.
    void FillChoice(wxChoice* choice, int row) const;

    // The table index stored by FillChoice in item `item` of the control, or -1
    // when the item does not exist (for example wxNOT_FOUND). In rxx4_setup_gui.
    static int GetChoiceClientIndex(const wxChoice* choice, int item);

    wxString m_model;        // as passed to SetModel
    wxString m_build;        // "R514_ZN782_XM": model_board_tuner in upper case
    wxString m_mainVersion;  // "Main.Version"
    wxString m_lcdVersion;   // not queried
    wxString m_dspVersion;   // "DSP.Version"
    wxString m_videoVersion; // "Video.Version"
    wxString m_videoMcuVersion;
    wxString m_videoVxpVersion;
    wxString m_uartVersion;
    uint32_t m_hardwareConfig; // "Video.Config", 8 hexadecimal digits
    int m_dspBoard;            // index into DspBoardNames, -1 = none
    int m_videoBoard;          // index into BoardNames / VideoBoardNames, -1 = none
    int m_tuner;               // index into TunerNames, -1 = none
    int m_modelIndex;          // index into ModelNames, -1 = none

private:
    // The model's allowed-entry mask for choice rows 0 to 2, or 0 without a model.
    unsigned OptionMask(int row) const;
    // The index member that belongs to a choice row, or -1 for an unknown row.
    int RowIndex(int row) const;
};
