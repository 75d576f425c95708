#pragma once

// Shows the progress of a transfer (for example the settings restore) on a
// step's gauge. SetProgress may be called on the step's worker: it posts a
// wxEVT_STEP_SET_GAUGE event (gauge as client data, percent as int, no glide)
// through the step, so it is dropped once the step is cancelled or its page is
// no longer current. On the GUI thread it sets the gauge at once. The bytes
// acknowledged go to the step's throughput line (ReportTransfer), which shows
// them only between the step's StartTransfer and EndTransfer.
//
// Holds pointers only: the step and the gauge must outlive the transfer.

#include "CProgressSink.h"

class CUpgradeStep;
class wxGaugeEx;

class CGaugeProgressSink : public CProgressSink
{
public:
    CGaugeProgressSink(CUpgradeStep& step, wxGaugeEx* gauge) : m_step(step), m_gauge(gauge) {}

    void SetProgress(int percent) override;
    void SetBytesAcknowledged(uint64_t done, uint64_t total) override;
    // The step's IsCancelled: a transfer stops once the user has left.
    bool ShouldStop() const override;

private:
    CUpgradeStep& m_step;
    wxGaugeEx* m_gauge;
};
