// The wizard dialog's navigation, driven on a real upgradeDialog with scripted
// steps (test_upgradeDialogSteps.h) and with the program's own step table.

#include "test_upgradeDialogSteps.h"

#include "CStepEvent.h"
#include "TestPump.h"
#include "upgradeDialog.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <memory>

namespace
{
// Checks how the wizard dialog picks, creates, shows and replaces its steps. The fixture builds a
// dialog on a table of test steps whose behaviour comes from the global g_navScript, indexed by
// step: a test fills in the script, calls ShowStep or presses a button, then reads the index, the
// page in the sizer and the creation counters. Clicks are handled at once, while go-to and label
// events pass through the event queue and need pumping. The UpgradeDialogWindow tests at the end
// use the dialog's default table and look at its controls, step names and first page.
class UpgradeDialogNavigation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The script is global and outlives a test, so it is reset before the dialog and its steps
        // can read it.
        ResetNavScript();
        m_dialog = new upgradeDialog(nullptr, NavStepTable);
    }
    // Deleted directly, because Destroy() on a top-level window puts the deletion off until idle
    // time and the dialog would reach into the next test.
    void TearDown() override { delete m_dialog; }

    int Index() const { return m_dialog->GetStepIndex(); }
    // Null while no step is shown, and also when the current step is not a CNavTestStep.
    CNavTestStep* Step() const { return dynamic_cast<CNavTestStep*>(m_dialog->GetStep()); }
    // Null for an unknown id as well as for a window that is not a button.
    wxButton* Button(long id) const { return dynamic_cast<wxButton*>(m_dialog->FindWindow(id)); }
    // A click as the button sends it.
    void Click(long id)
    {
        wxButton* button = Button(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        // ProcessEvent returns after the handlers have run, so a test can check the new index
        // straight after the click. As a command event, the click travels up from the button to
        // the dialog.
        button->GetEventHandler()->ProcessEvent(click);
    }
    // Only a button the user could press.
    void Press(long id)
    {
        // An event sent by code reaches the handler of a disabled button too, so the state has to
        // be checked here. This is why tests set canNext or canBack before they press.
        ASSERT_TRUE(Button(id)->IsEnabled()) << "the button is disabled";
        Click(id);
    }
    // The window in the page slot of the dialog's sizer.
    wxWindow* Page() const { return m_dialog->GetSizer()->GetItem(size_t(2))->GetWindow(); }

    upgradeDialog* m_dialog = nullptr;
};
} // namespace

TEST_F(UpgradeDialogNavigation, FirstStepReplacesThePlaceholderPage)
{
    wxWindow* placeholder = m_dialog->FindWindow(upgradeDialog::ID_PANEL1);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(Page(), placeholder);
    // Before the first ShowStep there is no step, and the index stands at -1.
    EXPECT_EQ(Index(), -1);
    EXPECT_EQ(m_dialog->GetStep(), nullptr);

    m_dialog->ShowStep(0);

    EXPECT_EQ(Index(), 0);
    ASSERT_NE(Step(), nullptr);
    // Compares addresses: the step works on the dialog's own setup, not on a copy.
    EXPECT_EQ(Step()->m_setup, &m_dialog->m_setup);
    EXPECT_EQ(Page(), Step()->m_panel);
    EXPECT_TRUE(Page()->IsShown());
    EXPECT_EQ(Page()->GetName(), "navpage0");
    EXPECT_EQ(m_dialog->FindWindow(upgradeDialog::ID_PANEL1), nullptr) << "old page destroyed";
}

TEST_F(UpgradeDialogNavigation, NextSkipsStepsThatDoNotApply)
{
    // Step 0 leads on to 1 and 2, which decline, and the search stops at 3. A step has to be
    // created before it can be asked, so the creation counters show who was asked.
    g_navScript[0].canNext = true;
    g_navScript[1].active = false;
    g_navScript[2].active = false;
    m_dialog->ShowStep(0);

    Press(upgradeDialog::ID_NEXT);

    EXPECT_EQ(Index(), 3);
    EXPECT_EQ(g_navCreated[1], 1) << "asked once, then deleted";
    EXPECT_EQ(g_navCreated[2], 1);
    EXPECT_EQ(Page()->GetName(), "navpage3");
    EXPECT_EQ(m_dialog->FindWindowByName("navpage0", m_dialog), nullptr);
}

TEST_F(UpgradeDialogNavigation, PreviousSkipsBackwardsOverStepsThatDoNotApply)
{
    g_navScript[4].canBack = true;
    g_navScript[2].active = false;
    g_navScript[3].active = false;
    m_dialog->ShowStep(4);

    Press(upgradeDialog::ID_PREV);

    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(g_navCreated[5], 0) << "never searched forward";
}

// The port page in automatic mode: the welcome step never applies, so
// Previous falls below index 0, turns forward and lands on the port page again.
TEST_F(UpgradeDialogNavigation, PreviousBelowTheFirstStepTurnsForward)
{
    // Start-up creates step 0, which declines, and lands on 1. Previous asks 0 again, falls to -1,
    // turns, asks 0 a third time and creates 1 a second time: three and two creations.
    g_navScript[0].active = false;
    g_navScript[1].canBack = true;
    m_dialog->ShowStep(0);
    ASSERT_EQ(Index(), 1);
    // The index is 1 before and after, so only the serial can show that the step was replaced. It
    // is copied because the old step is gone by then.
    const long firstSerial = Step()->GetSerial();

    Press(upgradeDialog::ID_PREV);

    EXPECT_EQ(Index(), 1);
    EXPECT_NE(Step()->GetSerial(), firstSerial) << "a fresh step";
    EXPECT_EQ(g_navCreated[0], 3) << "asked at start-up, on the way back, and after turning";
    EXPECT_EQ(g_navCreated[1], 2);
}

TEST_F(UpgradeDialogNavigation, TargetEqualToTheCurrentIndexRecreatesTheStepAndSearchesForward)
{
    m_dialog->ShowStep(5);
    const long firstSerial = Step()->GetSerial();
    wxWindow* firstPage = Page();

    m_dialog->ShowStep(5);
    EXPECT_EQ(Index(), 5);
    EXPECT_NE(Step()->GetSerial(), firstSerial);
    EXPECT_NE(Page(), firstPage);
    EXPECT_EQ(g_navCreated[5], 2);

    // Not applying any more: the same target moves forward, not back.
    g_navScript[5].active = false;
    m_dialog->ShowStep(5);
    EXPECT_EQ(Index(), 6);
}

TEST_F(UpgradeDialogNavigation, TargetBelowTheCurrentIndexSearchesBackward)
{
    m_dialog->ShowStep(8);
    g_navScript[3].active = false;

    // Going from 8 to 3 sets the direction to backward, so when 3 declines the search goes on to 2
    // and not to 4.
    m_dialog->ShowStep(3);

    EXPECT_EQ(Index(), 2);
}

TEST_F(UpgradeDialogNavigation, ForwardSearchEndsOnTheLastStep)
{
    // Steps 0 to 10 all decline, which leaves the last one, 11, as the only place to stop.
    for (int i = 0; i < 11; ++i)
        g_navScript[i].active = false;
    m_dialog->ShowStep(STEP_NEXT);
    EXPECT_EQ(Index(), 11);

    // Even a last step that claims not to apply ends the search, rather than
    // the search running on for ever.
    g_navScript[11].active = false;
    m_dialog->ShowStep(STEP_NEXT);
    EXPECT_EQ(Index(), 11);
    EXPECT_NE(m_dialog->GetStep(), nullptr);
}

// The finished page leads to index 0, and from there to the first step that applies.
TEST_F(UpgradeDialogNavigation, PreviousOnTheFinishedPageRestartsAtTheFirstStepThatApplies)
{
    g_navScript[11].canBack = true;
    g_navScript[11].prev = 0;
    m_dialog->ShowStep(11);

    // Changed only after page 11 is shown. Target 0 lies below 11, so the search starts backward,
    // drops below 0 when step 0 declines, and turns forward to 1.
    g_navScript[0].active = false;
    Press(upgradeDialog::ID_PREV);

    EXPECT_EQ(Index(), 1);
}

// The not-found page's Previous names the port page: no search backwards through detection.
TEST_F(UpgradeDialogNavigation, ButtonsGoWhereTheStepSays)
{
    g_navScript[3].canBack = true;
    g_navScript[3].prev = 1;
    g_navScript[1].canNext = true;
    g_navScript[1].next = 6;
    m_dialog->ShowStep(3);

    Press(upgradeDialog::ID_PREV);
    EXPECT_EQ(Index(), 1);
    Press(upgradeDialog::ID_NEXT);
    EXPECT_EQ(Index(), 6);
    // Index 2 lies between 3 and 1 and also between 1 and 6, so a jump that walked through its
    // neighbours would have created it.
    EXPECT_EQ(g_navCreated[2], 0);
}

TEST_F(UpgradeDialogNavigation, ButtonStatesFollowTheStepWhenItIsShownOnly)
{
    g_navScript[2].canBack = true;
    g_navScript[2].canNext = false;
    m_dialog->ShowStep(2);
    // wxWidgets sends update-UI events at idle time to visible windows, so the dialog must be
    // shown for the idle check below to prove anything.
    m_dialog->Show();
    EXPECT_TRUE(Button(upgradeDialog::ID_PREV)->IsEnabled());
    EXPECT_FALSE(Button(upgradeDialog::ID_NEXT)->IsEnabled());
    EXPECT_TRUE(Button(upgradeDialog::ID_BUTTON2)->IsEnabled());

    // The step would now answer otherwise: nothing changes while it is shown,
    // idle time included.
    g_navScript[2].canBack = false;
    g_navScript[2].canNext = true;
    PumpEvents(100);
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(Button(upgradeDialog::ID_PREV)->IsEnabled());
    EXPECT_FALSE(Button(upgradeDialog::ID_NEXT)->IsEnabled());

    // Showing the same index again creates a new step, and its answers set the buttons afresh.
    m_dialog->ShowStep(2);
    EXPECT_FALSE(Button(upgradeDialog::ID_PREV)->IsEnabled());
    EXPECT_TRUE(Button(upgradeDialog::ID_NEXT)->IsEnabled());
}

TEST_F(UpgradeDialogNavigation, NavigationWaitsForTheOldWorker)
{
    g_navScript[4].workerMs = 300;
    g_navScript[4].canNext = true;
    m_dialog->ShowStep(4);
    ASSERT_EQ(g_navWorkersDone.load(), 0) << "the worker runs after the page is shown";

    Press(upgradeDialog::ID_NEXT);

    // The click returns after the navigation is done, so the 300 ms worker must have been waited
    // for inside it. At least 1, not exactly 1, because the worker of step 5 may have finished
    // too.
    EXPECT_GE(g_navWorkersDone.load(), 1) << "the old worker had returned before its step went";
    EXPECT_EQ(Index(), 5);
}

TEST_F(UpgradeDialogNavigation, GotoEventOfTheCurrentStepShowsTheRequestedStep)
{
    m_dialog->ShowStep(7);
    CUpgradeStep* step = m_dialog->GetStep();
    // Kept while step 7 exists, to forge an event from it after it has been replaced.
    const long goneSerial = step->GetSerial();

    step->RequestStep(9);
    EXPECT_EQ(Index(), 7) << "carried out from the event queue, not at once";
    ASSERT_TRUE(PumpEventsUntil([&] { return Index() == 9; }));

    // A go-to left behind by a step that is gone changes nothing.
    m_dialog->ShowStep(3);
    CStepEvent* stale = new CStepEvent(wxEVT_STEP_GOTO, goneSerial);
    // If the serial were ignored, this would move the dialog to 11. The queue takes ownership of
    // the event, so the test does not delete it.
    stale->SetInt(11);
    wxQueueEvent(m_dialog, stale);
    PumpEvents(100);
    EXPECT_EQ(Index(), 3);
}

TEST_F(UpgradeDialogNavigation, WindowEventsReachOnlyTheCurrentStepsWindows)
{
    m_dialog->ShowStep(2);
    // A child of the page, which deletes it when the step is replaced.
    wxStaticText* label = new wxStaticText(Page(), wxID_ANY, "before");

    CStepEvent* current = new CStepEvent(wxEVT_STEP_SET_LABEL, m_dialog->GetStep()->GetSerial());
    current->SetTarget(label);
    current->SetString("now");
    wxQueueEvent(m_dialog, current);
    PumpEvents(50);
    EXPECT_EQ(label->GetLabel(), "now");

    CStepEvent* stale =
        new CStepEvent(wxEVT_STEP_SET_LABEL, m_dialog->GetStep()->GetSerial() + 1000);
    // The target is a live label on the current page, so the foreign serial is the one reason for
    // the event to be dropped.
    stale->SetTarget(label);
    stale->SetString("stale");
    wxQueueEvent(m_dialog, stale);
    PumpEvents(50);
    EXPECT_EQ(label->GetLabel(), "now");
}

// The dialog as the program builds it, with its own step table.
TEST(UpgradeDialogWindow, ControlsTitleAndPicture)
{
    std::unique_ptr<upgradeDialog> dialog(new upgradeDialog(nullptr));

    struct Control
    {
        long id;
        const char* name;
    };
    const Control controls[] = {
        {upgradeDialog::ID_STATICTEXT1, "ID_STATICTEXT1"},
        {upgradeDialog::ID_STATICBITMAP1, "ID_STATICBITMAP1"},
        {upgradeDialog::ID_STATICLINE1, "ID_STATICLINE1"},
        {upgradeDialog::ID_PANEL1, "ID_PANEL1"},
        {upgradeDialog::ID_STATICLINE2, "ID_STATICLINE2"},
        {upgradeDialog::ID_PREV, "ID_PREV"},
        {upgradeDialog::ID_NEXT, "ID_NEXT"},
        {upgradeDialog::ID_BUTTON2, "ID_BUTTON2"},
    };
    for (const Control& control : controls)
    {
        wxWindow* window = dialog->FindWindow(control.id);
        ASSERT_NE(window, nullptr) << control.name;
        EXPECT_EQ(window->GetName(), control.name);
        // wxID_ANY and the ids wxWidgets hands out by itself are negative, so a positive id shows
        // that it was chosen explicitly.
        EXPECT_GT(control.id, 0) << control.name;
    }
    EXPECT_NE(upgradeDialog::ID_PREV, upgradeDialog::ID_NEXT);

    EXPECT_EQ(dialog->GetTitle(), "RXX4 Firmware Loader");
    auto* title = dynamic_cast<wxStaticText*>(dialog->FindWindow(upgradeDialog::ID_STATICTEXT1));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetLabel(), "RXX4 Firmware Loader");
    EXPECT_EQ(title->GetFont().GetPointSize(), 16);
    auto* picture =
        dynamic_cast<wxStaticBitmap*>(dialog->FindWindow(upgradeDialog::ID_STATICBITMAP1));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetBitmap().GetSize(), wxSize(64, 64));

    auto* next = dynamic_cast<wxButton*>(dialog->FindWindow(upgradeDialog::ID_NEXT));
    EXPECT_EQ(next->GetLabel(), "&Next");
    // The default item is the button that Enter presses.
    EXPECT_EQ(dialog->GetDefaultItem(), next);
    EXPECT_EQ(dynamic_cast<wxButton*>(dialog->FindWindow(upgradeDialog::ID_PREV))->GetLabel(),
              "&Previous");
    EXPECT_EQ(dynamic_cast<wxButton*>(dialog->FindWindow(upgradeDialog::ID_BUTTON2))->GetLabel(),
              "E&xit");

    // Dialog units scale with the dialog's font, so the size is converted rather than compared
    // with fixed pixel numbers.
    EXPECT_EQ(dialog->GetClientSize(), dialog->ConvertDialogToPixels(wxSize(400, 300)));
    EXPECT_FALSE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(dialog->HasFlag(wxMAXIMIZE_BOX));
    // Construction leaves the dialog hidden; showing it is up to the caller.
    EXPECT_FALSE(dialog->IsShown());
}

TEST(UpgradeDialogWindow, EveryTableEntryNamesARegisteredStep)
{
    // The order matters as much as the names, since steps name their targets by index: 3 is the
    // not-found page and 11 the finished page. A new step in the middle shifts the numbers behind
    // it.
    const char* const expected[upgradeDialog::STEP_COUNT] = {
        "CWelcomeStep",       "CComPortStep",        "CDetectStep",
        "CNotFoundStep",      "CSelectHardwareStep", "CSelectZN782MConfigStep",
        "CSelectUpgradeStep", "CUpgradeMCUStep",     "CUpgradeDSPStep",
        "CUpgradeZN782Step",  "CUpgradeZN782MStep",  "CFinishedStep",
    };
    for (int i = 0; i < upgradeDialog::STEP_COUNT; ++i)
    {
        EXPECT_EQ(wxString(upgradeDialog::StepClassNames[i]), expected[i]) << i;
        // The class is looked up by name at run time, and an unregistered name gives null. The
        // cast below also gives null for a class that is not a CUpgradeStep, so one check catches
        // both mistakes.
        std::unique_ptr<wxObject> object(wxCreateDynamicObject(upgradeDialog::StepClassNames[i]));
        EXPECT_NE(dynamic_cast<CUpgradeStep*>(object.get()), nullptr) << expected[i];
    }
}

TEST(UpgradeDialogWindow, StartsOnTheWelcomePage)
{
    std::unique_ptr<upgradeDialog> dialog(new upgradeDialog(nullptr));
    dialog->ShowStep(0);
    EXPECT_EQ(dialog->GetStepIndex(), 0);
    ASSERT_NE(dialog->GetStep(), nullptr);
    // GetClassInfo is virtual and gives the class of the actual object, not of the CUpgradeStep
    // pointer.
    EXPECT_EQ(wxString(dialog->GetStep()->GetClassInfo()->GetClassName()), "CWelcomeStep");
}
