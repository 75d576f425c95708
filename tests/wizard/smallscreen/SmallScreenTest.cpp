// The windows on a small screen with a large font: 1024 x 768 pixels and a
// font scale of 1.5 (GDK_DPI_SCALE), as CMakeLists.txt starts this test. Every
// control of the command-line help and of the wizard's pages lies inside the
// screen and inside its window, in English and in German; no text is given
// less room than it asks for. Measured from the windows, no screenshots.

#include "CUpgradeSetup.h"
#include "CUpgradeStep.h"
#include "CommandLineHelpDialog.h"
#include "SerialDevicePosix.h"
#include "TestPump.h"
#include "upgradeDialog.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{

// The program's catalogue of a language, from the build, for one test.
class Catalogue
{
public:
    explicit Catalogue(const char* language)
    {
        const wxString dir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(dir + "/locale");
        auto* translations = new wxTranslations;
        translations->SetLanguage(language);
        wxTranslations::Set(translations);
        translations->AddCatalog("rxx4-loader", wxLANGUAGE_ENGLISH_US);
    }
    ~Catalogue() { wxTranslations::Set(nullptr); }
};

wxRect Screen()
{
    return wxDisplay(0u).GetGeometry();
}

// Every shown control of window, and window itself, inside the screen and
// inside window's client area; every static text at least as large as it asks.
void ExpectEverythingFits(wxWindow* top)
{
    const wxRect screen = Screen();
    EXPECT_TRUE(screen.Contains(top->GetScreenRect()))
        << top->GetName() << " at " << top->GetScreenRect().x << "," << top->GetScreenRect().y
        << " size " << top->GetSize().x << "x" << top->GetSize().y;
    const wxRect client(top->ClientToScreen(wxPoint(0, 0)), top->GetClientSize());
    std::function<void(wxWindow*)> walk = [&](wxWindow* window)
    {
        for (wxWindow* child : window->GetChildren())
        {
            if (!child->IsShown() || child->IsTopLevel())
                continue;
            const wxRect rect = child->GetScreenRect();
            const wxString what = child->GetName() + " \"" + child->GetLabel().Left(40) + "\"";
            EXPECT_TRUE(client.Contains(rect))
                << what << " at " << rect.x << "," << rect.y << " size " << rect.width << "x"
                << rect.height << ", window " << client.width << "x" << client.height;
            if (auto* text = dynamic_cast<wxStaticText*>(child))
            {
                const wxSize best = text->GetBestSize();
                EXPECT_GE(rect.width, best.x) << what << " is cut";
                EXPECT_GE(rect.height, best.y) << what << " is cut";
            }
            walk(child);
        }
    };
    walk(top);
}

void ShowAndSettle(wxWindow* window)
{
    window->Show();
    PumpEventsUntil([window] { return window->IsShownOnScreen(); }, 5000);
    PumpEvents(300);
}

class SmallScreen : public testing::TestWithParam<const char*>
{
};

TEST(SmallScreenDisplay, IsSmallWithALargeFont)
{
    EXPECT_EQ(Screen().GetSize(), wxSize(1024, 768));
    const char* scale = std::getenv("GDK_DPI_SCALE");
    ASSERT_NE(scale, nullptr);
    EXPECT_STREQ(scale, "1.5");
}

TEST_P(SmallScreen, HelpWindowWrapsItsDescriptionsAndFits)
{
    Catalogue catalogue(GetParam());
    CommandLineHelpDialog help;
    ShowAndSettle(&help);
    ExpectEverythingFits(&help);
    help.Hide();
}

TEST_P(SmallScreen, WizardPagesFitWithTheirButtons)
{
    Catalogue catalogue(GetParam());
    auto* wizard = new upgradeDialog(nullptr);
    CUpgradeSetup& setup = wizard->m_setup;
    // The not-found page with the longest reason it gives: a device of
    // root's group, whose fix is a command line of its own.
    CSerialDevicePosix::DeviceAccess access;
    access.path = "/dev/ttyUSB0";
    access.kernelName = "ttyUSB0";
    access.mode = 020600;
    access.owner = access.group = "root";
    access.serialGroup = "dialout";
    const CPortOpenAdvice advice = CSerialDevicePosix::AccessDeniedAdvice(access);
    setup.m_portOpenFailures.push_back({"/dev/ttyUSB0", advice.Text(), advice});
    setup.m_portOpenFailures.push_back({"/dev/ttyUSB1", advice.Text(), advice});

    for (int step : {STEP_WELCOME, STEP_COM_PORT, STEP_NOT_FOUND})
    {
        SCOPED_TRACE(step);
        wizard->ShowStep(step);
        ShowAndSettle(wizard);
        ExpectEverythingFits(wizard);
        for (int id : {upgradeDialog::ID_PREV, upgradeDialog::ID_NEXT, upgradeDialog::ID_BUTTON2})
        {
            wxWindow* button = wizard->FindWindow(id);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(Screen().Contains(button->GetScreenRect())) << "button " << id;
        }
    }
    wizard->Hide();
    wizard->Destroy();
    PumpEvents(100);
}

INSTANTIATE_TEST_SUITE_P(Languages, SmallScreen, testing::Values("en", "de"));

} // namespace
