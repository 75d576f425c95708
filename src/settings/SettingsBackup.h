#pragma once

// The backup of a unit's user settings on the PC: a text file written right
// after the settings were read from the unit, before any firmware is loaded,
// so that an owner's settings survive whatever happens to the unit.
//
// File: the user's data folder ($XDG_DATA_HOME, default ~/.local/share), then
// rxx4-loader/settings/, one file per run. A header of comment lines ("#")
// names the model, the serial number, the main firmware version and the time;
// then one "key=value" line per setting the unit reported, in restore order.
// Values keep their bytes (characters 128..255 are written as Latin-1 bytes).

#include <wx/string.h>

class CUnitSettings;

struct SettingsBackupHeader
{
    wxString model;
    wxString serialNumber;
    wxString mainVersion;
};

namespace SettingsBackup
{

// The folder backups go to (not created here).
wxString Folder();

// Writes the settings the unit reported in this run (CUnitSettings keeps
// which) to a new file in Folder(), creating the folder. Returns the file's
// path, and logs "settings backup: <path>"; on failure logs why and returns an
// empty text. Never throws, never waits on anything but the local disk.
wxString Write(const CUnitSettings& settings, const SettingsBackupHeader& header);

// Reads a backup file (or any file of "key=value" lines; "#" lines and empty
// lines are skipped) into settings: keys of the table only, matched as a
// retrieval matches them; each key read counts as reported, so a restore
// writes exactly those. Unknown keys and lines without "=" are logged and
// skipped. False when the file cannot be read; count = settings taken.
bool Read(const wxString& path, CUnitSettings& settings, int& count);

} // namespace SettingsBackup
