// The simulated unit's main firmware: identity queries, settings groups,
// settings written and kept, unknown commands, answer shapes.

#include "SimTestData.h"

#include <map>

using rxx4test::SimUnit;
using namespace simtest;

TEST(SimMainFirmware, AnswersIdentityFromScenario)
{
    // The scenario replaces values the unit would otherwise report, such as model R514, so a
    // built-in default cannot pass for an answer taken from it.
    SimUnit unit(nlohmann::json{{"model", "R544"},
                                {"serial", "A1B2"},
                                {"config", "1000ABCD"},
                                {"build", "R544_ZN782M_DAB"},
                                {"main_version", "v1.44"},
                                {"dsp_version", "v1.20"},
                                {"video_version", "v1.11"},
                                {"settings", {{"Tuner.AMStep", "9"}}}});
    ASSERT_TRUE(unit.IsRunning());
    SimTestPort port(unit.LinkPath());
    ASSERT_TRUE(port.IsOpen());
    // The two board versions are asked for without switching the power on first: they answer at
    // once unless a power-on time is set.
    const std::map<std::string, std::string> expected = {
        {"Main.Model", "R544"},       {"Main.Serial", "A1B2"},
        {"Video.Config", "1000ABCD"}, {"Main.Build", "R544_ZN782M_DAB"},
        {"Main.Version", "v1.44"},    {"DSP.Version", "v1.20"},
        {"Video.Version", "v1.11"},   {"Tuner.AMStep", "9"}};
    for (const auto& [key, value] : expected)
    {
        port.Command(key + "?");
        EXPECT_EQ(port.ReadLine(2000), key + "=" + value);
    }
}

TEST(SimMainFirmware, GroupQueriesReportAll615Settings)
{
    // With "cr" the unit's lines end in a carriage return alone, so this also checks that the long
    // answer is split correctly at that character.
    SimUnit unit(nlohmann::json{{"settings", {{"Main.Volume", "-35"}}}, {"line_end", "cr"}});
    SimTestPort port(unit.LinkPath());
    const char* groups[] = {"Main",    "Zone2",    "Zone3",   "Zone4",   "Source1", "Source2",
                            "Source3", "Source4",  "Source5", "Source6", "Source7", "Source8",
                            "Source9", "Source10", "Preset1", "Preset2", "Preset3", "Preset4",
                            "Preset5", "Tuner",    "iPod",    "Terminal"};
    std::string batch;
    // All 22 group queries go out in one call, each with its own carriage return, so the unit has
    // to separate them and answer every one.
    for (const char* g : groups)
        batch += std::string(g) + "?\r";
    port.Command(batch);
    std::map<std::string, std::string> got;
    for (;;)
    {
        const std::string line = port.ReadLine(1000);
        // The answer has no end mark. A second without a line is taken as its end.
        if (line.empty())
            break;
        const size_t eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << line;
        got[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // The map holds each key once, so this counts different settings and a repeated line cannot
    // hide a missing one.
    EXPECT_EQ(got.size(), 615u);
    EXPECT_EQ(got["Main.Volume"], "-35");
    // This name was not set by the scenario, so it shows that a value with a space comes through
    // whole.
    EXPECT_EQ(got["Source8.Name"], "Front Input");
    EXPECT_EQ(got["iPod.Shuffle"], "Off");
}

TEST(SimMainFirmware, SettingsAreAcknowledgedRecordedInOrderAndKept)
{
    SimUnit unit;
    SimTestPort port(unit.LinkPath());
    port.Command("Main.Volume=-12");
    EXPECT_EQ(port.ReadLine(2000), "Main.Volume=-12");
    port.Command("Zone2.Source=4");
    EXPECT_EQ(port.ReadLine(2000), "Zone2.Source=4");
    port.Command("Main.Volume?");
    EXPECT_EQ(port.ReadLine(2000), "Main.Volume=-12");

    ASSERT_TRUE(
        unit.WaitForEvent("setting", 2000, nullptr, [](const auto& e) { return e["n"] == 2; }));
    const auto settings = unit.EventsNamed("setting");
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0]["key"], "Main.Volume");
    EXPECT_EQ(settings[0]["value"], "-12");
    EXPECT_EQ(settings[1]["key"], "Zone2.Source");
}

TEST(SimMainFirmware, UnknownCommandsGetNoAnswer)
{
    SimUnit unit;
    SimTestPort port(unit.LinkPath());
    port.Command("Main.Nonsense?");
    port.Command("Main.Nonsense=1");
    port.Command("garbage");
    // One wait covers all three: a query, a setting and a line that is neither.
    EXPECT_EQ(port.Drain(300), "");
    // "garbage" was sent last, so its event shows that the unit had also read the two lines before
    // it.
    EXPECT_TRUE(unit.WaitForEvent("unknown_command", 2000, nullptr,
                                  [](const auto& e) { return e["text"] == "garbage"; }));
}

TEST(SimMainFirmware, AnswerShapesFollowScenario)
{
    SimUnit unit(
        nlohmann::json{{"reply_case", "upper"}, {"line_end", "lf"}, {"main_version", "v1.44"}});
    SimTestPort port(unit.LinkPath());
    port.Command("main.version?"); // keys are matched without regard to case
    // The raw bytes are read because the line end itself is being checked. The text has 18
    // characters and the line feed makes 19. Only the key is in capitals; the "v" of the value
    // stays as it is.
    EXPECT_EQ(port.Read(19, 2000), "MAIN.VERSION=v1.44\n");
}

TEST(SimMainFirmware, BoardVersionsWaitForPowerOn)
{
    // With this option the unit starts in standby, and the boards answer 200 ms or more after it
    // is switched on.
    SimUnit unit({"--power-on-ms", "200"});
    SimTestPort port(unit.LinkPath());
    port.Command("DSP.Version?");
    EXPECT_EQ(port.ReadLine(300), ""); // in standby
    // The main firmware answers in standby, so the power command itself is confirmed at once.
    port.Command("Main.Power=On");
    EXPECT_EQ(port.ReadLine(2000), "Main.Power=On");
    SimUnit::Event ev;
    ASSERT_TRUE(unit.WaitForEvent("power", 2000, &ev));
    EXPECT_EQ(ev["value"], "On");
    // Asked until it answers: the boards need their start-up time.
    std::string answer;
    // A query sent too early gets no answer, so it is repeated, up to 50 times at 100 ms each.
    // That gives the boards about 5 seconds before the test fails.
    for (int i = 0; i < 50 && answer.empty(); ++i)
    {
        port.Command("Video.Version?");
        answer = port.ReadLine(100);
    }
    EXPECT_EQ(answer, "Video.Version=v1.05");
}
