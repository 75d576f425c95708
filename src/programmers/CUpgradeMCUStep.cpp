/*
 * Runs the main firmware load, or the write-back of a settings file, as a wizard page, and picks
 * the step that follows. Entry gives the programmer the setup and this step as its feedback, so
 * progress, status texts and questions come back through the methods below while Run is still
 * going. The answers to those questions steer the run, and its outcome together with the setup's
 * flags decides where the wizard goes.
 */
#include "CUpgradeMCUStep.h"

#include "CComPort.h"
#include "CMainMcuProgrammer.h"
#include "CUpgradeSetup.h"
#include "PortLostStatus.h"
#include "SimplePanel.h"
#include "wxGaugeEx.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeMCUStep, wxObject);

bool CUpgradeMCUStep::IsActive()
{
    return m_setup->m_loadModule[MODULE_MAIN] || m_setup->m_buildChangeRequired ||
           m_setup->m_recoveryMode || !m_setup->m_restoreSettingsFile.empty();
}

wxWindow* CUpgradeMCUStep::CreatePanel(wxWindow* dialog)
{
    m_dialog = dialog;
    m_simplePanel = new SimplePanel(dialog);
    m_panel = m_simplePanel;
    // Recovery mode wins over a settings file: with both set, the page announces a firmware load.
    // Entry applies the same test to choose the next step.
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

    CMainMcuProgrammer programmer(*m_setup, *this);
    const CMainMcuProgrammer::Outcome outcome = programmer.Run();
    // The second test catches an exit confirmed after Run had already settled on another outcome;
    // no step is requested then.
    if (outcome == CMainMcuProgrammer::Outcome::Stopped || IsCancelled())
        return nullptr;
    // The order matters: in recovery mode with a build change also required, this branch is taken
    // and the wizard finishes instead of detecting again.
    if (outcome == CMainMcuProgrammer::Outcome::Cancelled || recovery || settingsOnly)
        RequestStep(STEP_FINISHED);
    else if (m_setup->m_buildChangeRequired)
        RequestStep(STEP_DETECT); // detection reads the changed unit again
    else
        RequestStep(STEP_NEXT);
    return nullptr;
}

bool CUpgradeMCUStep::DoUpgrade()
{
    // This programmer is separate from the one in Entry and makes a single attempt, without the
    // settings backup or the retry question that belong to Run.
    CMainMcuProgrammer programmer(*m_setup, *this);
    return programmer.DoUpgrade();
}

void CUpgradeMCUStep::SetProgress(int percent)
{
    // The page is used without a null test, so CreatePanel must have run before the worker reports
    // anything.
    if (!m_pacer.Due(percent, CProgressPacer::Clock::now()))
        return;
    SetGaugeValue(m_simplePanel->m_gauge, percent);
}

void CUpgradeMCUStep::ShowStatus(const wxString& text)
{
    SetLabelText(m_simplePanel->m_status, text);
    RelayoutWindow(m_simplePanel);
}

void CUpgradeMCUStep::TransferStarted()
{
    StartTransfer();
}

void CUpgradeMCUStep::TransferProgress(uint64_t done, uint64_t total)
{
    ReportTransfer(done, total);
}

void CUpgradeMCUStep::TransferEnded()
{
    EndTransfer();
}

bool CUpgradeMCUStep::AskPowerCycleRetry()
{
    // The attempt failed because the port went away: the page says so while
    // the question is open, and a retry shows the load's own status again.
    const bool portLost = m_setup->m_port != nullptr && m_setup->m_port->HasPortFailed();
    if (portLost)
        ShowStatus(PortLostStatusText(m_setup->m_port->GetPortName()));
    const int answer = ShowMessageBox(
        _("An error has occured loading the Main firmware.\n\nUsing the power switch at the back "
          "of the unit, turn off the power, wait at least 5 seconds, turn the power back on, and "
          "then wait at least another 5 seconds.  Press OK to retry."),
        _("Firmware Load Error - Retry?"), wxOK | wxCANCEL | wxICON_ERROR);
    // Once the user has confirmed the exit, the page is left alone even if the answer was OK.
    if (portLost && answer == wxOK && !IsCancelled())
        ShowStatus(_("Loading Main Firmware..."));
    // Any answer other than OK counts as giving up.
    return answer == wxOK;
}

bool CUpgradeMCUStep::AskLoadWithoutSettings(int missing, int total, const wxString& groups)
{
    // With missing 3 and total 40 the text begins "3 of the unit's 40 user settings", followed by
    // groups in the brackets.
    const wxString message = wxString::Format(
        _("%d of the unit's %d user settings could not be read (%s).\n\nLoading the main "
          "firmware resets all user settings to their factory values: the settings that could "
          "not be read will be lost and must be set again by hand.\n\nPress Yes to load the "
          "main firmware anyway.\nPress No to stop and leave the unit as it is."),
        missing, total, groups);
    // No is the default button, so a hasty Enter keeps the unit's settings instead of resetting
    // them.
    const int answer = ShowMessageBox(message, _("User Settings Not Read - Load Anyway?"),
                                      wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    return answer == wxYES;
}

bool CUpgradeMCUStep::ShouldStop() const
{
    return IsCancelled();
}
