// The unit's user settings as they come in: reply lines of a retrieval, and a
// backup file read back for a restore.
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "CUnitSettings.h"
#include "DefaultSettings.h"
#include "SettingsBackup.h"

#include <wx/utils.h>

#include <cstdio>
#include <set>

namespace rxx4fuzz
{

namespace
{

// What holds after any input: the map has exactly the table's keys, and every
// key counted as reported is one of them.
bool TableIntact(const CUnitSettings& settings)
{
    if (settings.GetMap().size() != kDefaultSettingsCount)
        return false;
    for (size_t i = 0; i < kDefaultSettingsCount; ++i)
        if (settings.GetMap().count(kDefaultSettings[i].key) == 0)
            return false;
    size_t reported = 0;
    for (const auto& entry : settings.GetMap())
        reported += settings.IsReported(entry.first) ? 1 : 0;
    return reported == settings.GetReportedCount();
}

// Whether every character is one the unit stores as a single byte.
bool BytesOnly(const wxString& value)
{
    for (wxString::const_iterator it = value.begin(); it != value.end(); ++it)
        if ((*it).GetValue() > 0xFF)
            return false;
    return true;
}

} // namespace

bool SettingsBackupFile(const uint8_t* data, size_t size)
{
    const wxString path = WriteTempFile("settings.txt", data, size);
    CUnitSettings settings;
    int count = -1;
    // A unit of a model the file may or may not name.
    const bool read = SettingsBackup::Read(path, settings, count, "R544");
    bool ok = TableIntact(settings);
    // Nothing read back can make the restore send a command of its own, and
    // every value is bytes the unit can hold.
    for (const auto& entry : settings.GetMap())
        if (settings.IsReported(entry.first))
            ok = ok && entry.second.find_first_of(wxS("\r\n")) == wxString::npos &&
                 BytesOnly(entry.second);
    if (read)
        ok = ok && count >= 0 && static_cast<size_t>(count) >= settings.GetReportedCount();
    else
        ok = ok && count == 0 && settings.GetReportedCount() == 0;
    if (!ok || settings.GetReportedCount() == 0)
        return ok;

    // What was read, written as a backup and read again, is the same.
    wxSetEnv("XDG_DATA_HOME", wxString::FromUTF8(TempFolder().c_str()));
    const wxString backup = SettingsBackup::Write(settings, {"R514", "0012345", "v1.40"});
    if (backup.empty())
        return false;
    CUnitSettings again;
    int againCount = -1;
    ok = SettingsBackup::Read(backup, again, againCount) &&
         againCount == static_cast<int>(settings.GetReportedCount()) &&
         again.GetMap() == settings.GetMap();
    for (const auto& entry : settings.GetMap())
        ok = ok && again.IsReported(entry.first) == settings.IsReported(entry.first);
    std::remove(backup.fn_str());
    return ok;
}

bool SettingsReplyLines(const uint8_t* data, size_t size)
{
    // The port hands out non-empty lines split at CR and LF, one character per byte.
    const std::vector<std::string> lines = SplitLines(data, size, false);
    if (lines.empty())
        return true;
    const wxString mainVersion = Latin1(lines[0].data(), lines[0].size());
    CUnitSettings settings;
    std::set<wxString> heard;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const wxString line = Latin1(lines[i].data(), lines[i].size());
        settings.TakeReplyLine(line, mainVersion, i % 2 == 0, heard);
    }
    bool ok = TableIntact(settings);
    // A group is heard only through a key of the table.
    for (const wxString& group : heard)
    {
        bool known = false;
        for (size_t i = 0; !known && i < kDefaultSettingsCount; ++i)
            known = wxString(kDefaultSettings[i].key).BeforeFirst('.') == group;
        ok = ok && known;
    }
    return ok;
}

} // namespace rxx4fuzz
