/*
 * Passes a load's progress and questions on to the wizard step, which does the actual work on the
 * page's controls. Percentages go through m_pacer first; the calls that move the gauge another way
 * reset the pacer, so that the next percentage is not judged by a value from before the change.
 * Without a panel the gauge and status calls return early, while the transfer calls and the
 * questions still reach the step.
 */
#include "CStepLoadFeedback.h"

#include "CComPort.h"
#include "CUpgradeSetup.h"
#include "CUpgradeStep.h"
#include "PortLostStatus.h"
#include "SimplePanel.h"
#include "wxGaugeEx.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

void CStepLoadFeedback::SetProgress(int percent)
{
    // A percentage that is not due is dropped, not queued: if 41 comes 100 ms after 40 was shown,
    // the bar stays at 40 until a later call is due.
    if (m_panel == nullptr || !m_pacer.Due(percent, CProgressPacer::Clock::now()))
        return;
    m_step.SetGaugeValue(m_panel->m_gauge, percent);
}

void CStepLoadFeedback::SetBytesAcknowledged(uint64_t done, uint64_t total)
{
    // No panel test is needed here: the counts go to the step itself, not to a control of m_panel.
    m_step.ReportTransfer(done, total);
}

void CStepLoadFeedback::SetPhases(const double* weights, int count)
{
    if (m_panel == nullptr)
        return;
    m_pacer.Reset(); // a new phase starts at its beginning
    m_step.SetGaugePhases(m_panel->m_gauge, weights, count);
}

void CStepLoadFeedback::SetPhase(int phase)
{
    if (m_panel == nullptr)
        return;
    m_pacer.Reset();
    m_step.SetGaugePhase(m_panel->m_gauge, phase);
}

void CStepLoadFeedback::Glide(int percent, int durationMs)
{
    if (m_panel == nullptr)
        return;
    m_pacer.Reset(); // the bar moves by itself now
    m_step.AnimateGauge(m_panel->m_gauge, percent, durationMs);
}

void CStepLoadFeedback::TransferStarted()
{
    m_step.StartTransfer();
}

void CStepLoadFeedback::TransferEnded()
{
    m_step.EndTransfer();
}

void CStepLoadFeedback::ShowLoaded(const wxString& label, int percent)
{
    if (m_panel == nullptr)
        return;
    m_step.SetLabelText(m_panel->m_status, label);
    m_step.SetGaugeValue(m_panel->m_gauge, percent);
    // The value above went to the gauge without asking the pacer, so the pacer starts afresh for
    // whatever progress follows.
    m_pacer.Reset();
    m_step.RelayoutWindow(m_panel);
}

void CStepLoadFeedback::ShowStatus(const wxString& text)
{
    if (m_panel == nullptr)
        return;
    m_step.SetLabelText(m_panel->m_status, text);
    m_step.RelayoutWindow(m_panel);
}

RetryAnswer CStepLoadFeedback::AskRetry(const wxString& moduleText)
{
    return m_step.AskRetryAnswer(moduleText);
}

bool CStepLoadFeedback::AskPowerCycleRetry()
{
    // The attempt failed because the port went away: the page says so while
    // the question is open, and a retry shows the load's own status again.
    CComPort* port = m_step.m_setup != nullptr ? m_step.m_setup->m_port : nullptr;
    // Kept for after the question: only a status line that was replaced here has to be put back.
    const bool portLost = port != nullptr && port->HasPortFailed();
    if (portLost)
        ShowStatus(PortLostStatusText(port->GetPortName(), port->IsNetwork()));
    const int answer = m_step.ShowMessageBox(
        _("An error has occurred loading the Main firmware.\n\nUsing the power switch at the back "
          "of the unit, turn off the power, wait at least 5 seconds, turn the power back on, and "
          "then wait at least another 5 seconds.  Press OK to retry."),
        _("Firmware Load Error - Retry?"), wxOK | wxCANCEL | wxICON_ERROR);
    // After a Cancel the port-lost text stays on the page, and a step cancelled while the question
    // was open leaves the status line alone.
    if (portLost && answer == wxOK && !m_step.IsCancelled())
        ShowStatus(_("Loading Main Firmware..."));
    return answer == wxOK;
}

bool CStepLoadFeedback::AskLoadWithoutSettings(int missing, int total, const wxString& groups)
{
    const wxString message = wxString::Format(
        _("%d of the unit's %d user settings could not be read (%s).\n\nLoading the main "
          "firmware resets all user settings to their factory values: the settings that could "
          "not be read will be lost and must be set again by hand.\n\nPress Yes to load the "
          "main firmware anyway.\nPress No to stop and leave the unit as it is."),
        missing, total, groups);
    const int answer = m_step.ShowMessageBox(message, _("User Settings Not Read - Load Anyway?"),
                                             wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    // Only an explicit Yes lets the load go on; any other answer counts as No, because the load
    // resets the settings that could not be read.
    return answer == wxYES;
}

bool CStepLoadFeedback::ShouldStop() const
{
    // Asks the step afresh at each call, so a load that polls this sees a cancellation at its next
    // check.
    return m_step.IsCancelled();
}
