#include "CStepWorker.h"

#include "CUpgradeStep.h"
#include "CWorkerLog.h"
#include "LogText.h"

#include <wx/log.h>

#include <exception>

CStepWorker::CStepWorker(CUpgradeStep& step) : wxThread(wxTHREAD_JOINABLE), m_step(step) {}

wxThread::ExitCode CStepWorker::Entry()
{
    // Without a target of its own, what this thread logs would wait for the
    // GUI thread's next idle time, and be lost if the process ended first.
    CWorkerLog::AttachToThisThread();
    ExitCode code = nullptr;
    // The program's own code throws nothing, but the library calls it makes
    // can (memory, string sizes, the toolkit's file classes). Such an exception
    // must not end the thread quietly and leave the page on its working text
    // for ever: the step takes its failure road instead.
    wxString what;
    try
    {
        code = m_step.Entry();
    }
    catch (const std::exception& e)
    {
        what = wxString::FromUTF8(e.what());
        if (what.empty())
            what = wxS("exception");
    }
    catch (...)
    {
        what = wxS("unknown exception");
    }
    if (!what.empty())
    {
        wxLogMessage("step failed: %s", LogText(what));
        if (!m_step.IsCancelled())
            m_step.RequestStep(m_step.OnWorkerFailed());
    }
    wxLog::SetThreadActiveTarget(nullptr);
    return code;
}
