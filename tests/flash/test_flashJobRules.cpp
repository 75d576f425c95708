// The rules of a unit's job as rxx4-flash applies them without a person at
// the unit, through the real program against the simulated unit: a unit in
// recovery mode gets only what the command line names, a restore that cannot
// restore is refused before the port is touched, nothing is loaded by
// default that might be older, a failed main load waits for the unit to be
// switched off and on, and a port that goes away ends the attempt at once.
#include "ExitStatus.h"
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "SRecordText.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace rxx4test;

namespace
{

constexpr int kUsage = static_cast<int>(ExitStatus::Usage);
constexpr int kFailed = static_cast<int>(ExitStatus::Failed);
constexpr int kDone = static_cast<int>(ExitStatus::Done);

// A main firmware file whose configuration word (0xFFFD8) is 12345678.
std::string MainFileWithWord(const SimUnit& unit)
{
    return unit.WriteFile("main.s2", S2Record(0xD0000, {0x5A, 0xA5}) + "\r\n" +
                                         S2Record(0xFFFD8, {0x12, 0x34, 0x56, 0x78}) + "\r\n");
}

// Whether any byte of a load reached the unit: a RAM program through the boot
// ROM, a loader hand-over, a block of an image, a setting.
bool AnythingLoaded(const SimUnit& unit)
{
    for (const char* event : {"rom_download", "upgrade_request", "block", "setting"})
        if (!unit.EventsNamed(event).empty())
            return true;
    return false;
}

std::string ConfigWord(const SimUnit& unit)
{
    const auto configs = unit.EventsNamed("config");
    return configs.empty() ? std::string() : configs.back()["word"].get<std::string>();
}

} // namespace

TEST(FlashRecovery, WithoutANamedBuildStopsBeforeAnyByteAndListsTheBuilds)
{
    SimUnit unit({"--recovery"});
    ASSERT_TRUE(unit.IsRunning());
    std::string out, err, log;
    EXPECT_EQ(RunFlash({"--port", unit.LinkPath()}, &out, &err, &log), kUsage) << out << log;
    EXPECT_NE(err.find("--build"), std::string::npos) << err;
    EXPECT_NE(err.find("R544_ZN782M_XM"), std::string::npos) << err;
    EXPECT_EQ(log.find("user selection: Model="), std::string::npos) << log;
    EXPECT_FALSE(AnythingLoaded(unit));
    // --model names no build: still nothing is guessed.
    EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--model", "R544"}, &out), kUsage) << out;
    EXPECT_FALSE(AnythingLoaded(unit));
}

TEST(FlashRecovery, NamedBuildIsLoadedWithItsDefaultConfigurationWord)
{
    SimUnit unit({"--recovery"});
    ASSERT_TRUE(unit.IsRunning());
    std::string out, log;
    EXPECT_EQ(
        RunFlash({"--port", unit.LinkPath(), "--build", "r544_zn782m_xm"}, &out, nullptr, &log),
        kDone)
        << out << log;
    EXPECT_NE(log.find("user selection: Model=R544, Video=HX450, Tuner=XM"), std::string::npos)
        << log;
    EXPECT_EQ(unit.EventsNamed("checksum").size(), 1u);
    // An HX450 of the R544 carries the HX450AV option, no mezzanine.
    EXPECT_EQ(ConfigWord(unit), "00000100");
}

TEST(FlashRecovery, ModuleFileGoesInByteForByteUnlessAWordIsGiven)
{
    struct Case
    {
        std::vector<std::string> extra;
        std::string word;
    };
    for (const Case& c : {Case{{}, "12345678"}, Case{{"--video-config", "0000ABCD"}, "0000ABCD"}})
    {
        SimUnit unit({"--recovery"});
        ASSERT_TRUE(unit.IsRunning());
        std::vector<std::string> args = {"--port", unit.LinkPath(), "--mcu",
                                         MainFileWithWord(unit)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string out, log;
        EXPECT_EQ(RunFlash(args, &out, nullptr, &log), kDone) << out << log;
        EXPECT_EQ(ConfigWord(unit), c.word);
    }
}

TEST(FlashRecovery, RestoreOfSettingsLoadsNoFirmware)
{
    SimUnit unit({"--recovery"});
    ASSERT_TRUE(unit.IsRunning());
    const std::string backup = unit.WriteFile("backup.txt", "Main.Volume=-35\n");
    std::string out;
    EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--restore-settings", backup}, &out), kFailed)
        << out;
    EXPECT_NE(out.find("revive it first"), std::string::npos) << out;
    EXPECT_FALSE(AnythingLoaded(unit));
}

TEST(FlashRecovery, OtherSelectedModulesMakeTheRunFailAfterTheMainFirmware)
{
    const std::vector<std::vector<std::string>> runs = {
        {"--mcu", "@main", "--dsp", Image("KD600_master.txt")},
        {"--build", "R514_ZN782M_XM", "--modules", "main,dsp,video"},
    };
    for (std::vector<std::string> args : runs)
    {
        SimUnit unit({"--recovery"});
        ASSERT_TRUE(unit.IsRunning());
        for (std::string& arg : args)
            if (arg == "@main")
                arg = MainFileWithWord(unit);
        args.insert(args.begin(), {"--port", unit.LinkPath()});
        std::string out;
        EXPECT_EQ(RunFlash(args, &out), kFailed) << out;
        EXPECT_NE(out.find("main: Program OK"), std::string::npos) << out;
        EXPECT_EQ(unit.EventsNamed("checksum").size(), 1u) << "the main image only";
    }
}

TEST(FlashRestore, FileThatCannotRestoreIsRefusedBeforeThePortIsTouched)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    struct Case
    {
        std::string path;
        std::string why;
    };
    const std::vector<Case> cases = {
        {unit.Dir() + "/missing.txt", "no such file"},
        {unit.Dir(), "is a folder"},
        {unit.WriteFile("empty.txt", ""), "holds no setting"},
        {unit.WriteFile("notes.txt", "call the shop on Monday\n"), "holds no setting"},
    };
    for (const Case& c : cases)
    {
        std::string out, err;
        EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--restore-settings", c.path}, &out, &err),
                  kUsage)
            << c.path;
        EXPECT_EQ(err, "rxx4-flash: settings file for --restore-settings refused: " + c.path + " " +
                           c.why + "\n");
    }
    EXPECT_TRUE(unit.EventsNamed("command").empty()) << "the port was opened";
}

TEST(FlashRestore, SummaryFilesTheRestoreUnderItsOwnName)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    const std::string backup = unit.WriteFile("backup.txt", "Main.Volume=-35\n");
    std::string out, log;
    EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--restore-settings", backup, "--json"}, &out,
                       nullptr, &log),
              kDone)
        << out;
    bool settingsRow = false;
    for (const nlohmann::json& line : JsonLines(out))
    {
        if (!line.is_object() || line.value("event", "") != "summary")
            continue;
        for (const auto& unitRow : line["units"])
            for (auto module = unitRow["modules"].begin(); module != unitRow["modules"].end();
                 ++module)
            {
                const std::string name =
                    module->is_object() ? module->value("module", "") : module.key();
                EXPECT_NE(name, "main") << line.dump();
                settingsRow = settingsRow || name == "settings";
            }
    }
    EXPECT_TRUE(settingsRow) << out;
    EXPECT_EQ(log.find("summary: Main:"), std::string::npos) << log;
}

TEST(FlashDefaultChoice, VersionThatCannotBeComparedIsLeftAloneUnlessAllowed)
{
    // Built in: main v1.44, DSP v1.05b (KD600), video v1.11. The unit's main
    // firmware has a letter the built-in one has not: it may be newer.
    const std::vector<std::string> sim = {"--main-version", "v1.40b",          "--dsp-version",
                                          "v1.05b",         "--video-version", "v1.11"};
    {
        SimUnit unit(sim);
        ASSERT_TRUE(unit.IsRunning());
        std::string out;
        EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--no-settings"}, &out), kDone) << out;
        EXPECT_NE(out.find("main: the built-in version v1.44 cannot be compared with the unit's "
                           "v1.40b: left alone"),
                  std::string::npos)
            << out;
        EXPECT_TRUE(unit.EventsNamed("upgrade_request").empty());
    }
    {
        SimUnit unit(sim);
        ASSERT_TRUE(unit.IsRunning());
        std::string out;
        EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--no-settings", "--allow-downgrade"}, &out),
                  kDone)
            << out;
        EXPECT_NE(out.find("main: Program OK"), std::string::npos) << out;
        EXPECT_EQ(unit.EventsNamed("upgrade_request").size(), 1u);
    }
}

TEST(FlashPowerCycle, FailedMainLoadIsNotLoadedAgainIntoAUnitThatWasNeverSwitchedOff)
{
    SimUnit unit({"--wrong-checksum", "MCU"});
    ASSERT_TRUE(unit.IsRunning());
    std::string out, log;
    EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--mcu", Image("R514_ZN782M_XM.s28"),
                        "--no-settings", "--power-cycle-wait", "4"},
                       &out, nullptr, &log),
              kFailed)
        << out << log;
    EXPECT_EQ(unit.EventsNamed("upgrade_request").size(), 1u) << log;
    EXPECT_NE(log.find("no power cycle within 4 s"), std::string::npos) << log;
    // The unit was asked whether it came back, over the whole wait.
    const auto checksums = unit.EventsNamed("checksum");
    ASSERT_EQ(checksums.size(), 1u);
    int probes = 0;
    double lastProbe = 0;
    for (const auto& command : unit.EventsNamed("command"))
        if (command["text"] == "Main.Model?" && command["t"].get<double>() > checksums[0]["t"])
        {
            ++probes;
            lastProbe = command["t"].get<double>();
        }
    EXPECT_GE(probes, 2) << log;
    EXPECT_LE(lastProbe - checksums[0]["t"].get<double>(), 4000 + 1500) << log;
}

TEST(FlashPowerCycle, UnitSwitchedOffAndOnIsLoadedAgainOnceItAnswers)
{
    // The first image's checksum is wrong; the unit stays off 3 s when switched.
    SimUnit unit(
        nlohmann::json{{"wrong_checksum", {{"loader", "MCU"}, {"times", 1}}}, {"off_ms", 3000}});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash({"--port", unit.LinkPath(), "--mcu", Image("R514_ZN782M_XM.s28"),
                        "--no-settings", "--power-cycle-wait", "30"});
    ASSERT_TRUE(unit.WaitForEvent("checksum", 30000));
    // Probed, not loaded, while nobody switches it.
    const size_t before = unit.EventCount();
    ASSERT_TRUE(unit.WaitForEvent(
        "command", 10000, nullptr,
        [](const SimUnit::Event& e) { return e["text"] == "Main.Model?"; }, before));
    ASSERT_TRUE(unit.PowerCycle());
    EXPECT_EQ(flash.Wait(60000), kDone) << flash.Output() << flash.Log();
    EXPECT_NE(flash.Log().find("the unit is back: its main firmware answers"), std::string::npos)
        << flash.Log();
    const auto requests = unit.EventsNamed("upgrade_request");
    ASSERT_EQ(requests.size(), 2u) << flash.Log();
    const auto cycles = unit.EventsNamed("power_cycle");
    ASSERT_EQ(cycles.size(), 1u);
    // The second load came after the unit was back on.
    EXPECT_GE(requests[1]["t"].get<double>(), cycles[0]["t"].get<double>() + 3000);
}

TEST(FlashPortLost, PortThatGoesAwayEndsTheAttemptAtOnce)
{
    SimUnit unit({"--line-rate", "11520"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash(
        {"--port", unit.LinkPath(), "--mcu", Image("R514_ZN782M_XM.s28"), "--no-settings"});
    ASSERT_TRUE(unit.WaitForEvent("block", 30000, nullptr,
                                  [](const SimUnit::Event& e) { return e["n"].get<int>() >= 3; }));
    ASSERT_TRUE(unit.Stop());
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(flash.Wait(30000), kFailed) << flash.Output() << flash.Log();
    const auto took = std::chrono::steady_clock::now() - stopped;
    // Not the ten seconds of an acknowledgement's time-out, nor the minute of
    // the power-cycle wait.
    EXPECT_LT(took, std::chrono::seconds(5)) << flash.Log();
    EXPECT_NE(flash.Log().find("went away"), std::string::npos) << flash.Log();
}
