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
} // namespace

CUnitSettings::CUnitSettings()
{
    ResetToDefaults();
}

CUnitSettings::~CUnitSettings() = default;

void CUnitSettings::ResetToDefaults()
{
    m_settings.clear();
    for (size_t i = 0; i < kDefaultSettingsCount; ++i)
        m_settings[kDefaultSettings[i].key] = kDefaultSettings[i].value;
}

wxString CUnitSettings::GetValue(const wxString& key) const
{
    const auto it = m_settings.find(key);
    return it == m_settings.end() ? wxString() : it->second;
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

void CUnitSettings::RetrieveFromUnit(CComPort& port, const wxString& mainVersion, bool logSettings)
{
    wxLogMessage("retrieve current user settings");

    // All group queries go out in one command; the unit answers each with one
    // line per setting of that group.
    wxString query;
    for (size_t i = 0; i < kSettingGroupsCount; ++i)
        query << kSettingGroups[i] << "?\r";
    port.WriteCommand(query, true, true);

    wxString line;
    int count = 0;
    while (port.ReadLine(line, kRetrieveLineTimeoutMs))
    {
        if (++count > m_retrieveLineLimit)
        {
            wxLogMessage("settings retrieval stopped after %d lines", m_retrieveLineLimit);
            break;
        }
        AdjustRetrievedLine(line, mainVersion);
        const int equals = line.Find('=');
        if (equals == 0)
            continue;
        if (equals == wxNOT_FOUND)
        {
            if (logSettings)
                wxLogMessage("%s", line);
            continue;
        }
        const wxString key = line.Left(static_cast<size_t>(equals));
        const wxString value = line.Mid(static_cast<size_t>(equals) + 1);
        auto it = m_settings.find(key);
        if (it == m_settings.end())
        {
            const auto& lower = KeysByLowerCase();
            const auto spelled = lower.find(key.Lower());
            if (spelled != lower.end())
                it = m_settings.find(spelled->second);
        }
        if (it == m_settings.end())
        {
            if (logSettings)
                wxLogMessage("%s", line);
            continue;
        }
        if (it->second != value)
        {
            if (logSettings)
                wxLogMessage("%s", line);
            it->second = value;
        }
    }
}

void CUnitSettings::RestoreToUnit(CComPort& port, CProgressSink& progress, bool logSettings)
{
    wxLogMessage("restore user settings");
    const int total = static_cast<int>(m_settings.size());
    int k = 0;
    for (const auto& entry : m_settings)
    {
        ++k;
        progress.SetProgress(100 * k / total);
        const wxString command = entry.first + "=" + entry.second;
        port.WriteCommand(command, true, true);
        // The key is taken as a pattern: keys hold only letters, digits and ".",
        // so any line containing the key matches.
        if (!port.WaitFor(entry.first, true, kRestoreReplyTimeoutMs) && logSettings)
            wxLogMessage("%s", command);
    }
    wxLogMessage("restore user settings complete");
}
