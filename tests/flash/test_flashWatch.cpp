// A shift (--watch): units plugged into watched ports one after another are
// each loaded once, again only after they were taken away and brought back;
// a unit that turns up does not slow one that loads; Ctrl+C ends the shift.
//
// A bench's ports are links in a folder of the test's own (a glob over it is
// watched); making a link plugs a unit in, removing it pulls the cable.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "JsonSchema.h"
#include "Ser2net.h"
#include "SimUnit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace rxx4test;

namespace
{

// The output's JSON events named name (for port, when given).
std::vector<nlohmann::json> Events(FlashProcess& flash, const std::string& name,
                                   const std::string& port = std::string())
{
    std::vector<nlohmann::json> found;
    for (const auto& line : JsonLines(flash.Output()))
        if (line.is_object() && line["event"] == name && (port.empty() || line["port"] == port))
            found.push_back(line);
    return found;
}

// Waits until the output holds count events named name.
bool WaitForEvents(FlashProcess& flash, const std::string& name, size_t count,
                   int timeoutMs = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Events(flash, name).size() < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool IsModelQuery(const SimUnit::Event& event)
{
    return event["text"] == "Main.Model?";
}

// The wall-clock time (ms since 1970) of an event of the unit.
int64_t WallMs(const SimUnit& unit, const SimUnit::Event& event)
{
    const auto start = unit.EventsNamed("start");
    return start.empty() ? 0 : start.front()["epoch_ms"].get<int64_t>() + event["t"].get<int64_t>();
}

int64_t NowWallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> ShiftArgs(const TempDir& bench, std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--watch", "--port", bench.Path() + "/unit-*", "--hx400",
                                     ExampleImages() + "/ZN782.bin"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

} // namespace

TEST(FlashWatch, AUnitIsLoadedOnceAndAgainOnlyAfterItLeftAndCameBack)
{
    TempDir bench("watch");
    SimUnit unit({"--serial", "W1"});
    ASSERT_TRUE(unit.IsRunning());
    const std::string port = bench.Path() + "/unit-a";
    FlashProcess flash(ShiftArgs(bench, {"--json"}));

    // Plugged in: found and loaded.
    ASSERT_EQ(symlink(unit.LinkPath().c_str(), port.c_str()), 0);
    ASSERT_TRUE(WaitForEvents(flash, "result", 1)) << flash.Output();
    EXPECT_EQ(Events(flash, "unit_arrived", port).size(), 1u);

    // Left in place, it is only asked for its model now and then (no break,
    // no flood), and never loaded again.
    const size_t afterJob = unit.EventCount();
    size_t from = afterJob;
    std::vector<int64_t> looks;
    for (int i = 0; i < 3; ++i)
    {
        SimUnit::Event look;
        ASSERT_TRUE(unit.WaitForEvent("command", 10000, &look, IsModelQuery, from));
        looks.push_back(look["t"].get<int64_t>());
        from = unit.EventCount();
    }
    for (size_t i = 1; i < looks.size(); ++i)
        EXPECT_GE(looks[i] - looks[i - 1], 1000) << "looks too close together";
    const auto events = unit.Events();
    for (size_t i = afterJob; i < events.size(); ++i)
    {
        if (events[i]["event"] == "command")
        {
            EXPECT_TRUE(IsModelQuery(events[i])) << events[i].dump();
        }
        EXPECT_NE(events[i]["event"], "upgrade_request") << events[i].dump();
        EXPECT_NE(events[i]["event"], "loader_exit") << events[i].dump(); // a break
    }
    EXPECT_EQ(Events(flash, "unit_arrived").size(), 1u);

    // The cable pulled and put back: a new arrival, loaded again.
    ASSERT_EQ(unlink(port.c_str()), 0);
    ASSERT_TRUE(WaitForEvents(flash, "unit_left", 1)) << flash.Output();
    ASSERT_EQ(symlink(unit.LinkPath().c_str(), port.c_str()), 0);
    ASSERT_TRUE(WaitForEvents(flash, "result", 2)) << flash.Output();

    // Switched off with the cable in (it stops answering), then on again.
    ASSERT_TRUE(unit.SwitchOver());
    ASSERT_TRUE(WaitForEvents(flash, "unit_left", 2)) << flash.Output();
    EXPECT_EQ(Events(flash, "unit_arrived").size(), 2u);
    ASSERT_TRUE(unit.SwitchOver());
    ASSERT_TRUE(WaitForEvents(flash, "result", 3)) << flash.Output();

    // Ctrl+C while the bench waits ends the shift; the summary has every job.
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(20000), 0) << flash.Output();
    const auto summary = Events(flash, "summary");
    ASSERT_EQ(summary.size(), 1u) << flash.Output();
    ASSERT_EQ(summary[0]["units"].size(), 3u);
    for (const auto& row : summary[0]["units"])
    {
        EXPECT_EQ(row["port"], port);
        EXPECT_EQ(row["status"], 0);
        EXPECT_EQ(row["modules"]["video"], "Program OK");
    }
    EXPECT_EQ(unit.EventsNamed("checksum").size(), 3u);
    EXPECT_EQ(Events(flash, "unit_arrived").size(), 3u);
    // Every line of the shift, unit_arrived and unit_left too, follows the schema.
    const JsonSchema schema(RXX4_FLASH_SCHEMA_PATH);
    ASSERT_TRUE(schema.Loaded());
    for (const auto& line : JsonLines(flash.Output()))
        EXPECT_EQ(schema.Fault(line), "") << line.dump();
    EXPECT_EQ(JsonLines(flash.Output()).front()["ports"],
              nlohmann::json::array({bench.Path() + "/unit-*"}));
    for (const auto& result : Events(flash, "result"))
        EXPECT_EQ(result["result"], "Program OK");
}

TEST(FlashWatch, AUnitTurningUpWhileAnotherLoadsDoesNotSlowIt)
{
    TempDir bench("watch");
    SimUnit loading({"--line-rate", "11520", "--serial", "A"});
    // Both paced: what may disturb the first unit is the second one's
    // arrival (looks, search, reading), not a burst of CPU from an unpaced load.
    SimUnit arriving({"--line-rate", "11520", "--serial", "B"});
    ASSERT_TRUE(loading.IsRunning());
    ASSERT_TRUE(arriving.IsRunning());
    FlashProcess flash(ShiftArgs(bench, {"--json"}));

    ASSERT_EQ(symlink(loading.LinkPath().c_str(), (bench.Path() + "/unit-a").c_str()), 0);
    ASSERT_TRUE(loading.WaitForEvent("block", 30000, nullptr,
                                     [](const SimUnit::Event& e) { return e["n"] == 300; }));
    const int64_t plugged = NowWallMs();
    ASSERT_EQ(symlink(arriving.LinkPath().c_str(), (bench.Path() + "/unit-b").c_str()), 0);
    // The second unit is found, read and begins its load while the first goes on.
    ASSERT_TRUE(arriving.WaitForEvent("block", 30000, nullptr,
                                      [](const SimUnit::Event& e) { return e["n"] == 100; }))
        << flash.Output();
    const int64_t loaded = NowWallMs();

    // The first unit's blocks kept the pace of its cable while the second
    // came: bytes per second of its blocks before and during the arrival.
    int64_t beforeBytes = 0, duringBytes = 0;
    int64_t beforeFirst = -1, beforeLast = -1, duringFirst = -1, duringLast = -1;
    for (const auto& block : loading.EventsNamed("block"))
    {
        const int64_t at = WallMs(loading, block);
        const int64_t size = block["size"].get<int64_t>();
        if (block["n"].get<int>() >= 5 && at < plugged)
        {
            beforeBytes += beforeFirst < 0 ? 0 : size;
            beforeFirst = beforeFirst < 0 ? at : beforeFirst;
            beforeLast = at;
        }
        else if (at >= plugged && at <= loaded)
        {
            duringBytes += duringFirst < 0 ? 0 : size;
            duringFirst = duringFirst < 0 ? at : duringFirst;
            duringLast = at;
        }
    }
    ASSERT_GT(beforeLast - beforeFirst, 1000);
    ASSERT_GT(duringLast - duringFirst, 1000) << "the second unit came and went too fast";
    const double before = 1000.0 * beforeBytes / (beforeLast - beforeFirst);
    const double during = 1000.0 * duringBytes / (duringLast - duringFirst);
    EXPECT_GE(during, 0.95 * before) << "before " << before << " B/s, during " << during << " B/s";
    EXPECT_TRUE(loading.EventsNamed("fault").empty());

    // Both images (45 s each on their cables) are not waited for.
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(20000), 5) << flash.Output();
    const auto summary = Events(flash, "summary");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0]["units"].size(), 2u);
}

TEST(FlashWatch, CtrlCEndsTheShiftLeavingNoImageHalfWayAndListsEveryUnit)
{
    TempDir bench("watch");
    SimUnit first({"--serial", "F1"});
    SimUnit second({"--line-rate", "11520", "--serial", "S2"});
    ASSERT_TRUE(first.IsRunning());
    ASSERT_TRUE(second.IsRunning());
    // On a technician's terminal: one live table.
    FlashProcess flash(ShiftArgs(bench), {}, true, 120);

    const std::string firstPort = bench.Path() + "/unit-1";
    const std::string secondPort = bench.Path() + "/unit-2";
    ASSERT_EQ(symlink(first.LinkPath().c_str(), firstPort.c_str()), 0);
    ASSERT_TRUE(flash.WaitForOutput(firstPort + ": video: Program OK", 30000)) << flash.Output();
    ASSERT_EQ(symlink(second.LinkPath().c_str(), secondPort.c_str()), 0);
    ASSERT_TRUE(second.WaitForEvent("block", 30000, nullptr,
                                    [](const SimUnit::Event& e) { return e["n"] == 10; }));
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(20000), 5) << flash.Output();

    const std::string out = flash.Output();
    EXPECT_NE(out.find("port                  serial      model  module   %     time   result"),
              std::string::npos)
        << out;
    // A run that loads a file reads the model, not the serial number.
    EXPECT_NE(out.find("R514                  0:0"), std::string::npos) << out;
    EXPECT_NE(out.find("  " + firstPort + "  status 0"), std::string::npos) << out;
    EXPECT_NE(out.find("  " + secondPort + "  status 5  stopped during video"), std::string::npos)
        << out;
    // The board load stopped between blocks and the unit left its loader.
    EXPECT_TRUE(second.WaitForEvent("loader_exit", 5000));
    EXPECT_TRUE(second.EventsNamed("checksum").empty());
    EXPECT_EQ(first.EventsNamed("checksum").size(), 1u);
}

TEST(FlashWatch, ANetworkPortIsWatchedThroughItsConnectionAndGoneWithItsServer)
{
    SimUnit unit({"--serial", "N1"});
    ASSERT_TRUE(unit.IsRunning());
    Ser2net server(unit.LinkPath(), Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    // Reading the unit is the job here: a load through a network port takes
    // its cable's time.
    FlashProcess flash({"--watch", "--json", "--detect", "--port", server.Url()});
    ASSERT_TRUE(WaitForEvents(flash, "detected", 1)) << flash.Output() << flash.Log();

    // Switched off and on behind the server: gone, then a new arrival.
    ASSERT_TRUE(unit.SwitchOver());
    ASSERT_TRUE(WaitForEvents(flash, "unit_left", 1)) << flash.Output();
    ASSERT_TRUE(unit.SwitchOver());
    ASSERT_TRUE(WaitForEvents(flash, "detected", 2)) << flash.Output();

    // The server goes away: so does the unit.
    server.Kill();
    ASSERT_TRUE(WaitForEvents(flash, "unit_left", 2)) << flash.Output();
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(20000), 0) << flash.Output();
    const auto summary = Events(flash, "summary");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0]["units"].size(), 2u);
    EXPECT_EQ(Events(flash, "detected")[1]["serial"], "N1");
}
