#pragma once

// The file logger: appends every log message of the run to "log.txt" in the
// working directory, one line each, "[YYYY-MM-DD hh:mm:ss]: message", flushed
// at once; runs in a non-empty file are separated by one empty line. Messages
// of the error level are also shown in an error box.
//
// A working directory that cannot be written (the program started from "/" or
// from a desktop menu) moves the log to the user's state folder,
// $XDG_STATE_HOME/rxx4-loader/ (by default ~/.local/state/rxx4-loader/; on
// Windows %LOCALAPPDATA%\rxx4-loader\); the
// standard error stream says so at once, and GetPlaceNote gives the log line
// that says so. No toolkit message box is shown for a file that cannot be opened.
// A file that takes no more lines later (a full disk) moves the same way.
//
// Threads: a record may come from any thread (the GUI thread through the log
// window chain, workers through CWorkerLog); each line is written and flushed
// on the calling thread, one line at a time. Error boxes are shown on the GUI
// thread: at once there, and handed over to it from a worker.

#include "LogFile.h"

#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>

class wxMyLog : public wxLogStderr
{
public:
    // parent: parent of the error boxes (the wizard dialog), or null. Opens
    // path for appending; when it cannot be opened, the file of the same name
    // in StateFolder() (made when missing), and when that fails too, the lines
    // go to the standard error stream. Writes the run separator if the file
    // holds data, and sets the process-wide timestamp pattern. GUI thread.
    explicit wxMyLog(wxWindow* parent, const wxString& path = wxT("log.txt"));
    // Closes the file.
    ~wxMyLog() override;

    // Whether the log file is open.
    bool IsFileOpen() const { return m_opened.file != nullptr; }
    // The absolute path of the open log file ("" when none is open).
    const wxString& GetPath() const { return m_path; }
    // "" when the log is where it was asked for; else the line to log that
    // says where it is and why ("log file: PATH (cannot write log.txt in /:
    // permission denied)").
    const wxString& GetPlaceNote() const { return m_placeNote; }

    // The folder for the log when the working directory cannot take it
    // (LogFile::StateFolder).
    static wxString StateFolder();

protected:
    // Writes the line (base logger), then shows an error box for the error level.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;
    // One line to the file and flushed; a file that takes no more moves the
    // log (LogFile::Write), and the new place gets a line that says why.
    void DoLogText(const wxString& msg) override;

private:
    wxMyLog(wxWindow* parent, const LogFile::Opened& opened);
    void ShowErrorBox(const wxString& msg);

    // Tracks the dialog (GUI thread only), so that a box handed over late finds
    // it gone rather than dangling; shared with the hand-overs.
    std::shared_ptr<wxWeakRef<wxWindow>> m_parent;
    LogFile::Opened m_opened; // the file (null: standard error), its path and note
    wxString m_path;
    wxString m_placeNote;
    wxCriticalSection m_lineLock; // one line at a time on the stream
};
