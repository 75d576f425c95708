// Units on the network: rxx4-flash reaches the simulated unit through a real
// ser2net on 127.0.0.1, as a bench puts a unit's cable on a serial server.
// rfc2217:// carries the line's speed with the data; socket:// is a bare byte
// stream. Images and settings are full of 0xFF, the byte telnet escapes: a
// load that ends "Program OK" got every byte across unchanged (the unit's
// checksum says so).
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "NetRelay.h"
#include "SRecordText.h"
#include "Ser2net.h"
#include "SimUnit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace rxx4test;

namespace
{

// A simulated unit with a ser2net in front of its cable.
struct NetworkUnit
{
    NetworkUnit(const std::vector<std::string>& simArgs, Ser2net::Mode mode)
        : unit(simArgs), server(unit.LinkPath(), mode)
    {
    }
    bool IsRunning() const { return unit.IsRunning() && server.IsRunning(); }

    SimUnit unit;
    Ser2net server;
};

// The speeds the unit's end of the line was set to, in order, after the one it
// started with.
std::vector<int> SpeedChanges(const SimUnit& unit)
{
    std::vector<int> speeds;
    for (const auto& event : unit.EventsNamed("speed"))
        speeds.push_back(event["baud"].get<int>());
    if (!speeds.empty())
        speeds.erase(speeds.begin());
    return speeds;
}

bool Contains(const std::vector<int>& all, const std::vector<int>& part)
{
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

} // namespace

TEST(FlashNetwork, FindsTheUnitByItsUrlOrInThePortList)
{
    NetworkUnit net({"--model", "R544", "--serial", "SN0042"}, Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(net.IsRunning()) << net.server.Log();
    const std::string url = net.server.Url();
    struct Case
    {
        std::vector<std::string> args;
        FlashProcess::Environment env;
    };
    // In a list a network name keeps its own colons.
    for (const Case& c :
         {Case{{"--port", url}, {}}, Case{{}, {{"RXX4_PORTS", "/tmp/rxx4-no-such-port:" + url}}}})
    {
        std::vector<std::string> args = {"--detect", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        FlashProcess flash(args, c.env);
        ASSERT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();
        auto lines = JsonLines(flash.Output());
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front()["event"], "start") << flash.Output();
        lines.erase(lines.begin());
        EXPECT_EQ(lines.front()["event"], "detected") << flash.Output();
        EXPECT_NE(flash.Log().find("found R544 on " + url), std::string::npos) << flash.Log();
        EXPECT_EQ(lines.front()["model"], "R544");
        EXPECT_EQ(lines.front()["serial"], "SN0042");
    }
}

TEST(FlashNetwork, MainLoadThroughRfc2217SavesAndRestoresTheSettingsByteForByte)
{
    // A source name with 0xFF in it: the unit sends it escaped by the server,
    // and the program must escape it when it writes it back.
    NetworkUnit net({"--set", "Main.Volume=-35", "--set", "Source8.Name=Caf\xe9\xff\xff"},
                    Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(net.IsRunning()) << net.server.Log();
    FlashProcess flash({"--port", net.server.Url(), "--mcu", Image("R514_ZN782M_XM.s28")});
    EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();
    EXPECT_NE(flash.Output().find("main: Program OK"), std::string::npos) << flash.Output();
    EXPECT_NE(flash.Log().find("restore user settings complete"), std::string::npos) << flash.Log();

    // Written back after the load reset them, with the values reported.
    const auto reset = net.unit.EventsNamed("settings_reset");
    ASSERT_EQ(reset.size(), 1u);
    std::map<std::string, SimUnit::Event> written;
    for (const auto& event : net.unit.EventsNamed("setting"))
        written[event["key"]] = event;
    EXPECT_EQ(written.size(), 615u);
    EXPECT_EQ(written["Main.Volume"]["value"], "-35");
    EXPECT_EQ(written["Source8.Name"]["value_hex"], "436166E9FFFF");
    EXPECT_GT(written["Main.Volume"]["t"].get<long>(), reset[0]["t"].get<long>());
    // The boot-ROM probe's 9600 bit/s and the way back reached the unit's line.
    EXPECT_TRUE(Contains(SpeedChanges(net.unit), {9600, 115200}))
        << net.unit.EventsNamed("speed").size();
    EXPECT_TRUE(net.unit.EventsNamed("fault").empty());
}

TEST(FlashNetwork, DspAndVideoBoardLoadsThroughRfc2217)
{
    // Word lists and a video image heavy with 0xFF bytes.
    TempDir files("flash-net");
    std::string words = "DSP image,master\n";
    for (uint32_t i = 0, x = 1; i < 3000; ++i)
    {
        x = x * 1664525u + 1013904223u;
        char line[32];
        std::snprintf(line, sizeof line, "0x%08X,\n", i % 5 == 0 ? 0xFFFFFFFFu : x | 0xFF0000FFu);
        words += line;
    }
    const std::string master = files.Write("master.txt", words);
    // An erased board (every byte 0xFF) and an image that differs in sector 3
    // by a mark: the sector's 64 KiB go across, nearly all of them 0xFF.
    const std::vector<uint8_t> mark = {0x12, 0xFF, 0x34, 0xFF};
    const std::string zn782m = files.Write(
        "hx450.s28", "S0030000FC\n" + S2Record(0x100000 + 3 * 0x10000 + 1000, mark) + "\n");
    struct Case
    {
        std::vector<std::string> args;
        std::string result;
        std::string event; // the unit's event of a part received
        size_t count;
    };
    for (const Case& c : {Case{{"--dsp", master}, "dsp: Program OK", "dsp_image", 1},
                          Case{{"--hx450", zn782m}, "video: Program OK", "sector", 1}})
    {
        NetworkUnit net({}, Ser2net::Mode::Rfc2217);
        ASSERT_TRUE(net.IsRunning()) << net.server.Log();
        std::vector<std::string> args = {"--port", net.server.Url(), "--retries", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        FlashProcess flash(args);
        EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();
        EXPECT_NE(flash.Output().find(c.result), std::string::npos) << flash.Output();
        EXPECT_EQ(net.unit.EventsNamed(c.event).size(), c.count) << c.result;
        EXPECT_TRUE(net.unit.EventsNamed("fault").empty()) << c.result;
    }
}

TEST(FlashNetwork, BootRomRevivalThroughRfc2217SetsTheUnitsLineTo9600AndBack)
{
    NetworkUnit net({"--recovery"}, Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(net.IsRunning()) << net.server.Log();
    FlashProcess flash({"--port", net.server.Url(), "--build", "R544_ZN782M_XM"});
    EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();
    EXPECT_NE(flash.Log().find("start main recover"), std::string::npos) << flash.Log();
    EXPECT_FALSE(net.unit.EventsNamed("rom_sync").empty());
    EXPECT_EQ(net.unit.EventsNamed("checksum").size(), 1u);
    // The boot ROM listens at 9600 until it has echoed 0xB4, then at 115200.
    EXPECT_TRUE(Contains(SpeedChanges(net.unit), {9600, 115200}));
}

TEST(FlashNetwork, RawTcpLoadsButCannotReachTheBootRom)
{
    {
        NetworkUnit net({}, Ser2net::Mode::Raw);
        ASSERT_TRUE(net.IsRunning()) << net.server.Log();
        FlashProcess flash(
            {"--port", net.server.Url(), "--mcu", Image("R514_ZN782M_XM.s28"), "--no-settings"});
        EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();
        EXPECT_NE(flash.Output().find("main: Program OK"), std::string::npos) << flash.Output();
        // No speed change and no break over a bare stream: said once, not per request.
        EXPECT_EQ(Count(flash.Log(), net.server.Url() + " is raw TCP"), 1u) << flash.Log();
        EXPECT_TRUE(SpeedChanges(net.unit).empty());
    }
    {
        NetworkUnit net({"--recovery"}, Ser2net::Mode::Raw);
        ASSERT_TRUE(net.IsRunning()) << net.server.Log();
        FlashProcess flash({"--port", net.server.Url(), "--build", "R544_ZN782M_XM"});
        // Without the boot ROM nothing answers: no unit found.
        EXPECT_EQ(flash.Wait(), 3) << flash.Output() << flash.Log();
        EXPECT_NE(flash.Log().find("boot ROM not reachable through"), std::string::npos)
            << flash.Log();
        EXPECT_TRUE(net.unit.EventsNamed("rom_download").empty());
    }
}

TEST(FlashNetwork, ServerGoneMidLoadIsThePortGoingAway)
{
    // Paced like the cable: the image takes about 45 s, the cut comes early.
    NetworkUnit net({"--line-rate", "11520"}, Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(net.IsRunning()) << net.server.Log();
    const std::string url = net.server.Url();
    FlashProcess flash({"--port", url, "--hx400", Image("ZN782.bin"), "--retries", "0"});
    ASSERT_TRUE(net.unit.WaitForEvent("block", 30000, nullptr,
                                      [](const SimUnit::Event& e) { return e["n"] == 10; }));
    net.server.Kill();
    EXPECT_EQ(flash.Wait(30000), 1) << flash.Output() << flash.Log();
    EXPECT_NE(flash.Log().find("port " + url + " went away"), std::string::npos) << flash.Log();
    EXPECT_NE(flash.Output().find("video: "), std::string::npos) << flash.Output();
    EXPECT_EQ(flash.Output().find("video: Program OK"), std::string::npos) << flash.Output();
    EXPECT_TRUE(net.unit.EventsNamed("checksum").empty());
}

TEST(FlashNetwork, PortsThatCannotBeOpenedSayWhy)
{
    // A Raw-mode server never answers the com-port option.
    SimUnit unit;
    Ser2net raw(unit.LinkPath(), Ser2net::Mode::Raw);
    ASSERT_TRUE(unit.IsRunning() && raw.IsRunning()) << raw.Log();
    // A port bound here but not listening: the connection is refused, and no
    // other program can take the port while the test holds it.
    const int bound = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string refused = "rfc2217://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    struct Case
    {
        std::string port;
        std::string reason;
    };
    for (const Case& c :
         {Case{"rfc2217://127.0.0.1:" + std::to_string(raw.Port()), "does not speak RFC 2217"},
          Case{refused, "connection refused"},
          Case{"socket://127.0.0.1:" + refused.substr(refused.rfind(':') + 1),
               "connection refused"},
          // "unknown host ...", or "cannot look up the host ... now" where no
          // name service answers.
          Case{"rfc2217://no-such-host.invalid:7000", "host no-such-host.invalid"}})
    {
        const auto start = std::chrono::steady_clock::now();
        std::string out, log;
        EXPECT_EQ(RunFlash({"--port", c.port, "--no-settings"}, &out, nullptr, &log, 60000), 6)
            << c.port << "\n"
            << out << log;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        EXPECT_LT(seconds, 30) << c.port;
        const size_t line = log.find("error opening " + c.port + ": ");
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_NE(log.substr(line, log.find('\n', line) - line).find(c.reason), std::string::npos)
            << log;
        EXPECT_NE(out.find(c.port + ": cannot open the port: "), std::string::npos) << out;
    }
    close(bound);
}

namespace
{

// The events of the unit's log named one of names, in order.
std::vector<std::string> EventOrder(const SimUnit& unit, const std::vector<std::string>& names)
{
    std::vector<std::string> order;
    for (const auto& event : unit.Events())
    {
        const std::string name = event["event"];
        if (std::find(names.begin(), names.end(), name) != names.end())
            order.push_back(name);
    }
    return order;
}

// Seconds since start.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The DSP images go out without acknowledgements: only writes that take the
// line's time keep the program's waits (the checksums after the burn) in step
// with a unit paced like the cable. (The simulated unit's line falls behind the
// cable when the machine starves it of CPU for long, which a real line never
// does: on a machine loaded far beyond its cores the second image's "OK" can
// then miss its 3 s.) Each source is a test of its own: at the cable's pace a
// DSP load takes almost two minutes, and two tests run side by side.
void ExpectDspLoadAtTheCablesPace(const std::vector<std::string>& source)
{
    NetworkUnit net({"--line-rate", "11520", "--dsp-version", "v1.00"}, Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(net.IsRunning()) << net.server.Log();
    std::vector<std::string> args = {"--port", net.server.Url(), "--no-settings", "--retries", "0"};
    args.insert(args.end(), source.begin(), source.end());
    FlashProcess flash(args);
    EXPECT_EQ(flash.Wait(300000), 0) << flash.Output() << flash.Log();
    EXPECT_NE(flash.Output().find("dsp: Program OK"), std::string::npos) << flash.Output();
    // One hand-over; both images whole before the checksums, and the loader
    // left by its own end, not cut off by a break or a new hand-over that
    // overtook the image.
    EXPECT_EQ(net.unit.EventsNamed("upgrade_request").size(), 1u);
    EXPECT_EQ(EventOrder(net.unit, {"dsp_mask", "dsp_image", "checksum", "upgrade_request"}),
              (std::vector<std::string>{"upgrade_request", "dsp_mask", "dsp_image", "dsp_image",
                                        "checksum", "checksum"}));
    EXPECT_TRUE(net.unit.EventsNamed("fault").empty());
}

} // namespace

TEST(FlashNetwork, DspImagesFromFilesLoadAtTheCablesPaceEndProgramOkWithNothingQueuedBehind)
{
    ExpectDspLoadAtTheCablesPace(
        {"--dsp", Image("KD600_master.txt"), "--dsp-slave", Image("KD600_slave.txt")});
}

TEST(FlashNetwork, BuiltInDspSetLoadsAtTheCablesPaceEndProgramOkWithNothingQueuedBehind)
{
    ExpectDspLoadAtTheCablesPace({"--modules", "dsp"});
}

TEST(FlashNetwork, AConnectionClosedMidLoadIsMadeAgainForTheRetry)
{
    NetworkUnit net({"--line-rate", "11520"}, Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(net.IsRunning()) << net.server.Log();
    const std::string url = net.server.Url();
    FlashProcess flash({"--port", url, "--hx400", Image("ZN782.bin"), "--retries", "1"});
    ASSERT_TRUE(net.unit.WaitForEvent("block", 60000, nullptr,
                                      [](const SimUnit::Event& e) { return e["n"] == 10; }));
    // Another client takes the port: the server drops the program's
    // connection (kickolduser), and leaves again.
    {
        const int other = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(net.server.Port()));
        ASSERT_EQ(connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        close(other);
    }
    EXPECT_EQ(flash.Wait(300000), 0) << flash.Output() << flash.Log();
    const std::string address = url.substr(url.find("://") + 3);
    EXPECT_NE(flash.Log().find("port " + url + " went away: the serial server at " + address +
                               " closed the connection"),
              std::string::npos)
        << flash.Log();
    EXPECT_NE(flash.Log().find("reconnecting to " + url), std::string::npos) << flash.Log();
    EXPECT_NE(flash.Output().find("video: Program OK"), std::string::npos) << flash.Output();
    EXPECT_EQ(net.unit.EventsNamed("checksum").size(), 1u);
}

TEST(FlashNetwork, RawTcpEndsThePowerCycleRoadAtOnce)
{
    // The hand-over never happens: the main load fails, and a power cycle
    // cannot be seen through a raw TCP port.
    NetworkUnit net({"--no-answer", "Main.Upgrade"}, Ser2net::Mode::Raw);
    ASSERT_TRUE(net.IsRunning()) << net.server.Log();
    const auto start = std::chrono::steady_clock::now();
    FlashProcess flash({"--port", net.server.Url(), "--mcu", Image("R514_ZN782M_XM.s28"),
                        "--no-settings", "--power-cycle-wait", "60"});
    EXPECT_EQ(flash.Wait(120000), 1) << flash.Output() << flash.Log();
    EXPECT_LT(SecondsSince(start), 40.0);
    EXPECT_NE(flash.Log().find("no retry after a power cycle through " + net.server.Url() +
                               ": a raw TCP port cannot see the unit's boot ROM"),
              std::string::npos)
        << flash.Log();
    // Said once, by the search; no power cycle is waited for.
    EXPECT_LE(Count(flash.Log(), "boot ROM not reachable"), 1u) << flash.Log();
}

TEST(FlashNetwork, ATelnetFloodCannotStretchTheWaits)
{
    // The server sends NOPs without pause between its bytes: the unit is
    // still found, and a silent one is given up after the usual waits.
    struct Case
    {
        std::vector<std::string> sim;
        int status;
    };
    for (const Case& c : {Case{{}, 0}, Case{{"--silent"}, 3}})
    {
        NetworkUnit net(c.sim, Ser2net::Mode::Rfc2217);
        ASSERT_TRUE(net.IsRunning()) << net.server.Log();
        NetRelay relay(net.server.Port(), 0, true);
        ASSERT_NE(relay.Port(), 0);
        const auto start = std::chrono::steady_clock::now();
        FlashProcess flash({"--detect", "--port", relay.Url()});
        EXPECT_EQ(flash.Wait(120000), c.status) << flash.Output() << flash.Log();
        EXPECT_LT(SecondsSince(start), 30.0) << flash.Log();
    }
}

namespace
{

// A load through a relay that holds every byte 75 ms each way: the round trip
// of a serial server far away. The answer windows widen by what was measured
// at the connection, and the load ends as on a cable. done is a log line of
// the job's end; withSettings: the unit's settings were read and written back.
void ExpectLoadAt150MsRoundTrip(const std::vector<std::string>& sim,
                                const std::vector<std::string>& source, const std::string& done,
                                bool withSettings)
{
    NetworkUnit net(sim, Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(net.IsRunning()) << net.server.Log();
    NetRelay relay(net.server.Port(), 75);
    ASSERT_NE(relay.Port(), 0);
    std::vector<std::string> args = {"--port", relay.Url(), "--retries", "0"};
    args.insert(args.end(), source.begin(), source.end());
    FlashProcess flash(args);
    EXPECT_EQ(flash.Wait(600000), 0) << flash.Output() << flash.Log();
    EXPECT_NE(flash.Output().find("main: Program OK"), std::string::npos) << flash.Output();
    EXPECT_NE(flash.Log().find(done), std::string::npos) << flash.Log();
    // Measured once at the connection, and said so.
    const std::string said = "round trip to 127.0.0.1:" + std::to_string(relay.Port()) + " ";
    EXPECT_NE(flash.Log().find(said), std::string::npos) << flash.Log();
    EXPECT_NE(flash.Log().find("answer windows widened by"), std::string::npos);
    EXPECT_TRUE(net.unit.EventsNamed("fault").empty());
    if (withSettings)
    {
        EXPECT_EQ(net.unit.EventsNamed("setting").size(), 615u);
    }
}

} // namespace

// Each road is a test of its own: through the relay each takes over a minute.
TEST(FlashNetwork, At150MsRoundTripDetectionAndAMainLoadWithSettingsSucceed)
{
    ExpectLoadAt150MsRoundTrip({"--set", "Main.Volume=-35"}, {"--mcu", Image("R514_ZN782M_XM.s28")},
                               "restore user settings complete", true);
}

TEST(FlashNetwork, At150MsRoundTripTheBootRomRevivalSucceeds)
{
    ExpectLoadAt150MsRoundTrip({"--recovery"}, {"--build", "R544_ZN782M_XM"}, "start main recover",
                               false);
}

TEST(FlashNetwork, AModelAnswerAfterItsWindowIsLoggedAsLate)
{
    // The unit names its model 400 ms after the question: past the window
    // (100 ms and the round trip of the loopback), so it is not taken, but the
    // log says that it came.
    NetworkUnit net({"--late", "Main.Model=400"}, Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(net.IsRunning()) << net.server.Log();
    FlashProcess flash({"--detect", "--port", net.server.Url()});
    EXPECT_EQ(flash.Wait(60000), 3) << flash.Output() << flash.Log();
    EXPECT_NE(flash.Log().find("late answer from " + net.server.Url() + ": R514 named "),
              std::string::npos)
        << flash.Log();
}
