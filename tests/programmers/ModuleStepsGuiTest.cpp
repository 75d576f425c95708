// The DSP and video programmer steps as the wizard runs them: created by class
// name, active for their module and board, their page while and after a load
// on the step's worker against the simulated unit, and the summary text each
// attempt leaves in the setup.

#include "CComPort.h"
#include "CStepEvent.h"
#include "CUpgradeSetup.h"
#include "CUpgradeStep.h"
#include "SRecordText.h"
#include "SimUnit.h"
#include "SimplePanel.h"
#include "StepTestDialog.h"
#include "TestPump.h"
#include "wxGaugeEx.h"

#include <gtest/gtest.h>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Runs single wizard steps without the wizard: a step is made from its class name, given a local
// CUpgradeSetup, and puts its page on a StepTestDialog that records the events it handles. The
// setup, with port, images, module flags and board, must be complete before the worker starts. The
// tests then pump GUI events until the last one handled is a step change, wait for the worker to
// end, and only then read labels, gauge and result. Modal dialog hooks answer the message boxes,
// so no test waits for a user.
constexpr int FINISHED_STEP = 11;

// An unknown class name, or a class that is not a CUpgradeStep, gives a null pointer, which
// callers must check. The step keeps only a plain pointer to the setup, so the setup has to be
// declared before the step and outlive it.
std::unique_ptr<CUpgradeStep> CreateStep(const char* className, CUpgradeSetup& setup)
{
    std::unique_ptr<CUpgradeStep> step(
        dynamic_cast<CUpgradeStep*>(wxCreateDynamicObject(className)));
    if (step)
        step->m_setup = &setup;
    return step;
}

TEST(ModuleSteps, EachAppliesToItsModuleAndBoard)
{
    struct Case
    {
        const char* step;
        int module;
        int videoBoard;
        bool active;
    };
    // Each step appears with its own module and with the other one, and the two video steps split
    // the boards between them: 2 for ZN782, 3 and 4 for ZN782M.
    const Case cases[] = {
        {"CUpgradeDSPStep", MODULE_DSP, -1, true},
        {"CUpgradeDSPStep", MODULE_VIDEO_MCU, 2, false},
        {"CUpgradeZN782Step", MODULE_VIDEO_MCU, 2, true},
        {"CUpgradeZN782Step", MODULE_VIDEO_MCU, 4, false},
        {"CUpgradeZN782Step", MODULE_DSP, 2, false},
        {"CUpgradeZN782MStep", MODULE_VIDEO_MCU, 3, true},
        {"CUpgradeZN782MStep", MODULE_VIDEO_MCU, 4, true},
        {"CUpgradeZN782MStep", MODULE_VIDEO_MCU, 2, false},
        {"CUpgradeZN782MStep", MODULE_DSP, 4, false},
    };
    for (const Case& c : cases)
    {
        // Names the row in a failure message, as all rows share one test and the line number alone
        // would not tell them apart.
        SCOPED_TRACE(std::string(c.step) + " module " + std::to_string(c.module) + " board " +
                     std::to_string(c.videoBoard));
        // A new setup for each row keeps a module flag set by one row from making a step active in
        // the next.
        CUpgradeSetup setup;
        setup.m_loadModule[c.module] = true;
        setup.m_selected.m_videoBoard = c.videoBoard;
        std::unique_ptr<CUpgradeStep> step = CreateStep(c.step, setup);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->IsActive(), c.active);
    }
}

// Answers every retry question with one answer and counts them.
class RetryAnswer : public wxModalDialogHook
{
public:
    // The hook works from construction to destruction, so the object has to exist before the
    // worker can raise a question and stay until the run is over.
    explicit RetryAnswer(int answer) : m_answer(answer) { Register(); }
    ~RetryAnswer() override { Unregister(); }
    int m_asked = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        // wxID_NONE lets wxWidgets show the dialog as usual. Any other value becomes the result of
        // ShowModal without the dialog appearing, which is how the question gets its answer below.
        if (dynamic_cast<wxMessageDialogBase*>(dialog) == nullptr)
            return wxID_NONE;
        ++m_asked;
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

struct RunCase
{
    const char* name;
    const char* step;
    std::vector<std::string> unitArgs;
    int answer; // to the retry question, if one comes
    const char* result;
    const char* loadingText;
    const char* finalText;
    // A negative value means the position is not checked.
    int gaugePosition; // at the end
    // The step asked for by the last event: STEP_NEXT after a load or a skip, FINISHED_STEP after
    // a cancel.
    int requested;
    // True demands that a rate was seen. False demands nothing, since a fast load may or may not
    // show one.
    bool throughputShown;
};

// After a failed load the final text is still the loading text, because only a success replaces
// it. wxID_NO skips the module and goes on to the next step, while wxID_CANCEL leads to
// FINISHED_STEP. Rows that load give wxID_CANCEL too, so an unexpected question would change the
// outcome and be noticed.
const RunCase kRuns[] = {
    {"DspLoaded",
     "CUpgradeDSPStep",
     {},
     wxID_CANCEL,
     "Program OK",
     "Loading DSP Firmware...",
     "DSP Firmware Loaded Successfully",
     1000,
     STEP_NEXT,
     false},
    {"DspRefusedAndCancelled",
     "CUpgradeDSPStep",
     {"--refuse-upgrade"},
     wxID_CANCEL,
     "Error",
     "Loading DSP Firmware...",
     "Loading DSP Firmware...",
     0,
     FINISHED_STEP,
     false},
    // Late acknowledgements make the load last long enough for a rate.
    {"ZN782Loaded",
     "CUpgradeZN782Step",
     {"--ack-delay-ms", "20"},
     wxID_CANCEL,
     "Program OK",
     "Loading Video Firmware...",
     "Video Firmware Loaded Successfully",
     1000,
     STEP_NEXT,
     true},
    {"ZN782WrongChecksumSkipped",
     "CUpgradeZN782Step",
     {"--wrong-checksum", "ZN782"},
     wxID_NO,
     "Checksum Error",
     "Loading Video Firmware...",
     "Loading Video Firmware...",
     -1,
     STEP_NEXT,
     false},
    {"ZN782MLoaded",
     "CUpgradeZN782MStep",
     {},
     wxID_CANCEL,
     "Program OK",
     "Loading Video Firmware...",
     "Video Firmware Loaded Successfully",
     1000,
     STEP_NEXT,
     false},
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModuleStepRuns : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(ModuleStepRuns, PageAndSummaryTextFollowTheLoad)
{
    const RunCase& c = GetParam();
    // Declared before the setup, so the simulated unit is still there when the setup that holds
    // the port goes away.
    rxx4test::SimUnit unit(c.unitArgs);
    ASSERT_TRUE(unit.IsRunning());
    CUpgradeSetup setup;
    setup.m_port = new CComPort;
    ASSERT_TRUE(setup.m_port->Open(unit.LinkPath(), 115200));
    // Small images: two DSP word lists, one marked ZN782M sector.
    ASSERT_TRUE(setup.m_dspData.LoadFile(unit.WriteFile("m.txt", "h,\n1,\n2,\n3,\n"), 0));
    ASSERT_TRUE(setup.m_dspData.LoadFile(unit.WriteFile("s.txt", "h,\n4,\n5,\n"), 1));
    ASSERT_TRUE(setup.m_zn782mData.LoadFile(
        unit.WriteFile("v.s28", rxx4test::S2Record(0x180000, {1, 2, 3, 4, 5, 6, 7, 8}) + "\n"), 0));
    // Both modules are chosen in every run, so the board number alone decides which of the video
    // steps is active.
    setup.m_loadModule[MODULE_DSP] = true;
    setup.m_loadModule[MODULE_VIDEO_MCU] = true;
    setup.m_selected.m_videoBoard = std::string(c.step) == "CUpgradeZN782Step" ? 2 : 4;

    StepTestDialog dialog;
    std::unique_ptr<CUpgradeStep> step = CreateStep(c.step, setup);
    ASSERT_TRUE(step);
    ASSERT_TRUE(step->IsActive());
    ASSERT_EQ(step->CreatePanel(&dialog), step->m_panel);
    EXPECT_EQ(step->m_dialog, &dialog);
    SimplePanel* page = dynamic_cast<SimplePanel*>(step->m_panel);
    ASSERT_NE(page, nullptr);
    // Checked before the worker starts: the page must already show the loading text when it is
    // created, not only after the first event.
    EXPECT_EQ(page->m_status->GetLabel(), c.loadingText);
    EXPECT_TRUE(page->m_status->IsShown());
    EXPECT_TRUE(page->m_gauge->IsShown());
    EXPECT_FALSE(page->m_message->IsShown());
    dialog.SetCurrentStep(step.get());

    RetryAnswer answer(c.answer);
    ASSERT_TRUE(step->StartWorker());
    // The worker's events reach the dialog only while this thread pumps them, so a plain wait here
    // would see nothing. The emptiness test guards back(), and 60000 is the limit in milliseconds,
    // not the expected time.
    ASSERT_TRUE(PumpEventsUntil(
        [&]
        { return !dialog.m_handled.empty() && dialog.m_handled.back().type == wxEVT_STEP_GOTO; },
        60000));
    // The step change can be handled before the worker thread has ended. Waiting for it and then
    // pumping once more lets the last queued events reach the page before it is checked.
    ASSERT_TRUE(step->WaitForWorker(5000));
    PumpEvents(50);

    EXPECT_EQ(dialog.m_handled.back().requested, c.requested);
    // No question is expected only if the load succeeded. STEP_NEXT alone is not enough:
    // ZN782WrongChecksumSkipped also goes on to the next step, but with "Checksum Error", so one
    // question is expected there.
    EXPECT_EQ(answer.m_asked,
              c.requested == STEP_NEXT && std::string(c.result) == "Program OK" ? 0 : 1);
    EXPECT_EQ(setup.m_moduleResult[std::string(c.step) == "CUpgradeDSPStep" ? MODULE_DSP
                                                                            : MODULE_VIDEO_MCU],
              c.result);
    EXPECT_EQ(page->m_status->GetLabel(), c.finalText);
    if (c.gaugePosition >= 0)
    {
        EXPECT_EQ(page->m_gauge->GetValue(), c.gaugePosition);
    }
    // The rate showed while the image went across, and is gone now.
    bool rateShown = false;
    // Searches the recorded label events, because the label itself is blank again by the time the
    // run is over.
    for (const StepTestDialog::Handled& handled : dialog.m_handled)
        rateShown = rateShown ||
                    (handled.type == wxEVT_STEP_SET_LABEL && handled.text.Contains(wxS("kB/s")));
    if (c.throughputShown)
    {
        EXPECT_TRUE(rateShown);
    }
    EXPECT_TRUE(page->m_throughput->GetLabel().empty());
    // Destroyed the wxWidgets way, not with delete, and while the dialog it was created for still
    // exists.
    step->m_panel->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Unit, ModuleStepRuns, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// What the page shows while the retry question is open.
class StatusAtQuestion : public wxModalDialogHook
{
public:
    // Only a plain pointer to the label is kept, so no question may come once the page has been
    // destroyed.
    explicit StatusAtQuestion(wxStaticText* status) : m_status(status) { Register(); }
    ~StatusAtQuestion() override { Unregister(); }
    // One entry for each question, so comparing the whole list also checks how many there were.
    std::vector<wxString> m_seen;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<wxMessageDialogBase*>(dialog) == nullptr)
            return wxID_NONE;
        m_seen.push_back(m_status->GetLabel());
        // Cancel ends the retry loop; a retry would only meet the same dead port again.
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    wxStaticText* m_status;
};

// The unit's end of the cable goes away in the middle of an image (a USB
// adapter pulled out): the question comes with the page saying so.
TEST(ModuleSteps, PortThatWentAwayIsShownWithTheRetryQuestion)
{
    // The delayed acknowledgements stretch the load, so that the stop after ten blocks falls
    // inside the image.
    rxx4test::SimUnit unit({"--ack-delay-ms", "20"});
    ASSERT_TRUE(unit.IsRunning());
    CUpgradeSetup setup;
    setup.m_port = new CComPort;
    const wxString link = unit.LinkPath();
    ASSERT_TRUE(setup.m_port->Open(link, 115200));
    setup.m_loadModule[MODULE_VIDEO_MCU] = true;
    setup.m_selected.m_videoBoard = 2;

    StepTestDialog dialog;
    std::unique_ptr<CUpgradeStep> step = CreateStep("CUpgradeZN782Step", setup);
    ASSERT_TRUE(step);
    step->CreatePanel(&dialog);
    SimplePanel* page = dynamic_cast<SimplePanel*>(step->m_panel);
    ASSERT_NE(page, nullptr);
    dialog.SetCurrentStep(step.get());

    StatusAtQuestion question(page->m_status);
    ASSERT_TRUE(step->StartWorker());
    // Set only when Stop reports success. Until then the condition below tries again at each
    // check, and afterwards it leaves the unit alone.
    bool stopped = false;
    ASSERT_TRUE(PumpEventsUntil(
        [&]
        {
            if (!stopped && unit.EventsNamed("block").size() >= 10)
                stopped = unit.Stop();
            return !dialog.m_handled.empty() && dialog.m_handled.back().type == wxEVT_STEP_GOTO;
        },
        60000));
    ASSERT_TRUE(step->WaitForWorker(5000));
    PumpEvents(50);
    // Shows that the load really was cut off and did not end for some other reason before ten
    // blocks were through.
    ASSERT_TRUE(stopped);
    EXPECT_EQ(question.m_seen,
              std::vector<wxString>{"The connection to " + link +
                                    " was lost: check the cable and the USB serial adapter."});
    // Not the plain "Error" of a refused upgrade, nor the "Checksum Error" of a bad checksum: the
    // load had begun and broke off.
    EXPECT_EQ(setup.m_moduleResult[MODULE_VIDEO_MCU], "Program Error");
    step->m_panel->Destroy();
}

} // namespace
