#include "NameTables.h"

const wxChar* const ModuleNames[MODULE_COUNT] = {wxT("Main"),      wxT("LCD"),       wxT("DSP"),
                                                 wxT("Video MCU"), wxT("Video VXP"), wxT("UART")};

const wxChar* const ModelNames[MODEL_COUNT] = {wxT("R224"), wxT("R514"), wxT("R516"), wxT("R534"),
                                               wxT("R544")};

const wxChar* const BoardNames[BOARD_COUNT] = {wxT("RXX9"),   wxT("ZN14"),   wxT("ZN782"),
                                               wxT("ZN782M"), wxT("ZN782M"), wxT("VXP")};

const wxChar* const VideoBoardNames[BOARD_COUNT] = {wxT("R511/R521"), wxT("R231/R531/R541"),
                                                    wxT("HX400"),     wxT("HX420"),
                                                    wxT("HX450"),     wxT("HX600")};

const wxChar* const TunerNames[TUNER_COUNT] = {wxT("None"), wxT("XM"), wxT("DAB")};

const wxChar* const DspBoardNames[DSP_BOARD_COUNT] = {wxT("KD300"), wxT("KD300nz"), wxT("KD600"),
                                                      wxT("KD600nz")};

const ChoiceRow ChoiceRows[CHOICE_ROW_COUNT] = {{DSP_BOARD_COUNT, DspBoardNames},
                                                {BOARD_COUNT, VideoBoardNames},
                                                {TUNER_COUNT, TunerNames},
                                                {MODEL_COUNT, ModelNames}};

// DSP boards, video boards, tuners. No model carries the two oldest video boards
// (entries 0 and 1); only the R516 comes without a satellite tuner, and it has no
// XM option at all.
const unsigned ModelOptions[MODEL_COUNT][3] = {
    {0x0F, 0x10, 0x06}, // R224: HX450; XM, DAB
    {0x0F, 0x1C, 0x06}, // R514: HX400, HX420, HX450; XM, DAB
    {0x0F, 0x18, 0x05}, // R516: HX420, HX450; None, DAB
    {0x0F, 0x10, 0x06}, // R534: HX450; XM, DAB
    {0x0F, 0x10, 0x06}, // R544: HX450; XM, DAB
};

const wxChar ModelFamilyName[] = wxT("RXX4");

int FindName(const wxString& text, const wxChar* const* table, int count)
{
    if (table == nullptr)
        return -1;
    for (int i = 0; i < count; ++i)
    {
        if (text.CmpNoCase(table[i]) == 0)
            return i;
    }
    return -1;
}
