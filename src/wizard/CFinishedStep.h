#pragma once

// Step 11: the summary at the end of a run.
//
// The page is rebuilt each time the step is shown, from the setup as it is
// then: the recovery outcome in recovery mode; otherwise "No modules were
// selected to load." (no load flag set and no settings file to write back) or
// a grid of the modules that have a result text (writing a settings file back
// records its count as the Main row's result). Previous
// restarts the wizard at step 0.
//
// A run that loaded module files named on the command line with "-fast" ends
// by itself: CreatePanel posts a close request to the dialog, which the dialog
// handles after the page is shown (it does not ask for confirmation here).

#include "CUpgradeStep.h"

class CUpgradeSetup;

class CFinishedStep : public CUpgradeStep
{
public:
    // A panel of its own (window name "panel"), created hidden as a child of
    // dialog. May post a wxEVT_CLOSE_WINDOW event to dialog (see above).
    wxWindow* CreatePanel(wxWindow* dialog) override;
    bool CanGoBack() override { return true; }
    int GetPrevStep() override { return 0; }

    // Whether the finished page closes the program by itself: module files were
    // named on the command line and "-fast" was given.
    static bool ClosesByItself(const CUpgradeSetup& setup);
    // Whether every module selected for loading ended with "Program OK" (true
    // when none was selected); in recovery mode, whether the main firmware was
    // loaded (the one load such a run is for). A run that closes by itself exits with a failure
    // status when this is false, so a script does not take a failed load for
    // success.
    static bool AllSelectedLoaded(const CUpgradeSetup& setup);

private:
    wxDECLARE_DYNAMIC_CLASS(CFinishedStep);
};
