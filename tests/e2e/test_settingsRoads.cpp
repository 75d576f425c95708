// The owner's user settings around a main firmware load, end to end: the real
// program against the simulated unit. A load resets every setting to its
// factory value, so the program never loses one without a word: settings it
// could not read are the owner's decision before any firmware byte is sent,
// and a restore says how many settings the unit took back. The settings
// transfers themselves are tested without windows (tests/settings,
// tests/programmers); these walk the roads a user takes.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace rxx4test
{
namespace
{

class SettingsRoads : public E2eTest
{
protected:
    static size_t Count(const SimUnit& unit, const std::string& command)
    {
        size_t n = 0;
        for (const SimUnit::Event& event : unit.EventsNamed("command"))
            n += event.value("text", "") == command ? 1 : 0;
        return n;
    }
};

TEST_F(SettingsRoads, SilentGroupIsAskedAboutAndNoLeavesTheUnitUntouched)
{
    SimUnit unit({"--model", "R544", "--no-answer", "Preset1", "--set", "Preset1.Bass=5"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-mcu", m_mcuFile, "-com", unit.LinkPath()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    const Window question = loader.WaitForWindow(MISSING, 30000);
    ASSERT_NE(question, 0u) << Joined(loader.LogMessages());
    EXPECT_TRUE(
        InOrder(loader.LogMessages(), {"start main upgrade", "retrieve current user settings",
                                       "settings asked again: Preset1", "settings read: 537 of 615",
                                       "settings group not answering: Preset1"}));
    EXPECT_EQ(Count(unit, "Main.Upgrade=Boot"), 0u) << "asked before the hand-over";

    // No is the default answer.
    loader.TypeKeys(question, {"Return"});
    ASSERT_TRUE(loader.WaitForLogMessage("settings missing: main firmware not loaded", 10000));
    int status = -2;
    EXPECT_TRUE(CloseFinishedPage(loader, loader.WaitForWindow(WIZARD), &status))
        << Joined(loader.LogMessages());
    EXPECT_TRUE(loader.HasLogMessage("summary: Main: Not loaded"));
    EXPECT_EQ(Count(unit, "Main.Upgrade=Boot"), 0u);
    EXPECT_TRUE(unit.EventsNamed("upgrade_request").empty());
    EXPECT_TRUE(unit.EventsNamed("setting").empty());
    EXPECT_FALSE(loader.HasLogMessage("retry canceled")) << "no retry question either";
}

TEST_F(SettingsRoads, HalfAnsweredGroupIsAskedAgainAndYesLoadsAndWritesBackWhatWasRead)
{
    SimUnit unit({"--model", "R544", "--partial-group", "Preset2=40", "--set", "Main.Volume=-35"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-mcu", m_mcuFile, "-com", unit.LinkPath()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    const Window question = loader.WaitForWindow(MISSING, 30000);
    ASSERT_NE(question, 0u) << Joined(loader.LogMessages());
    EXPECT_EQ(Count(unit, "Preset2?"), 2u) << "asked once more";
    EXPECT_TRUE(
        InOrder(loader.LogMessages(), {"settings asked again: Preset2", "settings read: 577 of 615",
                                       "settings missing from Preset2: *"}));
    EXPECT_EQ(Count(unit, "Main.Upgrade=Boot"), 0u) << "asked before the hand-over";

    loader.TypeKeys(question, {"alt+y"});
    ASSERT_TRUE(loader.WaitForLogMessage("restore user settings complete", 60000))
        << Joined(loader.LogMessages());
    EXPECT_TRUE(InOrder(loader.LogMessages(),
                        {"settings missing: load anyway selected", "download boot loader OK",
                         "main upgrade completed successfully", "restore user settings",
                         "577 of 577 settings restored", "restore user settings complete"}));
    EXPECT_EQ(unit.EventsNamed("setting").size(), 577u);
    int status = -2;
    EXPECT_TRUE(CloseFinishedPage(loader, loader.WaitForWindow(WIZARD), &status))
        << Joined(loader.LogMessages());
}

TEST_F(SettingsRoads, LinesOfAGroupThatPausedCountWhenTheyComeBeforeTheHandOver)
{
    // The last group pauses 2500 ms after its first line, every time it is
    // asked: both reads give up before the rest of it comes.
    SimUnit unit(
        {"--model", "R544", "--group-pause", "Terminal=2500", "--set", "Terminal.Source=Source2"});
    ASSERT_TRUE(unit.IsRunning());
    const auto started = std::chrono::steady_clock::now(); // the unit's clock runs longer
    LoaderProcess loader({"-mcu", m_mcuFile, "-com", unit.LinkPath()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    const Window question = loader.WaitForWindow(MISSING, 30000);
    ASSERT_NE(question, 0u) << Joined(loader.LogMessages());
    EXPECT_TRUE(loader.HasLogMessage("settings missing from Terminal: Source, VFD.Enabled"));

    // The owner reads the question while the rest of the first answer arrives.
    int64_t due = 0;
    for (const SimUnit::Event& e : unit.EventsNamed("reply"))
        if (e.value("text", "") == "Terminal.VFD.Enabled=Yes")
        {
            due = e["due"].get<int64_t>();
            break;
        }
    ASSERT_GT(due, 0);
    std::this_thread::sleep_until(started + std::chrono::milliseconds(due + 500));
    loader.TypeKeys(question, {"alt+y"});
    ASSERT_TRUE(loader.WaitForLogMessage("restore user settings complete", 60000))
        << Joined(loader.LogMessages());
    EXPECT_TRUE(
        InOrder(loader.LogMessages(),
                {"settings missing: load anyway selected", "settings read late: *",
                 "settings backup: *", "download boot loader OK", "615 of 615 settings restored"}));
    // The owner's value went back after the load.
    const SimUnit::Event reset = unit.EventsNamed("settings_reset").at(0);
    std::string source;
    for (const SimUnit::Event& e : unit.EventsNamed("setting"))
        if (e["key"] == "Terminal.Source" && e["t"].get<long>() >= reset["t"].get<long>())
            source = e["value"];
    EXPECT_EQ(source, "Source2");
    int status = -2;
    EXPECT_TRUE(CloseFinishedPage(loader, loader.WaitForWindow(WIZARD), &status))
        << Joined(loader.LogMessages());
}

TEST_F(SettingsRoads, RestoreToAUnitThatTakesNoSettingCountsNone)
{
    const std::string backup = WriteTestFile(
        m_folder, "backup.txt",
        "# rxx4-loader user settings backup\nMain.Volume=-12\nZone2.Source=4\nZone2.Mute=On\n");
    SimUnit unit({"--model", "R514", "--build", "R514_ZN782M_XM", "--config", "00000000",
                  "--main-version", "v1.44", "--dsp-version", "v1.02c", "--video-version", "v2.10",
                  "--confirm-settings", "0"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-auto", "-com", unit.LinkPath(), "-restore-settings", backup}, Env());
    ASSERT_TRUE(loader.IsRunning());
    // A settings file skips the agreement; the hardware page as detected.
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    ASSERT_TRUE(loader.WaitForLogMessage("video version: v2.10", 30000));
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "restore user settings"));
    // The count and the lines naming the keys come one after another: the
    // last of them read too before their order is checked.
    ASSERT_TRUE(loader.WaitForLogMessage("settings not restored: Zone2.Mute, Zone2.Source", 30000))
        << Joined(loader.LogMessages());
    EXPECT_TRUE(InOrder(loader.LogMessages(),
                        {"0 of 3 settings restored", "settings not restored: Main.Volume",
                         "settings not restored: Zone2.Mute, Zone2.Source"}));
    EXPECT_FALSE(loader.HasLogMessage("restore user settings complete"));
    EXPECT_EQ(unit.EventsNamed("fault").size(), 3u) << "three settings, none taken";
    int status = -2;
    EXPECT_TRUE(CloseFinishedPage(loader, wizard, &status)) << Joined(loader.LogMessages());
    EXPECT_TRUE(loader.HasLogMessage("summary: Main: Settings restored: 0"));
    EXPECT_TRUE(loader.HasLogMessage("summary: user settings: 0 of 3 restored"));
}

} // namespace
} // namespace rxx4test
