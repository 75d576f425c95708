// Several units at once: one worker per port, one unit's failure leaves the
// others alone, and Ctrl+C stops every unit between blocks.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>

using namespace rxx4test;

// Four units load the same image and only the one at index 2 is made to fail. The run's status is
// then 1, while the other three must still report success in the output, the summary and the log.
TEST(FlashParallel, OneUnitFailingMidLoadLeavesTheOthersToFinish)
{
    // Held by pointer so that each SimUnit stays where it was built while the vector grows.
    std::vector<std::unique_ptr<SimUnit>> units;
    for (int i = 0; i < 4; ++i)
    {
        std::vector<std::string> args = {"--serial", "000000" + std::to_string(i)};
        // The dropped acknowledgement hits this unit alone; with --retries 0 on the command line
        // there is no second attempt that could turn the failure into a success.
        if (i == 2)
            args.insert(args.end(), {"--drop-ack", "ZN782:100"});
        units.push_back(std::make_unique<SimUnit>(args));
        ASSERT_TRUE(units.back()->IsRunning());
    }
    std::vector<std::string> args = {
        "--hx400", ExampleImages() + "/ZN782.bin", "--retries", "0", "--trace", "trace.txt"};
    for (const auto& unit : units)
        args.insert(args.end(), {"--port", unit->LinkPath()});
    FlashProcess flash(args);
    EXPECT_EQ(flash.Wait(), 1) << flash.Output();

    const std::string out = flash.Output();
    const std::string log = flash.Log();
    for (int i = 0; i < 4; ++i)
    {
        const std::string& port = units[i]->LinkPath();
        const bool failing = i == 2;
        EXPECT_NE(out.find(port + ": video: " + (failing ? "Program Error" : "Program OK")),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("  " + port + "  status " + (failing ? "1" : "0")), std::string::npos)
            << out;
        // Each unit's log lines carry its port.
        EXPECT_EQ(log.find("]: " + port + ": HX400 upgrade completed successfully") ==
                      std::string::npos,
                  failing)
            << log;
        // One checksum event means that the unit's image was checked once, with no repeated load.
        if (!failing)
        {
            EXPECT_EQ(units[i]->EventsNamed("checksum").size(), 1u);
        }
    }
    // Four units less the failing one: the total also rules out a success line that carries no
    // port or is logged twice.
    EXPECT_EQ(Count(log, "HX400 upgrade completed successfully"), 3u) << log;

    // One trace for every port, each line naming its port.
    std::ifstream traceFile(flash.Dir() + "/trace.txt");
    // The extra parentheses round the first iterator are needed: without them this would declare a
    // function named trace and not read the file.
    const std::string trace((std::istreambuf_iterator<char>(traceFile)),
                            std::istreambuf_iterator<char>());
    for (const auto& unit : units)
        EXPECT_NE(trace.find(" " + unit->LinkPath() + " open 9600 bit/s"), std::string::npos)
            << trace.substr(0, 2000);
}

TEST(FlashParallel, CtrlCStopsEveryUnitBetweenBlocksAndReportsWhatEachReached)
{
    std::vector<std::unique_ptr<SimUnit>> units;
    for (int i = 0; i < 3; ++i)
    {
        // The load has to be still running when the signal comes. A unit that had finished by then
        // would show neither "Stopped" nor a missing checksum.
        units.push_back(std::make_unique<SimUnit>(
            std::vector<std::string>{"--line-rate", "11520", "--serial", std::to_string(i)}));
        ASSERT_TRUE(units.back()->IsRunning());
    }
    std::vector<std::string> args = {"--json", "--hx400", ExampleImages() + "/ZN782.bin"};
    for (const auto& unit : units)
        args.insert(args.end(), {"--port", unit->LinkPath()});
    FlashProcess flash(args);
    // The signal waits until every unit has reported block 10, so none is interrupted before its
    // load has begun.
    for (const auto& unit : units)
        ASSERT_TRUE(unit->WaitForEvent("block", 20000, nullptr,
                                       [](const SimUnit::Event& e) { return e["n"] == 10; }));
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(20000), 5) << flash.Output();

    const auto lines = JsonLines(flash.Output());
    ASSERT_FALSE(lines.empty());
    const auto& summary = lines.back();
    ASSERT_EQ(summary["event"], "summary") << flash.Output();
    EXPECT_EQ(summary["status"], 5);
    // Checked before the loop, which would otherwise pass without testing anything on an empty
    // list.
    ASSERT_EQ(summary["units"].size(), 3u);
    for (const auto& row : summary["units"])
    {
        EXPECT_EQ(row["status"], 5);
        EXPECT_EQ(row["reached"], "stopped during video");
        EXPECT_EQ(row["modules"]["video"], "Stopped");
        EXPECT_EQ(row["left"], "left with its video board not fully loaded: load it again");
    }
    for (const auto& unit : units)
    {
        // No unit got its whole image, and each left the loader (the break).
        const auto blocks = unit->EventsNamed("block");
        EXPECT_LT(blocks.size(), 4096u);
        // Waited for, since the event may be recorded a little after the program has ended. The
        // checksum check comes after it, when the unit is already out of the loader.
        EXPECT_TRUE(unit->WaitForEvent("loader_exit", 5000));
        EXPECT_TRUE(unit->EventsNamed("checksum").empty());
    }
}
