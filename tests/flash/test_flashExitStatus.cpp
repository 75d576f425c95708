// rxx4-flash's exit statuses, one by one, through the real program against
// the simulated unit, without a display. (4: missing settings, and 5: Ctrl+C,
// are with the answers and the parallel loads.)
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace rxx4test;

namespace
{

} // namespace

TEST(FlashProgram, LinksNoWindowLibrary)
{
    const std::string command = std::string("ldd ") + FlashPath();
    // pclose as the deleter closes the pipe and reaps ldd on each way out, including a failed
    // assertion.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        libraries += buffer;
    // Proves first that ldd really listed the libraries. With an empty listing, the loop below
    // would find none of the unwanted names and pass for nothing.
    ASSERT_NE(libraries.find("libwx_baseu"), std::string::npos) << libraries;
    for (const char* window : {"gtk", "gdk", "libX11", "libxcb", "wx_gtk", "wx_baseu_net"})
        EXPECT_EQ(libraries.find(window), std::string::npos) << window << " in\n" << libraries;
}

TEST(FlashExitStatus, ZeroWhenEveryModuleLoaded)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    std::string out, log;
    EXPECT_EQ(
        RunFlash({"--port", unit.LinkPath(), "--mcu", Image("R514_ZN782M_XM.s28"), "--no-settings"},
                 &out, nullptr, &log),
        0)
        << out << log;
    EXPECT_NE(out.find("main: Program OK"), std::string::npos) << out;
    // Not a terminal: plain lines, no cursor movement.
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    // The "]: " before and the line end after the text pin the complete message, so a longer line
    // that merely contains these words does not count.
    EXPECT_NE(log.find("]: main upgrade completed successfully\n"), std::string::npos) << log;
    EXPECT_NE(log.find("]: summary: Main: Program OK\n"), std::string::npos) << log;
}

TEST(FlashExitStatus, OneWhenALoadFailsAfterItsRetries)
{
    SimUnit unit({"--wrong-checksum", "ZN782"});
    ASSERT_TRUE(unit.IsRunning());
    std::string out;
    // With no retries allowed, the first checksum failure is final and the run ends at once with
    // status 1.
    EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--hx400", Image("ZN782.bin"), "--retries", "0"},
                       &out),
              1)
        << out;
    EXPECT_NE(out.find("video: Checksum Error"), std::string::npos) << out;
}

TEST(FlashExitStatus, TwoForUsageWithOneLineOnStandardError)
{
    // One case for each kind of mistake: an unknown option, an image file that does not exist, an
    // unknown model, and an option without its value.
    const std::vector<std::vector<std::string>> usage = {
        {"--no-such-option"},
        {"--mcu", "/nonexistent/main.s28"},
        {"--model", "R999"},
        {"--retries"},
    };
    for (const auto& args : usage)
    {
        std::string out, err;
        EXPECT_EQ(RunFlash(args, &out, &err), 2) << args.front();
        // The prefix at position 0 and a single line end together mean exactly one message.
        // Standard output must stay empty, so a script that reads it never takes the complaint for
        // a result.
        EXPECT_EQ(err.rfind("rxx4-flash: ", 0), 0u) << err;
        EXPECT_EQ(Count(err, "\n"), 1u) << err;
        EXPECT_TRUE(out.empty()) << out;
    }
}

TEST(FlashExitStatus, ThreeWhenNoUnitAnswers)
{
    // Here the port exists but nothing answers on it; the run without any port further down must
    // give the same status.
    SimUnit silent({"--silent"});
    ASSERT_TRUE(silent.IsRunning());
    std::string out, log;
    EXPECT_EQ(RunFlash({"--port", silent.LinkPath(), "--no-settings"}, &out, nullptr, &log), 3)
        << out;
    EXPECT_NE(log.find("no unit was found"), std::string::npos) << log;
    // No port at all (the port list is empty): nothing to search.
    EXPECT_EQ(RunFlash({"--detect"}), 3);
}

TEST(FlashExitStatus, ZeroWhenTheBootRomRevivesTheUnitAsTheNamedBuild)
{
    SimUnit unit({"--recovery"});
    ASSERT_TRUE(unit.IsRunning());
    std::string out, log;
    EXPECT_EQ(
        RunFlash({"--port", unit.LinkPath(), "--build", "r544_zn782m_xm"}, &out, nullptr, &log), 0)
        << out << log;
    EXPECT_NE(out.find("found a unit in recovery mode"), std::string::npos) << out;
    // The build name alone settles the choice: r544_zn782m_xm must be logged as model R544, video
    // HX450 and tuner XM, with nobody there to pick them.
    EXPECT_NE(log.find("user selection: Model=R544, Video=HX450, Tuner=XM"), std::string::npos)
        << log;
    EXPECT_NE(log.find("start main recover"), std::string::npos) << log;
    EXPECT_EQ(unit.EventsNamed("checksum").size(), 1u);
}

TEST(FlashExitStatus, RestoreOfASettingsFileIsZeroOnlyWhenTheUnitConfirmedEverySetting)
{
    // Four lines but three settings: the one starting with # is a comment, hence the expected
    // count of 3.
    const std::string backup = "# rxx4-loader user settings backup\n"
                               "Main.Volume=-35\nMain.Audyssey=Off\nMain.Amp.Back=Back\n";
    struct Case
    {
        std::vector<std::string> sim;
        int status;
        std::string restored;
    };
    // In the second case the simulator is told to confirm two settings, so the run reports 2 of
    // the 3 and ends with status 1. The number of setting events must agree: 3 for status 0,
    // otherwise 2.
    for (const Case& c : {Case{{}, 0, "Settings restored: 3"},
                          Case{{"--confirm-settings", "2"}, 1, "Settings restored: 2"}})
    {
        SimUnit unit(c.sim);
        ASSERT_TRUE(unit.IsRunning());
        const std::string file = unit.WriteFile("backup.txt", backup);
        std::string out;
        EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--restore-settings", file}, &out), c.status)
            << out;
        EXPECT_NE(out.find("settings: " + c.restored), std::string::npos) << out;
        EXPECT_EQ(unit.EventsNamed("setting").size(), c.status == 0 ? 3u : 2u);
        // Restoring settings must not start a firmware load on the unit.
        EXPECT_TRUE(unit.EventsNamed("upgrade_request").empty());
    }
}

TEST(FlashExitStatus, ZeroForHelpAndVersion)
{
    std::string out;
    EXPECT_EQ(RunFlash({"--help"}, &out), 0);
    // The last entry is not an option: the help must also describe the exit statuses.
    for (const char* option : {"--port", "--detect", "--modules", "--json", "--retries",
                               "--accept-settings-loss", "--power-cycle-wait", "Exit status"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
    // RunFlash assigns out anew, so the check below sees only the version text and not the help
    // before it.
    EXPECT_EQ(RunFlash({"--version"}, &out), 0);
    EXPECT_EQ(out.rfind("rxx4-flash ", 0), 0u) << out;
}
