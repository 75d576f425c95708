// The main firmware load against the simulated unit, without windows: what
// goes over the line (from the unit's event log), what is logged, the result
// text for the summary, and what the page and the question would be told.
#include "CComPort.h"
#include "CLoadFeedback.h"
#include "CMainMcuRun.h"
#include "CUpgradeSetup.h"
#include "LogCapture.h"
#include "LogOrder.h"
#include "SettingsBackup.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

using rxx4test::LogCapture;
using rxx4test::SimUnit;
using Outcome = CMainMcuRun::Outcome;

namespace
{

constexpr uint32_t kImageSize = 196608;

// Records what the load reports; answers its questions from a script.
class Feedback : public CLoadFeedback
{
public:
    void SetProgress(int percent) override
    {
        progress.push_back(percent);
        if (onProgress)
            onProgress(progress.size());
        if (stopAtProgressCount > 0 && progress.size() == stopAtProgressCount)
            stopFrom = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    }
    void ShowStatus(const wxString& text) override { statuses.push_back(text); }
    void TransferStarted() override { ++started; }
    void SetBytesAcknowledged(uint64_t done, uint64_t total) override
    {
        ++reports;
        lastDone = done;
        lastTotal = total;
    }
    void TransferEnded() override { ++ended; }
    bool AskPowerCycleRetry() override
    {
        const size_t i = questions++;
        return i < answers.size() && answers[i]();
    }
    bool AskLoadWithoutSettings(int missing, int total, const wxString& groups) override
    {
        settingsQuestions.push_back({missing, total, groups});
        return loadWithoutSettings && loadWithoutSettings();
    }
    bool ShouldStop() const override
    {
        return stopAtProgressCount > 0 && progress.size() >= stopAtProgressCount &&
               std::chrono::steady_clock::now() >= stopFrom;
    }

    std::vector<int> progress;
    std::vector<wxString> statuses;
    int started = 0, ended = 0, reports = 0;
    uint64_t lastDone = 0, lastTotal = 0;
    // One per expected question: true answers OK (retry), false Cancel.
    std::vector<std::function<bool()>> answers;
    size_t questions = 0;
    // The question about settings that could not be read: what it was told,
    // and the answer (true loads anyway; none: stop).
    struct SettingsQuestion
    {
        int missing, total;
        wxString groups;
    };
    std::vector<SettingsQuestion> settingsQuestions;
    std::function<bool()> loadWithoutSettings;
    // Called with the number of gauge values so far, after each.
    std::function<void(size_t)> onProgress;
    // Say stop 200 ms after this many gauge values (0: never).
    size_t stopAtProgressCount = 0;
    std::chrono::steady_clock::time_point stopFrom;
};

class MainMcuProgrammer : public testing::Test
{
protected:
    void TearDown() override
    {
        m_setup.reset(); // closes the port before the unit goes
        m_unit.reset();
        ::unsetenv("XDG_DATA_HOME");
    }

    // Starts the unit and opens the port as detection leaves it: 115200 bit/s
    // for a running unit; for a unit in recovery mode 9600 bit/s with its boot
    // ROM synchronised (the 16 fillers and 0xB0 echoed; no status asked yet).
    void Start(const std::vector<std::string>& args, const nlohmann::json& scenario = {})
    {
        m_unit = scenario.is_null() ? std::make_unique<SimUnit>(args)
                                    : std::make_unique<SimUnit>(scenario, args);
        ASSERT_TRUE(m_unit->IsRunning());
        // Settings backups of these runs stay in the unit's folder.
        ::setenv("XDG_DATA_HOME", m_unit->Dir().c_str(), 1);
        m_setup->m_port = new CComPort;
        ASSERT_TRUE(m_setup->m_port->Open(m_unit->LinkPath(), 115200))
            << m_setup->m_port->GetLastErrorText();
        ASSERT_TRUE(m_setup->m_mcuData.SelectBuild("R544_ZN782M_XM"));
        m_setup->m_mcuData.SetHardwareConfig(0x00000100);
        ASSERT_TRUE(m_setup->m_detected.SetModel("R544"));
        m_setup->m_detected.m_mainVersion = "v1.40";
        m_setup->m_loadModule[MODULE_MAIN] = true;
        if (std::find(args.begin(), args.end(), "--recovery") != args.end())
        {
            CComPort& port = *m_setup->m_port;
            ASSERT_TRUE(port.SetBaudRate(9600));
            for (int i = 0; i < 16; ++i)
                port.WriteByte(0x00);
            port.WriteByte(0xB0);
            ASSERT_TRUE(port.ExpectByte(0xB0, 2000));
            m_setup->m_recoveryMode = true;
        }
    }

    Outcome Run()
    {
        CMainMcuRun run(*m_setup, m_feedback);
        return run.Run();
    }

    std::vector<std::string> Commands() const
    {
        std::vector<std::string> texts;
        for (const SimUnit::Event& e : m_unit->EventsNamed("command"))
            texts.push_back(e.value("text", ""));
        return texts;
    }

    // Whether the lines appear in the log in this order (others may lie between).
    bool LoggedInOrder(const std::vector<std::string>& expected) const
    {
        std::vector<std::string> log;
        for (const wxString& line : m_log->Lines())
            log.push_back(line.utf8_string());
        return rxx4test::InOrder(log, expected);
    }
    bool Logged(const std::string& line) const { return LoggedInOrder({line}); }

    // The image as it must arrive: the built-in one with the configuration word.
    uint32_t ImageCrc()
    {
        const auto* data = static_cast<const unsigned char*>(m_setup->m_mcuData.GetImageData(0));
        return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, kImageSize));
    }

    // A run starts afresh: no unit, a new setup, an empty log and feedback.
    void Fresh()
    {
        m_unit.reset();
        m_setup = std::make_unique<CUpgradeSetup>();
        m_log.reset(); // gives the log back before the next one takes it
        m_log = std::make_unique<LogCapture>();
        m_feedback = Feedback();
    }

    std::unique_ptr<LogCapture> m_log = std::make_unique<LogCapture>();
    std::unique_ptr<CUpgradeSetup> m_setup = std::make_unique<CUpgradeSetup>();
    Feedback m_feedback;
    std::unique_ptr<SimUnit> m_unit;
};

TEST_F(MainMcuProgrammer, NormalLoadSendsTheImageTopDownEightAtATimeAndRestoresTheSettings)
{
    // Late acknowledgements make the sender's window show in the log.
    Start({"--model", "R544", "--ack-delay-ms", "20", "--set", "Main.Volume=-35", "--set",
           "Zone2.Source=3"});
    ASSERT_EQ(Run(), Outcome::Loaded);
    EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], "Program OK");
    EXPECT_TRUE(m_setup->m_mainLoaded);
    EXPECT_EQ(m_feedback.questions, 0u);

    // Settings first (the 22 group queries), then the hand-over.
    const std::vector<std::string> commands = Commands();
    ASSERT_GT(commands.size(), 23u);
    EXPECT_EQ(commands[0], "Main?");
    EXPECT_EQ(commands[21], "Terminal?");
    EXPECT_EQ(commands[22], "Main.Upgrade=Boot");
    EXPECT_EQ(m_setup->m_settings.GetValue("Main.Volume"), "-35");

    // 192 blocks, the last kilobyte first, never more than 8 unacknowledged.
    const std::vector<SimUnit::Event> blocks = m_unit->EventsNamed("block");
    ASSERT_EQ(blocks.size(), 192u);
    long widest = 0;
    for (size_t n = 0; n < blocks.size(); ++n)
    {
        EXPECT_EQ(blocks[n]["offset"].get<long>(), long(kImageSize - (n + 1) * 1024)) << n;
        EXPECT_EQ(blocks[n]["size"].get<long>(), 1024);
        widest = std::max(widest, long(n) + 1 - blocks[n]["acks"].get<long>());
    }
    EXPECT_EQ(widest, 8);
    for (const SimUnit::Event& fault : m_unit->EventsNamed("fault"))
        ADD_FAILURE() << fault.dump();

    // What arrived is the built-in image with the word patched in.
    const std::vector<SimUnit::Event> checksums = m_unit->EventsNamed("checksum");
    ASSERT_EQ(checksums.size(), 1u);
    EXPECT_EQ(checksums[0]["value"].get<uint32_t>(), ImageCrc());
    EXPECT_EQ(m_unit->EventsNamed("config").at(0)["word"], "00000100");

    // The gauge before each block, 100 after the checksum; then the restore's.
    ASSERT_GT(m_feedback.progress.size(), 193u);
    for (size_t k = 0; k < 192; ++k)
        EXPECT_EQ(m_feedback.progress[k], int(k * 102400 / kImageSize)) << k;
    EXPECT_EQ(m_feedback.progress[192], 100);
    EXPECT_EQ(m_feedback.progress.back(), 100);
    EXPECT_EQ(m_feedback.started, 1);
    EXPECT_EQ(m_feedback.ended, 1);
    EXPECT_EQ(m_feedback.reports, 192);
    EXPECT_EQ(m_feedback.lastDone, kImageSize);
    EXPECT_EQ(m_feedback.lastTotal, kImageSize);
    EXPECT_EQ(m_feedback.statuses, (std::vector<wxString>{"Main Firmware Loaded Successfully",
                                                          "Restoring user settings..."}));

    // The unit came back with factory settings; the user's were written back
    // in map order with the values it had reported.
    ASSERT_TRUE(m_unit->WaitForEvent("settings_reset", 1000));
    const std::vector<SimUnit::Event> written = m_unit->EventsNamed("setting");
    ASSERT_FALSE(written.empty());
    auto wrote = [&](const std::string& key, const std::string& value)
    {
        for (const SimUnit::Event& e : written)
            if (e["key"] == key)
                return e["value"] == value;
        return false;
    };
    EXPECT_TRUE(wrote("Main.Volume", "-35"));
    EXPECT_TRUE(wrote("Zone2.Source", "3"));
    std::vector<std::string> keys;
    for (const SimUnit::Event& e : written)
        keys.push_back(e["key"]);
    std::vector<std::string> mapOrder;
    for (const auto& kv : m_setup->m_settings.GetMap())
        if (std::find(keys.begin(), keys.end(), kv.first.ToStdString()) != keys.end())
            mapOrder.push_back(kv.first.ToStdString());
    EXPECT_EQ(keys, mapOrder);
    EXPECT_GT(written.front()["t"].get<long>(), m_unit->EventsNamed("settings_reset")[0]["t"]);

    EXPECT_TRUE(LoggedInOrder({"start main upgrade", "download boot loader OK", "program OK",
                               "checksum OK", "main upgrade completed successfully"}));
}

TEST_F(MainMcuProgrammer, EveryFailureIsLoggedRecordedAndAskedAboutAndCancelRestoresNothing)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* line; // the last thing logged about the failure
        const char* result;
    };
    const std::vector<Case> cases{
        {{"--refuse-upgrade"}, "download boot loader error", "Error"},
        {{"--no-announce"}, "download boot loader error", "Error"},
        // The loader keeps its 21st "OK": the sender sees the checksum where
        // the last acknowledgement should be.
        {{"--drop-ack", "MCU:20"}, "programming error", "Program Error"},
        {{"--wrong-checksum", "MCU"}, "checksum error", "Checksum Error"},
        {{"--recovery", "--rom-ignore", "B4"}, "error setting boot loader to 115200", "Error"},
        {{"--recovery", "--id-code", "11223344556677"},
         "read invalid boot loader status: 80 04",
         "Error"},
        {{"--recovery", "--no-announce"}, "download boot loader error", "Error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        std::vector<std::string> args{"--model", "R544"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Start(args);
        m_feedback.answers = {[] { return false; }};
        EXPECT_EQ(Run(), Outcome::Cancelled);
        EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], c.result);
        EXPECT_FALSE(m_setup->m_mainLoaded);
        EXPECT_EQ(m_feedback.questions, 1u);
        EXPECT_TRUE(LoggedInOrder({c.line, "retry canceled"}));
        EXPECT_TRUE(m_unit->EventsNamed("setting").empty()) << "nothing restored after Cancel";

        Fresh();
    }
}

TEST_F(MainMcuProgrammer, AfterAPowerCycleTheBootRomIsTriedFirstThenTheMainFirmware)
{
    struct Case
    {
        const char* what;
        nlohmann::json scenario;
        std::vector<bool> answers; // OK (after switching the unit off and on) or Cancel
        std::vector<std::string> lines;
        const char* result;
        size_t handOvers;         // "Main.Upgrade=Boot" commands
        bool bootRom;             // the boot ROM was reached
        bool offMidImage = false; // the unit is switched off after 8 blocks
    };
    const std::vector<Case> cases{
        // The main firmware is back: it names its model (no model name ends
        // in 1, so any known model counts) and the normal path runs again.
        {"main firmware",
         {{"model", "R544"}, {"refuse_upgrade", 1}},
         {true},
         {"download boot loader error", "retry selected", "main version found: v1.40",
          "download boot loader OK", "main upgrade completed successfully"},
         "Program OK",
         2,
         false},
        // Switched off in the middle of the image: no "OK" for ten seconds,
        // then the unfinished image has left only the boot ROM: its path.
        {"boot ROM",
         {{"model", "R544"}},
         {true},
         {"programming error", "retry selected", "synced with Renesas boot loader",
          "download boot loader OK", "main upgrade completed successfully"},
         "Program OK",
         1,
         true,
         true},
        // Neither answers: "Error", asked again.
        {"nothing",
         {{"model", "R544"}, {"silent", true}},
         {true, false},
         {"download boot loader error", "retry selected", "retry canceled"},
         "Error",
         1,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start({}, c.scenario);
        m_setup->m_fast = true;
        if (c.offMidImage)
            m_feedback.onProgress = [this](size_t count)
            {
                if (count != 9)
                    return;
                // Once the loader has taken the eight blocks that went out.
                EXPECT_TRUE(m_unit->WaitForEvent(
                    "block", 5000, nullptr, [](const SimUnit::Event& e) { return e["n"] == 7; }));
                const size_t from = m_unit->EventCount();
                EXPECT_TRUE(m_unit->PowerCycle());
                EXPECT_TRUE(m_unit->WaitForEvent("power_cycle", 5000, nullptr, nullptr, from));
            };
        for (bool ok : c.answers)
            m_feedback.answers.push_back(
                [this, ok]
                {
                    const size_t from = m_unit->EventCount();
                    EXPECT_TRUE(m_unit->PowerCycle());
                    EXPECT_TRUE(m_unit->WaitForEvent("power_cycle", 5000, nullptr, nullptr, from));
                    return ok;
                });
        EXPECT_EQ(Run(), c.answers.back() ? Outcome::Loaded : Outcome::Cancelled);
        EXPECT_EQ(m_feedback.questions, c.answers.size());
        EXPECT_TRUE(LoggedInOrder(c.lines));
        EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], c.result);
        const std::vector<std::string> commands = Commands();
        EXPECT_EQ(size_t(std::count(commands.begin(), commands.end(), "Main.Upgrade=Boot")),
                  c.handOvers);
        EXPECT_EQ(!m_unit->EventsNamed("rom_sync").empty(), c.bootRom);
        if (c.offMidImage)
        {
            EXPECT_EQ(m_unit->EventsNamed("recovery").size(), 1u);
            EXPECT_EQ(m_feedback.ended, 2) << "the failed transfer ended too";
        }
        if (c.answers.back())
        {
            EXPECT_TRUE(m_setup->m_mainLoaded);
            EXPECT_EQ(m_unit->EventsNamed("checksum").back()["value"].get<uint32_t>(), ImageCrc());
        }
        if (!c.bootRom && c.answers.front())
        {
            // The model was asked at 115200 bit/s after the boot ROM's silence.
            const auto it = std::find(commands.begin(), commands.end(), "Main.Model?");
            EXPECT_NE(it, commands.end());
        }
        Fresh();
    }
}

TEST_F(MainMcuProgrammer, RecoveryGoesThroughTheBootRomAt9600Then115200WithoutSettings)
{
    Start({"--recovery", "--rom-version", "VER.2.05"});
    ASSERT_EQ(Run(), Outcome::Loaded);
    EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], "Program OK");
    EXPECT_TRUE(m_setup->m_mainLoaded);
    EXPECT_TRUE(LoggedInOrder({"start main recover", "Renesas boot loader version: VER.2.05",
                               "download boot loader OK", "program OK", "checksum OK",
                               "main upgrade completed successfully"}));
    EXPECT_TRUE(Commands().empty()) << "no settings traffic, no text command";
    EXPECT_TRUE(m_unit->EventsNamed("setting").empty());

    // 115200 bit/s only once the boot ROM has echoed 0xB4.
    SimUnit::Event echo;
    ASSERT_TRUE(m_unit->WaitForEvent("rom_echo", 1000, &echo,
                                     [](const SimUnit::Event& e) { return e["byte"] == 0xB4; }));
    std::vector<long> speeds;
    for (const SimUnit::Event& e : m_unit->EventsNamed("speed"))
    {
        speeds.push_back(e["baud"].get<long>());
        if (e["baud"] == 115200 && speeds.size() > 1)
        {
            EXPECT_GE(e["t"].get<long>(), echo["t"].get<long>());
        }
    }
    ASSERT_GE(speeds.size(), 2u);
    EXPECT_EQ(speeds[speeds.size() - 2], 9600);
    EXPECT_EQ(speeds.back(), 115200);
    EXPECT_EQ(m_unit->EventsNamed("rom_id_check").at(0)["ok"], true);
    EXPECT_EQ(m_unit->EventsNamed("rom_download").at(0)["started"], true);
    EXPECT_EQ(m_unit->EventsNamed("loader").at(0)["module"], "MCU");
    EXPECT_EQ(m_unit->EventsNamed("checksum").at(0)["value"].get<uint32_t>(), ImageCrc());
}

TEST_F(MainMcuProgrammer, AfterTheIdCheckOnlyTwoBytesWithReadyAndVerifiedGoOn)
{
    struct Case
    {
        const char* status; // the boot ROM's answer to the status command after the ID check
        bool goesOn;
        const char* line;
    };
    for (Case c : {Case{"80 0C", true, ""}, Case{"8C 0C", true, ""},
                   Case{"80 04", false, "read invalid boot loader status: 80 04"},
                   Case{"80 08", false, "read invalid boot loader status: 80 08"},
                   Case{"00 0C", false, "read invalid boot loader status: 00 0C"},
                   Case{"80", false, "read invalid boot loader status: 80 00"}})
    {
        SCOPED_TRACE(c.status);
        Start({"--recovery"}, {{"rom_status", {{"bytes", c.status}, {"times", 1}}}});
        m_setup->m_fast = true;
        m_feedback.answers = {[] { return false; }};
        EXPECT_EQ(Run(), c.goesOn ? Outcome::Loaded : Outcome::Cancelled);
        EXPECT_EQ(m_unit->EventsNamed("rom_download").empty(), !c.goesOn);
        if (!c.goesOn)
        {
            EXPECT_TRUE(Logged(c.line));
            EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], "Error");
        }
        Fresh();
    }
}

TEST_F(MainMcuProgrammer, StoppedWhileWaitingForTheUnitItReturnsAndLeavesTheSetup)
{
    // Acknowledgements far too late: the sender waits before its ninth block.
    Start({"--model", "R544", "--ack-delay-ms", "20000"});
    m_setup->m_fast = true;
    m_feedback.stopAtProgressCount = 9;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(), Outcome::Stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(m_setup->m_moduleResult[MODULE_MAIN].empty());
    EXPECT_FALSE(m_setup->m_mainLoaded);
    EXPECT_EQ(m_feedback.questions, 0u);
    EXPECT_FALSE(Logged("programming error"));
}

TEST_F(MainMcuProgrammer, ASettingsFileIsWrittenToTheUnitWithoutAnyLoad)
{
    Start({"--model", "R544"});
    const std::string file =
        m_unit->WriteFile("settings.txt", "# a backup\nMain.Volume=-12\nZone2.Source=4\n");
    {
        CUnitSettings probe;
        int count = 0;
        if (!SettingsBackup::Read(file, probe, count))
            GTEST_SKIP() << "reading a settings file is not in this build yet";
    }
    m_setup->m_restoreSettingsFile = file;
    m_setup->m_loadModule[MODULE_MAIN] = false;
    ASSERT_EQ(Run(), Outcome::Loaded);
    EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], "Settings restored: 2");
    EXPECT_FALSE(m_setup->m_mainLoaded);
    for (const std::string& command : Commands())
        EXPECT_EQ(command.find("Main.Upgrade"), std::string::npos) << command;
    EXPECT_TRUE(m_unit->EventsNamed("block").empty());
    std::map<std::string, std::string> written;
    for (const SimUnit::Event& e : m_unit->EventsNamed("setting"))
        written[e["key"]] = e["value"];
    EXPECT_EQ(written["Main.Volume"], "-12");
    EXPECT_EQ(written["Zone2.Source"], "4");
    EXPECT_EQ(m_setup->m_settingsToRestore, 2);
    EXPECT_EQ(m_setup->m_settingsConfirmed, 2);
}

// The lines of a text file.
std::vector<std::string> FileLines(const wxString& path)
{
    std::ifstream in(path.ToStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(MainMcuProgrammer, SettingsStillMissingAfterTheSecondAskAreTheOwnersDecisionBeforeTheLoad)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        nlohmann::json scenario;
        bool load;          // the owner's answer
        int missing;        // as the question says (0: no question)
        const char* groups; // as the question names them
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"silent group, stop",
         {"--no-answer", "Preset1", "--set", "Preset1.Bass=5"},
         {},
         false,
         78,
         "Preset1",
         {"settings asked again: Preset1", "settings read: 537 of 615",
          "settings group not answering: Preset1", "settings missing: main firmware not loaded"}},
        {"silent group, load anyway",
         {"--no-answer", "Preset1"},
         {},
         true,
         78,
         "Preset1",
         {"settings group not answering: Preset1", "settings missing: load anyway selected",
          "download boot loader OK", "537 of 537 settings restored",
          "restore user settings complete"}},
        {"half-answered groups, stop",
         {"--partial-group", "Terminal=1", "--partial-group", "Preset2=70"},
         {},
         false,
         10,
         "Preset2, Terminal",
         {"settings asked again: Preset2, Terminal", "settings read: 605 of 615",
          // The sub-keys in restore order.
          "settings missing from Preset2: Name, Setup.DSPOptions, Setup.Display, "
          "Setup.ListeningMode, Setup.PictureControls, Setup.Speaker, Setup.ToneControls, "
          "Setup.Video",
          "settings missing from Terminal: Source, VFD.Enabled",
          "settings missing: main firmware not loaded"}},
        {"half-answered group, load anyway",
         {"--partial-group", "Terminal=1"},
         {},
         true,
         2,
         "Terminal",
         {"settings missing from Terminal: Source, VFD.Enabled",
          "settings missing: load anyway selected", "download boot loader OK",
          "613 of 613 settings restored", "restore user settings complete"}},
        // Cut short only the first time: the second ask completes the group.
        {"half-answered once",
         {},
         {{"partial_groups", {{"Terminal", {{"keys", 1}, {"times", 1}}}}}},
         true,
         0,
         "",
         {"settings asked again: Terminal", "settings read: 615 of 615", "download boot loader OK",
          "615 of 615 settings restored", "restore user settings complete"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"--model", "R544", "--serial", "SN-77"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Start(args, c.scenario);
        // A run from a file: detection did not read the serial number.
        m_setup->m_programFromFile = true;
        m_feedback.loadWithoutSettings = [&c] { return c.load; };
        const bool loads = c.load || c.missing == 0;
        EXPECT_EQ(Run(), loads ? Outcome::Loaded : Outcome::Cancelled);
        EXPECT_TRUE(LoggedInOrder(c.lines));
        EXPECT_EQ(m_feedback.questions, 0u) << "no retry question";

        ASSERT_EQ(m_feedback.settingsQuestions.size(), c.missing > 0 ? 1u : 0u);
        if (c.missing > 0)
        {
            EXPECT_EQ(m_feedback.settingsQuestions[0].missing, c.missing);
            EXPECT_EQ(m_feedback.settingsQuestions[0].total, 615);
            EXPECT_EQ(m_feedback.settingsQuestions[0].groups, c.groups);
        }

        // The serial number first, then the groups, each missing one asked twice.
        const std::vector<std::string> commands = Commands();
        ASSERT_GT(commands.size(), 2u);
        EXPECT_EQ(commands[0], "Main.Serial?");
        EXPECT_EQ(commands[1], "Main?");
        EXPECT_EQ(m_setup->m_serialNumber, "SN-77");
        const size_t handOvers =
            size_t(std::count(commands.begin(), commands.end(), "Main.Upgrade=Boot"));
        if (!loads)
        {
            // The unit is left as it was: not a byte of firmware, no setting.
            EXPECT_EQ(handOvers, 0u);
            EXPECT_TRUE(m_unit->EventsNamed("upgrade_request").empty());
            EXPECT_TRUE(m_unit->EventsNamed("setting").empty());
            EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], "Not loaded");
            EXPECT_FALSE(m_setup->m_mainLoaded);
            ASSERT_FALSE(m_feedback.statuses.empty());
            EXPECT_EQ(m_feedback.statuses.back(), "Main firmware not loaded");
            EXPECT_EQ(m_setup->m_settingsToRestore, -1);
        }
        else
        {
            EXPECT_EQ(handOvers, 1u);
            EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], "Program OK");
            EXPECT_EQ(m_setup->m_settingsToRestore, 615 - c.missing);
            EXPECT_EQ(m_setup->m_settingsConfirmed, 615 - c.missing);
            // The backup is named after the serial number read for it.
            EXPECT_NE(m_setup->m_settingsBackupFile.Find("_SN-77_"), wxNOT_FOUND)
                << m_setup->m_settingsBackupFile;
        }
        Fresh();
    }
}

TEST_F(MainMcuProgrammer, LinesOfAGroupThatPausedStillCountUntilTheHandOver)
{
    // The last group pauses 2500 ms after its first line, the first time it is
    // asked: the rest of it comes after both reads have given up (the second
    // ask's answer queues behind it).
    Start({"--model", "R544", "--set", "Terminal.Source=Source2"},
          {{"group_pause", {{"Terminal", {{"ms", 2500}, {"times", 1}}}}}});
    const auto started = std::chrono::steady_clock::now(); // the unit's clock runs longer
    m_feedback.loadWithoutSettings = [&]
    {
        // The owner reads the question while the rest of the group arrives.
        int64_t due = 0;
        for (const SimUnit::Event& e : m_unit->EventsNamed("reply"))
            if (e.value("text", "").rfind("Terminal.", 0) == 0)
                due = std::max(due, e["due"].get<int64_t>());
        std::this_thread::sleep_until(started + std::chrono::milliseconds(due + 500));
        return true;
    };
    ASSERT_EQ(Run(), Outcome::Loaded);
    ASSERT_EQ(m_feedback.settingsQuestions.size(), 1u);
    EXPECT_EQ(m_feedback.settingsQuestions[0].missing, 2);
    EXPECT_TRUE(LoggedInOrder({"settings asked again: Terminal", "settings read: 613 of 615",
                               "settings missing from Terminal: Source, VFD.Enabled",
                               "settings missing: load anyway selected",
                               "settings read late: 2 more, 615 of 615", "download boot loader OK",
                               "615 of 615 settings restored", "restore user settings complete"}));

    // In the backup, and written back after the load.
    const std::vector<std::string> backup = FileLines(m_setup->m_settingsBackupFile);
    EXPECT_NE(std::find(backup.begin(), backup.end(), "Terminal.Source=Source2"), backup.end());
    const SimUnit::Event reset = m_unit->EventsNamed("settings_reset").at(0);
    bool restored = false;
    for (const SimUnit::Event& e : m_unit->EventsNamed("setting"))
        restored = restored || (e["key"] == "Terminal.Source" && e["value"] == "Source2" &&
                                e["t"].get<long>() >= reset["t"].get<long>());
    EXPECT_TRUE(restored);
}

TEST_F(MainMcuProgrammer, AUnitThatStopsConfirmingDuringTheRestoreIsCountedAndEachSettingNamed)
{
    // The unit takes 600 settings, then no more.
    Start({"--model", "R544", "--confirm-settings", "600"});
    ASSERT_EQ(Run(), Outcome::Loaded);
    EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], "Program OK") << "the firmware itself loaded";
    EXPECT_TRUE(m_setup->m_mainLoaded);
    EXPECT_EQ(m_setup->m_settingsToRestore, 615);
    EXPECT_EQ(m_setup->m_settingsConfirmed, 600);
    EXPECT_TRUE(LoggedInOrder(
        {"restore user settings", "600 of 615 settings restored",
         "settings not restored: Zone3.Volume, Zone3.VolumeControl, Zone3.VolumeFixed",
         "settings not restored: Zone4.Mode, Zone4.Mute, Zone4.Source, Zone4.Volume, "
         "Zone4.VolumeControl, Zone4.VolumeFixed",
         "settings not restored: iPod.AudiobookSpeed, iPod.AutoConnect, iPod.Enabled, "
         "iPod.MenuTimeout, iPod.Repeat, iPod.Shuffle"}));
    EXPECT_FALSE(Logged("restore user settings complete"));
    // The backup the finished page can point to.
    EXPECT_FALSE(FileLines(m_setup->m_settingsBackupFile).empty());
}

TEST_F(MainMcuProgrammer, ASettingsFileCountsWhatTheUnitConfirmedNotWhatTheFileHeld)
{
    Start({"--model", "R544", "--confirm-settings", "0"});
    m_setup->m_restoreSettingsFile =
        m_unit->WriteFile("settings.txt", "Main.Volume=-12\nZone2.Source=4\nZone2.Mute=On\n");
    m_setup->m_loadModule[MODULE_MAIN] = false;
    ASSERT_EQ(Run(), Outcome::Loaded);
    EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], "Settings restored: 0");
    EXPECT_EQ(m_setup->m_settingsToRestore, 3);
    EXPECT_EQ(m_setup->m_settingsConfirmed, 0);
    EXPECT_TRUE(LoggedInOrder({"0 of 3 settings restored", "settings not restored: Main.Volume",
                               "settings not restored: Zone2.Mute, Zone2.Source"}));
    EXPECT_FALSE(Logged("restore user settings complete"));
    ASSERT_FALSE(m_feedback.statuses.empty());
    EXPECT_EQ(m_feedback.statuses.back(), "Not every user setting was restored");
}

TEST_F(MainMcuProgrammer, AWriteThatFailsEndsTheAttemptAtOnce)
{
    // The unit's end of the cable goes away (an adapter pulled) while the image
    // goes out: no waiting for acknowledgements that cannot come.
    Start({"--model", "R544"});
    m_setup->m_fast = true;
    m_feedback.onProgress = [this](size_t count)
    {
        if (count == 3)
        {
            EXPECT_TRUE(m_unit->Stop());
        }
    };
    m_feedback.answers = {[] { return false; }};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(), Outcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8))
        << "an acknowledgement's 10 s were waited out";
    EXPECT_TRUE(
        LoggedInOrder({"writing to the unit failed", "programming error", "retry canceled"}));
    EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], "Program Error");
    Fresh();

    // And while the settings go back: the rest count as not restored.
    Start({"--model", "R544"});
    m_feedback.onProgress = [this](size_t count)
    {
        if (count == 193 + 10) // the image's 193 gauge values, then the restore's
        {
            EXPECT_TRUE(m_unit->Stop());
        }
    };
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(), Outcome::Loaded);
    EXPECT_EQ(m_setup->m_moduleResult[MODULE_MAIN], "Program OK");
    EXPECT_EQ(m_setup->m_settingsToRestore, 615);
    EXPECT_LT(m_setup->m_settingsConfirmed, 10);
    EXPECT_TRUE(LoggedInOrder(
        {"restore user settings stopped: writing to the unit failed",
         std::to_string(m_setup->m_settingsConfirmed) + " of 615 settings restored"}));
    EXPECT_FALSE(Logged("restore user settings complete"));
}

} // namespace
