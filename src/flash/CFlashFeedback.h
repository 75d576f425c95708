#pragma once

// What the loads report, turned into rxx4-flash's output, and the questions
// they ask answered without a person (see CFlashUnit for the answers).

#include "CLoadFeedback.h"

#include <chrono>
#include <string>
#include <vector>

class CComPort;
class CFlashReport;
struct FlashOptions;

// The state of one unit's answers, shared by the feedbacks of its loads.
struct FlashUnitContext
{
    CFlashReport& report;
    const FlashOptions& options;
    int unit;
    bool interactive;                    // a person at a terminal answers the power-cycle request
    bool refusedWithoutSettings = false; // the missing-settings question was answered No
    bool powerCycleWaiting = false;
    // The main image's first block went out (the unit may be without it now).
    bool mainImageBegun = false;
    // The current board load's first block went out.
    bool boardImageBegun = false;
    int mainRetries = 0;      // power-cycle retries of the main load so far
    CComPort* port = nullptr; // the unit's open port, watched for its return
    std::chrono::steady_clock::time_point powerCycleDeadline{};
};

// One module's load (main, settings, DSP or video board): its progress as the
// unit's progress line or events, its questions answered from the options.
class CFlashFeedback : public CLoadFeedback
{
public:
    // module: the module's name in the output ("main", "dsp", "video").
    // result (may be null): where the retry loop keeps the failed attempt's
    // text, named in the retry event.
    CFlashFeedback(FlashUnitContext& context, const char* module, const wxString* result = nullptr)
        : m_context(context), m_module(module), m_result(result)
    {
    }

    void SetProgress(int percent) override;
    void SetBytesAcknowledged(uint64_t done, uint64_t total) override;
    // After a first Ctrl+C: true, except while a main image (from its first
    // block) and the settings restore after it run: those finish.
    bool ShouldStop() const override;
    // False once a stop was asked (the restore after this main image
    // excepted); the main image's first block and the restore mark the main
    // load as under way.
    bool MayBegin(UnitChange change) override;
    void SetPhases(const double* weights, int count) override;
    void SetPhase(int phase) override;
    void Glide(int percent, int durationMs) override;
    void ShowStatus(const wxString& text) override;
    void TransferStarted() override;
    void TransferEnded() override;
    void ShowLoaded(const wxString& label, int percent) override;

    // Retry while --retries allows (each one a retry event), then Cancel.
    RetryAnswer AskRetry(const wxString& moduleText) override;
    // Interactive: asks the person to switch the unit off and on and press
    // Enter. Otherwise the port is watched (CPowerCycleWatch) until the unit
    // comes back from a power cycle, "retry" then; "give up" when the
    // power-cycle wait (from the first failure) passes first or the port went
    // away.
    bool AskPowerCycleRetry() override;
    // Yes with --accept-settings-loss, else No (the unit ends with status 4).
    bool AskLoadWithoutSettings(int missing, int total, const wxString& groups) override;
    // The same for a settings backup that could not be saved.
    bool AskLoadWithoutBackup(const wxString& path, const wxString& reason) override;

private:
    int Overall(int percent) const;
    std::string MainFailure() const;

    FlashUnitContext& m_context;
    std::string m_module;
    const wxString* m_result;
    int m_retries = 0; // retries of this module so far
    std::vector<double> m_weights{1.0};
    int m_phase = 0;
    bool m_underWay = false; // this module's image (or restore) has begun
};
