#include "SettingsWhereabouts.h"

#include "CUpgradeSetup.h"
#include "DefaultSettings.h"
#include "LoadResults.h"

#include <algorithm>

SettingsWhereabouts FindSettingsWhereabouts(const CUpgradeSetup& setup)
{
    SettingsWhereabouts where;
    where.file = !setup.m_settingsBackupFile.empty() ? setup.m_settingsBackupFile
                                                     : setup.m_restoreSettingsFile;
    where.earlierBackup = setup.m_earlierBackupFile;
    where.restored = setup.m_settingsConfirmed > 0 ? setup.m_settingsConfirmed : 0;
    if (setup.m_settingsToRestore >= 0)
    {
        // A restore ran: what it did not get confirmed.
        where.total = setup.m_settingsToRestore;
        where.notAllBack = setup.m_settingsConfirmed < setup.m_settingsToRestore;
        return where;
    }
    // Read before a main load that began (it has a result, and not "Not
    // loaded") and never written back: the load may have reset them all.
    const wxString& main = setup.m_moduleResult[MODULE_MAIN];
    where.total = static_cast<int>(setup.m_settings.GetReportedCount());
    where.notAllBack = setup.m_restoreSettingsFile.empty() && !setup.m_recoveryMode &&
                       where.total > 0 && !main.empty() && main != LoadResults::kNotLoaded;
    return where;
}

int SettingsResetCount(const CUpgradeSetup& setup)
{
    if (!setup.m_mainLoaded || setup.m_recoveryMode)
        return -1;
    const int total = static_cast<int>(kDefaultSettingsCount);
    return std::max(total - std::max(setup.m_settingsConfirmed, 0), 0);
}
