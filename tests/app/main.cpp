// Test runner of the application tests: the program's own application object
// (upgradeApp) starts as it does in the program, inside a scratch working
// directory, so its log file and windows can be examined. Toolkit asserts
// become test failures instead of modal dialogs.

#include "AppTestSupport.h"

#include "LicenseDialog.h"
#include "upgradeApp.h"

#include "ToolkitAssert.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

wxString g_startDirectory;
StartupAgreement g_startupAgreement;

namespace
{
// Plays the user at start-up: accepts the agreement and notes how it was shown.
class AgreementAccepter : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        auto* agreement = dynamic_cast<LicenseDialog*>(dialog);
        if (agreement == nullptr)
            return wxID_NONE;
        ++g_startupAgreement.shown;
        g_startupAgreement.hadParent = agreement->GetParent() != nullptr;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // The program writes log.txt into its working directory: give it a scratch one.
    char pattern[] = "/tmp/rxx4-app-tests-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0)
    {
        std::perror("scratch directory");
        return 1;
    }
    g_startDirectory = pattern;

    rxx4test::InstallToolkitAssertHandler();
    wxApp::SetInstance(new upgradeApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 1;
    }
    rxx4test::InstallToolkitAssertHandler();

    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        AgreementAccepter accepter;
        accepter.Register();
        const bool started = wxTheApp->CallOnInit();
        accepter.Unregister();
        if (!started)
        {
            std::fprintf(stderr, "start-up refused\n");
            result = 1;
        }
        else
            result = RUN_ALL_TESTS();
    }

    wxTheApp->OnExit();
    wxFileName::Rmdir(g_startDirectory, wxPATH_RMDIR_RECURSIVE);
    wxEntryCleanup();
    return result;
}
