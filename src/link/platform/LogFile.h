#pragma once

// Where the program's log file and the user's files go.
//
// The log is "log.txt" in the working directory, appended to, with one empty
// line between runs. A working directory that cannot be written (the program
// started from "/" or from a desktop menu) moves it to the user's state
// folder, $XDG_STATE_HOME/rxx4-loader/ (by default ~/.local/state/rxx4-loader/;
// on Windows %LOCALAPPDATA%\rxx4-loader\);
// when that fails too, the lines go to the standard error stream. A file that
// takes no more lines later (a full disk) moves the same way (Write). Either move
// is said on the standard error stream at once, and in the note the caller
// logs as the run's first lines. Both front ends open their log this way.
//
// Window-free; the functions may be called from any thread.

#include <wx/string.h>

#include <cstdio>

namespace LogFile
{

// $variable/rxx4-loader when that variable holds an absolute path (a relative
// one is ignored), else $HOME/belowHome/rxx4-loader; "" when neither is set.
wxString UserFolder(const char* variable, const char* belowHome);

// The log's fallback folder: UserFolder("XDG_STATE_HOME", ".local/state");
// on Windows %LOCALAPPDATA%\rxx4-loader.
wxString StateFolder();
// The folder of the user's files (settings backups): UserFolder("XDG_DATA_HOME",
// ".local/share"); on Windows %APPDATA%\rxx4-loader.
wxString DataFolder();

struct Opened
{
    std::FILE* file = nullptr; // null: the lines go to the standard error stream
    wxString path;             // absolute path of the open file
    wxString note;             // "" when the log is where it was asked for, else the
                               // line that says where it is and why ("log file: PATH
                               // (cannot write log.txt in /: permission denied)")
};

// Opens path (relative to the working directory) for appending, or its name
// in StateFolder() (made when missing); writes the run separator into a file
// that holds data. When the log is not where it was asked for, program (the
// executable's name) starts the line written to the standard error stream.
Opened Open(const wxString& path, const char* program);

// Opens path (a log file the user named) for appending, with the run
// separator, and nowhere else: false with the system's reason in why (the
// caller refuses the run). A later failed Write still moves the log as above.
bool OpenNamed(const wxString& path, Opened& opened, wxString& why);

// Writes bytes (whole lines, their line ends included) to opened.file, or to
// the standard error stream when it is null, and flushes them. A write that
// fails (a full disk, a file size limit, a disk gone) never loses the log:
// it moves to the file of the same name in StateFolder() (when it is not
// there already), which gets the lines that failed; when that fails too,
// the lines go to the standard error stream from then on. Either move is
// said in one line on the standard error stream (program names the
// program), and opened is updated: file (the old one closed), path, and note
// (the line to log that says where the log went and why). Returns whether
// the log moved. The caller writes one line at a time (its own lock).
bool Write(Opened& opened, const char* bytes, size_t length, const char* program);

} // namespace LogFile
