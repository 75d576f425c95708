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
}
