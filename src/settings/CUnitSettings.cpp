#include "CUnitSettings.h"

#include "CComPort.h"
#include "CProgressSink.h"
#include "DefaultSettings.h"

#include <wx/log.h>

namespace
{
// The unit answers the batch of group queries line by line with short gaps; a
// second of silence means it has sent everything.
const int kRetrieveLineTimeoutMs = 1000;
// A setting is acknowledged with a line naming its key, or not at all.
const int kRestoreReplyTimeoutMs = 50;

// The unit may spell a key in another letter case than the table. Such a reply
// still belongs to the table's key: dropping it would lose the user's setting.
const std::map<wxString, wxString>& KeysByLowerCase()
{
    static const std::map<wxString, wxString> index = []
    {
        std::map<wxString, wxString> m;
        for (size_t i = 0; i < kDefaultSettingsCount; ++i)
            m[wxString(kDefaultSettings[i].key).Lower()] = kDefaultSettings[i].key;
        return m;
    }();
    return index;
}

// The group of a table key: the text before its first ".".
wxString GroupOf(const wxString& key)
{
    return key.BeforeFirst('.');
}
} // namespace

CUnitSettings::CUnitSettings()
{
    ResetToDefaults();
}

CUnitSettings::~CUnitSettings() = default;

void CUnitSettings::ResetToDefaults()
{
    m_settings.clear();
    m_reported.clear();
    for (size_t i = 0; i < kDefaultSettingsCount; ++i)
        m_settings[kDefaultSettings[i].key] = kDefaultSettings[i].value;
}

wxString CUnitSettings::GetValue(const wxString& key) const
{
    const auto it = m_settings.find(key);
    return it == m_settings.end() ? wxString() : it->second;
}

CUnitSettings::Map::iterator CUnitSettings::FindKey(const wxString& key)
{
    auto it = m_settings.find(key);
    if (it != m_settings.end())
        return it;
    const auto& lower = KeysByLowerCase();
    const auto spelled = lower.find(key.Lower());
    return spelled == lower.end() ? m_settings.end() : m_settings.find(spelled->second);
}

bool CUnitSettings::SetReportedValue(const wxString& key, const wxString& value)
{
    const auto it = FindKey(key);
    if (it == m_settings.end())
        return false;
    it->second = value;
    m_reported.insert(it->first);
    return true;
}

void CUnitSettings::AdjustRetrievedLine(wxString& line, const wxString& mainVersion)
{
    const int dot = line.Find('.');
    const int equals = line.Find('=');
    if (dot == wxNOT_FOUND || equals == wxNOT_FOUND || equals < dot)
        return;
    const wxString group = line.Left(static_cast<size_t>(dot));
    const wxString item =
        line.Mid(static_cast<size_t>(dot) + 1, static_cast<size_t>(equals - dot - 1));
    // Main firmware before v1.37 reports the tuner source's video format wrongly;
    // the value the unit needs back for that key is "Tuner".
    if (group.IsSameAs("Source10", false) && item.IsSameAs("VideoFormat", false) &&
        mainVersion.compare("v1.37") < 0)
        line = "Source10.VideoFormat=Tuner";
}

void CUnitSettings::TakeReplyLine(wxString line, const wxString& mainVersion, bool logSettings,
                                  std::set<wxString>& heard)
{
    AdjustRetrievedLine(line, mainVersion);
    const int equals = line.Find('=');
    if (equals == 0)
        return;
    if (equals == wxNOT_FOUND)
    {
        if (logSettings)
            wxLogMessage("%s", line);
        return;
    }
    const wxString key = line.Left(static_cast<size_t>(equals));
    const wxString value = line.Mid(static_cast<size_t>(equals) + 1);
    const auto it = FindKey(key);
    if (it == m_settings.end())
    {
        if (logSettings)
            wxLogMessage("%s", line);
        return;
    }
    m_reported.insert(it->first);
    heard.insert(GroupOf(it->first));
    if (it->second != value)
    {
        if (logSettings)
            wxLogMessage("%s", line);
        it->second = value;
    }
}

bool CUnitSettings::AskGroups(CComPort& port, const std::vector<wxString>& groups,
                              const wxString& mainVersion, bool logSettings,
                              std::set<wxString>& heard, int& linesRead)
{
    // All group queries go out in one command; the unit answers each with one
    // line per setting of that group.
    wxString query;
    for (const wxString& group : groups)
        query << group << "?\r";
    port.WriteCommand(query, true, true);

    wxString line;
    while (port.ReadLine(line, kRetrieveLineTimeoutMs))
    {
        if (++linesRead > m_retrieveLineLimit)
        {
            wxLogMessage("settings retrieval stopped after %d lines", m_retrieveLineLimit);
            return false;
        }
        TakeReplyLine(line, mainVersion, logSettings, heard);
    }
    return true;
}

void CUnitSettings::RetrieveFromUnit(CComPort& port, const wxString& mainVersion, bool logSettings)
{
    wxLogMessage("retrieve current user settings");

    std::vector<wxString> groups(kSettingGroups, kSettingGroups + kSettingGroupsCount);
    std::set<wxString> heard;
    int linesRead = 0;
    const bool complete = AskGroups(port, groups, mainVersion, logSettings, heard, linesRead);

    // A group the unit was too busy or too slow to answer within the second of
    // silence that ends the reading gets one more chance: one more query of
    // just the groups that sent nothing.
    std::vector<wxString> silent;
    for (const wxString& group : groups)
        if (heard.count(group) == 0)
            silent.push_back(group);
    if (complete && !silent.empty())
    {
        wxString names;
        for (const wxString& group : silent)
            names << (names.empty() ? "" : ", ") << group;
        wxLogMessage("settings asked again: %s", names);
        AskGroups(port, silent, mainVersion, logSettings, heard, linesRead);
    }

    wxLogMessage("settings read: %d of %d", static_cast<int>(m_reported.size()),
                 static_cast<int>(m_settings.size()));
    for (const wxString& group : silent)
        if (heard.count(group) == 0)
            wxLogMessage("settings group not answering: %s", group);
}

void CUnitSettings::RestoreToUnit(CComPort& port, CProgressSink& progress, bool logSettings)
{
    wxLogMessage("restore user settings");
    // Only what the unit reported goes back: for any other key the unit keeps
    // what it has, which may well be the owner's setting that could not be read.
    const int total = static_cast<int>(m_reported.size());
    int k = 0;
    for (const auto& entry : m_settings)
    {
        if (!IsReported(entry.first))
            continue;
        ++k;
        progress.SetProgress(100 * k / total);
        const wxString command = entry.first + "=" + entry.second;
        // Values hold the unit's own bytes (an accented letter in a name): they
        // go back as those bytes.
        port.WriteCommandLatin1(command, true, true);
        // The key is taken as a pattern: keys hold only letters, digits and ".",
        // so any line containing the key matches.
        if (!port.WaitFor(entry.first, true, kRestoreReplyTimeoutMs) && logSettings)
            wxLogMessage("%s", command);
    }
    wxLogMessage("restore user settings complete");
}
