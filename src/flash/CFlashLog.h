#pragma once

// The log of rxx4-flash: the same log.txt as the wizard's, in the same place
// and with the same lines ("[YYYY-MM-DD hh:mm:ss]: message", flushed at once,
// one empty line between runs). When the working directory cannot be written
// the file goes to $XDG_STATE_HOME/rxx4-loader/ (by default
// ~/.local/state/rxx4-loader/; on Windows %LOCALAPPDATA%\rxx4-loader\), and
// when that fails too, to standard error
// (LogFile.h). A file that takes no more lines later (a full disk) moves the
// same way, and the log says so.
//
// Every unit's worker logs through a target of its own (AttachUnit), which
// puts "<port>: " before each of its lines when several units run. The file
// takes one whole line at a time, from any thread.

#include "LogFile.h"

#include <wx/log.h>

#include <cstdio>
#include <mutex>

class CFlashLog : public wxLog
{
public:
    // Opens the file (see above); becomes the process's log target. named:
    // a log file the user named (--log), opened there or nowhere (OpenError).
    explicit CFlashLog(const wxString& named = wxString());
    ~CFlashLog() override;

    // Absolute path of the log file ("" when the lines go to standard error).
    const wxString& GetPath() const { return m_path; }
    // The line that says why the log is not in the working directory ("" when it is).
    const wxString& GetPlaceNote() const { return m_placeNote; }

    // Why the named log file cannot be written ("" when it can, or when none
    // was named); the lines then go to standard error.
    const wxString& OpenError() const { return m_openError; }
    // Every line from now on also goes to standard error (-v). Before the
    // workers start.
    void EchoToStderr(bool echo) { m_echo = echo; }

    // Writes one line with its time stamp.
    void WriteLine(const wxString& text);

    // On the calling (worker) thread: every message from now on goes to the
    // file at once, after prefix ("" for none). The target lives until
    // DetachUnit on the same thread.
    void AttachUnit(const wxString& prefix);
    static void DetachUnit();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    LogFile::Opened m_opened; // the file (null: standard error), its path and note
    wxString m_path;
    wxString m_placeNote;
    wxString m_openError;
    bool m_echo = false;
    std::mutex m_lock;
    static std::mutex s_targetLock;
};
