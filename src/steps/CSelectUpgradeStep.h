#pragma once

// The upgrade selection page (index 6): the modules to load
// (SelectUpgradePanel).
//
// Each time the wizard reaches it, the step picks the built-in images for the
// selected build (CUpgradeSetup::PrepareUpgradeSelection), which refreshes the
// latest versions. A unit with a ZN782M video board whose selected hardware
// configuration word differs from the detected one needs its main firmware
// first (the main image carries the word): the step logs "hardware config
// changed" and sets m_buildChangeRequired. The page is skipped in recovery
// mode, when a build change is required (the main MCU step runs, then
// detection, which comes back here), when a module is loaded from a file
// and when a settings file is written back (-restore-settings).
//
// Next stores the six boxes into m_loadModule; Previous stores nothing. No
// worker work and no posted events: everything runs on the GUI thread.
// Created by class name by the wizard dialog.

#include "CUpgradeStep.h"

class CSelectUpgradeStep : public CUpgradeStep
{
public:
    // Prepares the selection and decides whether the page is shown (see above).
    bool IsActive() override;
    // A SelectUpgradePanel for m_setup, also kept in m_panel.
    wxWindow* CreatePanel(wxWindow* dialog) override;
    // m_loadModule[kind] = the box of the kind's row (hidden rows give false); STEP_NEXT.
    int GetNextStep() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }

private:
    wxDECLARE_DYNAMIC_CLASS(CSelectUpgradeStep);
};
