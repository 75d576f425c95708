// Loading the main firmware, end to end: the real program against the
// simulated unit, from its log, the unit's event log and its exit. The byte
// exchange itself is tested without windows (tests/programmers); these walk
// the roads a user takes: the normal upgrade through the wizard, a failed
// load and the retry question, recovery, a changed hardware configuration, a
// settings file written back, and leaving in the middle of a load.

#include "CUpgradeDataMCU.h"
#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SimUnit.h"
#include "TraceText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

namespace rxx4test
{
namespace
{

const char* const RETRY = "Firmware Load Error - Retry?";

class MainLoad : public E2eTest
{
protected:
    static size_t CountLogged(const LoaderProcess& loader, const std::string& line)
    {
        const std::vector<std::string> log = loader.LogMessages();
        return static_cast<size_t>(std::count(log.begin(), log.end(), line));
    }
    // The finished page lies outside the steps that ask before closing: the
    // close box ends the program at once, with status 0.
    static void ClosesWithoutAsking(LoaderProcess& loader, Window wizard)
    {
        int status = -2;
        ASSERT_TRUE(CloseFinishedPage(loader, wizard, &status))
            << "no finished page, or a question held the program\n"
            << Joined(loader.LogMessages());
        EXPECT_EQ(status, 0);
        const std::vector<std::string>& titles = loader.TitlesSeen();
        EXPECT_EQ(std::find(titles.begin(), titles.end(), CONFIRM), titles.end());
    }

    static std::vector<std::string> Commands(const SimUnit& unit)
    {
        std::vector<std::string> texts;
        for (const SimUnit::Event& event : unit.EventsNamed("command"))
            texts.push_back(event.value("text", ""));
        return texts;
    }
};

TEST_F(MainLoad, UpgradeThroughTheWizardSavesLoadsAndRestores)
{
    SimUnit unit({"--model",         "R544",           "--build", "R544_ZN782M_XM",  "--config",
                  "00000100",        "--main-version", "v1.40",   "--dsp-version",   "v1.02c",
                  "--video-version", "v2.10",          "--set",   "Main.Volume=-35", "--set",
                  "Zone3.Mode=Zone", "--ack-delay-ms", "20",      "--serial",        "SN0042"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-auto", "-com", unit.LinkPath()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(loader.AcceptAgreement());
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    ASSERT_TRUE(loader.WaitForLogMessage("video version: v2.10", 30000));
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: DSP="));
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: Video Config = "));
    // The upgrade selection ticks Main (v1.41 built in): its Next starts the load.
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "start main upgrade"));
    ASSERT_TRUE(loader.WaitForLogMessage("restore user settings complete", 30000));
    EXPECT_TRUE(
        InOrder(loader.LogMessages(),
                {"start main upgrade", "retrieve current user settings", "download boot loader OK",
                 "program OK", "checksum OK", "main upgrade completed successfully",
                 "restore user settings", "restore user settings complete"}));

    // Settings asked first, then the hand-over.
    const std::vector<std::string> commands = Commands(unit);
    const auto handOver = std::find(commands.begin(), commands.end(), "Main.Upgrade=Boot");
    ASSERT_NE(handOver, commands.end());
    const auto groups = std::find(commands.begin(), commands.end(), "Main?");
    ASSERT_NE(groups, commands.end());
    EXPECT_LT(groups, handOver);

    // 192 blocks of 1024 bytes, the last first; a window of eight, never more.
    const std::vector<SimUnit::Event> blocks = unit.EventsNamed("block");
    ASSERT_EQ(blocks.size(), 192u);
    long widest = 0;
    for (size_t n = 0; n < blocks.size(); ++n)
    {
        EXPECT_EQ(blocks[n]["offset"].get<long>(), long(196608 - (n + 1) * 1024)) << n;
        widest = std::max(widest, long(n) + 1 - blocks[n]["acks"].get<long>());
    }
    EXPECT_EQ(widest, 8);
    EXPECT_TRUE(unit.EventsNamed("fault").empty());

    // The unit received the built-in image of its build with the word patched in.
    CUpgradeDataMCU catalogue;
    ASSERT_TRUE(catalogue.SelectBuild("R544_ZN782M_XM"));
    catalogue.SetHardwareConfig(0x00000100);
    const auto* image = static_cast<const unsigned char*>(catalogue.GetImageData(0));
    ASSERT_NE(image, nullptr);
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), image, 196608));
    EXPECT_EQ(unit.EventsNamed("checksum").at(0)["value"].get<uint32_t>(), crc);

    // Factory settings after the load, then the user's written back in map
    // order (plain character order of the keys) with the values reported.
    const std::vector<SimUnit::Event> reset = unit.EventsNamed("settings_reset");
    ASSERT_EQ(reset.size(), 1u);
    const std::vector<SimUnit::Event> written = unit.EventsNamed("setting");
    ASSERT_FALSE(written.empty());
    EXPECT_GT(written.front()["t"].get<long>(), reset[0]["t"].get<long>());
    std::vector<std::string> keys;
    std::string volume, zone3;
    for (const SimUnit::Event& e : written)
    {
        keys.push_back(e["key"]);
        if (e["key"] == "Main.Volume")
            volume = e["value"];
        if (e["key"] == "Zone3.Mode")
            zone3 = e["value"];
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.front(), "Main.Amp.Back");
    EXPECT_EQ(keys.back(), "iPod.Shuffle");
    EXPECT_EQ(volume, "-35");
    EXPECT_EQ(zone3, "Zone");

    // The settings were saved on the PC before the load, headed by the unit.
    std::string backup;
    for (const std::string& line : loader.LogMessages())
        if (line.rfind("settings backup: ", 0) == 0)
            backup = line.substr(std::string("settings backup: ").size());
    ASSERT_EQ(backup.rfind(m_folder + "/rxx4-loader/settings/", 0), 0u) << backup;
    const std::vector<std::string> saved = FileLines(backup);
    for (const char* wanted : {"# model: R544", "# serial number: SN0042", "# main version: v1.40",
                               "Main.Volume=-35", "Zone3.Mode=Zone"})
        EXPECT_NE(std::find(saved.begin(), saved.end(), wanted), saved.end()) << wanted;

    // The finished page follows (after the restore's pause).
    ClosesWithoutAsking(loader, wizard);

    // The job is one line of the service record, beside the backups.
    const std::vector<std::string> record =
        FileLines(m_folder + "/rxx4-loader/service-record.jsonl");
    ASSERT_EQ(record.size(), 1u);
    const nlohmann::json line = nlohmann::json::parse(record[0]);
    EXPECT_EQ(line["program"].get<std::string>().rfind("rxx4-loader ", 0), 0u);
    EXPECT_EQ(line["serial"], "SN0042");
    EXPECT_EQ(line["build"], "R544_ZN782M_XM");
    EXPECT_EQ(line["config"], "00000100");
    EXPECT_EQ(line["result"], "done");
    EXPECT_EQ(line["main"]["before"], "v1.40");
    EXPECT_EQ(line["main"]["after"], "v1.41");
    EXPECT_EQ(line["main"]["source"], "built-in");
    EXPECT_EQ(line["settings"]["restored"], line["settings"]["read"]);
    EXPECT_EQ(line["settings"]["backup"], backup);
}

TEST_F(MainLoad, CancelAfterAFailedLoadEndsAtTheFinishedPageWithoutARestore)
{
    SimUnit unit({"--model", "R544", "--refuse-upgrade"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-mcu", m_mcuFile, "-com", unit.LinkPath()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    const Window retry = loader.WaitForWindow(RETRY, 20000);
    ASSERT_NE(retry, 0u);
    EXPECT_TRUE(
        InOrder(loader.LogMessages(), {"start main upgrade", "retrieve current user settings",
                                       "download boot loader error"}));
    loader.TypeKeys(retry, {"Escape"});
    ASSERT_TRUE(loader.WaitForLogMessage("retry canceled", 10000));
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    ClosesWithoutAsking(loader, wizard);
    EXPECT_TRUE(unit.EventsNamed("setting").empty());
    EXPECT_FALSE(loader.HasLogMessage("restore user settings"));
}

TEST_F(MainLoad, OkAfterAPowerCycleFindsTheMainFirmwareByItsModelAndLoads)
{
    SimUnit unit(nlohmann::json{{"model", "R534"}, {"refuse_upgrade", 1}});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-mcu", m_mcuFile, "-fast", "-com", unit.LinkPath()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    const Window retry = loader.WaitForWindow(RETRY, 20000);
    ASSERT_NE(retry, 0u);
    ASSERT_TRUE(unit.PowerCycle());
    ASSERT_TRUE(unit.WaitForEvent("power_cycle", 5000));
    loader.TypeKeys(retry, {"Return"});
    // -fast with a module file: the program closes by itself, status 0 for a good load.
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 30000));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(
        InOrder(loader.LogMessages(),
                {"download boot loader error", "retry selected", "main version found: v1.40",
                 "download boot loader OK", "main upgrade completed successfully"}));
    EXPECT_TRUE(unit.EventsNamed("rom_sync").empty());
    EXPECT_TRUE(unit.EventsNamed("setting").empty()) << "-fast: no settings transfer";
}

TEST_F(MainLoad, RecoveryLoadsThroughTheBootRomWithoutTouchingTheSettings)
{
    SimUnit unit({"--recovery"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-mcu", m_mcuFile, "-fast", "-com", unit.LinkPath()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 30000));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(InOrder(loader.LogMessages(),
                        {"start main recover", "Renesas boot loader version: VER.1.00",
                         "download boot loader OK", "program OK", "checksum OK",
                         "main upgrade completed successfully"}));
    EXPECT_TRUE(Commands(unit).empty()) << "the boot ROM takes no text commands";
    EXPECT_EQ(unit.EventsNamed("rom_id_check").at(0)["ok"], true);
    EXPECT_EQ(unit.EventsNamed("loader").at(0)["module"], "MCU");
    const std::vector<SimUnit::Event> speeds = unit.EventsNamed("speed");
    ASSERT_FALSE(speeds.empty());
    EXPECT_EQ(speeds.back()["baud"], 115200);
}

TEST_F(MainLoad, ChangedConfigurationLoadsMainFirstThenReadsTheUnitAgain)
{
    // An R514 whose word carries a board mark the pages clear: the word
    // changes, so the main image (which carries it) goes first.
    SimUnit unit({"--model", "R514", "--build", "R514_ZN782M_XM", "--config", "20000000",
                  "--main-version", "v1.40", "--dsp-version", "v1.02c", "--video-version", "v2.10",
                  "--main-version-after-load", "v1.44"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-auto", "-com", unit.LinkPath()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(loader.AcceptAgreement());
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    ASSERT_TRUE(loader.WaitForLogMessage("video version: v2.10", 30000));
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: DSP="));
    ASSERT_TRUE(loader.WaitForLogMessage("start main upgrade", 10000));
    EXPECT_TRUE(loader.HasLogMessage("hardware config changed"));
    // Detection again, without a search, reads the new version.
    ASSERT_TRUE(loader.WaitForLogMessage("main version: v1.44", 60000));
    EXPECT_EQ(unit.EventsNamed("config").at(0)["word"], "00000000");
    EXPECT_EQ(CountLogged(loader, "start main upgrade"), 1u);
    EXPECT_EQ(CountLogged(loader, "hardware config changed"), 1u);
    const std::vector<std::string> commands = Commands(unit);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Main.Model?"), 1) << "no new search";

    // The upgrade selection now shows: v1.44 is what the program carries, so
    // nothing is ticked and its Next leads to the finished page.
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "summary: "))
        << "the upgrade selection's Next did not lead to the finished page";
    int status = -2;
    ASSERT_TRUE(CloseFinishedPage(loader, wizard, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(CountLogged(loader, "start main upgrade"), 1u);

    // The record keeps the unit as it was first read, and the version read
    // after the load.
    const std::vector<std::string> record =
        FileLines(m_folder + "/rxx4-loader/service-record.jsonl");
    ASSERT_EQ(record.size(), 1u);
    const nlohmann::json line = nlohmann::json::parse(record[0]);
    EXPECT_EQ(line["config"], "20000000");
    EXPECT_EQ(line["main"]["before"], "v1.40");
    EXPECT_EQ(line["main"]["after"], "v1.44");
    EXPECT_EQ(line["main"]["result"], "Program OK");
}

TEST_F(MainLoad, BackupOfAnEarlierRunIsWrittenToAnotherUnitWithoutAnyLoad)
{
    // The earlier run: a main load from a file saves the owner's settings first.
    std::string backup;
    {
        SimUnit owner({"--model", "R514", "--build", "R514_ZN782M_XM", "--main-version", "v1.40",
                       "--set", "Main.Volume=-12", "--set", "Zone2.Source=4"});
        ASSERT_TRUE(owner.IsRunning());
        LoaderProcess loader({"-com", owner.LinkPath(), "-mcu", m_mcuFile}, Env());
        ASSERT_TRUE(loader.IsRunning());
        ASSERT_TRUE(loader.WaitForLogMessage("restore user settings complete", 30000));
        for (const std::string& line : loader.LogMessages())
            if (line.rfind("settings backup: ", 0) == 0)
                backup = line.substr(std::string("settings backup: ").size());
        ASSERT_EQ(backup.rfind(m_folder + "/rxx4-loader/settings/", 0), 0u) << backup;
        const std::vector<std::string> lines = FileLines(backup);
        auto has = [&](const std::string& wanted)
        { return std::find(lines.begin(), lines.end(), wanted) != lines.end(); };
        // A run from a file reads the main version, and the serial number
        // that names the backup.
        EXPECT_TRUE(has("# model: R514"));
        EXPECT_TRUE(has("# serial number: 0012345"));
        EXPECT_NE(backup.find("/R514_0012345_"), std::string::npos) << backup;
        EXPECT_TRUE(has("# main version: v1.40"));
        EXPECT_TRUE(has("Main.Volume=-12"));
        EXPECT_TRUE(has("Zone2.Source=4"));
        // The finished page follows the restore's pause.
        int status = -2;
        ASSERT_TRUE(CloseFinishedPage(loader, loader.WaitForWindow(WIZARD), &status));
    }

    // A unit with factory settings (a revived one) gets them back; no firmware.
    SimUnit unit({"--model", "R514", "--build", "R514_ZN782M_XM", "--config", "00000000",
                  "--main-version", "v1.44", "--dsp-version", "v1.02c", "--video-version",
                  "v2.10"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-auto", "-com", unit.LinkPath(), "-restore-settings", backup}, Env());
    ASSERT_TRUE(loader.IsRunning());
    // A technician's option: no agreement, as with a module file.
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    ASSERT_TRUE(loader.WaitForLogMessage("video version: v2.10", 30000));
    // The hardware page as detected; no module choice follows.
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: DSP="));
    ASSERT_TRUE(loader.WaitForLogMessage("restore user settings complete", 30000));
    EXPECT_FALSE(loader.HasLogMessage("start main upgrade"));
    for (const std::string& command : Commands(unit))
        EXPECT_EQ(command.find("Main.Upgrade"), std::string::npos) << command;
    std::string volume, source;
    for (const SimUnit::Event& e : unit.EventsNamed("setting"))
    {
        if (e["key"] == "Main.Volume")
            volume = e["value"];
        if (e["key"] == "Zone2.Source")
            source = e["value"];
    }
    EXPECT_EQ(volume, "-12");
    EXPECT_EQ(source, "4");
    ClosesWithoutAsking(loader, wizard);
}

TEST_F(MainLoad, ExitConfirmedDuringTheLoadEndsTheProgramCleanly)
{
    // Acknowledgements far too late: the load waits after its eighth block.
    SimUnit unit({"--model", "R544", "--ack-delay-ms", "20000"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-mcu", m_mcuFile, "-com", unit.LinkPath()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    ASSERT_TRUE(unit.WaitForEvent("block", 20000, nullptr,
                                  [](const SimUnit::Event& e) { return e["n"] == 7; }));
    loader.Close(wizard);
    const Window confirm = loader.WaitForWindow(CONFIRM, 10000);
    ASSERT_NE(confirm, 0u);
    loader.TypeKeys(confirm, {"alt+y"}); // Yes: Return means No during a load
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 10000));
    EXPECT_EQ(status, 0);
    // The worker let go within the dialog's bound: no forced end.
    EXPECT_FALSE(loader.HasLogMessage("exit while a step is still working"));
    EXPECT_FALSE(loader.HasLogMessage("programming error"));
    EXPECT_EQ(unit.EventsNamed("block").size(), 8u);

    // The job is recorded as stopped, with the file it was loading.
    const std::vector<std::string> record =
        FileLines(m_folder + "/rxx4-loader/service-record.jsonl");
    ASSERT_EQ(record.size(), 1u);
    const nlohmann::json line = nlohmann::json::parse(record[0]);
    EXPECT_EQ(line["result"], "interrupted");
    EXPECT_EQ(line["main"]["source"], "file");
    EXPECT_EQ(line["main"]["file"], m_mcuFile);
    EXPECT_EQ(line["main"]["sha256"].get<std::string>().size(), 64u);
    EXPECT_TRUE(line["main"]["after"].is_null());
}

} // namespace
} // namespace rxx4test
