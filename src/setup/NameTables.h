#pragma once

// Fixed name tables of the unit family: models, boards, tuners, which
// combinations each model allows, and the module kinds of a load.
// Every table holds wide texts; names are compared without regard to case.

#include <wx/defs.h>
#include <wx/string.h>

// Module kinds: index of CUpgradeSetup::m_loadModule, m_moduleResult and ModuleNames.
enum
{
    MODULE_MAIN = 0,
    MODULE_LCD = 1,
    MODULE_DSP = 2,
    MODULE_VIDEO_MCU = 3,
    MODULE_VIDEO_VXP = 4,
    MODULE_UART = 5,
    MODULE_COUNT = 6
};

// Table sizes.
enum
{
    MODEL_COUNT = 5,
    BOARD_COUNT = 6, // BoardNames and VideoBoardNames
    TUNER_COUNT = 3,
    DSP_BOARD_COUNT = 4,
    CHOICE_ROW_COUNT = 4
};

// Entries of BoardNames / VideoBoardNames (CBuildInfo::m_videoBoard).
enum
{
    VIDEO_BOARD_RXX9 = 0,
    VIDEO_BOARD_ZN14 = 1,
    VIDEO_BOARD_HX400 = 2, // the ZN782 board
    VIDEO_BOARD_HX420 = 3, // the ZN782M board, told apart by the configuration word
    VIDEO_BOARD_HX450 = 4, // the ZN782M board
    VIDEO_BOARD_HX600 = 5  // the VXP board
};

// Rows of ChoiceRows (and of ModelOptions for rows 0 to 2); each belongs to the
// CBuildInfo index member of the same position.
enum
{
    CHOICE_ROW_DSP = 0,   // DspBoardNames, CBuildInfo::m_dspBoard
    CHOICE_ROW_VIDEO = 1, // VideoBoardNames, CBuildInfo::m_videoBoard
    CHOICE_ROW_TUNER = 2, // TunerNames, CBuildInfo::m_tuner
    CHOICE_ROW_MODEL = 3  // ModelNames, CBuildInfo::m_modelIndex (never filtered)
};

// "Main", "LCD", "DSP", "Video MCU", "Video VXP", "UART".
extern const wxChar* const ModuleNames[MODULE_COUNT];

// "R224", "R514", "R516", "R534", "R544".
extern const wxChar* const ModelNames[MODEL_COUNT];

// Video board part of a build name: "RXX9", "ZN14", "ZN782", "ZN782M", "ZN782M", "VXP".
// Entries 3 (HX420) and 4 (HX450) are one board family told apart by the hardware
// configuration word.
extern const wxChar* const BoardNames[BOARD_COUNT];

// The same boards as the user knows them: "R511/R521", "R231/R531/R541", "HX400",
// "HX420", "HX450", "HX600".
extern const wxChar* const VideoBoardNames[BOARD_COUNT];

// "None", "XM", "DAB".
extern const wxChar* const TunerNames[TUNER_COUNT];

// "KD300", "KD300nz", "KD600", "KD600nz"; also the names of the four DSP image sets.
extern const wxChar* const DspBoardNames[DSP_BOARD_COUNT];

struct ChoiceRow
{
    int count;
    const wxChar* const* names;
};

// Row 0 DspBoardNames, row 1 VideoBoardNames, row 2 TunerNames, row 3 ModelNames.
extern const ChoiceRow ChoiceRows[CHOICE_ROW_COUNT];

// Per model (index into ModelNames), three bit masks for choice rows 0 to 2:
// bit i set = entry i of that row is allowed on the model.
extern const unsigned ModelOptions[MODEL_COUNT][3];

// "RXX4": stands for the model in page texts before a unit is known.
extern const wxChar ModelFamilyName[];

// Index of the first entry of table[0..count) equal to text without regard to case,
// or -1 when there is none (also for a null table or a count of 0 or less).
int FindName(const wxString& text, const wxChar* const* table, int count);
