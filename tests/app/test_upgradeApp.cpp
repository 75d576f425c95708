// The program's start-up as it ran in this process (main.cpp), and the log
// window's keyboard shortcut.

#include "AppTestSupport.h"

#include "CUpgradeStep.h"
#include "VersionTables.h"
#include "VersionsDialog.h"
#include "upgradeApp.h"
#include "upgradeDialog.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/toplevel.h>

#include <wx/regex.h>

namespace
{
// Gives null when the top window is not the wizard, so tests assert on the result before they use
// it.
upgradeDialog* Wizard()
{
    return dynamic_cast<upgradeDialog*>(wxTheApp->GetTopWindow());
}

wxFrame* LogWindowFrame()
{
    // The toolkit's list holds hidden top-level windows too, so the log window is found before it
    // is first shown.
    for (wxWindow* window : wxTopLevelWindows)
    {
        auto* frame = dynamic_cast<wxFrame*>(window);
        if (frame != nullptr && frame->GetTitle() == "Log Window")
            return frame;
    }
    return nullptr;
}

// A key release (or press) as the keyboard sends it to the wizard.
void Key(wxEventType type, int keyCode, bool control, bool shift, bool alt = false,
         bool meta = false)
{
    wxKeyEvent key(type);
    key.m_keyCode = keyCode;
    key.SetControlDown(control);
    key.SetShiftDown(shift);
    key.SetAltDown(alt);
    key.SetMetaDown(meta);
    key.SetEventObject(Wizard());
    // The event is handled before this returns, so a test can check the effect on the next line
    // without pumping events. No keyboard focus is needed either.
    Wizard()->GetEventHandler()->ProcessEvent(key);
}
} // namespace

// Checks what main's start-up left behind. The tests here share that one wizard and its windows,
// so a test that shows a window must hide it again for those that expect it hidden.
TEST(StartUp, WizardShowsTheFirstStepAndTheRunIsLogged)
{
    upgradeDialog* wizard = Wizard();
    ASSERT_NE(wizard, nullptr) << "the wizard is the top window";
    EXPECT_TRUE(wizard->IsShown());
    EXPECT_EQ(wizard->GetStepIndex(), 0);
    ASSERT_NE(wizard->GetStep(), nullptr);
    EXPECT_EQ(wxString(wizard->GetStep()->GetClassInfo()->GetClassName()), "CWelcomeStep");
    ASSERT_EQ(wizard->GetIcons().GetIconCount(), 1u) << "the application icon";
    EXPECT_EQ(wizard->GetIcons().GetIconByIndex(0).GetSize(), wxSize(64, 64));

    // The first line of the run names the program.
    const wxString log = ReadFile(g_startDirectory + "/log.txt");
    // Without wxRE_NEWLINE the ^ matches only at the start of the whole text, so the entry must be
    // the very first one in the log: a time stamp in brackets, then a path ending in app_tests.
    wxRegEx first("^\\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\]: program start: "
                  "[^ \n]*app_tests\n",
                  wxRE_EXTENDED);
    EXPECT_TRUE(first.Matches(log)) << log;

    wxFrame* logWindow = LogWindowFrame();
    ASSERT_NE(logWindow, nullptr);
    EXPECT_FALSE(logWindow->IsShown()) << "hidden until asked for";
    // As a child of the wizard the log window is destroyed along with it.
    EXPECT_EQ(logWindow->GetParent(), wizard);
}

TEST(StartUp, AgreementIsAskedOnceWithoutAParent)
{
    // The counter was filled by the hook that main registers around CallOnInit, before any test
    // ran.
    EXPECT_EQ(g_startupAgreement.shown, 1) << "a run without a module file asks for it";
    EXPECT_FALSE(g_startupAgreement.hadParent);
}

namespace
{
// The versions dialog is the wizard's child named "dialog" (the log window's
// frame is the other top-level child).
wxDialog* VersionsDialog()
{
    for (wxWindow* child : Wizard()->GetChildren())
    {
        auto* dialog = dynamic_cast<wxDialog*>(child);
        if (dialog != nullptr && dialog->GetName() == "dialog")
            return dialog;
    }
    return nullptr;
}

// The text a page shows, as an HTML window of the same dialog renders it.
wxString RenderedText(wxWindow* parent, const wxString& page)
{
    // The expected text goes through the same HTML parser as the dialog's own page, so line breaks
    // and spacing that come from rendering are equal on both sides.
    wxHtmlWindow* scratch = new wxHtmlWindow(parent);
    scratch->SetPage(page);
    const wxString text = scratch->ToText();
    scratch->Destroy();
    return text;
}
} // namespace

// Checks the page twice: as the text the dialog shows, and as the HTML that BuildVersionsPage
// returns.
TEST(StartUp, VersionsDialogListsTheBuiltInVersions)
{
    wxDialog* versions = VersionsDialog();
    ASSERT_NE(versions, nullptr);
    EXPECT_FALSE(versions->IsShown());
    EXPECT_EQ(versions->GetTitle(), "Versions");
    EXPECT_TRUE(versions->HasFlag(wxRESIZE_BORDER));

    auto* html = dynamic_cast<wxHtmlWindow*>(versions->FindWindow("htmlWindow"));
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->GetName(), "htmlWindow");
    EXPECT_EQ(html->ToText(), RenderedText(versions, BuildVersionsPage()));
    EXPECT_NE(html->ToText().Find("HX420/HX450"), wxNOT_FOUND);

    const wxString page = BuildVersionsPage();
    // Titles, row order and markup are spelled out here, while the version cells come from their
    // builders, so a new version number alone does not break the test.
    const wxString video =
        "<table border=\"1\"><tr><td colspan=\"2\"><b>Video Versions</b></td></tr>"
        "<tr><td><b>Video</b></td><td><b>Version</b></td></tr>"
        "<tr><td>HX400</td>" +
        BuildZN782VersionCell() + "</tr><tr><td>HX420/HX450</td>" + BuildZN782MVersionCell() +
        "</tr></table><br><br>";
    // The order is MCU, DSP, video, with two line breaks after each table, the last included.
    EXPECT_EQ(page,
              BuildMcuVersionTable() + "<br><br>" + BuildDspVersionTable() + "<br><br>" + video);
}

// Goes through the shortcut and the OK button as two ways to hide the dialog, and ends with it
// hidden.
TEST(StartUp, ControlShiftVTogglesTheVersionsDialogAndOkHidesIt)
{
    wxDialog* versions = VersionsDialog();
    ASSERT_NE(versions, nullptr);
    ASSERT_FALSE(versions->IsShown());

    Key(wxEVT_KEY_DOWN, 'V', true, true);
    EXPECT_FALSE(versions->IsShown()) << "acts on the release";
    Key(wxEVT_KEY_UP, 'V', true, true);
    EXPECT_TRUE(versions->IsShown());
    // Sent while the dialog is shown, so a wrong reaction would hide it.
    Key(wxEVT_KEY_UP, 'V', true, false);
    EXPECT_TRUE(versions->IsShown()) << "Control alone does nothing";
    Key(wxEVT_KEY_UP, 'V', true, true);
    EXPECT_FALSE(versions->IsShown());

    Key(wxEVT_KEY_UP, 'V', true, true);
    ASSERT_TRUE(versions->IsShown());
    auto* ok = dynamic_cast<wxButton*>(versions->FindWindow(wxID_OK));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetName(), "button");
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    // A command event that the button does not handle travels up to its parent, so the dialog gets
    // it as it would a real click.
    ok->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(versions->IsShown());
    EXPECT_EQ(VersionsDialog(), versions) << "hidden, not destroyed";

    // After OK a single release must show the dialog again: the shortcut has to go by whether the
    // dialog is visible now, not by how often it was pressed.
    Key(wxEVT_KEY_UP, 'V', true, true);
    EXPECT_TRUE(versions->IsShown());
    Key(wxEVT_KEY_UP, 'V', true, true);
    EXPECT_FALSE(versions->IsShown());
}

// Takes the log window through the shortcut, through key sets that must do nothing, and through
// its own close box, and leaves it hidden.
TEST(StartUp, ControlShiftLReleaseTogglesTheLogWindow)
{
    wxFrame* logWindow = LogWindowFrame();
    ASSERT_NE(logWindow, nullptr);
    ASSERT_FALSE(logWindow->IsShown());

    Key(wxEVT_KEY_DOWN, 'L', true, true);
    EXPECT_FALSE(logWindow->IsShown()) << "acts on the release, not the press";

    Key(wxEVT_KEY_UP, 'L', true, true);
    EXPECT_TRUE(logWindow->IsShown());

    // Other modifier sets and keys change nothing.
    Key(wxEVT_KEY_UP, 'L', true, true, true);
    // The last two arguments are Alt and Meta: this release has Meta on top of Control and Shift,
    // the one before it has Alt.
    Key(wxEVT_KEY_UP, 'L', true, true, false, true);
    Key(wxEVT_KEY_UP, 'L', true, false);
    Key(wxEVT_KEY_UP, 'L', false, true);
    Key(wxEVT_KEY_UP, 'K', true, true);
    EXPECT_TRUE(logWindow->IsShown());

    Key(wxEVT_KEY_UP, 'L', true, true);
    EXPECT_FALSE(logWindow->IsShown());

    // The same set as above, now with the window hidden: it must not show the window either.
    Key(wxEVT_KEY_UP, 'L', true, true, true);
    EXPECT_FALSE(logWindow->IsShown()) << "Ctrl+Alt+Shift+L does nothing";

    // Closed with its own close box, the log window only hides: the shortcut
    // brings the same window back. (The window must be on the screen before
    // it is closed: a late answer of the X server to the showing would count
    // it as shown again.)
    bool onScreen = false;
    // A named variable, because Unbind finds a handler of this kind only when given the same
    // object that was bound.
    auto noteShown = [&onScreen](wxShowEvent& event)
    {
        onScreen = event.IsShown();
        // Skip passes the event on, so the window's other handlers still see it.
        event.Skip();
    };
    logWindow->Bind(wxEVT_SHOW, noteShown);
    Key(wxEVT_KEY_UP, 'L', true, true);
    ASSERT_TRUE(logWindow->IsShown());
    // The show event arrives through the event queue, so events are pumped until it has come, for
    // at most the default ten seconds.
    EXPECT_TRUE(PumpUntil([&] { return onScreen; }));
    EXPECT_TRUE(logWindow->Close());
    // The condition never holds, so this just dispatches events for 100 ms. A delayed destruction
    // or a late show event would take effect here, before the checks below.
    PumpUntil([] { return false; }, 100);
    // The handler refers to the local onScreen, so it must be gone before the test returns.
    logWindow->Unbind(wxEVT_SHOW, noteShown);
    ASSERT_EQ(LogWindowFrame(), logWindow) << "not destroyed";
    EXPECT_FALSE(logWindow->IsShown());
    Key(wxEVT_KEY_UP, 'L', true, true);
    EXPECT_TRUE(logWindow->IsShown());
    // Hides the window again for tests that start from a hidden one.
    Key(wxEVT_KEY_UP, 'L', true, true);
    EXPECT_FALSE(logWindow->IsShown());
}
