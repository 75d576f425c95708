#include "CBuildInfo.h"

#include "NameTables.h"

#include <wx/intl.h>
#include <wx/regex.h>

namespace
{

bool BitSet(unsigned mask, int bit)
{
    return bit >= 0 && bit < 32 && (mask & (1u << bit)) != 0;
}

} // namespace

CBuildInfo::CBuildInfo()
{
    Clear();
}

CBuildInfo::~CBuildInfo() = default;

void CBuildInfo::Clear()
{
    m_model.clear();
    m_build.clear();
    m_mainVersion.clear();
    m_lcdVersion.clear();
    m_dspVersion.clear();
    m_videoVersion.clear();
    m_videoMcuVersion.clear();
    m_videoVxpVersion.clear();
    m_uartVersion.clear();
    m_hardwareConfig = 0;
    m_dspBoard = -1;
    m_videoBoard = -1;
    m_tuner = -1;
    m_modelIndex = -1;
}

unsigned CBuildInfo::OptionMask(int row) const
{
    if (m_modelIndex < 0 || m_modelIndex >= MODEL_COUNT || row < 0 || row > CHOICE_ROW_TUNER)
        return 0;
    return ModelOptions[m_modelIndex][row];
}

int CBuildInfo::RowIndex(int row) const
{
    switch (row)
    {
    case CHOICE_ROW_DSP:
        return m_dspBoard;
    case CHOICE_ROW_VIDEO:
        return m_videoBoard;
    case CHOICE_ROW_TUNER:
        return m_tuner;
    case CHOICE_ROW_MODEL:
        return m_modelIndex;
    default:
        return -1;
    }
}

bool CBuildInfo::SetModel(const wxString& name)
{
    const int index = FindName(name, ModelNames, MODEL_COUNT);
    if (index < 0)
        return false;
    m_modelIndex = index;
    m_model = name;
    return true;
}

bool CBuildInfo::SetVideoAndTuner(int video, int tuner)
{
    // Out-of-range indexes and a missing model fall out here: their masks or bits
    // are clear.
    if (video >= BOARD_COUNT || tuner >= TUNER_COUNT ||
        !BitSet(OptionMask(CHOICE_ROW_VIDEO), video) ||
        !BitSet(OptionMask(CHOICE_ROW_TUNER), tuner))
        return false;
    m_build = (m_model + wxT("_") + BoardNames[video] + wxT("_") + TunerNames[tuner]).Upper();
    m_videoBoard = video;
    m_tuner = tuner;
    return true;
}

bool CBuildInfo::SetBuild(const wxString& build)
{
    const int firstSep = build.Find(wxT('_'));
    const wxString rest = firstSep == wxNOT_FOUND ? wxString() : build.Mid(firstSep + 1);
    const wxString board = rest.BeforeFirst(wxT('_'));
    const wxString tuner = rest.AfterLast(wxT('_'));

    int video = FindName(board, BoardNames, BOARD_COUNT);
    const int tunerIndex = FindName(tuner, TunerNames, TUNER_COUNT);

    // The ZN782M board comes in two variants; the configuration word's top
    // hexadecimal digit 1 marks the HX420, anything else is the HX450.
    if (video == VIDEO_BOARD_HX420 && (m_hardwareConfig >> 28) != 1)
        video = VIDEO_BOARD_HX450;

    if (video < 0 || tunerIndex < 0)
        return false;
    return SetVideoAndTuner(video, tunerIndex);
}

bool CBuildInfo::SetDspBoard(int index)
{
    if (index >= DSP_BOARD_COUNT || !BitSet(OptionMask(CHOICE_ROW_DSP), index))
        return false;
    m_dspBoard = index;
    return true;
}

bool CBuildInfo::SetDspBoardFromVersion()
{
    // The DSP firmware's letter tells the board: c KD300, e KD300nz, d KD600nz;
    // every other version form runs on the KD600. The letter test is exact: only
    // the lower-case letters count.
    int index = 2;
    wxRegEx pattern(wxT("^v[1-9]\\.[0-9][0-9]"), wxRE_EXTENDED | wxRE_ICASE | wxRE_NOSUB);
    if (pattern.IsValid() && pattern.Matches(m_dspVersion) && m_dspVersion.length() > 5)
    {
        switch (m_dspVersion[5].GetValue())
        {
        case wxT('c'):
            index = 0;
            break;
        case wxT('e'):
            index = 1;
            break;
        case wxT('d'):
            index = 3;
            break;
        default:
            index = 2;
            break;
        }
    }
    return SetDspBoard(index);
}

bool CBuildInfo::ParseHardwareConfig(const wxString& text)
{
    m_hardwareConfig = 0;
    if (text.length() != 8)
        return false;
    // Every character must be a hexadecimal digit: a sign, a "0x" prefix or white
    // space that a number conversion would accept are refused.
    uint32_t value = 0;
    for (const wxUniChar ch : text)
    {
        const wxUniChar::value_type c = ch.GetValue();
        uint32_t digit = 0;
        if (c >= wxT('0') && c <= wxT('9'))
            digit = c - wxT('0');
        else if (c >= wxT('a') && c <= wxT('f'))
            digit = c - wxT('a') + 10;
        else if (c >= wxT('A') && c <= wxT('F'))
            digit = c - wxT('A') + 10;
        else
            return false;
        value = (value << 4) | digit;
    }
    m_hardwareConfig = value;
    return true;
}

wxString CBuildInfo::GetChoiceName(int row) const
{
    if (row < 0 || row >= CHOICE_ROW_COUNT)
        return _("unknown");
    const int index = RowIndex(row);
    if (index < 0 || index >= ChoiceRows[row].count)
        return _("unknown");
    return ChoiceRows[row].names[index];
}

wxString CBuildInfo::GetModuleName(int kind) const
{
    if (kind < 0 || kind >= MODULE_COUNT)
        return _("unknown");
    // The HX600 has a separate video processor module, so only there is the
    // video board's microcontroller named as such.
    if (kind == MODULE_VIDEO_MCU && m_videoBoard != VIDEO_BOARD_HX600)
        return wxT("Video");
    return ModuleNames[kind];
}

void CBuildInfo::GetChoiceEntries(int row, const wxString& previousSelection,
                                  std::vector<ChoiceEntry>& entries, int& selection) const
{
    entries.clear();
    selection = -1;
    if (row < 0 || row >= CHOICE_ROW_COUNT)
        return;

    const ChoiceRow& table = ChoiceRows[row];
    const unsigned mask = row == CHOICE_ROW_MODEL ? ~0u : OptionMask(row);
    const int own = RowIndex(row);
    wxString wanted = previousSelection;
    for (int i = 0; i < table.count; ++i)
    {
        if (!BitSet(mask, i))
            continue;
        if (i == own)
            wanted = table.names[i];
        entries.push_back(ChoiceEntry{table.names[i], i});
    }

    if (entries.empty())
        return;
    selection = 0;
    for (size_t n = 0; n < entries.size(); ++n)
    {
        if (entries[n].name.CmpNoCase(wanted) == 0)
        {
            selection = static_cast<int>(n);
            break;
        }
    }
}
