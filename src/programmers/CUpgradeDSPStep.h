#pragma once

// The DSP programmer step (index 8): loads the DSP board's images when the DSP
// module is to be loaded.
//
// Its page is a SimplePanel with the status line "Loading DSP Firmware..." and
// the gauge. Its worker runs the load (CDspProgrammer, on the setup's open
// port and m_dspData) inside the retry loop with the module text "DSP"; each
// attempt leaves its summary text in the setup's result of MODULE_DSP. After
// success, or when the user skips the module, the wizard moves to the next
// step; Cancel leads to the finished step. Created by class name by the
// wizard dialog.

#include "CUpgradeStep.h"

class SimplePanel;

class CUpgradeDSPStep : public CUpgradeStep
{
public:
    // The load flag of MODULE_DSP.
    bool IsActive() override;
    wxWindow* CreatePanel(wxWindow* dialog) override;
    // UpgradeWithRetry("DSP", STEP_NEXT). Worker thread.
    ExitCode Entry() override;
    // One load attempt. Worker thread.
    bool DoUpgrade() override;

private:
    SimplePanel* m_page = nullptr; // m_panel as the page it is

    wxDECLARE_DYNAMIC_CLASS(CUpgradeDSPStep);
};
