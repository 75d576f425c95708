#pragma once

// Base of the DSP and video board programmer steps (indexes 8 to 10).
//
// The page is a SimplePanel with a status line ("Loading ... Firmware...") and
// the gauge. The worker runs the module's load on the setup's open port inside
// the retry loop (UpgradeWithRetry with the module's text); each attempt
// leaves its summary text ("Program OK", "Error", ...) in the setup's result
// of the module's kind, unless the user has confirmed Exit meanwhile. An
// attempt that failed because the port itself went away says so in the
// status line, until the next attempt starts. After
// success, or when the user skips the module, the wizard moves to the next
// step; Cancel leads to the finished step.
//
// One feedback (CStepLoadFeedback) carries the whole load: the attempts'
// progress and the retry loop's questions. The load itself is the job's
// programmer of the subclass's board load (CUnitJob::MakeProgrammer), and
// the step applies when the job says that load does (CUnitJob::Applies). A
// subclass supplies its texts and its board load.

#include "CUnitJob.h"
#include "CUpgradeStep.h"

class CLoadFeedback;
class SimplePanel;

class CModuleLoadStep : public CUpgradeStep
{
public:
    // CUnitJob::Applies of the board load.
    bool IsActive() override;
    wxWindow* CreatePanel(wxWindow* dialog) override;
    // UpgradeWithRetry(ModuleText(), STEP_NEXT) with the load's feedback. Worker thread.
    ExitCode Entry() override;
    // One load attempt; without an open port only the result "Error". Worker thread.
    bool DoUpgrade() override;
    // A load that ended unexpectedly (an exception a library call threw):
    // the module's result is "Error", and the wizard goes to the finished step
    // rather than on to a next load with the unit in an unknown state.
    int OnWorkerFailed() override;
    // The last attempt's cause: the port gone, or its result. Worker thread.
    wxString RetryReason() override;

protected:
    // The page's status line, translated.
    virtual wxString StatusText() const = 0;
    // The module's text in the retry question, translated.
    virtual wxString ModuleText() const = 0;
    // The board load this step runs.
    virtual BoardLoad Load() const = 0;

private:
    // The module kind whose result the load records.
    int ModuleKind() const { return CUnitJob::ModuleKind(Load()); }

    SimplePanel* m_page = nullptr;       // m_panel as the page it is
    bool m_portLostShown = false;        // the status line says the port went away (worker only)
    CLoadFeedback* m_feedback = nullptr; // the load's, while Entry runs (worker only)
};
