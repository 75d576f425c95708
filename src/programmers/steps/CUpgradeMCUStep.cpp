/*
 * Runs the main firmware load, or just the writing back of a settings file, as one wizard step.
 * CreatePanel builds the page that Entry's feedback draws on, so it has to run first for progress
 * to show. Entry leaves the work to CMainMcuRun and turns its outcome into the wizard's next step.
 */
#include "CUpgradeMCUStep.h"

#include "CMainMcuRun.h"
#include "CStepLoadFeedback.h"
#include "CUpgradeSetup.h"
#include "ModuleLoads.h"
#include "SimplePanel.h"
#include "wxGaugeEx.h"

#include <wx/intl.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeMCUStep, wxObject);

bool CUpgradeMCUStep::IsActive()
{
    return MainLoadApplies(*m_setup);
}

wxWindow* CUpgradeMCUStep::CreatePanel(wxWindow* dialog)
{
    m_dialog = dialog;
    m_simplePanel = new SimplePanel(dialog);
    m_panel = m_simplePanel;
    // Recovery mode outranks a settings file: with both set, the page announces a firmware load.
    const bool settingsOnly = !m_setup->m_restoreSettingsFile.empty() && !m_setup->m_recoveryMode;
    m_simplePanel->m_status->SetLabel(settingsOnly ? _("Restoring user settings...")
                                                   : _("Loading Main Firmware..."));
    m_simplePanel->m_status->Show();
    m_simplePanel->m_gauge->Show();
    return m_simplePanel;
}

CUpgradeStep::ExitCode CUpgradeMCUStep::Entry()
{
    // Read before the run: once cancelled, the setup is not ours to read.
    const bool recovery = m_setup->m_recoveryMode;
    const bool settingsOnly = !m_setup->m_restoreSettingsFile.empty() && !recovery;

    CStepLoadFeedback feedback(*this, m_simplePanel);
    CMainMcuRun run(*m_setup, feedback);
    const CMainMcuRun::Outcome outcome = run.Run();
    if (outcome == CMainMcuRun::Outcome::Stopped || IsCancelled())
        return nullptr;
    // Tested before the build change, so a cancelled run ends at the finished step even when a
    // changed build would otherwise lead back to detection.
    if (outcome == CMainMcuRun::Outcome::Cancelled || recovery || settingsOnly)
        RequestStep(STEP_FINISHED);
    else if (m_setup->m_buildChangeRequired)
        RequestStep(STEP_DETECT); // detection reads the changed unit again
    else
        RequestStep(STEP_NEXT);
    return nullptr;
}
