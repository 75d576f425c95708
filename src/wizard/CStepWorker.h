#pragma once

// The worker thread of a wizard step.
//
// A step's work runs on a thread of its own (CUpgradeStep::Entry). This is
// that thread: joinable, with the default stack size. Before it hands over to
// the step it attaches itself to the worker log (CWorkerLog), so every line
// the step logs is in the log file at once, and no step has to remember it;
// after the step's Entry has returned it detaches again.
//
// Owned by its step (CUpgradeStep::StartWorker creates it); the step outlives
// it or keeps it alive until Entry has returned and the thread is joined.

#include <wx/thread.h>

class CUpgradeStep;

class CStepWorker : public wxThread
{
public:
    // step: whose Entry runs on the thread; not owned, must outlive the run.
    explicit CStepWorker(CUpgradeStep& step);

protected:
    // On the worker thread: attaches to the worker log, runs the step's Entry
    // and returns its exit code. An exception out of Entry is caught here: it
    // is logged ("step failed: <what>") and, unless the step was cancelled,
    // the step's OnWorkerFailed target is requested.
    ExitCode Entry() override;

private:
    CUpgradeStep& m_step;
};
