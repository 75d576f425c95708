#pragma once

// The main MCU programmer step (index 7): loads the firmware of the unit's
// main microcontroller.
//
// It applies when the main firmware is to be loaded (the MODULE_MAIN load
// flag), when a changed build needs it first (m_buildChangeRequired), in
// recovery mode, and when a settings file is to be written back to the unit
// (m_restoreSettingsFile; then no firmware is loaded).
//
// The page is a SimplePanel with the status line "Loading Main Firmware..."
// and the gauge. The worker (Entry) runs the whole load through
// CMainMcuProgrammer, which does the talking to the unit; this step shows its
// progress, asks the user to power-cycle the unit when an attempt failed
// (OK retries, Cancel gives up) and whether to load although some user
// settings could not be read (Yes loads, No leaves the unit untouched), and
// moves the wizard on: to the finished step in recovery mode, after a Cancel
// or a No and after a settings restore; to
// detection when the build changed (it reads the unit again); else to the
// next step. When the user confirms Exit meanwhile, the worker stops at its
// next wait and returns without touching the setup or the page.
// Created by class name by the wizard dialog.

#include "CMainMcuFeedback.h"
#include "CProgressPacer.h"
#include "CUpgradeStep.h"

class SimplePanel;

class CUpgradeMCUStep : public CUpgradeStep, private CMainMcuFeedback
{
public:
    bool IsActive() override;
    wxWindow* CreatePanel(wxWindow* dialog) override;
    // The whole run; ends with RequestStep unless cancelled. Returns 0.
    ExitCode Entry() override;
    // One attempt on the normal path (loader hand-over, image, checksum).
    bool DoUpgrade() override;

private:
    // CMainMcuFeedback, on the worker: the page through posted events, the
    // question through the step base's message box.
    void SetProgress(int percent) override;
    void ShowStatus(const wxString& text) override;
    void TransferStarted() override;
    void TransferProgress(uint64_t done, uint64_t total) override;
    void TransferEnded() override;
    bool AskPowerCycleRetry() override;
    bool AskLoadWithoutSettings(int missing, int total, const wxString& groups) override;
    bool ShouldStop() const override;

    SimplePanel* m_simplePanel = nullptr;
    // Which gauge values go to the page: an image of 192 blocks reports one
    // per block, and every post makes GTK draw the page again.
    CProgressPacer m_pacer;

    wxDECLARE_DYNAMIC_CLASS(CUpgradeMCUStep);
};
