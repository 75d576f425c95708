#pragma once

// The backup of a unit's user settings on the PC: a text file written right
// after the settings were read from the unit, before any firmware is loaded,
// so that an owner's settings survive whatever happens to the unit. People
// open these files, copy them between machines and edit them, so the reader
// takes them as an editor may leave them.
//
// File: the user's data folder ($XDG_DATA_HOME when it is an absolute path,
// else $HOME/.local/share; %APPDATA% on Windows), then rxx4-loader/settings/,
// one new file per run,
// named <model>_<serial>_<YYYYMMDD-HHMMSS>.txt (model and serial number
// through FileNamePart; "-2", "-3", ... before ".txt" when that name is taken).
// An existing file is never overwritten.
//
// Contents, UTF-8, lines ended by "\n":
//   # rxx4-loader user settings backup
//   # encoding: UTF-8
//   # model: R514
//   # serial number: 0012345
//   # main version: v1.40
//   # saved: 2024-05-01 14:22:33
//   # settings: 612 of 615
//   Main.Amp.Back=Back
//   ...
// then one "key=value" line per setting the unit reported, in restore order.
// The unit's values are bytes, each one character 0..255 (Latin-1); the file
// holds them as UTF-8 characters, so "é" (the unit's byte 0xE9) is written as
// the two bytes C3 A9 and an editor shows it as it is. A value that begins or
// ends with a space or a tab, or begins with a double quote, is written between
// double quotes, so that its own spaces and quotes survive the trimming below.
// Control characters in header values become "_".
//
// Reading (what a person editing the file may expect):
// - The whole file is UTF-8, with or without a byte-order mark; a file that is
//   not valid UTF-8 is taken as Latin-1, one character per byte (backups of
//   earlier versions, or a file saved by an editor in Latin-1; logged). Either
//   way a value goes back to the unit as the same single bytes it came as. A
//   value with a character the unit cannot hold (above U+00FF) skips its line.
//   Earlier backups lose only spaces and tabs at a value's ends (no
//   factory value has any).
// - Line ends "\n", "\r\n" or a lone "\r"; spaces and tabs at both ends of a line and on
//   both sides of the first "=" are not part of key or value
//   ("Main.Volume = -30" sets -30). Spaces inside a value stay. A value between
//   double quotes loses that one pair of quotes and nothing else: the line
//   'Source1.Name = " DVD"' gives the value ' DVD', its first space kept.
// - Empty lines and lines starting with "#" are comments; "# model: X" names
//   the model the settings came from.
// - A key given twice: the later line wins (as when a line is added at the
//   end of the file); both line numbers are logged.
//
// Threads: any thread; the functions touch only the local disk and the log.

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

// A backup file larger than this is refused by Read: a real one is under
// 100 KB (615 short lines), so a larger file is something else.
constexpr long long kMaxFileBytes = 1024 * 1024;

// The folder backups go to (not created here); empty when neither
// XDG_DATA_HOME nor HOME gives one (on Windows: when the system names no
// %APPDATA%).
wxString Folder();

// The unit's text (model or serial number) reduced to a part of a file name:
// letters A-Z and a-z, digits and "-" are kept, every other character
// becomes "_", at most 32 characters; "unknown" when text is empty. So it
// can neither leave the folder nor confuse a shell.
wxString FileNamePart(const wxString& text);

// Writes the settings the unit reported in this run (CUnitSettings keeps
// which) to a new file in Folder(), creating the folder, flushes it to the
// disk and reads it back: only a file that reads back byte for byte as it
// was written counts. Returns the file's path and logs
// "settings backup: <path>". On any failure (no folder, nothing reported, a
// folder or file that cannot be made, written, flushed or read back, a file
// where a folder should be: "... is not a folder") it logs
// "settings backup not written: <why>" (the system's reason, for example
// "No space left on device"), removes a partly written file, puts <why> into
// *why when given, and returns an empty text; the caller decides what follows.
// Never waits on anything but the local disk.
wxString Write(const CUnitSettings& settings, const SettingsBackupHeader& header,
               wxString* why = nullptr);

// The newest backup in Folder() of the unit with this model and serial number
// (its file name starts with FileNamePart(model) "_" FileNamePart(serial) "_"),
// by modification time, that holds a setting other than its factory value
// (a backup of factory values has nothing of the owner's); of the 20 newest
// only. Empty when there is none or the serial is empty. Logs nothing.
wxString Newest(const wxString& model, const wxString& serialNumber);

// Reads a backup file (or any file of "key=value" lines, see above) into
// settings: first ResetToDefaults, then each key of the table, matched as a
// retrieval matches them, takes the line's value and counts as reported, so a
// restore writes exactly those. Unknown keys, lines without a key and "=",
// and values the unit cannot hold are logged
// ("settings file line N skipped: ...") and skipped.
// When unitModel is given and the file's "# model:" line names another model,
// that is logged as a warning and the settings are read all the same.
// Only a regular file of at most kMaxFileBytes is read: a folder, a FIFO (never
// waited on) or a device, a larger file, or UTF-16 text (a byte-order mark) is
// refused with a log line ("settings file refused: ...").
// Logs "settings read from <path>: <count>". False, with settings untouched,
// when the file is refused or cannot be read (logged); count = keys taken (0 on
// false).
bool Read(const wxString& path, CUnitSettings& settings, int& count,
          const wxString& unitModel = wxString());

} // namespace SettingsBackup
