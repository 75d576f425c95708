#pragma once

// Shows a module load on its programmer step's page: the gauge with its
// phases and glide, the throughput line, the status line; through the step's
// marshalling operations, so it may be used on the step's worker. The load's
// questions become the step's message boxes (a cancelled step gets the
// careful answer at once).
//
// The gauge gets a new value only when the percentage changes, and then at
// most every 250 ms (CProgressPacer): a transfer of thousands of blocks posts
// a few gauge events a second, not thousands.
//
// Holds pointers only: the step and its page must outlive it (a load runs
// inside the step's worker, which the dialog waits for before it deletes the
// page). panel may be null: then only the throughput line's calls go out.

#include "CLoadFeedback.h"
#include "CProgressPacer.h"

class CUpgradeStep;
class SimplePanel;

class CStepLoadFeedback : public CLoadFeedback
{
public:
    CStepLoadFeedback(CUpgradeStep& step, SimplePanel* panel) : m_step(step), m_panel(panel) {}

    void SetProgress(int percent) override;
    void SetBytesAcknowledged(uint64_t done, uint64_t total) override;
    void SetPhases(const double* weights, int count) override;
    void SetPhase(int phase) override;
    void Glide(int percent, int durationMs) override;
    void TransferStarted() override;
    void TransferEnded() override;
    void ShowLoaded(const wxString& label, int percent) override;
    void ShowStatus(const wxString& text) override;
    RetryAnswer AskRetry(const wxString& moduleText) override;
    // The main firmware's questions. While the power-cycle question is open
    // after a lost port, the status line says so; a retry shows the main
    // load's own status again.
    bool AskPowerCycleRetry() override;
    bool AskLoadWithoutSettings(int missing, int total, const wxString& groups) override;
    bool AskLoadWithoutBackup(const wxString& path, const wxString& reason) override;
    // Waits while the dialog holds the step (its exit question is open).
    bool MayBegin(UnitChange change) override;
    bool ShouldStop() const override;

private:
    CUpgradeStep& m_step;
    SimplePanel* m_panel;
    CProgressPacer m_pacer; // which values go to the page
};
