// The settings backup file.
#include "SettingsBackup.h"

#include "CUnitSettings.h"

namespace SettingsBackup
{

wxString Folder()
{
    return wxString(); // TODO(settings)
}

wxString Write(const CUnitSettings&, const SettingsBackupHeader&)
{
    return wxString(); // TODO(settings)
}

bool Read(const wxString&, CUnitSettings&, int& count)
{
    count = 0;
    return false; // TODO(settings)
}

} // namespace SettingsBackup
