// The retry loop of a module load: the question, the three answers, and the
// settling of the unit after every attempt.

#include "CComPort.h"
#include "CUpgradeSetup.h"
#include "CUpgradeStep.h"
#include "LogCapture.h"
#include "SimUnit.h"
#include "SimplePanel.h"
#include "StepTestDialog.h"
#include "TestPump.h"

#include <gtest/gtest.h>

#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/regex.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// Runs a step's load and retry loop on its worker thread while the test thread plays the GUI: it
// pumps events, and a modal hook answers the retry questions in place of a user. Scripted results
// and answers go in; the times of attempts and questions, the requested step and the log lines
// come out and are compared. Worker and test share the step's fields, so flags polled during a run
// are atomic, and the attempt list is read after the worker has ended. The last test uses the same
// step base to watch the throughput line of the load page.
constexpr int FINISHED_STEP = 11;

// A programmer step whose attempts succeed or fail as scripted.
class ScriptedLoadStep : public CUpgradeStep
{
public:
    std::vector<bool> m_results; // one per attempt; missing ones fail
    std::atomic<bool> m_done{false};
    std::mutex m_lock;
    std::vector<Clock::time_point> m_attemptEnds;

    wxWindow* CreatePanel(wxWindow* dialog) override
    {
        m_panel = new SimplePanel(dialog);
        m_dialog = dialog;
        return m_panel;
    }
    bool DoUpgrade() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const size_t attempt = m_attemptEnds.size();
        // Taken on entry, which serves as the attempt's end because the scripted attempt does no
        // work of its own.
        m_attemptEnds.push_back(Clock::now());
        return attempt < m_results.size() && m_results[attempt];
    }
    ExitCode Entry() override
    {
        UpgradeWithRetry("DSP", STEP_NEXT);
        // Set once the loop has returned. The test polls it while pumping events, so a question
        // from the worker can be handled in the meantime.
        m_done = true;
        return nullptr;
    }
};

// Answers the retry questions in order, as the user would, and notes when.
class RetryAnswers : public wxModalDialogHook
{
public:
    // wxWidgets asks registered hooks before it shows a modal dialog. The registration lasts as
    // long as this object, so each case makes its own and starts again at the first answer.
    explicit RetryAnswers(std::vector<int> answers) : m_answers(std::move(answers)) { Register(); }
    ~RetryAnswers() override { Unregister(); }

    struct Asked
    {
        wxString caption;
        wxString message;
        long style;
        Clock::time_point at;
    };
    std::vector<Asked> m_asked;

protected:
    // A return value other than wxID_NONE becomes the dialog's result and keeps it off the screen;
    // wxID_NONE lets a dialog of another kind open as usual.
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (box == nullptr)
            return wxID_NONE;
        m_asked.push_back(
            {box->GetCaption(), box->GetMessage(), box->GetMessageDialogStyle(), Clock::now()});
        const size_t index = m_asked.size() - 1;
        // The question just noted has index size - 1, so the first one takes answer 0. Past the
        // end of the script the answer is Cancel, which ends the loop instead of failing and
        // asking for ever.
        return index < m_answers.size() ? m_answers[index] : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    std::vector<int> m_answers;
};

long MsBetween(Clock::time_point from, Clock::time_point to)
{
    // The cast truncates: 1999.9 ms becomes 1999 and misses a limit of 2000.
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

TEST(UpgradeWithRetry, AnswersDecideWhereTheWizardGoesAndTheUnitSettlesAfterEveryAttempt)
{
    rxx4test::SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());

    struct Case
    {
        const char* name;
        std::vector<bool> results;
        std::vector<int> answers;
        int attempts;
        int requested;
        std::vector<wxString> logged;
    };
    // A failed attempt leads to one question, a successful one to none: {false, true} with a
    // single Yes makes two attempts and one question, while three failures answered Yes, Yes, No
    // make three of each.
    const Case cases[] = {
        {"loads at once", {true}, {}, 1, STEP_NEXT, {}},
        {"Yes, then loads", {false, true}, {wxID_YES}, 2, STEP_NEXT, {"retry selected"}},
        {"Yes twice, then No",
         {false, false, false},
         {wxID_YES, wxID_YES, wxID_NO},
         3,
         STEP_NEXT,
         {"retry selected", "retry selected", "skip step selected"}},
        {"Cancel", {false}, {wxID_CANCEL}, 1, FINISHED_STEP, {"terminate selected"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rxx4test::LogCapture log;
        CUpgradeSetup setup;
        setup.m_port = new CComPort;
        ASSERT_TRUE(setup.m_port->Open(unit.LinkPath(), 115200));
        StepTestDialog dialog;
        ScriptedLoadStep step;
        step.m_setup = &setup;
        step.m_results = c.results;
        step.CreatePanel(&dialog);
        dialog.SetCurrentStep(&step);
        RetryAnswers answers(c.answers);

        ASSERT_TRUE(step.StartWorker());
        // This thread must keep handling events while the worker may ask something, so the plain
        // wait for the thread's end comes after it. The longest case settles three times, at least
        // 6 s, which fits well within the 30 s.
        ASSERT_TRUE(PumpEventsUntil([&] { return step.m_done.load(); }, 30000));
        ASSERT_TRUE(step.WaitForWorker(5000));
        // Handles what the worker queued shortly before it ended, so that the results are complete
        // when they are read.
        PumpEvents(50);
        wxLog::FlushActive(); // the worker's lines, held for the GUI thread

        // Fatal on a mismatch, because the loop below uses the question's number as an index into
        // m_attemptEnds: question i follows attempt i.
        ASSERT_EQ(static_cast<int>(step.m_attemptEnds.size()), c.attempts);
        EXPECT_EQ(step.GetRequestedStep(), c.requested);
        ASSERT_EQ(answers.m_asked.size(), c.answers.size());
        for (size_t i = 0; i < answers.m_asked.size(); ++i)
        {
            const RetryAnswers::Asked& asked = answers.m_asked[i];
            EXPECT_EQ(asked.caption, "Firmware Load Error - Retry?");
            EXPECT_EQ(asked.message,
                      "An error has occurred loading the DSP firmware.  Do you want to "
                      "retry?\n\nPress Yes to retry.\nPress No to proceed to the next "
                      "step.\nPress Cancel to terminate remaining steps.");
            // The mask ignores other style bits, such as centring or a default button.
            EXPECT_EQ(asked.style & (wxYES_NO | wxCANCEL | wxICON_ERROR),
                      wxYES_NO | wxCANCEL | wxICON_ERROR);
            // The break and the two seconds' settling come before the question.
            EXPECT_GE(MsBetween(step.m_attemptEnds[i], asked.at), 2000);
        }
        // Order and repeats are kept, so two Yes answers must leave two lines.
        std::vector<wxString> retryLines;
        for (const wxString& line : log.Lines())
        {
            if (line.EndsWith(" selected"))
                retryLines.push_back(line);
        }
        EXPECT_EQ(retryLines, c.logged);
        step.m_panel->Destroy();
    }
}

TEST(UpgradeWithRetry, ExitConfirmedDuringTheQuestionEndsTheLoopWithoutAStep)
{
    CUpgradeSetup setup; // no port: nothing to settle
    StepTestDialog dialog;
    ScriptedLoadStep step;
    step.m_setup = &setup;
    step.CreatePanel(&dialog);
    dialog.SetCurrentStep(&step);
    rxx4test::LogCapture log;
    // The user exits instead of answering: the question is withdrawn.
    step.CancelWorker();
    ASSERT_TRUE(step.StartWorker());
    // No events are pumped during this wait, so the worker has to end without help from the GUI
    // thread; a loop still waiting for an answer would run into the timeout.
    ASSERT_TRUE(step.WaitForWorker(10000));
    PumpEvents(50);
    wxLog::FlushActive();
    EXPECT_EQ(step.m_attemptEnds.size(), 1u);
    EXPECT_TRUE(dialog.m_handled.empty()) << "no go-to reaches the dialog";
    EXPECT_FALSE(log.Contains("selected"));
    step.m_panel->Destroy();
}

} // namespace

namespace
{
// A load that reports its acknowledged bytes and tells the test where it is.
class ReportingStep : public ScriptedLoadStep
{
public:
    std::atomic<int> m_stage{0};
    std::atomic<bool> m_go{false};

    ExitCode Entry() override
    {
        StartTransfer();
        // Gives the rate a measurable time: 1000 bytes in about 0.3 s is some 3.3 kB/s, and the
        // remaining 1000 need about as long again.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ReportTransfer(1000, 2000);
        m_stage = 1;
        // Holds the load open until the test has read the line, since the end of the transfer
        // clears it.
        while (!m_go)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EndTransfer();
        m_done = true;
        return nullptr;
    }
};

TEST(ModuleLoadPage, ThroughputLineShowsRateAndTimeLeftWhileTheModuleLoads)
{
    StepTestDialog dialog;
    ReportingStep step;
    step.CreatePanel(&dialog);
    dialog.SetCurrentStep(&step);
    wxStaticText* line = static_cast<SimplePanel*>(step.m_panel)->m_throughput;
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->GetLabel().empty());

    ASSERT_TRUE(step.StartWorker());
    ASSERT_TRUE(PumpEventsUntil([&] { return step.m_stage.load() == 1; }));
    // Stage 1 tells that the worker has reported, not that the label has changed yet, hence a
    // second wait.
    ASSERT_TRUE(PumpEventsUntil([&] { return !line->GetLabel().empty(); }));
    // Half of 2,000 bytes in about 0.3 s: some kB/s, a second or less to go.
    EXPECT_TRUE(wxRegEx("^[0-9]+\\.[0-9] kB/s, 0:0[01] left$").Matches(line->GetLabel()))
        << line->GetLabel();
    step.m_go = true;
    ASSERT_TRUE(PumpEventsUntil([&] { return step.m_done.load(); }));
    ASSERT_TRUE(step.WaitForWorker(5000));
    PumpEvents(50);
    EXPECT_TRUE(line->GetLabel().empty()) << "cleared when the load ends";
    step.m_panel->Destroy();
}

} // namespace
