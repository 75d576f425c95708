#pragma once

// The log target of the step workers.
//
// The toolkit holds back messages logged on a secondary thread until the GUI
// thread is idle, so a worker that hangs in the unit's link or crashes would
// take its last lines with it. A worker therefore logs through this target
// (AttachToThisThread; every step's worker thread, CStepWorker, attaches
// itself before the step's Entry runs): every message goes at once to the
// file logger, which writes and flushes its line on the calling thread, and
// its text is handed to the log window on the GUI thread.
//
// One instance serves every worker; it is installed once at start-up and
// stays until the program ends.

#include <wx/log.h>

#include <memory>

class CWorkerLog : public wxLog
{
public:
    // fileLog: the target that writes the log file; it must accept records from
    // any thread at once. window: the log window chain (its pass-through to the
    // file is bypassed for these records), or null. Neither is owned; both
    // outlive the workers.
    CWorkerLog(wxLog* fileLog, wxLogChain* window);
    ~CWorkerLog() override;

    // GUI thread. The window gets no more text (call before it goes).
    void DetachWindow();

    // GUI thread, at start-up: the target that AttachToThisThread installs
    // (null: none). Not owned.
    static void Install(CWorkerLog* log);
    // Any worker thread, before it logs: routes this thread's messages to the
    // installed target. Does nothing on the GUI thread or when none is installed.
    static void AttachToThisThread();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    struct WindowLink;

    wxLog* const m_fileLog;
    // Shared with the pending hand-overs, so they find the window gone rather
    // than this object.
    std::shared_ptr<WindowLink> m_window;
};
