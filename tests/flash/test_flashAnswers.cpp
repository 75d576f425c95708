// The questions the wizard asks a person, answered by rxx4-flash from its
// options: retries, the power cycle, missing settings.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace rxx4test;

namespace
{

} // namespace

TEST(FlashAnswers, RetriesUpToTheCountThenGivesUp)
{
    struct Case
    {
        int failingAttempts; // the ZN782 loader drops an acknowledgement this many times
        std::string retries;
        int status;
        size_t loaderRuns;
    };
    for (const Case& c : {Case{1, "1", 0, 2}, Case{3, "2", 1, 3}, Case{1, "0", 1, 1}})
    {
        SimUnit unit(nlohmann::json{
            {"drop_ack", {{"loader", "ZN782"}, {"index", 10}, {"times", c.failingAttempts}}}});
        ASSERT_TRUE(unit.IsRunning());
        FlashProcess flash({"--json", "--port", unit.LinkPath(), "--hx400", Image("ZN782.bin"),
                            "--retries", c.retries});
        EXPECT_EQ(flash.Wait(), c.status) << flash.Output();
        size_t retries = 0;
        for (const auto& line : JsonLines(flash.Output()))
            if (line.is_object() && line["event"] == "retry")
                ++retries;
        EXPECT_EQ(retries, c.loaderRuns - 1) << "retries " << c.retries;
        EXPECT_EQ(unit.EventsNamed("loader").size(), c.loaderRuns) << "retries " << c.retries;
        const std::string log = flash.Log();
        EXPECT_EQ(Count(log, "]: retry selected\n"), c.loaderRuns - 1) << log;
        EXPECT_EQ(Count(log, "]: terminate selected\n"), c.status == 0 ? 0u : 1u) << log;
    }
}

TEST(FlashAnswers, PowerCycleDuringMainLoadIsWaitedForAndTheBootRomTakesTheImage)
{
    SimUnit unit({"--ack-delay-ms", "20"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash({"--json", "--port", unit.LinkPath(), "--mcu", Image("R514_ZN782M_XM.s28"),
                        "--no-settings", "--power-cycle-wait", "30"});
    // The unit is switched off and on in the middle of the image.
    ASSERT_TRUE(unit.WaitForEvent("block", 20000, nullptr,
                                  [](const SimUnit::Event& e) { return e["n"] == 5; }));
    ASSERT_TRUE(unit.PowerCycle());
    EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();
    EXPECT_TRUE(unit.WaitForEvent("rom_sync", 1000));
    std::vector<std::string> events;
    for (const auto& line : JsonLines(flash.Output()))
        if (line.is_object() && line["event"] != "progress" && line["event"] != "start" &&
            line["event"] != "note")
            events.push_back(line["event"].get<std::string>() + " " + line.value("module", "") +
                             " " + line.value("result", line.value("after", "")));
    EXPECT_EQ(events, (std::vector<std::string>{"detected  ", "module_started main ",
                                                "retry main power cycle", "result main Program OK",
                                                "summary  "}));
}

TEST(FlashAnswers, OnATerminalThePowerCycleIsAskedForAndEnterRetries)
{
    // Every main load fails its checksum: each failure asks for a power cycle.
    SimUnit unit({"--wrong-checksum", "MCU"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash(
        {"--port", unit.LinkPath(), "--mcu", Image("R514_ZN782M_XM.s28"), "--no-settings"}, {},
        true);
    const std::string request = "switch the unit off and on at its rear switch, then press Enter";
    ASSERT_TRUE(flash.WaitForOutput(request, 30000)) << flash.Output();
    // Nothing is tried again until the person answers, and no progress row is
    // drawn under the question meanwhile.
    flash.WaitForOutput("\x07never", 1000);
    EXPECT_EQ(unit.EventsNamed("loader").size(), 1u);
    const std::string asked = flash.Output();
    EXPECT_EQ(asked.find("\r\x1b[K", asked.rfind(request)), std::string::npos) << asked;

    flash.Type("\n");
    for (int waited = 0; Count(flash.Output(), request) < 2 && waited < 300; ++waited)
        flash.WaitForOutput("\x07never", 100);
    ASSERT_EQ(Count(flash.Output(), request), 2u) << flash.Output();
    EXPECT_EQ(unit.EventsNamed("loader").size(), 2u);

    // Ctrl+C while the question waits ends the run as interrupted.
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(20000), 5) << flash.Output();
}

TEST(FlashAnswers, NoPowerCycleWithinTheWaitFailsTheMainLoad)
{
    SimUnit unit({"--wrong-checksum", "MCU"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash({"--port", unit.LinkPath(), "--mcu", Image("R514_ZN782M_XM.s28"),
                        "--no-settings", "--power-cycle-wait", "2"});
    EXPECT_EQ(flash.Wait(), 1) << flash.Output();
    EXPECT_NE(flash.Log().find("no power cycle within 2 s"), std::string::npos) << flash.Log();
    EXPECT_NE(flash.Log().find("retry canceled"), std::string::npos) << flash.Log();
}

TEST(FlashAnswers, MissingSettingsStopUnlessTheLossIsAccepted)
{
    for (const bool accept : {false, true})
    {
        SimUnit unit({"--no-answer", "Zone2"});
        ASSERT_TRUE(unit.IsRunning());
        std::vector<std::string> args = {"--port", unit.LinkPath(), "--mcu",
                                         Image("R514_ZN782M_XM.s28")};
        if (accept)
            args.push_back("--accept-settings-loss");
        FlashProcess flash(args);
        const int status = flash.Wait();
        if (!accept)
        {
            EXPECT_EQ(status, 4) << flash.Output();
            EXPECT_TRUE(unit.EventsNamed("upgrade_request").empty()) << "nothing sent to load";
            EXPECT_NE(flash.Output().find("not loaded (--accept-settings-loss loads anyway)"),
                      std::string::npos)
                << flash.Output();
        }
        else
        {
            EXPECT_EQ(status, 0) << flash.Output() << flash.Log();
            EXPECT_EQ(unit.EventsNamed("upgrade_request").size(), 1u);
            EXPECT_NE(flash.Log().find("restore user settings complete"), std::string::npos);
        }
    }
}

TEST(FlashChoice, BuiltInModulesAreThoseNewerThanTheUnitsOrThoseNamed)
{
    struct Case
    {
        std::string mainVersion;
        std::vector<std::string> modules; // --modules, when given
        std::vector<std::string> loaded;  // loaders the unit ran, in order
    };
    const std::vector<Case> cases = {
        {"v9.99", {}, {}},           // everything on the unit is newer: nothing to load
        {"v1.00", {}, {"MCU"}},      // only the main firmware is older
        {"v9.99", {"dsp"}, {"DSP"}}, // named: loaded whatever the versions
    };
    for (const Case& c : cases)
    {
        // A version with another letter than the built-in one cannot be compared
        // and is loaded: the DSP version keeps the built-in image's letter.
        SimUnit unit({"--main-version", c.mainVersion, "--dsp-version", "v9.99b", "--video-version",
                      "v9.99"});
        ASSERT_TRUE(unit.IsRunning());
        std::vector<std::string> args = {"--port", unit.LinkPath(), "--no-settings"};
        if (!c.modules.empty())
            args.insert(args.end(), {"--modules", c.modules.front()});
        FlashProcess flash(args);
        EXPECT_EQ(flash.Wait(), 0) << flash.Output();
        std::vector<std::string> loaded;
        for (const auto& event : unit.EventsNamed("loader"))
            loaded.push_back(event["module"]);
        EXPECT_EQ(loaded, c.loaded) << c.mainVersion;
        if (c.loaded.empty())
        {
            EXPECT_NE(flash.Output().find("nothing to load"), std::string::npos) << flash.Output();
        }
    }
}
