// Starting and stopping the simulated unit, and its command line.

#include "SimTestData.h"

#include <cstdio>
#include <sys/wait.h>

using rxx4test::SimUnit;

namespace
{
// Runs the simulator through the shell, which splits args into words, and collects its output with
// the error stream merged in. Output is appended, so callers clear the string between runs.
// Returns the exit code, or -1 if the program could not be started or did not exit normally.
int RunSim(const std::string& args, std::string& output)
{
    FILE* p = popen((std::string(RXX4_UNIT_SIM_PATH) + " " + args + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return -1;
    char buf[4096];
    size_t n;
    // Reading goes on to the end of the output before pclose waits, so the program cannot block on
    // a full pipe.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        output.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(SimLifecycle, StopRemovesLinkAndExitsCleanly)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    EXPECT_TRUE(unit.WaitForEvent("start", 2000));
    EXPECT_TRUE(unit.Stop());
    const auto events = unit.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event"], "stop");
}

TEST(SimLifecycle, AUnitPluggedInLateAppearsThenAndCanBeSwitchedOffWithItsCableIn)
{
    SimUnit unit({"--appear-after-ms", "400"});
    ASSERT_TRUE(unit.IsRunning());
    SimUnit::Event start;
    ASSERT_TRUE(unit.WaitForEvent("start", 2000, &start));
    // The log's clock already runs during the wait, so the start event carries at least the 400
    // ms.
    EXPECT_GE(start["t"].get<int>(), 400);
    EXPECT_GT(start["epoch_ms"].get<int64_t>(), 0);

    // Off: deaf and silent, the link stays; on again: the firmware answers.
    ASSERT_TRUE(unit.SwitchOver());
    ASSERT_TRUE(unit.WaitForEvent("switch", 2000, nullptr,
                                  [](const SimUnit::Event& e) { return e["on"] == false; }));
    EXPECT_TRUE(unit.IsRunning());
    ASSERT_TRUE(unit.SwitchOver());
    EXPECT_TRUE(unit.WaitForEvent("switch", 2000, nullptr,
                                  [](const SimUnit::Event& e) { return e["on"] == true; }));
    EXPECT_TRUE(unit.Stop());
}

TEST(SimLifecycle, CommandLine)
{
    std::string out;
    EXPECT_EQ(RunSim("--help", out), 0);
    EXPECT_NE(out.find("Usage: rxx4-unit-sim --link PATH"), std::string::npos);
    out.clear();
    // Code 2 stands for a command line that cannot be used: here a missing value, then an unknown
    // option, a word where a number belongs and an unknown setting.
    EXPECT_EQ(RunSim("--model", out), 2);
    out.clear();
    EXPECT_EQ(RunSim("--link /tmp/x --bogus 1", out), 2);
    out.clear();
    EXPECT_EQ(RunSim("--link /tmp/x --appear-after-ms soon", out), 2);
    out.clear();
    EXPECT_EQ(RunSim("--link /tmp/x --set No.Such.Key=1", out), 2);
    EXPECT_NE(out.find("unknown setting"), std::string::npos);
}

TEST(SimLifecycle, ReadsEndInTimeWhenTheUnitHasGone)
{
    SimUnit unit;
    SimTestPort port(unit.LinkPath());
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(unit.Stop()); // the far end hangs up
    // With the far end gone, both reads must still come back empty-handed instead of hanging or
    // failing.
    EXPECT_EQ(port.Read(1, 200), "");
    EXPECT_EQ(port.ReadLine(200), "");
}
