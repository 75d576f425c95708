// Test entry for the tests that need real controls. The toolkit is started only
// when tests run (listing them needs no display); without a display the tests
// skip themselves.
#include "ToolkitAssert.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/string.h>
#include <wx/utils.h>

namespace
{
int g_argc = 0;
char** g_argv = nullptr;
bool g_started = false;

class ToolkitEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        wxString display;
        if (!wxGetEnv(wxT("DISPLAY"), &display) || display.empty())
            return;
        // The default GTK assert handler opens a modal dialog: install ours first.
        rxx4test::InstallToolkitAssertHandler();
        // A GUI application object: without one the toolkit starts as a console
        // program and never opens the display.
        wxApp::SetInstance(new wxApp);
        g_started = wxEntryStart(g_argc, g_argv) && wxTheApp != nullptr && wxTheApp->CallOnInit();
        rxx4test::InstallToolkitAssertHandler();
    }
    void TearDown() override
    {
        if (!g_started)
            return;
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
};
} // namespace

bool ToolkitStarted()
{
    return g_started;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    g_argc = argc;
    g_argv = argv;
    testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
    return RUN_ALL_TESTS();
}
