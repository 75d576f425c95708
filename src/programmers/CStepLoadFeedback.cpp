/*
 * Passes a module load's reports on to the wizard step, which carries them to the page. Calls that
 * change the gauge or the status line do nothing without a page, while transfer figures and the
 * stop question go to the step either way. The pacer decides which progress values get through, so
 * whatever moves the bar by another way also resets it.
 */
#include "CStepLoadFeedback.h"

#include "CUpgradeStep.h"
#include "SimplePanel.h"
#include "wxGaugeEx.h"

#include <wx/stattext.h>

void CStepLoadFeedback::SetProgress(int percent)
{
    // The page is tested first, so without one the pacer is not asked and keeps its state.
    if (m_panel == nullptr || !m_pacer.Due(percent, CProgressPacer::Clock::now()))
        return;
    m_step.SetGaugeValue(m_panel->m_gauge, percent);
}

void CStepLoadFeedback::SetBytesAcknowledged(uint64_t done, uint64_t total)
{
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
    // The value above went past the pacer, so what it remembers is dropped.
    m_pacer.Reset();
    m_step.RelayoutWindow(m_panel);
}

bool CStepLoadFeedback::ShouldStop() const
{
    return m_step.IsCancelled();
}
