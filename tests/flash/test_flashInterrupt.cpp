// Ctrl+C during a main firmware load: the unit is not left halfway through
// its hand-over to the loader, and a second Ctrl+C ends the program at once.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace rxx4test;

namespace
{

// A main load from a file, started against unit; the test waits until the
// unit has agreed to the hand-over.
std::vector<std::string> MainLoadArgs(const SimUnit& unit)
{
    return {
        "--json",       "--port", unit.LinkPath(), "--mcu", ExampleImages() + "/R514_ZN782M_XM.s28",
        "--no-settings"};
}

bool HandOverBegun(const SimUnit& unit)
{
    return unit.WaitForEvent("upgrade_request", 20000, nullptr,
                             [](const SimUnit::Event& e) { return e["accepted"] == true; });
}

} // namespace

TEST(FlashInterrupt, CtrlCDuringTheHandOverLetsItFinishAndLeavesTheOldFirmwareRunning)
{
    // The unit agrees late, so that Ctrl+C surely comes while the hand-over
    // is under way.
    SimUnit unit({"--late", "Main.Upgrade=2000"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash(MainLoadArgs(unit));
    ASSERT_TRUE(HandOverBegun(unit));
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(20000), 5) << flash.Output() << flash.Log();

    // The loader arrived whole and started; no block followed, so the loader
    // gave up waiting and the old main firmware runs on (no recovery).
    EXPECT_TRUE(unit.WaitForEvent("loader_exit", 5000));
    const auto received = unit.EventsNamed("loader_received");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["module"], "MCU");
    EXPECT_EQ(unit.EventsNamed("loader").size(), 1u);
    EXPECT_TRUE(unit.EventsNamed("block").empty());
    EXPECT_TRUE(unit.EventsNamed("recovery").empty());

    const auto lines = JsonLines(flash.Output());
    ASSERT_FALSE(lines.empty());
    const auto& summary = lines.back();
    ASSERT_EQ(summary["event"], "summary") << flash.Output();
    EXPECT_EQ(summary["status"], 5);
    ASSERT_EQ(summary["units"].size(), 1u);
    EXPECT_EQ(summary["units"][0]["reached"], "stopped during main");
    EXPECT_EQ(summary["units"][0]["modules"]["main"], "Stopped");
    EXPECT_EQ(summary["units"][0]["left"], "running its main firmware");
}

TEST(FlashInterrupt, SecondCtrlCEndsAtOnceWithStatusFive)
{
    // The unit never agrees within the hand-over's wait: an orderly stop
    // would wait for it and then print the summary.
    SimUnit unit({"--late", "Main.Upgrade=10000"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash(MainLoadArgs(unit));
    ASSERT_TRUE(HandOverBegun(unit));
    flash.Signal(SIGINT);
    // Signals of one kind that are pending together arrive as one: the second
    // goes once the first has been taken (its note is out).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (flash.Errors().find("Ctrl+C again ends at once") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(20000), 5) << flash.Output();

    // Ended where it stood: no summary, and no loader ever sent.
    for (const auto& line : JsonLines(flash.Output()))
        EXPECT_NE(line.value("event", ""), "summary") << flash.Output();
    EXPECT_NE(flash.Errors().find("Ctrl+C again ends at once"), std::string::npos)
        << flash.Errors();
    EXPECT_TRUE(unit.EventsNamed("loader").empty());
    // The log still says why it ended, what the unit was doing, and the status.
    const std::string log = flash.Log();
    EXPECT_NE(log.find("]: second stop: ending at once\n"), std::string::npos) << log;
    EXPECT_NE(log.find("]: summary: " + unit.LinkPath() +
                       ": status 5: ended at once while "
                       "loading main"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.substr(log.size() - std::string("]: exit status 5\n").size()),
              "]: exit status 5\n")
        << log;
}

TEST(FlashInterrupt, CtrlCDuringTheMainImageLetsTheImageAndTheRestoreFinishThenStops)
{
    // At the cable's pace, with the settings read before and written back after.
    SimUnit unit({"--line-rate", "11520", "--set", "Main.Volume=-17"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash({"--json", "--port", unit.LinkPath(), "--mcu",
                        ExampleImages() + "/R514_ZN782M_XM.s28", "--dsp",
                        ExampleImages() + "/KD600_master.txt"});
    ASSERT_TRUE(unit.WaitForEvent("block", 60000, nullptr,
                                  [](const SimUnit::Event& e) { return e["n"] == 3; }));
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(120000), 5) << flash.Output() << flash.Log();

    // The whole image, its checksum, and every setting back; no DSP loader.
    const auto checksums = unit.EventsNamed("checksum");
    ASSERT_FALSE(checksums.empty());
    EXPECT_EQ(checksums[0]["loader"], "MCU");
    EXPECT_EQ(unit.EventsNamed("settings_reset").size(), 1u);
    std::string volume;
    for (const auto& e : unit.EventsNamed("setting"))
        if (e["key"] == "Main.Volume")
            volume = e["value"];
    EXPECT_EQ(volume, "-17");
    for (const auto& e : unit.EventsNamed("loader"))
        EXPECT_EQ(e["module"], "MCU") << "nothing after the main load";
    EXPECT_NE(flash.Log().find("restore user settings complete"), std::string::npos);

    const auto lines = JsonLines(flash.Output());
    ASSERT_FALSE(lines.empty());
    const auto& summary = lines.back();
    ASSERT_EQ(summary["event"], "summary") << flash.Output();
    EXPECT_EQ(summary["status"], 5);
    EXPECT_EQ(summary["units"][0]["reached"], "main loaded, then stopped");
    EXPECT_EQ(summary["units"][0]["modules"]["main"], "Program OK");
    EXPECT_EQ(summary["units"][0]["left"], "running its main firmware");
    EXPECT_TRUE(summary["units"][0]["settings_backup"].is_string());
    // The log ends with the summary and the status.
    const std::string log = flash.Log();
    const size_t last = log.rfind("]: summary: ");
    ASSERT_NE(last, std::string::npos) << log;
    EXPECT_LT(last, log.rfind("]: exit status 5\n"));
}
