#pragma once

// The main MCU programmer step (index 7): loads the firmware of the unit's
// main microcontroller.
//
// It applies when MainLoadApplies (ModuleLoads.h): the main firmware is to be
// loaded, a changed build needs it first, recovery mode, or a settings file
// is to be written back to the unit (then no firmware is loaded).
//
// The page is a SimplePanel with the status line "Loading Main Firmware..."
// and the gauge. The worker (Entry) runs the whole load through
// CMainMcuRun, which does the talking to the unit; this step shows its
// progress, asks the user to power-cycle the unit when an attempt failed
// (OK retries, Cancel gives up) and whether to load although some user
// settings could not be read (Yes loads, No leaves the unit untouched), and
// moves the wizard on: to the finished step in recovery mode, after a Cancel
// or a No and after a settings restore; to
// detection when the build changed (it reads the unit again); else to the
// next step. When the user confirms Exit meanwhile, the worker stops at its
// next wait and returns without touching the setup or the page.
// Created by class name by the wizard dialog.

#include "CUpgradeStep.h"

class SimplePanel;

class CUpgradeMCUStep : public CUpgradeStep
{
public:
    bool IsActive() override;
    wxWindow* CreatePanel(wxWindow* dialog) override;
    // The whole run (CMainMcuRun, shown and asked through CStepLoadFeedback);
    // ends with RequestStep unless cancelled. Returns 0.
    ExitCode Entry() override;

private:
    SimplePanel* m_simplePanel = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CUpgradeMCUStep);
};
