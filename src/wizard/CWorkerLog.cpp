/*
 * Passes each record to the file target on the logging thread, then queues a copy for the log
 * window on the GUI thread. Queued copies share a WindowLink with the log object, so DetachWindow
 * also silences those still waiting.
 */
#include "CWorkerLog.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <atomic>

namespace
{
std::atomic<CWorkerLog*> g_installed{nullptr};
}

// Touched on the GUI thread only.
struct CWorkerLog::WindowLink
{
    wxLogChain* window;
};

CWorkerLog::CWorkerLog(wxLog* fileLog, wxLogChain* window)
    : m_fileLog(fileLog), m_window(std::make_shared<WindowLink>(WindowLink{window}))
{
}

CWorkerLog::~CWorkerLog()
{
    DetachWindow();
    CWorkerLog* self = this;
    // Clears the pointer only if it still names this object; a target installed later stays.
    g_installed.compare_exchange_strong(self, nullptr);
}

void CWorkerLog::DetachWindow()
{
    m_window->window = nullptr;
}

void CWorkerLog::Install(CWorkerLog* log)
{
    g_installed = log;
}

void CWorkerLog::AttachToThisThread()
{
    CWorkerLog* log = g_installed.load();
    if (log != nullptr && !wxThread::IsMain())
        wxLog::SetThreadActiveTarget(log);
}

void CWorkerLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    if (m_fileLog != nullptr)
        m_fileLog->LogRecord(level, msg, info);

    if (wxTheApp == nullptr)
        return;
    std::shared_ptr<WindowLink> link = m_window;
    // A deep copy, so the two threads share no string buffer.
    const wxString text = msg.Clone();
    const wxLogRecordInfo record = info;
    wxTheApp->CallAfter(
        [link, level, text, record]
        {
            wxLogChain* window = link->window;
            if (window == nullptr)
                return;
            // The file has the line already: only the window's own part.
            const bool passing = window->IsPassingMessages();
            // Passing on would write the line to the file twice; the previous setting is restored
            // afterwards.
            window->PassMessages(false);
            window->LogRecord(level, text, record);
            window->PassMessages(passing);
        });
}
