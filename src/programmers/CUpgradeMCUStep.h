#pragma once

// The main MCU programmer step (index 7).
//
// Stand-in until the step is built: it never applies, so the wizard passes
// over it in either direction. Created by class name by the wizard dialog.
// The real step works on its worker (Entry), which the step base has attached
// to the worker log already, so every line it logs is in the log file at once
// (CUpgradeStep.h, CWorkerLog.h).

#include "CUpgradeStep.h"

class CUpgradeMCUStep : public CUpgradeStep
{
public:
    // Always false: the step does not apply yet.
    bool IsActive() override;
    // Never asked while the step does not apply; an empty page.
    wxWindow* CreatePanel(wxWindow* dialog) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CUpgradeMCUStep);
};
