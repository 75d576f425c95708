// A user's walk through the wizard against a simulated unit, from the port page
// to the choice of modules, pressing Next (its mnemonic, Alt+N) on every page
// as a person would, with the byte trace on.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SimUnit.h"
#include "TraceText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace rxx4test
{
namespace
{

TEST(WizardWalk, FromThePortPageToTheModuleChoiceWithNext)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test runs under xvfb-run)";
    // An R544 with an HX450 board whose word already carries the HX450AV
    // option, so the options page changes nothing and the module choice shows.
    SimUnit unit({"--model", "R544", "--build", "R544_ZN782M_XM", "--config", "00000100",
                  "--main-version", "v1.40", "--dsp-version", "v1.02c", "--video-version",
                  "v2.10"});
    ASSERT_TRUE(unit.IsRunning());
    const std::string port = unit.LinkPath();
    LoaderProcess loader({"-trace", "trace.txt"}, {{"RXX4_PORTS", port}});
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(loader.AcceptAgreement());
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);

    // The welcome page, then the port page with "Auto Detect" chosen: its
    // Next starts the search (the search page's Next is disabled).
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "Auto Detect selected"));
    ASSERT_TRUE(loader.WaitForLogMessage("found R544 on " + port, 10000));
    ASSERT_TRUE(loader.WaitForLogMessage("video version: v2.10", 30000));

    // The hardware page, as detected, then the HX450's options page.
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: DSP="));
    const std::string hardware = loader.LogMessageStartingWith("user selection: DSP=");
    EXPECT_NE(hardware.find(", Video=HX450, Tuner=XM"), std::string::npos) << hardware;
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: Video Config = "));
    EXPECT_TRUE(loader.HasLogMessage("user selection: Video Config = HX450AV"));
    EXPECT_FALSE(loader.HasLogMessage("required main build does not match detected build"));
    EXPECT_FALSE(loader.HasLogMessage("hardware config changed"));

    // The module choice stands now: leaving asks for confirmation (the
    // programmer pages that would follow take no part yet).
    loader.Close(wizard);
    const Window confirm = loader.WaitForWindow("Confirm Exit");
    ASSERT_NE(confirm, 0u);
    loader.TypeKeys(confirm, {"Return"});
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status));
    EXPECT_EQ(status, 0);

    // The trace holds the model query and the unit's answer, both directions.
    const std::vector<std::string> trace = FileLines(loader.Dir() + "/trace.txt");
    const std::string sent = TracedBytes(trace, port, "->");
    const std::string received = TracedBytes(trace, port, "<-");
    EXPECT_NE(sent.find("\rMain.Model?\r"), std::string::npos);
    EXPECT_NE(received.find("Main.Model=R544"), std::string::npos);
    EXPECT_NE(sent.find("\rVideo.Version?\r"), std::string::npos);
    EXPECT_NE(received.find("Video.Version=v2.10"), std::string::npos);
}

// The README's first walk: the simulated unit as it starts without options.
// Its configuration word fits its build, so the hardware page's Next leads to
// the module choice, not straight into a main firmware load.
TEST(WizardWalk, TheSimulatedUnitsDefaultsLeadToTheModuleChoice)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test runs under xvfb-run)";
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-com", unit.LinkPath()});
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(loader.AcceptAgreement());
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, unit.LinkPath() + " selected"));
    ASSERT_TRUE(loader.WaitForLogMessage("video version: v1.05", 30000));
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: DSP="));

    // On the module choice now: leaving asks for confirmation, and nothing
    // was loaded or found changed on the way.
    loader.Close(wizard);
    const Window confirm = loader.WaitForWindow("Confirm Exit");
    ASSERT_NE(confirm, 0u);
    loader.TypeKeys(confirm, {"Return"});
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(loader.HasLogMessage("required main build does not match detected build"));
    EXPECT_FALSE(loader.HasLogMessage("hardware config changed"));
    EXPECT_FALSE(loader.HasLogMessage("start main upgrade"));
}

} // namespace
} // namespace rxx4test
