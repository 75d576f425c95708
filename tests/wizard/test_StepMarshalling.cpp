// The step base's worker and the window changes it posts: carried out on the
// GUI thread, in posting order (phase changes included), dropped once the
// step is cancelled; questions asked by a worker answered on the GUI thread;
// the worker's log lines written at once; the status line kept centred.

#include "CUpgradeStep.h"
#include "CWorkerLog.h"
#include "SimplePanel.h"
#include "StepTestDialog.h"
#include "TestPump.h"
#include "wxGaugeEx.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcscreen.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/testing.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace
{
// A step whose worker runs a test's body.
class WorkerStep : public CUpgradeStep
{
public:
    std::function<void(WorkerStep&)> m_body;
    std::atomic<bool> m_done{false};

    wxWindow* CreatePanel(wxWindow* dialog) override
    {
        SimplePanel* panel = new SimplePanel(dialog);
        m_panel = panel;
        m_dialog = dialog;
        return panel;
    }
    ExitCode Entry() override
    {
        if (m_body)
            m_body(*this);
        m_done = true;
        return nullptr;
    }
    SimplePanel* Page() const { return static_cast<SimplePanel*>(m_panel); }
};

// Counts the modal dialogs that would be shown and answers each with a fixed id.
class CountingHook : public wxModalDialogHook
{
public:
    explicit CountingHook(int answer) : m_answer(answer) { Register(); }
    ~CountingHook() override { Unregister(); }
    int m_count = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++m_count;
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

// Answers the worker's question and checks its texts and buttons. (The
// toolkit's message dialog on GTK takes its parent only when it is really
// shown, so the parent cannot be checked here.)
class ExpectQuestion : public wxExpectModal<wxMessageDialog>
{
public:
    ExpectQuestion(int answer, const wxString& message, const wxString& caption)
        : wxExpectModal<wxMessageDialog>(answer), m_message(message), m_caption(caption)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_TRUE(wxThread::IsMain());
        EXPECT_EQ(m_message, dialog->GetMessage());
        EXPECT_EQ(m_caption, dialog->GetCaption());
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxYES_NO);
        return wxExpectModal<wxMessageDialog>::OnInvoked(dialog);
    }

private:
    wxString m_message;
    wxString m_caption;
};

// A log file as the program keeps it: each line is written and flushed on
// the thread that logs it.
class LineFileLog : public wxLog
{
public:
    explicit LineFileLog(const wxString& path) : m_file(path, "w") {}
    wxString Content() const
    {
        wxFFile file(m_file.GetName(), "r");
        wxString content;
        file.ReadAll(&content);
        return content;
    }

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_file.Write(msg + "\n");
        m_file.Flush();
    }

private:
    std::mutex m_lock;
    wxFFile m_file;
};

class StepMarshalling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialog = new StepTestDialog;
        m_step = new WorkerStep;
        m_step->CreatePanel(m_dialog);
        m_dialog->SetCurrentStep(m_step);
    }
    void TearDown() override
    {
        if (m_step != nullptr)
        {
            m_step->CancelWorker();
            EXPECT_TRUE(m_step->WaitForWorker(20000));
            delete m_step;
        }
        PumpEvents();
        m_dialog->Destroy();
        PumpEvents();
    }
    bool RunWorker(std::function<void(WorkerStep&)> body)
    {
        m_step->m_body = std::move(body);
        return m_step->StartWorker();
    }
    bool WorkerDoneAndQueueEmpty(size_t expected)
    {
        return PumpEventsUntil(
            [&] { return m_step->m_done.load() && m_dialog->m_handled.size() >= expected; });
    }

    StepTestDialog* m_dialog = nullptr;
    WorkerStep* m_step = nullptr;
};
} // namespace

TEST_F(StepMarshalling, WorkerEventsRunOnGuiThreadInPostingOrderWithPhases)
{
    static const double weights[] = {0.2, 0.5, 0.3};
    SimplePanel* page = m_step->Page();
    wxGaugeEx* gauge = page->m_gauge;
    ASSERT_TRUE(RunWorker(
        [&](WorkerStep& step)
        {
            step.SetLabelText(page->m_status, "Erasing");
            step.SetGaugePhases(gauge, weights, 3);
            step.SetGaugeValue(gauge, 50);  // phase 0: 0.2 * 50 * 10 = 100
            step.SetGaugePhase(gauge, 1);   // base 200
            step.SetGaugeValue(gauge, 50);  // 200 + 250
            step.SetGaugePhase(gauge, 2);   // base 700
            step.SetGaugeValue(gauge, 100); // 1000
            step.SetGaugeValue(gauge, -1);  // full
            step.RelayoutWindow(page);
            step.SetLabelText(page->m_status, "Program OK");
            step.RequestStep(11);
        }));
    ASSERT_TRUE(WorkerDoneAndQueueEmpty(11));

    const auto& h = m_dialog->m_handled;
    ASSERT_EQ(11u, h.size());
    const wxEventType expectedTypes[] = {
        wxEVT_STEP_SET_LABEL, wxEVT_STEP_SET_PHASES, wxEVT_STEP_SET_GAUGE, wxEVT_STEP_SET_PHASE,
        wxEVT_STEP_SET_GAUGE, wxEVT_STEP_SET_PHASE,  wxEVT_STEP_SET_GAUGE, wxEVT_STEP_SET_GAUGE,
        wxEVT_STEP_LAYOUT,    wxEVT_STEP_SET_LABEL,  wxEVT_STEP_GOTO};
    for (size_t i = 0; i < h.size(); ++i)
    {
        EXPECT_EQ(expectedTypes[i], h[i].type) << "event " << i;
        EXPECT_TRUE(h[i].onGuiThread) << "event " << i;
    }
    // A phase is selected before the values that follow it are shown.
    EXPECT_EQ(0, h[1].gaugePosition);
    EXPECT_EQ(100, h[2].gaugePosition);
    EXPECT_EQ(200, h[3].gaugePosition);
    EXPECT_EQ(450, h[4].gaugePosition);
    EXPECT_EQ(700, h[5].gaugePosition);
    EXPECT_EQ(1000, h[6].gaugePosition);
    EXPECT_EQ(1000, h[7].gaugePosition);
    EXPECT_EQ(0L, h[2].extra);
    EXPECT_EQ("Erasing", h[0].text);
    EXPECT_EQ(11, h[10].requested);
    EXPECT_EQ(11, h[10].value);
    EXPECT_EQ("Program OK", page->m_status->GetLabel());
    EXPECT_EQ(2, gauge->GetPhase());
}

TEST_F(StepMarshalling, ManyLabelsArriveInOrderWithTheirOwnText)
{
    SimplePanel* page = m_step->Page();
    const int count = 300;
    ASSERT_TRUE(RunWorker(
        [&](WorkerStep& step)
        {
            for (int i = 0; i < count; ++i)
                step.SetLabelText(page->m_status, wxString::Format("block %d", i));
        }));
    ASSERT_TRUE(WorkerDoneAndQueueEmpty(count));
    ASSERT_EQ(size_t(count), m_dialog->m_handled.size());
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(wxString::Format("block %d", i), m_dialog->m_handled[i].text);
    EXPECT_EQ(wxString::Format("block %d", count - 1), page->m_status->GetLabel());
}

TEST_F(StepMarshalling, AnimateGaugeCarriesTheGlideDuration)
{
    wxGaugeEx* gauge = m_step->Page()->m_gauge;
    ASSERT_TRUE(RunWorker([&](WorkerStep& step) { step.AnimateGauge(gauge, 60, 30000); }));
    ASSERT_TRUE(WorkerDoneAndQueueEmpty(1));
    EXPECT_EQ(60, m_dialog->m_handled[0].value);
    EXPECT_EQ(30000L, m_dialog->m_handled[0].extra);
    EXPECT_TRUE(gauge->IsGliding());
    gauge->SetValue(0);
    EXPECT_FALSE(gauge->IsGliding());
}

TEST_F(StepMarshalling, OnTheGuiThreadChangesHappenAtOnceButRequestStepIsQueued)
{
    SimplePanel* page = m_step->Page();
    m_step->SetLabelText(page->m_status, "now");
    m_step->SetGaugeValue(page->m_gauge, 40);
    EXPECT_EQ("now", page->m_status->GetLabel());
    EXPECT_EQ(400, page->m_gauge->GetValue());

    m_step->RequestStep(3);
    EXPECT_EQ(3, m_step->GetRequestedStep());
    EXPECT_TRUE(m_dialog->m_handled.empty()); // not carried out yet
    ASSERT_TRUE(PumpEventsUntil([&] { return !m_dialog->m_handled.empty(); }));
    ASSERT_EQ(1u, m_dialog->m_handled.size());
    EXPECT_EQ(wxEVT_STEP_GOTO, m_dialog->m_handled[0].type);
    EXPECT_EQ(3, m_dialog->m_handled[0].requested);
}

TEST_F(StepMarshalling, NothingIsPostedWithoutDialogOrAfterCancel)
{
    SimplePanel* page = m_step->Page();
    std::atomic<int> phase{0};
    ASSERT_TRUE(RunWorker(
        [&](WorkerStep& step)
        {
            step.SetLabelText(page->m_status, "before");
            phase = 1;
            while (!step.IsCancelled())
                wxMilliSleep(1);
            step.SetLabelText(page->m_status, "after");
            step.RequestStep(11);
        }));
    ASSERT_TRUE(PumpEventsUntil([&] { return phase == 1 && m_dialog->m_handled.size() == 1; }));
    m_step->CancelWorker();
    EXPECT_TRUE(m_step->IsCancelled());
    ASSERT_TRUE(m_step->WaitForWorker(20000));
    PumpEvents(100);
    EXPECT_EQ(1u, m_dialog->m_handled.size());
    EXPECT_EQ("before", page->m_status->GetLabel());

    // A step that never set m_dialog posts nothing at all.
    WorkerStep quiet;
    quiet.m_body = [&](WorkerStep& step) { step.RequestStep(2); };
    ASSERT_TRUE(quiet.StartWorker());
    ASSERT_TRUE(quiet.WaitForWorker(20000));
    PumpEvents(50);
    EXPECT_EQ(1u, m_dialog->m_handled.size());
    EXPECT_EQ(2, quiet.GetRequestedStep());
}

TEST_F(StepMarshalling, EventsOfAStepThatIsNoLongerCurrentAreIgnored)
{
    ASSERT_TRUE(RunWorker([&](WorkerStep& step) { step.RequestStep(5); }));
    ASSERT_TRUE(m_step->WaitForWorker(20000));
    WorkerStep other;
    m_dialog->SetCurrentStep(&other);
    PumpEvents(50);
    EXPECT_TRUE(m_dialog->m_handled.empty());
    EXPECT_EQ(1, m_dialog->m_ignored);
    EXPECT_NE(m_step->GetSerial(), other.GetSerial());
    m_dialog->SetCurrentStep(m_step);
}

TEST_F(StepMarshalling, WorkerQuestionIsAnsweredOnTheGuiThread)
{
    struct Case
    {
        int dialogAnswer;
        int expected;
    };
    for (Case c : {Case{wxID_YES, wxYES}, Case{wxID_NO, wxNO}})
    {
        std::atomic<int> answer{0};
        WorkerStep* step = new WorkerStep;
        step->CreatePanel(m_dialog);
        step->m_body = [&](WorkerStep& s)
        { answer = s.ShowMessageBox("Load failed.\n\nRetry?", "Error", wxYES_NO | wxICON_ERROR); };
        wxTEST_DIALOG(
            {
                ASSERT_TRUE(step->StartWorker());
                ASSERT_TRUE(PumpEventsUntil([&] { return step->m_done.load(); }));
            },
            ExpectQuestion(c.dialogAnswer, "Load failed.\n\nRetry?", "Error"));
        EXPECT_EQ(c.expected, answer.load());
        EXPECT_TRUE(step->WaitForWorker(20000));
        step->m_panel->Destroy();
        delete step;
    }
}

TEST_F(StepMarshalling, WaitingForAWorkerThatAsksStillAnswersIt)
{
    std::atomic<int> answer{0};
    ASSERT_TRUE(RunWorker([&](WorkerStep& step)
                          { answer = step.ShowMessageBox("Retry?", "Error", wxYES_NO); }));
    // The GUI thread blocks in the wait without dispatching events: the
    // question must still reach the user from there.
    wxTEST_DIALOG(ASSERT_TRUE(m_step->WaitForWorker(20000)),
                  ExpectQuestion(wxID_YES, "Retry?", "Error"));
    EXPECT_EQ(wxYES, answer.load());
}

TEST_F(StepMarshalling, CancelEndsAWaitingQuestionWithoutShowingIt)
{
    CountingHook hook(wxID_YES);
    std::atomic<int> answer{0};
    std::atomic<bool> ask{false};
    ASSERT_TRUE(RunWorker(
        [&](WorkerStep& step)
        {
            while (!ask)
                wxMilliSleep(1);
            answer = step.ShowMessageBox("Retry?", "Error", wxYES_NO);
        }));
    // Nothing else is queued; then the worker asks, and its question is queued
    // for the GUI thread. Do not dispatch: it stays queued while the user exits.
    wxTheApp->ProcessPendingEvents();
    ASSERT_FALSE(wxTheApp->HasPendingEvents());
    ask = true;
    wxStopWatch clock;
    while (!wxTheApp->HasPendingEvents() && clock.Time() < 20000)
        wxMilliSleep(1);
    ASSERT_TRUE(wxTheApp->HasPendingEvents()) << "the question was never queued";
    m_step->CancelWorker();
    ASSERT_TRUE(m_step->WaitForWorker(20000));
    EXPECT_EQ(wxNO, answer.load());
    PumpEvents(100); // the queued CallAfter finds the question withdrawn
    EXPECT_EQ(0, hook.m_count);

    // Asking after the cancel returns the cancel answer at once.
    WorkerStep later;
    later.CreatePanel(m_dialog);
    later.CancelWorker();
    later.m_body = [&](WorkerStep& s)
    { answer = s.ShowMessageBox("Retry?", "Error", wxOK | wxCANCEL); };
    ASSERT_TRUE(later.StartWorker());
    ASSERT_TRUE(later.WaitForWorker(20000));
    EXPECT_EQ(wxCANCEL, answer.load());
    PumpEvents(50);
    EXPECT_EQ(0, hook.m_count);
    later.m_panel->Destroy();
}

// A status text that a worker sets shows centred on the page and whole,
// whether it is shorter, longer or has more lines than the one before: the
// label must not keep the place and size of its old text.
TEST_F(StepMarshalling, StatusTextSetByTheWorkerStaysCentredAndWhole)
{
    SimplePanel* page = m_step->Page();
    wxStaticText* status = page->m_status;
    m_dialog->SetClientSize(600, 400);
    page->SetSize(m_dialog->GetClientSize());
    status->Show();
    page->Layout();
    m_dialog->Show();
    PumpEvents(50);

    const wxString texts[] = {"OK", "Sending the main image, block 1200 of 2048\nPlease wait",
                              "Error"};
    const int count = 3;
    std::atomic<int> checked{0};
    ASSERT_TRUE(RunWorker(
        [&](WorkerStep& step)
        {
            for (int i = 0; i < count && !step.IsCancelled(); ++i)
            {
                step.SetLabelText(status, texts[i]);
                while (checked <= i && !step.IsCancelled())
                    wxMilliSleep(1);
            }
        }));
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(texts[i]);
        ASSERT_TRUE(PumpEventsUntil([&] { return m_dialog->m_handled.size() > size_t(i); }));
        PumpEvents(20);
        EXPECT_EQ(texts[i], status->GetLabel());

        const wxRect rect = status->GetRect();
        EXPECT_NEAR(rect.x + rect.width / 2.0, page->GetClientSize().x / 2.0, 2.0);
        const wxSize best = status->GetBestSize();
        wxScreenDC dc;
        dc.SetFont(status->GetFont());
        const wxSize text = dc.GetMultiLineTextExtent(texts[i]);
        EXPECT_GE(best.x + 2, text.x);
        EXPECT_GE(best.y + 2, text.y);
        EXPECT_GE(rect.width, best.x) << "the whole text shows";
        EXPECT_GE(rect.height, best.y) << "every line shows";
        checked = i + 1;
    }
}

// The toolkit holds back what a secondary thread logs until the GUI thread is
// idle. A step's worker is attached to the worker log by the base, without
// the step's Entry doing anything: its line is in the file while it still
// runs, with the GUI thread never idle meanwhile.
TEST_F(StepMarshalling, WorkerLinesAreInTheLogFileAtOnce)
{
    const wxString path = wxFileName::CreateTempFileName("rxx4-worker-log");
    LineFileLog file(path);
    CWorkerLog workerLog(&file, nullptr);
    CWorkerLog::Install(&workerLog);

    std::atomic<bool> logged{false};
    std::atomic<bool> release{false};
    ASSERT_TRUE(RunWorker(
        [&](WorkerStep& step)
        {
            wxLogMessage("sending block %d", 7);
            logged = true;
            while (!release && !step.IsCancelled())
                wxMilliSleep(1);
        }));
    // No events dispatched here: the GUI thread has no idle time.
    for (int waited = 0; !logged && waited < 20000; ++waited)
        wxMilliSleep(1);
    const wxString content = file.Content();
    release = true;
    EXPECT_TRUE(m_step->WaitForWorker(20000));
    CWorkerLog::Install(nullptr);

    EXPECT_TRUE(logged.load());
    EXPECT_TRUE(content.EndsWith("sending block 7\n")) << content;
    wxRemoveFile(path);
}

TEST(StepCancelAnswer, StandsForTheUserGoingAway)
{
    EXPECT_EQ(wxCANCEL, CUpgradeStep::CancelAnswer(wxYES_NO | wxCANCEL));
    EXPECT_EQ(wxNO, CUpgradeStep::CancelAnswer(wxYES_NO | wxICON_QUESTION));
    EXPECT_EQ(wxOK, CUpgradeStep::CancelAnswer(wxOK | wxICON_ERROR));
}
