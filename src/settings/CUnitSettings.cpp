#include "CUnitSettings.h"

#include "CComPort.h"
#include "CProgressSink.h"
#include "DefaultSettings.h"
#include "LogText.h"

#include <wx/log.h>
#include <wx/regex.h>

namespace
{
// The unit answers the batch of group queries line by line with short gaps; a
// second of silence means it has sent everything.
const int kRetrieveLineTimeoutMs = 1000;
// A setting is acknowledged with a line naming its key, or not at all.
const int kRestoreReplyTimeoutMs = 50;
// After the last setting, confirmations still on their way get this long each.
const int kRestoreLastReplyTimeoutMs = 200;
// A unit sends one confirmation per setting, and maybe a line nobody asked for;
// a unit that floods lines cannot hold a setting's wait beyond this many.
const int kRestoreMaxLinesPerReply = 64;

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
            wxLogMessage("%s", LogText(line));
        return;
    }
    const wxString key = line.Left(static_cast<size_t>(equals));
    const wxString value = line.Mid(static_cast<size_t>(equals) + 1);
    const auto it = FindKey(key);
    if (it == m_settings.end())
    {
        if (logSettings)
            wxLogMessage("%s", LogText(line));
        return;
    }
    m_reported.insert(it->first);
    heard.insert(GroupOf(it->first));
    if (it->second != value)
    {
        if (logSettings)
            wxLogMessage("%s", LogText(line));
        it->second = value;
    }
}

size_t CUnitSettings::ReportedInGroup(const wxString& group, size_t* tableKeys) const
{
    // The keys of a group follow one another in the map ("Source1." sorts
    // before "Source10").
    const wxString prefix = group + ".";
    size_t keys = 0, reported = 0;
    for (auto it = m_settings.lower_bound(prefix);
         it != m_settings.end() && it->first.StartsWith(prefix); ++it)
    {
        ++keys;
        reported += IsReported(it->first) ? 1 : 0;
    }
    if (tableKeys != nullptr)
        *tableKeys = keys;
    return reported;
}

std::vector<wxString> CUnitSettings::GetMissingGroups() const
{
    std::vector<wxString> groups;
    for (size_t i = 0; i < kSettingGroupsCount; ++i)
    {
        size_t keys = 0;
        if (ReportedInGroup(kSettingGroups[i], &keys) < keys)
            groups.push_back(kSettingGroups[i]);
    }
    return groups;
}

bool CUnitSettings::AskGroups(CComPort& port, const std::vector<wxString>& groups,
                              const wxString& mainVersion, bool logSettings, int& linesRead)
{
    // All group queries go out in one command; the unit answers each with one
    // line per setting of that group.
    wxString query;
    for (const wxString& group : groups)
        query << group << "?\r";
    if (!port.WriteCommand(query, true, true))
    {
        wxLogMessage("settings retrieval stopped: the queries could not be sent");
        return false;
    }

    std::set<wxString> heard;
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

    const std::vector<wxString> groups(kSettingGroups, kSettingGroups + kSettingGroupsCount);
    int linesRead = 0;
    const bool complete = AskGroups(port, groups, mainVersion, logSettings, linesRead);

    // A group the unit was too busy or too slow to answer in full within the
    // second of silence that ends the reading gets one more chance: one more
    // query of just the groups that left keys out (or sent nothing at all).
    const std::vector<wxString> again = GetMissingGroups();
    if (complete && !again.empty())
    {
        wxString names;
        for (const wxString& group : again)
            names << (names.empty() ? "" : ", ") << group;
        wxLogMessage("settings asked again: %s", names);
        AskGroups(port, again, mainVersion, logSettings, linesRead);
    }

    wxLogMessage("settings read: %d of %d", static_cast<int>(m_reported.size()),
                 static_cast<int>(m_settings.size()));
    for (const wxString& group : GetMissingGroups())
    {
        if (ReportedInGroup(group) == 0)
        {
            wxLogMessage("settings group not answering: %s", group);
            continue;
        }
        // Compactly: the sub-keys of the group that are still missing.
        const wxString prefix = group + ".";
        wxString missing;
        for (auto it = m_settings.lower_bound(prefix);
             it != m_settings.end() && it->first.StartsWith(prefix); ++it)
            if (!IsReported(it->first))
                missing << (missing.empty() ? "" : ", ") << it->first.Mid(prefix.length());
        wxLogMessage("settings missing from %s: %s", group, missing);
    }
}

int CUnitSettings::TakeLateLines(CComPort& port, const wxString& mainVersion, bool logSettings)
{
    // Only what has arrived already: nothing is asked and nothing waited for.
    const size_t before = m_reported.size();
    std::set<wxString> heard;
    wxString line;
    for (int lines = 0; lines < m_retrieveLineLimit && port.ReadLine(line, 0); ++lines)
        TakeReplyLine(line, mainVersion, logSettings, heard);
    const int more = static_cast<int>(m_reported.size() - before);
    if (more > 0)
        wxLogMessage("settings read late: %d more, %d of %d", more,
                     static_cast<int>(m_reported.size()), static_cast<int>(m_settings.size()));
    return more;
}

int CUnitSettings::RestoreToUnit(CComPort& port, CProgressSink& progress, bool logSettings)
{
    wxLogMessage("restore user settings");
    // Only what the unit reported goes back: for any other key the unit keeps
    // what it has, which may well be the owner's setting that could not be read.
    const int total = static_cast<int>(m_reported.size());
    std::set<wxString> confirmed;
    // Keys sent but not confirmed within their wait, by lower-case key: the
    // unit's confirmation may still come while the next key is awaited.
    std::map<wxString, wxString> late;
    int confirmedLate = 0;
    auto creditLate = [&](const wxString& line)
    {
        const auto it = late.find(line.BeforeFirst('=').Lower());
        if (it == late.end())
            return;
        ++confirmedLate;
        confirmed.insert(it->second);
        late.erase(it);
    };

    // The waits are a cable's; a serial server on the network adds its round
    // trip to each (the next setting must not go before the confirmation).
    const int replyMs = kRestoreReplyTimeoutMs + port.AnswerSlackMs();
    const int lastReplyMs = kRestoreLastReplyTimeoutMs + port.AnswerSlackMs();
    // A confirmation that is still arriving when its wait ends comes in two
    // reads; its start is kept for the next read, or the late line would no
    // longer name its key (most often over the network, where a line arrives
    // in pieces).
    wxString partial;
    auto readLine = [&](wxString& line, int timeoutMs)
    {
        wxString got;
        const bool complete = port.ReadLine(got, timeoutMs);
        line = partial + got;
        partial = complete ? wxString() : line;
        return complete;
    };
    int k = 0;
    bool writeFailed = false;
    wxString line;
    for (const auto& entry : m_settings)
    {
        if (!IsReported(entry.first))
            continue;
        ++k;
        progress.SetProgress(100 * k / total);
        const wxString command = entry.first + "=" + entry.second;
        // Values hold the unit's own bytes (an accented letter in a name): they
        // go back as those bytes.
        if (!port.WriteCommandLatin1(command, true, true))
        {
            // The port is gone (an adapter unplugged) or the unit stopped
            // reading: nothing more can reach it.
            wxLogMessage("restore user settings stopped: writing to the unit failed");
            writeFailed = true;
            break;
        }
        // The unit confirms a setting with a line that contains the key. The key
        // is taken as a pattern: keys hold only letters, digits and ".", so any
        // line containing the key matches.
        const wxRegEx pattern(entry.first, wxRE_EXTENDED | wxRE_ICASE | wxRE_NOSUB);
        bool ok = false;
        for (int lines = 0; !ok && lines < kRestoreMaxLinesPerReply; ++lines)
        {
            if (!readLine(line, replyMs))
                break;
            ok = pattern.Matches(line);
            if (!ok)
                creditLate(line);
        }
        if (ok)
            confirmed.insert(entry.first);
        else
        {
            late[entry.first.Lower()] = entry.first;
            if (logSettings)
                wxLogMessage("%s", LogText(command));
        }
    }
    // The last confirmations may still be on their way.
    for (int lines = 0; !writeFailed && !late.empty() && lines < kRestoreMaxLinesPerReply; ++lines)
    {
        if (!readLine(line, lastReplyMs))
            break;
        creditLate(line);
    }

    if (confirmedLate > 0)
        wxLogMessage("settings confirmed late (after their wait of %d ms): %d", replyMs,
                     confirmedLate);
    wxLogMessage("%d of %d settings restored", static_cast<int>(confirmed.size()), total);
    // Each setting the unit did not take, by group: the owner has to set these
    // again (or write the backup file to the unit later).
    wxString group, names;
    auto flush = [&]
    {
        if (!names.empty())
            wxLogMessage("settings not restored: %s", names);
        names.clear();
    };
    for (const auto& entry : m_settings)
    {
        if (!IsReported(entry.first) || confirmed.count(entry.first) != 0)
            continue;
        if (GroupOf(entry.first) != group)
        {
            flush();
            group = GroupOf(entry.first);
        }
        names << (names.empty() ? "" : ", ") << entry.first;
    }
    flush();
    if (static_cast<int>(confirmed.size()) == total)
        wxLogMessage("restore user settings complete");
    return static_cast<int>(confirmed.size());
}
