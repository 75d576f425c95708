/*
 * Passes a transfer's percent, byte counts and stop query straight to the step, keeping no state
 * itself.
 */
#include "CGaugeProgressSink.h"

#include "CUpgradeStep.h"

void CGaugeProgressSink::SetProgress(int percent)
{
    m_step.SetGaugeValue(m_gauge, percent);
}

void CGaugeProgressSink::SetBytesAcknowledged(uint64_t done, uint64_t total)
{
    m_step.ReportTransfer(done, total);
}

bool CGaugeProgressSink::ShouldStop() const
{
    return m_step.IsCancelled();
}
