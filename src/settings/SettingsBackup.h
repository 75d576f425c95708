#pragma once

// The backup of a unit's user settings on the PC: a text file written right
// after the settings were read from the unit, before any firmware is loaded,
// so that an owner's settings survive whatever happens to the unit.
//
// File: the user's data folder ($XDG_DATA_HOME when it is an absolute path,
// else $HOME/.local/share), then rxx4-loader/settings/, one new file per run,
// named <model>_<serial>_<YYYYMMDD-HHMMSS>.txt (model and serial number reduced
// to letters, digits and "-", at most 32 characters each, "unknown" when
// empty; "-2", "-3", ... before ".txt" when that name is taken). An existing
// file is never overwritten.
//
// Contents, lines ended by "\n":
//   # rxx4-loader user settings backup
//   # model: R514
//   # serial number: 0012345
//   # main version: v1.40
//   # saved: 2024-05-01 14:22:33
//   # settings: 612 of 615
//   Main.Amp.Back=Back
//   ...
// then one "key=value" line per setting the unit reported, in restore order.
// Values keep their bytes: characters 0..255 are written as those bytes
// (Latin-1), as they came from the unit; control characters in header values
// become "_".
//
// Threads: any thread; both functions touch only the local disk and the log.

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

// The folder backups go to (not created here); empty when neither
// XDG_DATA_HOME nor HOME gives one.
wxString Folder();

// Writes the settings the unit reported in this run (CUnitSettings keeps
// which) to a new file in Folder(), creating the folder. Returns the file's
// path and logs "settings backup: <path>". On any failure (no folder, nothing
// reported, a folder or file that cannot be made or written) it logs
// "settings backup not written: <why>", removes a partly written file and
// returns an empty text; nothing is shown to the user and the caller goes on.
// Never throws, never waits on anything but the local disk.
wxString Write(const CUnitSettings& settings, const SettingsBackupHeader& header);

// Reads a backup file (or any file of "key=value" lines, bytes taken as
// Latin-1; "#" lines and empty lines are skipped; a "\r" before the "\n" is
// dropped) into settings: first ResetToDefaults, then each key of the table,
// matched as a retrieval matches them, takes the line's value and counts as
// reported, so a restore writes exactly those. Unknown keys and lines without
// a key and "=" are logged ("settings file line N skipped: ...") and skipped,
// and so are lines with a carriage return inside (the restore would send what
// follows it as a command of its own).
// Logs "settings read from <path>: <count>". False, with settings untouched,
// when the file cannot be read (logged); count = keys taken (0 on false).
bool Read(const wxString& path, CUnitSettings& settings, int& count);

} // namespace SettingsBackup
