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
// When the unit holds fewer of its owner's settings than were read (a
// restore the unit did not confirm whole, a main load that failed or was cut
// off after the settings were read), the page says how many were restored,
// names the file that holds them and gives the command that writes them back.
//
// Below it the page names the service record file that holds the job's
// line, or says why it could not be written.
//
// A run that names module files or a settings file to write back on the
// command line, with "-fast", ends by itself: CreatePanel posts a close request
// to the dialog, which the dialog handles after the page is shown (it does not
// ask for confirmation here).

#include "CUpgradeStep.h"
#include "ExitStatus.h"

class CUpgradeSetup;

class CFinishedStep : public CUpgradeStep
{
public:
    // A panel of its own (window name "panel"), created hidden as a child of
    // dialog. May post a wxEVT_CLOSE_WINDOW event to dialog (see above).
    wxWindow* CreatePanel(wxWindow* dialog) override;
    bool CanGoBack() override { return true; }
    int GetPrevStep() override { return 0; }

    // Whether the run ends by itself, with no one to press a button: "-fast"
    // was given with module files or a settings file to write back. Such a run
    // also closes by itself on the not-found page.
    static bool ClosesByItself(const CUpgradeSetup& setup);
    // The job's exit rule (CUnitJob), for the page and the dialog.
    // Whether every module selected for loading ended with "Program OK" (true
    // when none was selected). A module never tried (a revival through the
    // boot ROM loads only the main firmware; an exit between modules) counts
    // as not loaded.
    static bool AllSelectedLoaded(const CUpgradeSetup& setup);
    // Whether every setting written back in this run was confirmed by the
    // unit (true when no restore ran).
    static bool AllSettingsConfirmed(const CUpgradeSetup& setup);
    // Whether the settings file named on the command line was written back
    // (true when none was named): read, written outside recovery, Main's
    // result not a failure, and every setting confirmed.
    static bool SettingsFileRestored(const CUpgradeSetup& setup);
    // Whether the run did all it was asked: the three above together. A run
    // that closes by itself exits with a failure status when this is false, so
    // that a script does not take a failed or unfinished run for success.
    static bool RunSucceeded(const CUpgradeSetup& setup);

    // The command that writes file back: this program's own path,
    // "-restore-settings" and the file, each quoted for the shell when needed.
    static wxString RestoreCommand(const wxString& file);
    // Logs the summary ("summary: ..." lines): the results, and where the
    // settings are when the unit lacks some (FindSettingsWhereabouts). The page does it when it is
    // shown; an exit before it does it too.
    static void LogSummary(const CUpgradeSetup& setup);
    // Appends the job's line to the service record (ServiceRecord::Write, as
    // "rxx4-loader"), once per job and only when it found a unit: status is
    // how the job ended. path gets the file ("" when nothing was written);
    // false with why set when the line could not be written. The page does it
    // when it is shown; an exit before it does it too (status Interrupted).
    static bool RecordJob(CUpgradeSetup& setup, ExitStatus status, wxString& path, wxString& why);

private:
    wxDECLARE_DYNAMIC_CLASS(CFinishedStep);
};
