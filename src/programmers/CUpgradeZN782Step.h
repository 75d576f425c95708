#pragma once

// The ZN782 video board programmer step (index 9): loads the video board
// when the selected build's video board is 2 (the ZN782, HX400)
// and the video module is to be loaded.
//
// Its page is a SimplePanel with the status line "Loading Video Firmware..."
// and the gauge. Its worker runs the load (CZN782Programmer, on the setup's
// open port and m_zn782Data) inside the retry loop with the module text "Video";
// each attempt leaves its summary text in the setup's result of
// MODULE_VIDEO_MCU. After success, or when the user skips the module, the
// wizard moves to the next step; Cancel leads to the finished step. Created by
// class name by the wizard dialog.

#include "CUpgradeStep.h"

class SimplePanel;

class CUpgradeZN782Step : public CUpgradeStep
{
public:
    bool IsActive() override;
    wxWindow* CreatePanel(wxWindow* dialog) override;
    // UpgradeWithRetry("Video", STEP_NEXT). Worker thread.
    ExitCode Entry() override;
    // One load attempt. Worker thread.
    bool DoUpgrade() override;

private:
    SimplePanel* m_page = nullptr; // m_panel as the page it is

    wxDECLARE_DYNAMIC_CLASS(CUpgradeZN782Step);
};
