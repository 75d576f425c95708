/*
 * Answers the questions of a running load for one unit without dialogs, and passes its progress
 * and notes to the report in m_context. Percentages within a phase become overall ones through the
 * phase weights. MayBegin and ShouldStop work together through m_underWay: the first sets it when
 * a main image or settings restore starts, the second then holds back a stop request. Retry
 * counts, the power-cycle deadline and the marks for begun or refused loads are kept in m_context.
 */
#include "CFlashFeedback.h"

#include "CFlashReport.h"
#include "CPowerCycleWatch.h"
#include "FlashConsole.h"
#include "FlashOptions.h"
#include "FlashStop.h"
#include "FlashText.h"
#include "LoadResults.h"

#include <wx/log.h>

#include <thread>

namespace
{
constexpr int kStopCheckMs = 100;

// Waits for a line on standard input; false when stopped or the input ended.
bool WaitForEnter()
{
    // The stop request is looked at before each wait, and a wait that brings nothing goes round
    // again, so there is no overall time limit.
    for (;;)
    {
        if (FlashStopRequested())
            return false;
        switch (WaitForConsoleLine(kStopCheckMs))
        {
        case ConsoleInput::Enter:
            return true;
        case ConsoleInput::Ended:
            return false;
        case ConsoleInput::Nothing:
            break;
        }
    }
}
} // namespace

// Weights are shares of 1. With weights 0.25 and 0.75, phase 1 at 50 percent gives 0.25 + 0.375 =
// 0.625, cut to 62. A negative percent counts as a finished phase. A phase past the last weight
// adds nothing of its own, and without weights the result is 0.
int CFlashFeedback::Overall(int percent) const
{
    double before = 0;
    for (int i = 0; i < m_phase && i < static_cast<int>(m_weights.size()); ++i)
        before += m_weights[i];
    const double weight = m_phase < static_cast<int>(m_weights.size()) ? m_weights[m_phase] : 0.0;
    const int clamped = percent < 0 ? 100 : (percent > 100 ? 100 : percent);
    return static_cast<int>((before + weight * clamped / 100.0) * 100.0);
}

void CFlashFeedback::SetProgress(int percent)
{
    m_context.report.Progress(m_context.unit, Overall(percent), 0, 0);
}

void CFlashFeedback::SetBytesAcknowledged(uint64_t done, uint64_t total)
{
    m_context.report.Progress(m_context.unit, -1, done, total);
}

// Once m_underWay is set, a stop request goes unanswered here until MayBegin refuses a later
// change and clears it.
bool CFlashFeedback::ShouldStop() const
{
    return FlashStopRequested() && !m_underWay;
}

// Asked before each change to the unit. After a stop request only the restore that follows a begun
// main image may still start. Another first block is refused even while m_underWay is set, so a
// retry of the main image does not slip past the stop.
bool CFlashFeedback::MayBegin(UnitChange change)
{
    // The restore belongs to the main image it follows: the unit's settings
    // were reset by it.
    const bool restoreAfterImage = change == UnitChange::SettingsRestore && m_underWay;
    if (FlashStopRequested() && !restoreAfterImage)
    {
        m_underWay = false;
        wxLogMessage("stopped: nothing new begins");
        return false;
    }
    // A main image cut off leaves the unit with its boot ROM only, and its
    // settings reset: once begun, it and the restore finish. A board's image
    // stops between blocks (the main firmware can load it again).
    if (m_module != "main" && change == UnitChange::FirstBlock)
        m_context.boardImageBegun = true;
    // A settings restore sets m_underWay even when no image came before it, but only a first block
    // marks the main image as begun.
    if (m_module == "main" &&
        (change == UnitChange::FirstBlock || change == UnitChange::SettingsRestore))
    {
        m_underWay = true;
        if (change == UnitChange::FirstBlock)
            m_context.mainImageBegun = true;
    }
    return true;
}

// Copies the weights and goes back to phase 0, so it has to come before the SetPhase calls of a
// load. Nothing is reported yet.
void CFlashFeedback::SetPhases(const double* weights, int count)
{
    m_weights.assign(weights, weights + count);
    m_phase = 0;
}

// Reports the start of the phase, which is the sum of the weights before it: 25 for phase 1 with
// weights 0.25 and 0.75.
void CFlashFeedback::SetPhase(int phase)
{
    m_phase = phase;
    SetProgress(0);
}

void CFlashFeedback::Glide(int percent, int /*durationMs*/)
{
    // No animation on a terminal: the phase's end is shown when it is reached.
    (void)percent;
}

void CFlashFeedback::ShowStatus(const wxString& text)
{
    m_context.report.Note(m_context.unit, Utf8(text));
}

void CFlashFeedback::TransferStarted()
{
    m_context.report.TransferStarted(m_context.unit);
}

void CFlashFeedback::TransferEnded() {}

// The percent goes out as given, without the phase weights; a negative one is shown as 100.
void CFlashFeedback::ShowLoaded(const wxString& /*label*/, int percent)
{
    m_context.report.Progress(m_context.unit, percent < 0 ? 100 : percent, 0, 0);
}

// Allows as many retries as the options say: with 2, the first two calls answer Retry and the
// third Cancel; with 0 the first call cancels. Retries after a power cycle are counted apart, in
// m_context.mainRetries.
RetryAnswer CFlashFeedback::AskRetry(const wxString& /*moduleText*/)
{
    if (m_retries >= m_context.options.retries)
    {
        wxLogMessage("terminate selected");
        return RetryAnswer::Cancel;
    }
    wxLogMessage("retry selected");
    ++m_retries;
    // m_result may be null; the report then gets an empty failure text.
    const std::string failed = m_result != nullptr ? Utf8(*m_result) : std::string();
    m_context.report.Retry(m_context.unit, m_module, m_retries, failed, failed);
    return RetryAnswer::Retry;
}

// The main load reports no result text of its own before its retry: its
// failure is the one the summary would show.
std::string CFlashFeedback::MainFailure() const
{
    if (m_result != nullptr && !m_result->empty())
        return Utf8(*m_result);
    return Utf8(LoadResults::kProgramError);
}

// True means the main image is to be loaded again. With a person at the terminal each failure asks
// anew, without limit; otherwise all failures share one deadline, and the unit's own return takes
// the place of the Enter key.
bool CFlashFeedback::AskPowerCycleRetry()

{
    if (FlashStopRequested())
        return false;
    if (m_context.interactive)
    {
        m_context.report.Question(m_context.unit,
                                  "the main firmware load failed: switch the unit off and on at "
                                  "its rear switch, then press Enter to retry (Ctrl+C stops)");
        const bool entered = WaitForEnter();
        // Called before the answer is judged, so the question is also closed in the report when
        // the wait ended by a stop or by the end of input.
        m_context.report.Answered(m_context.unit);
        if (!entered)
            return false;
        m_context.report.Retry(m_context.unit, "main", ++m_context.mainRetries, "power cycle",
                               MainFailure());
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_context.powerCycleWaiting)
    {
        // Set at the first failure only, so later calls use up the same time: with a wait of 60 s,
        // a second failure 40 s later has 20 s left. A wait of 0 gives up at once in the check
        // below.
        m_context.powerCycleWaiting = true;
        m_context.powerCycleDeadline =
            now + std::chrono::seconds(m_context.options.powerCycleWaitS);
        m_context.report.Note(m_context.unit,
                              "the main firmware load failed: waiting up to " +
                                  std::to_string(m_context.options.powerCycleWaitS) +
                                  " s for the unit to be switched off and on");
    }
    if (now >= m_context.powerCycleDeadline)
    {
        wxLogMessage("no power cycle within %d s", m_context.options.powerCycleWaitS);
        return false;
    }
    // The unit is probed for its return, not loaded again and again: a load
    // into a unit that was never switched off would fail the same way.
    if (m_context.port == nullptr)
        return false;
    const int leftMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(m_context.powerCycleDeadline - now)
            .count());
    // The watch gets the stop request as a callable, so that a stop can end the wait before its
    // time is up.
    CPowerCycleWatch watch(*m_context.port, [] { return FlashStopRequested(); });
    switch (watch.Wait(leftMs))
    {
    // Either kind of return leads to a new load attempt.
    case CPowerCycleWatch::Return::BootRom:
    case CPowerCycleWatch::Return::MainFirmware:
        break;
    case CPowerCycleWatch::Return::TimedOut:
        wxLogMessage("no power cycle within %d s", m_context.options.powerCycleWaitS);
        return false;
    // These end the wait before the deadline, so the time-limit message is not logged.
    case CPowerCycleWatch::Return::PortLost:
    case CPowerCycleWatch::Return::Stopped:
        return false;
    }
    m_context.report.Retry(m_context.unit, "main", ++m_context.mainRetries, "power cycle",
                           MainFailure());
    return true;
}

// Nobody is asked: the option alone decides, even in interactive use. A refusal is also marked in
// m_context, apart from the note that explains it.
bool CFlashFeedback::AskLoadWithoutBackup(const wxString& path, const wxString& reason)
{
    if (m_context.options.acceptSettingsLoss)
    {
        wxLogMessage("loading without a settings backup (--accept-settings-loss)");
        return true;
    }
    m_context.refusedWithoutSettings = true;
    m_context.report.Note(m_context.unit,
                          "the user settings were read but their backup could not be saved in " +
                              Utf8(path) + " (" + Utf8(reason) +
                              "): not loaded (--accept-settings-loss loads anyway)");
    return false;
}

bool CFlashFeedback::AskLoadWithoutSettings(int missing, int total, const wxString& groups)
{
    if (m_context.options.acceptSettingsLoss)
    {
        wxLogMessage("loading without %d of %d settings (--accept-settings-loss)", missing, total);
        // Accepted losses are noted in the report as well as logged, with the groups named,
        // because the load goes on and those values will not come back.
        m_context.report.Note(m_context.unit,
                              std::to_string(missing) + " of " + std::to_string(total) +
                                  " user settings could not be read (" + Utf8(groups) +
                                  "): loading anyway (--accept-settings-loss); they will be at "
                                  "their factory values");
        return true;
    }
    m_context.refusedWithoutSettings = true;
    m_context.report.Note(m_context.unit,
                          std::to_string(missing) + " of " + std::to_string(total) +
                              " user settings could not be read (" + Utf8(groups) +
                              "): not loaded (--accept-settings-loss loads anyway)");
    return false;
}
