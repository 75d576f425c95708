// Every text of every page shows whole at the wizard dialog's size, in each
// language the program ships: the height a text control is given must hold
// all the lines that the toolkit (GTK) wraps its text into at the control's
// width, and the control must lie inside its page.

#include "CTranslations.h"
#include "CUpgradeSetup.h"
#include "CUpgradeStep.h"
#include "LoadResults.h"
#include "NameTables.h"
#include "TestPump.h"
#include "upgradeDialog.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{

// GTK's own answer to "how tall must this label be at this width", looked up
// in the toolkit's library that the program runs on (no GTK headers needed).
using HeightForWidth = void (*)(void* widget, int width, int* minimum, int* natural);
HeightForWidth GtkHeightForWidth()
{
    return reinterpret_cast<HeightForWidth>(
        dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height_for_width"));
}

struct PageCase
{
    const char* name;
    int step;
    std::function<void(CUpgradeSetup&)> prepare;
};

void DetectedR544(CUpgradeSetup& setup)
{
    for (CBuildInfo* build : {&setup.m_detected, &setup.m_selected})
    {
        build->m_hardwareConfig = 0;
        ASSERT_TRUE(build->SetModel("R544"));
        ASSERT_TRUE(build->SetBuild("R544_ZN782M_XM"));
        ASSERT_TRUE(build->SetDspBoard(2));
    }
}

const PageCase kPages[] = {
    {"welcome", 0, [](CUpgradeSetup&) {}},
    {"port", 1, [](CUpgradeSetup&) {}},
    {"not found, with the ports that could not be opened", 3,
     [](CUpgradeSetup& setup)
     {
         setup.m_portOpenFailures = {
             {"/dev/ttyUSB0", "No such file or directory; the adapter was unplugged or the port "
                              "name is wrong"},
             {"/dev/ttyS0", "Permission denied; your user must be in the group that owns the "
                            "device (dialout)"},
         };
     }},
    {"hardware", 4, DetectedR544},
    {"hardware in recovery mode", 4, [](CUpgradeSetup& setup) { setup.m_recoveryMode = true; }},
    {"video board options", 5, DetectedR544},
    {"upgrade selection", 6, DetectedR544},
    {"finished, settings not all written back", 11,
     [](CUpgradeSetup& setup)
     {
         setup.m_loadModule[MODULE_MAIN] = true;
         setup.m_moduleResult[MODULE_MAIN] = LoadResults::kProgramOk;
         setup.m_settingsToRestore = 615;
         setup.m_settingsConfirmed = 600;
         setup.m_settingsBackupFile = "/home/user/.local/state/rxx4-loader/settings.txt";
     }},
    {"finished after a recovery", 11,
     [](CUpgradeSetup& setup)
     {
         setup.m_recoveryMode = true;
         setup.m_mainLoaded = true;
     }},
};

class PageTexts : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // Port names that do not exist: no page reaches a real port.
        ::setenv("RXX4_PORTS", "/nonexistent/ttyS0", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANGUAGE", GetParam(), 1);
        const wxString chosen = CTranslations::Install(RXX4_BUILD_DIR "/rxx4-loader");
        ASSERT_EQ(chosen.BeforeFirst('_'), GetParam());
    }
    void TearDown() override
    {
        wxTranslations::Set(nullptr); // the texts as written, for the other tests
        ::unsetenv("LANGUAGE");
        ::unsetenv("RXX4_PORTS");
    }

    // Each shown static text of the page against what GTK needs at its width.
    static void ExpectWhole(wxWindow* page, HeightForWidth heightFor)
    {
        const wxSize area = page->GetClientSize();
        for (wxWindow* child : page->GetChildren())
        {
            auto* text = dynamic_cast<wxStaticText*>(child);
            if (text == nullptr || !text->IsShown())
                continue;
            SCOPED_TRACE(text->GetLabel().ToUTF8().data());
            const wxRect rect = text->GetRect();
            int minimum = 0, natural = 0;
            heightFor(text->GetHandle(), rect.width, &minimum, &natural);
            EXPECT_GE(rect.height, natural) << "cut at the width " << rect.width;
            EXPECT_GE(rect.x, 0);
            EXPECT_GE(rect.y, 0);
            EXPECT_LE(rect.GetRight(), area.x - 1) << "beyond the page's right edge";
            EXPECT_LE(rect.GetBottom(), area.y - 1) << "below the page's bottom";
        }
    }
};

TEST_P(PageTexts, EveryTextOfEveryPageShowsWholeAtTheDialogsSize)
{
    const HeightForWidth heightFor = GtkHeightForWidth();
    if (heightFor == nullptr)
        GTEST_SKIP() << "not running on GTK";
    for (const PageCase& page : kPages)
    {
        SCOPED_TRACE(page.name);
        auto dialog = std::make_unique<upgradeDialog>(nullptr);
        page.prepare(dialog->m_setup);
        dialog->Show();
        dialog->ShowStep(page.step);
        ASSERT_EQ(dialog->GetStepIndex(), page.step);
        PumpEvents(500); // GTK styles and places the page; re-layouts asked for then
        wxWindow* shown = dialog->GetSizer()->GetItem(size_t(2))->GetWindow();
        ASSERT_NE(shown, nullptr);
        // The page itself lies inside the dialog.
        const wxRect inDialog = shown->GetRect();
        EXPECT_LE(inDialog.GetBottom(), dialog->GetClientSize().y - 1);
        EXPECT_LE(inDialog.GetRight(), dialog->GetClientSize().x - 1);
        ExpectWhole(shown, heightFor);
        dialog.reset();
        PumpEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PageTexts, testing::Values("en", "de"),
                         [](const testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param); });

} // namespace
