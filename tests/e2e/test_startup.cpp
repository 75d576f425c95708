// The start-up of the real program: the command line, the help it shows for a
// wrong option, the end-user agreement and the exit status of each way out.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace rxx4test
{
namespace
{

// Window titles are matched as whole strings, both when waiting for a window and when going
// through the titles a run has shown.
const char* const AGREEMENT = "License Agreement";
const char* const HELP = "Command Line Options";

// Stands on the plain gtest fixture, so a test that needs files makes and removes its own
// temporary folder, and each run gets its own LoaderProcess.
class StartUp : public testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also keeps the test body from running, so no program is started
        // without a display.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (scripts/test runs under xvfb-run)";
    }

    // Ends the program by its window's close box and returns its exit status
    // (-2 when it did not end).
    static int CloseAndWait(LoaderProcess& loader, const char* title)
    {
        // A window that never came and a program that did not end both give -2. That lies outside
        // the 0 to 255 of a real exit status, so it cannot pass for a clean end with 0.
        const Window window = loader.WaitForWindow(title);
        if (window == 0)
            return -2;
        loader.Close(window);
        int status = -2;
        return loader.WaitForExit(&status) ? status : -2;
    }
};

TEST_F(StartUp, AcceptedAgreementLeadsToTheWizardWhichExitsWithZero)
{
    LoaderProcess loader({});
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(loader.AcceptAgreement());
    EXPECT_EQ(CloseAndWait(loader, WIZARD), 0) << "on the welcome page it closes without asking";
    const std::vector<std::string> log = loader.LogMessages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], std::string("program start: ") + RXX4_LOADER_PATH);
}

TEST_F(StartUp, DeclinedAgreementEndsTheRunWithoutTheWizard)
{
    // The close box, and Return on "I Disagree", the default button.
    for (bool byKey : {false, true})
    {
        // Each way out ends the program, so each pass needs a new one.
        LoaderProcess loader({});
        ASSERT_TRUE(loader.IsRunning());
        const Window agreement = loader.WaitForWindow(AGREEMENT);
        ASSERT_NE(agreement, 0u);
        if (byKey)
            loader.TypeKeys(agreement, {"Return"});
        else
            loader.Close(agreement);
        int status = 0;
        ASSERT_TRUE(loader.WaitForExit(&status)) << (byKey ? "Return" : "close box");
        EXPECT_EQ(status, REFUSED);
        // Read after the exit, so the titles cover the whole run: a wizard that came up only
        // briefly would fail here too.
        for (const std::string& title : loader.TitlesSeen())
            EXPECT_EQ(title, AGREEMENT) << "no other window was shown";
    }
}

TEST_F(StartUp, WrongOptionShowsTheHelpAndOpensNoPort)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    // The port given is a working one, so only the unknown option can keep the program from using
    // it.
    LoaderProcess loader({"-com", unit.LinkPath(), "-turbo"});
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_NE(loader.WaitForWindow(HELP), 0u);

    // The link is resolved to the device it leads to, because open files are compared by their
    // real path. canonical throws if the path is gone, so the unit must still be running.
    const std::string port = std::filesystem::canonical(unit.LinkPath()).string();
    // This has to be looked at while the help is still open: once the program has ended it holds
    // no files and the check would prove nothing.
    for (const std::string& file : loader.OpenFiles())
        EXPECT_NE(file, port);

    EXPECT_EQ(CloseAndWait(loader, HELP), REFUSED);
    for (const std::string& title : loader.TitlesSeen())
        EXPECT_EQ(title, HELP) << "neither the agreement nor the wizard";
    // Covers the time after the help was closed as well, which the look at the open files cannot.
    EXPECT_TRUE(unit.EventsNamed("command").empty());
}

TEST_F(StartUp, UnusableModuleFileEndsTheRunSilently)
{
    LoaderProcess loader({"-fast", "-mcu", "/nonexistent/main.s2"});
    ASSERT_TRUE(loader.IsRunning());
    int status = 0;
    ASSERT_TRUE(loader.WaitForExit(&status));
    EXPECT_EQ(status, REFUSED);
    EXPECT_TRUE(loader.TitlesSeen().empty()) << "no window at all";
    const std::vector<std::string> expected{
        std::string("program start: ") + RXX4_LOADER_PATH,
        std::string("command line: ") + RXX4_LOADER_PATH + " -fast -mcu /nonexistent/main.s2",
        "module file for -mcu refused: /nonexistent/main.s2 no such file or directory",
    };
    // The whole log is compared, so one extra line, or the same lines in another order, fails the
    // test.
    EXPECT_EQ(loader.LogMessages(), expected);
}

TEST_F(StartUp, ModuleFileSkipsTheAgreement)
{
    // mkdtemp writes the folder's real name over the six X's, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/rxx4-e2e-files-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Two bytes at the start of the main MCU's image.
    const std::string image = WriteTestFile(folder, "main.s2", "S2060D00007788ED\r\n");

    LoaderProcess loader({"-mcu", image});
    ASSERT_TRUE(loader.IsRunning());
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    for (const std::string& title : loader.TitlesSeen())
        EXPECT_NE(title, AGREEMENT) << title;

    // There is no welcome page with a module file: without "-com" the wizard
    // stands on the port page, which closes without a question.
    loader.Close(wizard);
    // Starts at -2 so that a status never filled in is not taken for the expected 0.
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status));
    EXPECT_EQ(status, 0);
    for (const std::string& title : loader.TitlesSeen())
        EXPECT_NE(title, "Confirm Exit");
    std::filesystem::remove_all(folder);
}

TEST_F(StartUp, ByteTraceStartsAfterTheGateAndAnUnopenableFileIsNoObstacle)
{
    char folder[] = "/tmp/rxx4-e2e-trace-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string trace = std::string(folder) + "/trace.txt";
    const std::string missing = std::string(folder) + "/no-such-folder/trace.txt";
    // Each pair holds the path to trace to and the log line expected for it. The second path lies
    // in a folder that is never made, so opening it fails.
    const std::vector<std::pair<std::string, std::string>> runs{
        {trace, "byte trace to " + trace},
        {missing, "no byte trace: cannot open " + missing + ": No such file or directory"},
    };
    for (const auto& [path, line] : runs)
    {
        LoaderProcess loader({"-TRACE", path});
        ASSERT_TRUE(loader.IsRunning());
        ASSERT_TRUE(loader.AcceptAgreement());
        EXPECT_EQ(CloseAndWait(loader, WIZARD), 0);
        const std::vector<std::string> log = loader.LogMessages();
        // Guards log[2]: the start line and the command line come first, as entries 0 and 1, and
        // the trace line is third.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[2], line) << "right after the command line and the agreement";
    }
    // The first run wrote this file and has ended by now; the second run had another path and left
    // it alone.
    std::ifstream in(trace);
    std::string first;
    ASSERT_TRUE(std::getline(in, first));
    EXPECT_EQ(first.rfind("trace start ", 0), 0u) << first;
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace rxx4test
