// The program's windows follow the user's language: the wizard's buttons, its
// welcome page and the agreement dialog read German with the German
// catalogue of the build, and stay English for a language without one.

#include "CTranslations.h"
#include "LicenseDialog.h"
#include "upgradeDialog.h"

#include "ToolkitAssert.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstdlib>

namespace
{

// Every static text shown inside window, one after the other.
wxString AllTexts(wxWindow* window)
{
    wxString texts;
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* text = dynamic_cast<wxStaticText*>(child); text != nullptr && text->IsShown())
            texts += text->GetLabel() + "\n";
        texts += AllTexts(child);
    }
    return texts;
}

struct LanguageCase
{
    const char* language; // LANGUAGE, with LANG=C.UTF-8
    const char* chosen;   // what the program settles on
    const char *previous, *next, *exit;
    const char* welcome; // a piece of the welcome page
    const char *agreement, *agree, *disagree;
};

TEST(Translations, WindowsFollowTheUsersLanguage)
{
    const LanguageCase cases[] = {
        {"de", "de", "&Zurück", "&Weiter", "&Beenden", "Willkommen beim Firmware-Ladeprogramm",
         "Lizenzvereinbarung", "Ich stimme zu", "Ich lehne ab"},
        {"de_AT:de", "de", "&Zurück", "&Weiter", "&Beenden", "Klicken Sie auf Weiter",
         "Lizenzvereinbarung", "Ich stimme zu", "Ich lehne ab"},
        {"xx", "en", "&Previous", "&Next", "E&xit", "Welcome to the RXX4 firmware loader",
         "License Agreement", "I Agree", "I Disagree"},
        {"fr_FR", "en", "&Previous", "&Next", "E&xit", "Please press Next to continue.",
         "License Agreement", "I Agree", "I Disagree"},
    };
    for (const LanguageCase& c : cases)
    {
        SCOPED_TRACE(c.language);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANGUAGE", c.language, 1);
        const wxString chosen = CTranslations::Install(RXX4_BUILD_DIR "/rxx4-loader");
        EXPECT_EQ(chosen.BeforeFirst('_'), c.chosen);

        auto* wizard = new upgradeDialog(nullptr);
        wizard->ShowStep(0);
        auto* previous = dynamic_cast<wxButton*>(wizard->FindWindow(upgradeDialog::ID_PREV));
        auto* next = dynamic_cast<wxButton*>(wizard->FindWindow(upgradeDialog::ID_NEXT));
        auto* exit = dynamic_cast<wxButton*>(wizard->FindWindow(upgradeDialog::ID_BUTTON2));
        ASSERT_TRUE(previous != nullptr && next != nullptr && exit != nullptr);
        EXPECT_EQ(previous->GetLabel(), wxString::FromUTF8(c.previous));
        EXPECT_EQ(next->GetLabel(), wxString::FromUTF8(c.next));
        EXPECT_EQ(exit->GetLabel(), wxString::FromUTF8(c.exit));
        const wxString page = AllTexts(wizard);
        EXPECT_TRUE(page.Contains(wxString::FromUTF8(c.welcome))) << page;
        wizard->Destroy();

        LicenseDialog agreement(nullptr);
        EXPECT_EQ(agreement.GetTitle(), wxString::FromUTF8(c.agreement));
        EXPECT_EQ(agreement.m_agree->GetLabel(), wxString::FromUTF8(c.agree));
        EXPECT_EQ(agreement.m_disagree->GetLabel(), wxString::FromUTF8(c.disagree));
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle(); // deletes the destroyed wizard
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    rxx4test::InstallToolkitAssertHandler();
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 1;
    }
    rxx4test::InstallToolkitAssertHandler();
    // The wizard logs its end when it goes; the toolkit's own log target would
    // show those lines in a modal box at the next idle time and stop the test.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
