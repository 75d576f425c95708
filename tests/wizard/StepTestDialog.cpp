/*
 * Receives the step events in one handler, applies those whose serial matches the current step and
 * appends a record of each, so tests can check order and outcome.
 */
#include "StepTestDialog.h"

#include "CUpgradeStep.h"
#include "wxGaugeEx.h"

StepTestDialog::StepTestDialog() : wxDialog(nullptr, wxID_ANY, "test")
{
    for (const wxEventTypeTag<CStepEvent>& type :
         {wxEVT_STEP_SET_LABEL, wxEVT_STEP_SET_GAUGE, wxEVT_STEP_LAYOUT, wxEVT_STEP_GOTO,
          wxEVT_STEP_SET_PHASES, wxEVT_STEP_SET_PHASE})
        Bind(type, &StepTestDialog::OnStepEvent, this);
    Bind(wxEVT_CLOSE_WINDOW, &StepTestDialog::OnClose, this);
}

void StepTestDialog::OnStepEvent(CStepEvent& event)
{
    if (m_step == nullptr || event.GetStepSerial() != m_step->GetSerial())
    {
        ++m_ignored;
        return;
    }
    // Applied before the record is made, so the gauge position and requested step read below
    // already show the event's effect.
    event.Apply();
    Handled handled{
        event.GetEventType(), event.GetInt(), event.GetExtraLong(), event.GetString(), -1, -1,
        wxThread::IsMain()};
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_STEP_SET_GAUGE || type == wxEVT_STEP_SET_PHASE ||
        type == wxEVT_STEP_SET_PHASES)
        handled.gaugePosition = event.GetGauge()->GetValue();
    if (type == wxEVT_STEP_GOTO)
        handled.requested = m_step->GetRequestedStep();
    m_handled.push_back(handled);
}

void StepTestDialog::OnClose(wxCloseEvent& event)
{
    // Without Skip() the default close handling does not run, so the dialog stays and can count
    // further requests.
    ++m_closeRequests;
    m_lastCloseCouldVeto = event.CanVeto();
}
