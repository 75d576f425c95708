#pragma once

// The upgrade selection page: for each firmware module of the unit the version
// found on it, the latest version the program carries and a box to load it.
//
// Rows, in module-kind order (MODULE_MAIN .. MODULE_UART): Main, LCD, DSP,
// Video 1, Video 2, UART. A box starts ticked when the latest version is newer
// than the detected one, or when the two cannot be compared (CompareVersions of
// latest and detected > 0). The LCD and UART rows are always hidden; the video
// rows depend on the selected video board kind: kinds 2 to 4 (HX400, HX420,
// HX450) show one row "Video", kind 5 (HX600) two rows "Video MCU" and "Video
// VXP", any other kind none. A hidden row hides all four cells and keeps its
// box unticked.
//
// Reads the setup once, while it is built, and never writes it. Built hidden
// as a child of the wizard dialog, which shows and destroys it. GUI thread only.

#include "NameTables.h"

#include <wx/panel.h>

class CUpgradeSetup;
class wxCheckBox;
class wxStaticText;

class SelectUpgradePanel : public wxPanel
{
public:
    // Control ids, taken from the toolkit's id counter once at start-up; each
    // control's window name is its id's name.
    static const long ID_STATICTEXT1;  // introduction
    static const long ID_STATICTEXT11; // header "Firmware"
    static const long ID_STATICTEXT5;  // header "Detected Version"
    static const long ID_STATICTEXT6;  // header "Latest Version"
    static const long ID_STATICTEXT7;  // header "Load?"
    static const long ID_MAIN_NAME, ID_MAIN_DETECTED, ID_MAIN_LATEST, ID_MAIN_LOAD;
    static const long ID_LCD_NAME, ID_LCD_DETECTED, ID_LCD_LATEST, ID_LCD_LOAD;
    static const long ID_DSP_NAME, ID_DSP_DETECTED, ID_DSP_LATEST, ID_DSP_LOAD;
    static const long ID_VIDEO_NAME_1, ID_VIDEO_DETECTED_1, ID_VIDEO_LATEST_1, ID_VIDEO_LOAD_1;
    static const long ID_VIDEO_NAME_2, ID_VIDEO_DETECTED_2, ID_STATICTEXT17, ID_VIDEO_LOAD_2;
    static const long ID_UART_NAME, ID_UART_DETECTED, ID_UART_LATEST, ID_UART_LOAD;

    // Builds and fills the page from setup's m_detected (detected versions) and
    // m_selected (latest versions, video board kind).
    SelectUpgradePanel(wxWindow* parent, const CUpgradeSetup* setup);

    // Whether the box of a module kind's row is ticked; false for a kind outside 0..5.
    bool IsLoadTicked(int kind) const;

    wxStaticText* m_introduction = nullptr;
    wxStaticText* m_headers[4] = {};
    // By module kind.
    wxStaticText* m_name[MODULE_COUNT] = {};
    wxStaticText* m_detected[MODULE_COUNT] = {};
    wxStaticText* m_latest[MODULE_COUNT] = {};
    wxCheckBox* m_load[MODULE_COUNT] = {};

private:
    void BuildControls();
    void Fill();
    // Shows a row with its two versions; the box is ticked when latest is to be
    // loaded over detected.
    void ShowVersions(int kind, const wxString& detected, const wxString& latest);
    // Hides all four cells of a row.
    void HideRow(int kind);

    const CUpgradeSetup* m_setup;

    wxDECLARE_EVENT_TABLE();
};
