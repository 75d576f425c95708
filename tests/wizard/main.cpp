// Test runner of the GUI tests: starts the toolkit once for all tests.
//
// The default assert handler of the toolkit opens a modal dialog, which would
// hang a test run without a user; here an assert becomes a test failure
// instead. Log messages go to stderr rather than to message boxes.

#include "ToolkitAssert.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

namespace
{
class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    rxx4test::InstallToolkitAssertHandler();
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 1;
    }
    rxx4test::InstallToolkitAssertHandler(); // the toolkit may have installed its own
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxTheApp->CallOnInit())
    {
        wxEntryCleanup();
        return 1;
    }

    int result = 0;
    {
        // An active loop, as under a running application: CallAfter, idle
        // wake-ups and modal dialogs expect one.
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
    }

    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
