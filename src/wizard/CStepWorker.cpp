#include "CStepWorker.h"

#include "CUpgradeStep.h"
#include "CWorkerLog.h"

#include <wx/log.h>

CStepWorker::CStepWorker(CUpgradeStep& step) : wxThread(wxTHREAD_JOINABLE), m_step(step) {}

wxThread::ExitCode CStepWorker::Entry()
{
    // Without a target of its own, what this thread logs would wait for the
    // GUI thread's next idle time, and be lost if the process ended first.
    CWorkerLog::AttachToThisThread();
    const ExitCode code = m_step.Entry();
    wxLog::SetThreadActiveTarget(nullptr);
    return code;
}
