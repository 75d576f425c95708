// The technician's shortcuts, typed into the real program on every page:
// Ctrl+Shift+L shows and hides the log window, Ctrl+Shift+V the versions
// dialog, also while a page works (the search, a module load) with Next and
// Previous disabled, and without a click first. While the agreement, a modal
// window, is open the versions dialog stays closed: its OK would do nothing.
// The log window's shortcut also works while a question box is open.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace rxx4test
{
namespace
{

const char* const LOG_WINDOW = "Log Window";
const char* const VERSIONS = "Versions";

// Waits at most timeoutMs until the program shows no window with title.
bool WaitUntilGone(const LoaderProcess& loader, const std::string& title, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (loader.FindWindow(title) != 0)
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Waits at most timeoutMs for a log line that starts with prefix.
bool WaitForLogPrefix(const LoaderProcess& loader, const std::string& prefix, int timeoutMs = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (loader.LogMessageStartingWith(prefix).empty())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Types each shortcut into the wizard twice, as the technician does, with no
// click before: the first shows its window, the second hides it again.
void ExpectShortcutsWork(LoaderProcess& loader, Window wizard, const std::string& page)
{
    SCOPED_TRACE(page);
    const std::pair<const char*, const char*> shortcuts[] = {{"ctrl+shift+l", LOG_WINDOW},
                                                             {"ctrl+shift+v", VERSIONS}};
    for (const auto& [keys, title] : shortcuts)
    {
        SCOPED_TRACE(keys);
        loader.TypeKeys(wizard, {keys});
        EXPECT_NE(loader.WaitForWindow(title, 10000), 0u) << "not shown";
        loader.TypeKeys(wizard, {keys});
        EXPECT_TRUE(WaitUntilGone(loader, title)) << "not hidden";
    }
}

class Shortcuts : public E2eTest
{
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (scripts/test runs under xvfb-run)";
    }

    // A raw HX400 image file.
    std::string Hx400File() const
    {
        std::string image(524288, '\0');
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>((i * 31 + i / 4096) & 0xFF);
        return WriteTestFile(m_folder, "hx400.bin", image);
    }
};

// A user's walk, paced like the cable: the agreement, then every page from
// the welcome page to the main firmware's load, where the run is left.
TEST_F(Shortcuts, WorkOnEveryPageOfAWalkAndTheVersionsStayClosedOverTheAgreement)
{
    SimUnit unit({"--model", "R544", "--build", "R544_ZN782M_XM", "--config", "00000100",
                  "--main-version", "v1.00", "--dsp-version", "v1.02c", "--video-version", "v2.10",
                  "--line-rate", "11520"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({}, {{"RXX4_PORTS", unit.LinkPath()}, {"XDG_DATA_HOME", m_folder}});
    ASSERT_TRUE(loader.IsRunning());

    // The agreement is modal: the versions dialog does not open over it.
    const Window agreement = loader.WaitForWindow("License Agreement");
    ASSERT_NE(agreement, 0u);
    loader.TypeKeys(agreement, {"ctrl+shift+v"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(loader.FindWindow(VERSIONS), 0u);
    loader.TypeKeys(agreement, {"Tab", "space"}); // "I Agree" follows the text
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    EXPECT_EQ(loader.FindWindow(VERSIONS), 0u) << "shown after the agreement closed";

    ExpectShortcutsWork(loader, wizard, "welcome");
    // The port page logs nothing when it comes: a moment for it to show.
    loader.TypeKeys(wizard, {"alt+n"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ExpectShortcutsWork(loader, wizard, "port");

    // The search waits ten seconds for the boards to power up: long enough.
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "Auto Detect selected"));
    ASSERT_TRUE(loader.WaitForLogMessage("found R544 on " + unit.LinkPath(), 30000));
    ExpectShortcutsWork(loader, wizard, "search");
    EXPECT_TRUE(loader.LogMessageStartingWith("video version: ").empty())
        << "the search ended before the shortcuts were tried";

    ASSERT_TRUE(loader.WaitForLogMessage("video version: v2.10", 60000));
    ExpectShortcutsWork(loader, wizard, "hardware");
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: DSP="));
    ExpectShortcutsWork(loader, wizard, "video options");
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: Video Config = "));
    ExpectShortcutsWork(loader, wizard, "module choice");

    // The settings are read, then the image goes across at the line rate.
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "start main upgrade"));
    ExpectShortcutsWork(loader, wizard, "main firmware load");
    EXPECT_TRUE(loader.LogMessageStartingWith("main upgrade completed").empty())
        << "the load ended before the shortcuts were tried";

    loader.Close(wizard);
    const Window confirm = loader.WaitForWindow("Confirm Exit");
    ASSERT_NE(confirm, 0u);
    loader.TypeKeys(confirm, {"alt+y"}); // Return means No during a load
    int status = -2;
    EXPECT_TRUE(loader.WaitForExit(&status));
}

// A technician's run with a module file: the video board's load, slowed by
// late acknowledgements, and the finished page after it.
TEST_F(Shortcuts, WorkWhileAModuleLoadsAndOnTheFinishedPage)
{
    SimUnit unit({"--ack-delay-ms", "150"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-com", unit.LinkPath(), "-hx400", Hx400File()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);

    ASSERT_TRUE(loader.WaitForLogMessage("start HX400 upgrade", 60000));
    ExpectShortcutsWork(loader, wizard, "video load");
    EXPECT_TRUE(loader.LogMessageStartingWith("summary: ").empty())
        << "the load ended before the shortcuts were tried";

    ASSERT_TRUE(loader.WaitForLogMessage("HX400 upgrade completed successfully", 120000))
        << Joined(loader.LogMessages());
    // The unit settles before the page comes up with its summary.
    ASSERT_TRUE(WaitForLogPrefix(loader, "summary: "));
    ExpectShortcutsWork(loader, wizard, "finished");
    int status = -2;
    EXPECT_TRUE(CloseFinishedPage(loader, wizard, &status));
    EXPECT_EQ(status, 0);
}

// A port that does not exist: the not-found page, where only Previous works.
TEST_F(Shortcuts, WorkOnTheNotFoundPage)
{
    LoaderProcess loader({"-com", m_folder + "/no-such-port", "-hx400", Hx400File()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    ASSERT_TRUE(WaitForLogPrefix(loader, "not found page: ")) << Joined(loader.LogMessages());
    ExpectShortcutsWork(loader, wizard, "not found");

    // A question is open (the exit question here): the log window still
    // comes and goes, typed into the question box.
    loader.Close(wizard);
    const Window confirm = loader.WaitForWindow("Confirm Exit");
    ASSERT_NE(confirm, 0u);
    loader.TypeKeys(confirm, {"ctrl+shift+l"});
    EXPECT_NE(loader.WaitForWindow(LOG_WINDOW, 10000), 0u) << "not shown over the question";
    loader.TypeKeys(confirm, {"ctrl+shift+l"});
    EXPECT_TRUE(WaitUntilGone(loader, LOG_WINDOW)) << "not hidden over the question";
    loader.TypeKeys(confirm, {"Return"});
    int status = -2;
    EXPECT_TRUE(loader.WaitForExit(&status));
}

} // namespace
} // namespace rxx4test
