// Closing the wizard dialog: which steps ask first, with which texts, what a
// No and a Yes do, a worker still running at the close, and the exit status
// of a run that closes by itself.

#include "test_upgradeDialogSteps.h"

#include "LogCapture.h"
#include "TestPump.h"
#include "upgradeDialog.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <vector>

namespace
{
// Answers every message box in place of the user and records what it asked.
class BoxAnswerer : public wxModalDialogHook
{
public:
    explicit BoxAnswerer(int answer) : m_answer(answer) { Register(); }
    ~BoxAnswerer() override { Unregister(); }

    struct Box
    {
        wxString caption;
        wxString message;
        long style;
    };
    std::vector<Box> m_boxes;
    // Called with each box, just before the answer is given.
    std::function<void()> m_onAnswer;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (box == nullptr)
            return wxID_NONE;
        m_boxes.push_back({box->GetCaption(), box->GetMessage(), box->GetMessageDialogStyle()});
        if (m_onAnswer)
            m_onAnswer();
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

bool IsDestroyed(wxWindow* window)
{
    return wxPendingDelete.Member(window);
}

// Deletes the dialog whether or not its close destroyed it.
void Dispose(upgradeDialog* dialog)
{
    if (IsDestroyed(dialog))
        wxTheApp->ProcessIdle(); // deletes the windows waiting for it
    else
        delete dialog;
}

const wxString QUESTION = "Are you sure you want to exit?";
const wxString WARNING =
    "\n\nExiting during the firmware loading process could leave your unit inoperable.";
} // namespace

TEST(UpgradeDialogClose, QuestionByStepIndex)
{
    for (int index = 0; index < upgradeDialog::STEP_COUNT; ++index)
    {
        SCOPED_TRACE(index);
        const bool asks = index >= 2 && index <= 10;
        const bool warns = index > 6 && asks;
        ResetNavScript();
        upgradeDialog* dialog = new upgradeDialog(nullptr, NavStepTable);
        dialog->ShowStep(index);
        ASSERT_EQ(dialog->GetStepIndex(), index);

        BoxAnswerer no(wxID_NO);
        dialog->Close(false);

        if (asks)
        {
            ASSERT_EQ(no.m_boxes.size(), 1u);
            EXPECT_EQ(no.m_boxes[0].caption, "Confirm Exit");
            EXPECT_EQ(no.m_boxes[0].message, warns ? QUESTION + WARNING : QUESTION);
            EXPECT_TRUE(no.m_boxes[0].style & wxYES_NO);
            // During a load Return must not end the program: No is the default.
            EXPECT_EQ((no.m_boxes[0].style & wxNO_DEFAULT) != 0, warns);
            EXPECT_TRUE(no.m_boxes[0].style & wxSTAY_ON_TOP);
            EXPECT_FALSE(IsDestroyed(dialog)) << "No keeps the wizard open";
            EXPECT_EQ(dialog->GetStepIndex(), index);
        }
        else
        {
            EXPECT_TRUE(no.m_boxes.empty());
            EXPECT_TRUE(IsDestroyed(dialog)) << "closes without asking";
        }
        Dispose(dialog);
    }
}

TEST(UpgradeDialogClose, ExitButtonAndYesDestroyTheDialog)
{
    ResetNavScript();
    upgradeDialog* dialog = new upgradeDialog(nullptr, NavStepTable);
    dialog->ShowStep(8);
    BoxAnswerer yes(wxID_YES);

    wxWindow* exitButton = dialog->FindWindow(upgradeDialog::ID_BUTTON2);
    ASSERT_NE(exitButton, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, upgradeDialog::ID_BUTTON2);
    click.SetEventObject(exitButton);
    exitButton->GetEventHandler()->ProcessEvent(click);

    ASSERT_EQ(yes.m_boxes.size(), 1u);
    EXPECT_EQ(yes.m_boxes[0].message, QUESTION + WARNING);
    EXPECT_TRUE(IsDestroyed(dialog));
    Dispose(dialog);
}

TEST(UpgradeDialogClose, CloseThatCannotBeVetoedDoesNotAsk)
{
    ResetNavScript();
    upgradeDialog* dialog = new upgradeDialog(nullptr, NavStepTable);
    dialog->ShowStep(4);
    BoxAnswerer no(wxID_NO);

    dialog->Close(true);

    EXPECT_TRUE(no.m_boxes.empty());
    EXPECT_TRUE(IsDestroyed(dialog));
    Dispose(dialog);
}

// Exit confirmed while a programmer's worker runs: the worker is told to stop
// and has returned before the dialog (and the setup it uses) goes.
TEST(UpgradeDialogClose, ConfirmedExitStopsTheRunningWorker)
{
    ResetNavScript();
    g_navScript[9].waitForCancel = true;
    upgradeDialog* dialog = new upgradeDialog(nullptr, NavStepTable);
    dialog->ShowStep(9);
    BoxAnswerer yes(wxID_YES);

    dialog->Close(false);

    EXPECT_EQ(g_navWorkersDone.load(), 1);
    EXPECT_TRUE(IsDestroyed(dialog));
    Dispose(dialog);
}

// Navigation still queued when the user confirms Exit (the worker's go-to,
// posted just as the user answered, or a click on Next or Previous) is not
// carried out: no step is created or started after the confirmed exit, so no
// worker can be left running on the setup that goes with the dialog.
TEST(UpgradeDialogClose, NavigationQueuedAtTheConfirmedExitIsDropped)
{
    enum Kind
    {
        GoTo,
        NextClick,
        PrevClick
    };
    struct Case
    {
        const char* what;
        Kind kind;
    };
    const Case cases[] = {
        {"go-to posted by the worker", GoTo},
        {"Next clicked", NextClick},
        {"Previous clicked", PrevClick},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetNavScript();
        std::atomic<bool> answered{false};
        std::atomic<bool> posted{false};
        if (c.kind == GoTo)
            g_navScript[8].work = [&](CNavTestStep& step)
            {
                while (!answered && !step.IsCancelled())
                    wxMilliSleep(1);
                step.RequestStep(9);
                posted = true;
            };
        else
            g_navScript[8].waitForCancel = true;
        // The steps the navigation would lead to would keep running until cancelled.
        g_navScript[7].waitForCancel = true;
        g_navScript[9].waitForCancel = true;

        upgradeDialog* dialog = new upgradeDialog(nullptr, NavStepTable);
        wxWeakRef<wxWindow> alive(dialog);
        dialog->ShowStep(8);
        BoxAnswerer yes(wxID_YES);
        yes.m_onAnswer = [&]
        {
            if (c.kind == GoTo)
            {
                answered = true;
                while (!posted)
                    wxMilliSleep(1);
                return;
            }
            const long id = c.kind == NextClick ? upgradeDialog::ID_NEXT : upgradeDialog::ID_PREV;
            dialog->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_BUTTON, id));
        };

        dialog->Close(false);
        ASSERT_EQ(yes.m_boxes.size(), 1u);
        EXPECT_TRUE(IsDestroyed(dialog));
        // The queued events come before the deletion of the dialog.
        EXPECT_TRUE(PumpEventsUntil([&] { return alive.get() == nullptr; }, 5000));

        EXPECT_EQ(std::accumulate(g_navCreated, g_navCreated + 12, 0), 1)
            << "only the step shown before the exit";
        EXPECT_EQ(g_navWorkersDone.load(), 1);
        if (alive.get() != nullptr)
            Dispose(dialog);
    }
}

// Exit confirmed while a worker is stuck (for example inside a long serial
// read) and does not return in time: the process ends at once, with status 0
// and a last log line, rather than destroying the setup under the worker or
// waiting for it without end.
TEST(UpgradeDialogCloseDeathTest, ConfirmedExitEndsTheProcessWhenTheWorkerDoesNotReturn)
{
    // Runs the statement in a fresh copy of this executable, with its own
    // connection to the display.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ResetNavScript();
            g_navScript[8].workerMs = 60000; // does not look at its cancellation
            upgradeDialog* dialog = new upgradeDialog(nullptr, NavStepTable);
            dialog->ShowStep(8);
            BoxAnswerer yes(wxID_YES);
            dialog->Close(false);
            std::fprintf(stderr, "the close returned\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "exit while a step is still working");
}

// The dialog deleted without a close (a refused start-up, or by its owner)
// while its worker is stuck: the process ends as after a confirmed exit,
// rather than destroying the setup under the worker that still runs.
TEST(UpgradeDialogCloseDeathTest, DeletingTheDialogEndsTheProcessWhenTheWorkerDoesNotReturn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ResetNavScript();
            g_navScript[8].workerMs = 60000; // does not look at its cancellation
            upgradeDialog* dialog = new upgradeDialog(nullptr, NavStepTable);
            dialog->ShowStep(8);
            delete dialog;
            std::fprintf(stderr, "the deletion returned\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "exit while a step is still working");
}

// The exit status says whether a run that closes by itself did all it was
// asked, wherever it ends: on the finished page, on the not-found page, or at
// an exit confirmed between modules. A run the user closes gets 0.
TEST(UpgradeDialogExitStatus, NonZeroWhenARunThatClosesByItselfLeftWorkUndone)
{
    struct Case
    {
        const char* what;
        int index;
        bool programFromFile;
        const char* restoreFile;
        bool fast;
        const char* mainResult; // result of the one selected module (main)
        int status;
    };
    const Case cases[] = {
        {"fast file run, loaded", 11, true, "", true, "Program OK", 0},
        {"fast file run, load failed", 11, true, "", true, "Error", 1},
        {"fast file run, checksum failed", 11, true, "", true, "Checksum Error", 1},
        {"fast file run, module never loaded", 11, true, "", true, "", 1},
        {"file run without -fast stays open: user closes", 11, true, "", false, "Error", 0},
        {"-fast without a file", 11, false, "", true, "Error", 0},
        {"fast file run, exit confirmed before the module loaded", 8, true, "", true, "", 1},
        {"fast file run, exit confirmed after the module loaded", 9, true, "", true, "Program OK",
         0},
        {"fast file run, no unit found", 3, true, "", true, "", 1},
        {"fast settings run, written", 11, false, "backup.txt", true, "Settings restored: 2", 0},
        {"fast settings run, file unreadable", 11, false, "backup.txt", true, "Error", 1},
        {"fast settings run, no unit found", 3, false, "backup.txt", true, "", 1},
        {"settings run without -fast: user closes", 11, false, "backup.txt", false, "Error", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetNavScript();
        upgradeDialog dialog(nullptr, NavStepTable);
        dialog.m_setup.m_programFromFile = c.programFromFile;
        dialog.m_setup.m_restoreSettingsFile = c.restoreFile;
        dialog.m_setup.m_fast = c.fast;
        dialog.m_setup.m_loadModule[MODULE_MAIN] = c.programFromFile;
        dialog.m_setup.m_moduleResult[MODULE_MAIN] = c.mainResult;
        // A module that was not selected does not count, whatever its text.
        dialog.m_setup.m_moduleResult[MODULE_DSP] = "Error";
        dialog.ShowStep(c.index);
        EXPECT_EQ(dialog.GetExitStatus(), c.status);
    }
}

// The status reaches whoever waits for it (the application) when the dialog
// goes, from the run's state at that moment.
TEST(UpgradeDialogExitStatus, HandedOverWhenTheDialogGoes)
{
    for (const char* result : {"Program OK", "Program Error"})
    {
        SCOPED_TRACE(result);
        ResetNavScript();
        upgradeDialog* dialog = new upgradeDialog(nullptr, NavStepTable);
        int handed = -1;
        int calls = 0;
        dialog->SetExitStatusReceiver(
            [&](int status)
            {
                handed = status;
                ++calls;
            });
        dialog->m_setup.m_programFromFile = true;
        dialog->m_setup.m_fast = true;
        dialog->m_setup.m_loadModule[MODULE_MAIN] = true;
        dialog->ShowStep(8);
        BoxAnswerer yes(wxID_YES);
        yes.m_onAnswer = [&] { dialog->m_setup.m_moduleResult[MODULE_MAIN] = result; };
        dialog->Close(false);
        ASSERT_TRUE(IsDestroyed(dialog));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(handed, wxString(result) == "Program OK" ? 0 : 1)
            << "from the state after the answer";
        Dispose(dialog);
        EXPECT_EQ(calls, 1) << "once";
    }
}

// While the exit question is open, the step's worker ends and asks for the
// next step: no step is created or started behind the question. No carries the
// go-to out as if nothing had happened; Yes ends the run between the two
// steps, and a run that closes by itself then exits with a failure status.
TEST(UpgradeDialogClose, GoToThatArrivesWhileTheExitQuestionIsOpenIsHeld)
{
    for (int answer : {wxID_NO, wxID_YES})
    {
        SCOPED_TRACE(answer == wxID_NO ? "No" : "Yes");
        ResetNavScript();
        std::atomic<bool> asked{false};
        g_navScript[8].work = [&](CNavTestStep& step)
        {
            while (!asked)
                wxMilliSleep(1);
            step.RequestStep(9);
        };
        g_navScript[9].waitForCancel = true; // the next module's load, were it started

        upgradeDialog* dialog = new upgradeDialog(nullptr, NavStepTable);
        wxWeakRef<wxWindow> alive(dialog);
        dialog->m_setup.m_programFromFile = true;
        dialog->m_setup.m_fast = true;
        dialog->m_setup.m_loadModule[MODULE_DSP] = true;
        dialog->m_setup.m_loadModule[MODULE_VIDEO_MCU] = true;
        int status = -1;
        dialog->SetExitStatusReceiver([&](int s) { status = s; });
        dialog->ShowStep(8);

        BoxAnswerer box(answer);
        rxx4test::LogCapture log;
        bool heldWhileOpen = false;
        box.m_onAnswer = [&]
        {
            // The question's own event loop: the worker's go-to arrives now.
            asked = true;
            heldWhileOpen = PumpEventsUntil([&] { return log.Contains("next step held"); }, 5000);
            // The module the worker loaded stands as it reported it.
            dialog->m_setup.m_moduleResult[MODULE_DSP] = "Program OK";
            // Neither a click on Next nor one on Previous starts a step meanwhile.
            for (long id : {upgradeDialog::ID_NEXT, upgradeDialog::ID_PREV})
            {
                wxCommandEvent click(wxEVT_BUTTON, id);
                dialog->GetEventHandler()->ProcessEvent(click);
            }
            PumpEvents(50);
            EXPECT_EQ(dialog->GetStepIndex(), 8);
        };
        dialog->Close(false);

        ASSERT_EQ(box.m_boxes.size(), 1u);
        EXPECT_TRUE(heldWhileOpen);
        EXPECT_EQ(g_navWorkersDone.load(), 1);
        EXPECT_EQ(std::accumulate(g_navCreated + 9, g_navCreated + 12, 0), answer == wxID_NO)
            << "the next step only after a No";
        if (answer == wxID_NO)
        {
            EXPECT_FALSE(IsDestroyed(dialog));
            EXPECT_EQ(dialog->GetStepIndex(), 9) << "the held go-to, carried out";
            EXPECT_TRUE(log.Contains("exit not confirmed: the next step follows"));
            EXPECT_EQ(status, -1) << "the dialog stays";
            delete dialog; // stops step 9's worker
            EXPECT_EQ(g_navWorkersDone.load(), 2);
            continue;
        }
        EXPECT_TRUE(IsDestroyed(dialog));
        EXPECT_TRUE(log.Contains("exit before the next step"));
        EXPECT_EQ(status, 1) << "the video was never loaded";
        EXPECT_TRUE(PumpEventsUntil([&] { return alive.get() == nullptr; }, 5000));
        EXPECT_EQ(std::accumulate(g_navCreated + 9, g_navCreated + 12, 0), 0);
        if (alive.get() != nullptr)
            Dispose(dialog);
    }
}

// While the exit question is open, the worker goes on only with what it has
// begun: its next change to the unit waits in MayBeginUnitChange, and a
// question it asks waits until the exit question is answered (one question
// at a time). No lets either go on; Yes ends them, showing nothing more.
TEST(UpgradeDialogClose, TheExitQuestionHoldsTheWorkersNextChangeAndItsQuestion)
{
    for (const bool asksItself : {false, true})
        for (int answer : {wxID_NO, wxID_YES})
        {
            SCOPED_TRACE(answer == wxID_NO ? "No" : "Yes");
            SCOPED_TRACE(asksItself ? "the worker asks a question"
                                    : "the worker would change the unit");
            ResetNavScript();
            std::atomic<bool> asked{false};
            std::atomic<int> workerResult{-1};
            g_navScript[8].work = [&](CNavTestStep& step)
            {
                while (!asked)
                    wxMilliSleep(1);
                workerResult = asksItself ? step.ShowMessageBox("An error has occured",
                                                                "Firmware Load Error - Retry?",
                                                                wxYES_NO | wxCANCEL)
                                          : step.MayBeginUnitChange(UnitChange::FirstBlock);
            };

            upgradeDialog* dialog = new upgradeDialog(nullptr, NavStepTable);
            wxWeakRef<wxWindow> alive(dialog);
            dialog->ShowStep(8);
            BoxAnswerer box(answer);
            rxx4test::LogCapture log;
            size_t boxesWhileOpen = 0;
            box.m_onAnswer = [&]
            {
                if (box.m_boxes.size() > 1)
                    return; // the worker's question, once its turn came
                asked = true;
                if (!asksItself)
                {
                    EXPECT_TRUE(PumpEventsUntil(
                        [&]
                        {
                            wxLog::FlushActive(); // the worker's lines
                            return log.Contains("first block held: a question is open");
                        },
                        5000));
                }
                PumpEvents(300);
                EXPECT_EQ(workerResult.load(), -1) << "went on behind the question";
                boxesWhileOpen = box.m_boxes.size();
            };
            dialog->Close(false);
            EXPECT_EQ(boxesWhileOpen, 1u);
            if (answer == wxID_NO)
            {
                EXPECT_TRUE(PumpEventsUntil([&] { return workerResult.load() != -1; }, 5000));
                if (asksItself)
                {
                    // Its turn came with the No: shown then, and answered.
                    ASSERT_EQ(box.m_boxes.size(), 2u);
                    EXPECT_EQ(box.m_boxes[1].caption, "Firmware Load Error - Retry?");
                    EXPECT_EQ(workerResult.load(), wxNO);
                }
                else
                {
                    EXPECT_EQ(workerResult.load(), 1);
                    wxLog::FlushActive();
                    EXPECT_TRUE(log.Contains("first block goes ahead"));
                }
                delete dialog;
                continue;
            }
            EXPECT_EQ(workerResult.load(), asksItself ? wxCANCEL : 0) << "Yes: nothing goes on";
            EXPECT_EQ(box.m_boxes.size(), 1u) << "nothing opens after the Yes";
            EXPECT_TRUE(log.Contains("exit: exit confirmed by the user"));
            EXPECT_TRUE(log.Contains("exit status 0"));
            EXPECT_TRUE(PumpEventsUntil([&] { return alive.get() == nullptr; }, 5000));
            if (alive.get() != nullptr)
                Dispose(dialog);
        }
}

// The finished page of a run that loaded module files with "-fast" closes the
// program's own wizard by itself, without a question; without "-fast" it stays.
TEST(UpgradeDialogClose, FinishedPageOfAFastFileRunClosesTheWizardByItself)
{
    for (bool fast : {true, false})
    {
        SCOPED_TRACE(fast ? "-fast" : "no -fast");
        upgradeDialog* dialog = new upgradeDialog(nullptr);
        // Pumping events also deletes a destroyed window: follow it.
        wxWeakRef<wxWindow> alive(dialog);
        const auto closed = [&] { return alive.get() == nullptr || IsDestroyed(dialog); };
        dialog->m_setup.m_programFromFile = true;
        dialog->m_setup.m_fast = fast;
        dialog->m_setup.m_loadModule[MODULE_MAIN] = true;
        dialog->m_setup.m_moduleResult[MODULE_MAIN] = "Program OK";
        BoxAnswerer no(wxID_NO);

        dialog->ShowStep(11);
        ASSERT_EQ(dialog->GetStepIndex(), 11);
        EXPECT_FALSE(closed()) << "the page is shown first";
        PumpEventsUntil(closed, fast ? 10000 : 200);

        EXPECT_EQ(closed(), fast);
        EXPECT_TRUE(no.m_boxes.empty());
        if (alive.get() != nullptr)
            Dispose(dialog);
    }
}
