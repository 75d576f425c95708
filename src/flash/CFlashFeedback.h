#pragma once

// What the loads report, turned into rxx4-flash's output, and the questions
// they ask answered without a person (see CFlashUnit for the answers).

#include "CMainMcuFeedback.h"
#include "CModuleLoadFeedback.h"

#include <chrono>
#include <vector>

class CFlashReport;
struct FlashOptions;

// The state of one unit's answers, shared by its feedbacks.
struct FlashUnitContext
{
    CFlashReport& report;
    const FlashOptions& options;
    int unit;
    bool interactive;                    // a person at a terminal answers the power-cycle request
    bool refusedWithoutSettings = false; // the missing-settings question was answered No
    bool powerCycleWaiting = false;
    int mainRetries = 0; // power-cycle retries of the main load so far
    std::chrono::steady_clock::time_point powerCycleDeadline{};
};

// DSP and video board loads.
class CFlashModuleFeedback : public CModuleLoadFeedback
{
public:
    explicit CFlashModuleFeedback(FlashUnitContext& context) : m_context(context) {}

    void SetProgress(int percent) override;
    void SetBytesAcknowledged(uint64_t done, uint64_t total) override;
    bool ShouldStop() const override;
    void SetPhases(const double* weights, int count) override;
    void SetPhase(int phase) override;
    void Glide(int percent, int durationMs) override;
    void TransferStarted() override;
    void TransferEnded() override;
    void ShowLoaded(const wxString& label, int percent) override;

private:
    int Overall(int percent) const;

    FlashUnitContext& m_context;
    std::vector<double> m_weights{1.0};
    int m_phase = 0;
};

// The main firmware's load, with its questions.
class CFlashMainFeedback : public CMainMcuFeedback
{
public:
    explicit CFlashMainFeedback(FlashUnitContext& context) : m_context(context) {}

    void SetProgress(int percent) override;
    void ShowStatus(const wxString& text) override;
    void TransferStarted() override;
    void TransferProgress(uint64_t done, uint64_t total) override;
    void TransferEnded() override;
    // Interactive: asks the person to switch the unit off and on and press
    // Enter. Otherwise: "retry" after a second's pause until the power-cycle
    // wait (from the first failure) has passed, then "give up".
    bool AskPowerCycleRetry() override;
    // Yes with --accept-settings-loss, else No (the unit ends with status 4).
    bool AskLoadWithoutSettings(int missing, int total, const wxString& groups) override;
    bool ShouldStop() const override;

private:
    FlashUnitContext& m_context;
};
