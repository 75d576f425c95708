// Every failure the simulated unit can inject into a module load, end to end:
// the real program started with a module file and -fast against a unit that
// fails in one way, the retry question answered with Escape (stop the loads),
// and then what the user is left with: the log line that says what went wrong,
// the exit status (1: a module did not load, the finished page's result), no
// hang and no crash, and a unit whose user settings were not lost.
//
// Besides the loaders' own failures: a unit that goes away in the middle of a
// load (its end of the cable closed), one that floods the line with lines of
// its own or sends bytes that are no line at all, and one switched off and on
// in the middle of a main image, after which a retry loads the image through
// the boot ROM and writes the user's settings back.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SRecordText.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace rxx4test
{
namespace
{

const char* const RETRY_QUESTION = "Firmware Load Error - Retry?";

class FaultMatrix : public E2eTest
{
protected:
    // The module option and file for a loader of the simulated unit.
    std::vector<std::string> ModuleArgs(const std::string& module) const
    {
        if (module == "MCU")
            return {"-mcu", m_mcuFile};
        if (module == "DSP")
        {
            std::string text = "DSP image,master.txt\n";
            for (int i = 1; i <= 100; ++i)
                text += "0x" + std::to_string(10000000 + i * 7) + ",\n";
            return {"-dsp", WriteTestFile(m_folder, "master.txt", text)};
        }
        if (module == "ZN782")
        {
            std::string image(524288, '\0');
            for (size_t i = 0; i < image.size(); ++i)
                image[i] = static_cast<char>((i * 31 + i / 4096) & 0xFF);
            return {"-hx400", WriteTestFile(m_folder, "hx400.bin", image)};
        }
        // ZN782M: one changed sector on an erased board.
        const std::vector<uint8_t> mark(16, 0x5A);
        const std::string text =
            "S0030000FC\n" + S2Record(0x100000 + 5 * 65536 + 1000, mark) + "\n";
        return {"-hx450", WriteTestFile(m_folder, "hx450.s28", text)};
    }
};

// Whether the unit injected the fault of that name.
bool HasFault(const SimUnit& unit, const std::string& name)
{
    for (const SimUnit::Event& e : unit.EventsNamed("fault"))
        if (e["name"] == name)
            return true;
    return false;
}

// A user setting the unit holds besides its factory value; the loads below
// must leave it there (or write it back).
const char* const kOwnerVolume = "-35";

// The unit's Main.Volume after the run: the owner's value unless the unit
// went back to its factory settings, then the last value written after that.
std::string VolumeAfterRun(const SimUnit& unit)
{
    long resetAt = -1;
    for (const SimUnit::Event& e : unit.EventsNamed("settings_reset"))
        resetAt = e["t"].get<long>();
    if (resetAt < 0)
        return kOwnerVolume;
    std::string volume = "factory";
    for (const SimUnit::Event& e : unit.EventsNamed("setting"))
        if (e["t"].get<long>() >= resetAt && e["key"] == "Main.Volume")
            volume = e["value"];
    return volume;
}

struct FaultRow
{
    const char* name;
    const char* module;             // the loader that is started
    const char* scenario;           // the unit's faults (a JSON object)
    std::vector<std::string> lines; // the log lines that tell what happened, in order
    // Whether the unit's user settings survive: a main image that went over
    // (even a bad one) leaves the unit at its factory settings, and a run with
    // -fast that was stopped writes nothing back (the backup on the PC, written
    // before the load in a normal run, is the user's way back then).
    bool keepsSettings = true;
};

void PrintTo(const FaultRow& row, std::ostream* os)
{
    *os << row.name;
}

class LoaderFaults : public FaultMatrix, public testing::WithParamInterface<FaultRow>
{
};

// One attempt fails as the row says; Escape stops the loads; the run ends by
// itself with status 1 and the unit keeps its settings.
TEST_P(LoaderFaults, FailTheLoadWithTheirLogLineAndEndTheRun)
{
    const FaultRow& row = GetParam();
    nlohmann::json scenario = nlohmann::json::parse(row.scenario);
    scenario["settings"] = {{"Main.Volume", kOwnerVolume}};
    SimUnit unit(scenario);
    ASSERT_TRUE(unit.IsRunning());
    std::vector<std::string> args = {"-com", unit.LinkPath(), "-fast"};
    const std::vector<std::string> module = ModuleArgs(row.module);
    args.insert(args.end(), module.begin(), module.end());
    LoaderProcess loader(args, Env());
    ASSERT_TRUE(loader.IsRunning());

    const Window question = loader.WaitForWindow(RETRY_QUESTION, 30000);
    ASSERT_NE(question, 0u) << "no retry question; log:\n" << Joined(loader.LogMessages());
    loader.TypeKeys(question, {"Escape"});
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 30000)) << "the program hung after the answer";
    EXPECT_EQ(status, 1) << "a module that did not load fails the run";

    const std::vector<std::string> log = loader.LogMessages();
    std::vector<std::string> expected = row.lines;
    // The main step's own word for a stop; the module steps share another.
    expected.push_back(std::string(row.module) == "MCU" ? "retry canceled" : "terminate selected");
    EXPECT_TRUE(InOrder(log, expected)) << Joined(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "retry selected"), 0);
    if (row.keepsSettings)
    {
        EXPECT_EQ(VolumeAfterRun(unit), kOwnerVolume);
    }
    // The program never overran a loader's window, whatever went wrong.
    for (const SimUnit::Event& e : unit.EventsNamed("fault"))
        EXPECT_NE(e["name"], "window") << e.dump();
}

const FaultRow kLoaderFaults[] = {
    // Main MCU, normal path (a refused hand-over: MainLoad.CancelAfterAFailedLoad...).
    {"McuBlockNotAcknowledged",
     "MCU",
     R"({"drop_ack": {"loader": "MCU", "index": 3}})",
     {"start main upgrade", "download boot loader OK", "programming error"},
     false},
    {"McuChecksumDifferent",
     "MCU",
     R"({"wrong_checksum": "MCU"})",
     {"start main upgrade", "download boot loader OK", "checksum error"},
     false},
    {"McuChecksumMissing",
     "MCU",
     R"({"no_checksum": "MCU"})",
     {"start main upgrade", "download boot loader OK", "program OK", "timeout reading checksum",
      "checksum error"},
     false},
    // Main MCU through the boot ROM (the unit in recovery mode).
    {"RomNoSpeedEcho",
     "MCU",
     R"({"recovery": true, "rom_ignore": "B4"})",
     {"start main recover", "error setting boot loader to 115200"}},
    {"RomIdCodeNotVerified",
     "MCU",
     R"({"recovery": true, "id_code": "11223344556677"})",
     {"start main recover", "read invalid boot loader status: *"}},
    {"RomLoaderNotAnnounced",
     "MCU",
     R"({"recovery": true, "no_announce": true})",
     {"start main recover", "download boot loader error"}},
    // DSP (a wrong checksum: RetryAnswers.DecideWhatFollowsAFailedLoad).
    {"DspHandOverRefused",
     "DSP",
     R"({"refuse_upgrade": true})",
     {"start DSP upgrade", "download boot loader error"}},
    {"DspLoaderNotReady",
     "DSP",
     R"({"drop_ack": {"loader": "DSP", "index": 0}})",
     {"start DSP upgrade", "download boot loader OK", "download error image 1"}},
    // ZN782 video board.
    {"Zn782HandOverRefused",
     "ZN782",
     R"({"refuse_upgrade": true})",
     {"start HX400 upgrade", "download boot loader error"}},
    {"Zn782NoOkAfterStart",
     "ZN782",
     R"({"drop_ack": {"loader": "ZN782", "index": 0}})",
     {"start HX400 upgrade", "download boot loader OK", "error initiating program mode"}},
    {"Zn782BlockNotAcknowledged",
     "ZN782",
     R"({"drop_ack": {"loader": "ZN782", "index": 5}})",
     {"start HX400 upgrade", "download boot loader OK", "programming error"}},
    {"Zn782ChecksumDifferent",
     "ZN782",
     R"({"wrong_checksum": "ZN782"})",
     {"start HX400 upgrade", "download boot loader OK", "checksum error"}},
    {"Zn782ChecksumMissing",
     "ZN782",
     R"({"no_checksum": "ZN782"})",
     {"start HX400 upgrade", "download boot loader OK", "program OK", "checksum error"}},
    // ZN782M video board.
    {"Zn782mHandOverRefused",
     "ZN782M",
     R"({"refuse_upgrade": true})",
     {"start HX450 upgrade", "download boot loader error"}},
    {"Zn782mCurrentCrcsMissing",
     "ZN782M",
     R"({"missing_sector_crcs": {"phase": "before", "count": 50}})",
     {"start HX450 upgrade", "download boot loader OK", "error reading current checksums"}},
    {"Zn782mNoOkAfterMap",
     "ZN782M",
     R"({"drop_ack": {"loader": "ZN782M", "index": 0}})",
     {"start HX450 upgrade", "download boot loader OK", "error initiating program mode"}},
    {"Zn782mSectorChecksumDifferent",
     "ZN782M",
     R"({"wrong_checksum": {"loader": "ZN782M", "sector": 5}})",
     {"start HX450 upgrade", "download boot loader OK", "checksum error"}},
    {"Zn782mFinalCrcsMissing",
     "ZN782M",
     R"({"missing_sector_crcs": {"phase": "after", "count": 50}})",
     {"start HX450 upgrade", "download boot loader OK", "checksum error"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, LoaderFaults, testing::ValuesIn(kLoaderFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Switched off in the middle of the main image, the unit is left with its boot
// ROM only, and here the ROM does not take the synchronisation either: the
// retry finds neither the boot ROM nor a main firmware that names its model,
// fails without a line of its own, the question comes again, and Cancel ends
// the run.
TEST_F(FaultMatrix, PowerCycleThatBringsBackNeitherBootRomNorModelAsksAgain)
{
    SimUnit unit(nlohmann::json::parse(R"({"ack_delay_ms": 50, "rom_ignore": "B0"})"));
    ASSERT_TRUE(unit.IsRunning());
    std::vector<std::string> args = {"-com", unit.LinkPath(), "-fast"};
    const std::vector<std::string> module = ModuleArgs("MCU");
    args.insert(args.end(), module.begin(), module.end());
    LoaderProcess loader(args, Env());
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(unit.WaitForEvent("block", 60000, nullptr,
                                  [](const SimUnit::Event& e) { return e["n"] == 20; }));
    ASSERT_TRUE(unit.PowerCycle());

    Window question = loader.WaitForWindow(RETRY_QUESTION, 30000);
    ASSERT_NE(question, 0u) << Joined(loader.LogMessages());
    loader.TypeKeys(question, {"Return"});
    ASSERT_TRUE(loader.WaitForLogMessage("retry selected", 10000));
    // The retry's own box (a new window; the first one may linger a moment).
    const Window first = question;
    for (int i = 0; i < 60 && (question == 0 || question == first); ++i)
        question = loader.WaitForWindow(RETRY_QUESTION, 500);
    ASSERT_NE(question, first) << Joined(loader.LogMessages());
    ASSERT_NE(question, 0u) << Joined(loader.LogMessages());
    loader.TypeKeys(question, {"Escape"});
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 30000)) << "the program hung";
    EXPECT_EQ(status, 1);

    const std::vector<std::string> log = loader.LogMessages();
    EXPECT_TRUE(InOrder(
        log, {"start main upgrade", "programming error", "retry selected", "retry canceled"}))
        << Joined(log);
    // The retry tried the boot ROM, which ignored it, and loaded nothing.
    EXPECT_TRUE(HasFault(unit, "rom_ignore"));
    EXPECT_EQ(unit.EventsNamed("upgrade_request").size(), 1u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "synced with Renesas boot loader"), 0);
}

// A DSP loader that never reports its checksums: the program waits twice the
// board's flash time and fails the load. A wizard run takes that time from the
// catalogue (KD600: 4 s); a -dsp file has none and would wait a minute.
TEST_F(FaultMatrix, DspChecksumMissingFailsTheLoad)
{
    SimUnit unit({"--model", "R544", "--build", "R544_ZN782M_XM", "--config", "00000100",
                  "--main-version", "v1.41", "--dsp-version", "v1.00", "--video-version", "v1.11",
                  "--no-checksum", "DSP"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-auto", "-com", unit.LinkPath()}, Env());
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(loader.AcceptAgreement());
    const Window wizard = loader.WaitForWindow(WIZARD);
    ASSERT_NE(wizard, 0u);
    ASSERT_TRUE(loader.WaitForLogMessage("video version: v1.11", 30000));
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: DSP="));
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: Video Config = "));
    // Only the DSP is older than the catalogue's: its Next starts the load.
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "start DSP upgrade"));
    const Window question = loader.WaitForWindow(RETRY_QUESTION, 60000);
    ASSERT_NE(question, 0u) << Joined(loader.LogMessages());
    loader.TypeKeys(question, {"Escape"});
    ASSERT_TRUE(loader.WaitForLogMessage("terminate selected", 10000));

    const std::vector<std::string> log = loader.LogMessages();
    EXPECT_TRUE(InOrder(log, {"start DSP upgrade", "download boot loader OK", "download OK image 1",
                              "download OK image 2", "checksum error image 1"}))
        << Joined(log);
    EXPECT_TRUE(HasFault(unit, "no_checksum"));
    int status = -2;
    ASSERT_TRUE(CloseFinishedPage(loader, wizard, &status)) << "the program hung";
}

// The unit goes away in the middle of an image (its end of the cable closed):
// the attempt fails, the question comes, and Escape ends the run.
TEST_F(FaultMatrix, UnitGoneMidLoadFailsTheAttemptWithoutAHang)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    std::vector<std::string> args = {"-com", unit.LinkPath(), "-fast"};
    const std::vector<std::string> module = ModuleArgs("ZN782");
    args.insert(args.end(), module.begin(), module.end());
    LoaderProcess loader(args);
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(unit.WaitForEvent("block", 30000, nullptr,
                                  [](const SimUnit::Event& e) { return e["n"] == 40; }));
    unit.Stop();
    const Window question = loader.WaitForWindow(RETRY_QUESTION, 30000);
    ASSERT_NE(question, 0u) << Joined(loader.LogMessages());
    loader.TypeKeys(question, {"Escape"});
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 30000)) << "the program hung";
    EXPECT_EQ(status, 1);
    const std::vector<std::string> log = loader.LogMessages();
    // The log says why: the port went away, not only that the image failed.
    EXPECT_TRUE(InOrder(log, {"start HX400 upgrade", "download boot loader OK",
                              "port " + unit.LinkPath() +
                                  " went away: the device failed or hung up (a USB adapter "
                                  "unplugged?)",
                              "terminate selected"}))
        << Joined(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "HX400 upgrade completed successfully"), 0);
}

// Lines the program did not ask for, often and between the answers, or bytes
// that are no text at all: detection, the hand-over and the load still work.
TEST_F(FaultMatrix, NoiseBetweenTheAnswersDoesNotStopALoad)
{
    struct Case
    {
        const char* name;
        const char* scenario;
    };
    const Case cases[] = {
        {"flood", R"({"unsolicited": ["Main.Volume=-20", "Zone2.Power=Off"],
                      "unsolicited_every_ms": 5})"},
        {"garbage", "{\"unsolicited\": [\"\\u0001\\u0007\\u001b[0m\\u007f~~\\u0000\\u00fe\"],"
                    " \"unsolicited_every_ms\": 50}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SimUnit unit(nlohmann::json::parse(c.scenario));
        ASSERT_TRUE(unit.IsRunning());
        std::vector<std::string> args = {"-com", unit.LinkPath(), "-fast"};
        const std::vector<std::string> module = ModuleArgs("DSP");
        args.insert(args.end(), module.begin(), module.end());
        LoaderProcess loader(args);
        ASSERT_TRUE(loader.IsRunning());
        int status = -2;
        ASSERT_TRUE(loader.WaitForExit(&status, 60000)) << Joined(loader.LogMessages());
        EXPECT_EQ(status, 0) << Joined(loader.LogMessages());
        EXPECT_FALSE(unit.EventsNamed("unsolicited").empty());
        const std::vector<std::string> log = loader.LogMessages();
        EXPECT_TRUE(InOrder(log, {"start DSP upgrade", "download boot loader OK",
                                  "DSP upgrade completed successfully"}))
            << Joined(log);
    }
}

// Switched off and on in the middle of the main image: the unit is left with
// its boot ROM only. The attempt fails, Yes retries through the boot ROM, and
// the settings read before the first attempt are written back after the good one.
TEST_F(FaultMatrix, PowerCycleMidMainLoadRetriesThroughTheBootRomAndKeepsTheSettings)
{
    // Late acknowledgements stretch the image's 192 blocks over about a second,
    // so the switch at block 20 lands in the middle of it, however fast the pty.
    SimUnit unit({"--model", "R544", "--set", std::string("Main.Volume=") + kOwnerVolume, "--set",
                  "Zone3.Mode=Zone", "--ack-delay-ms", "50"});
    ASSERT_TRUE(unit.IsRunning());
    const std::vector<std::string> module = ModuleArgs("MCU");
    std::vector<std::string> args = {"-com", unit.LinkPath()};
    args.insert(args.end(), module.begin(), module.end());
    LoaderProcess loader(args, Env());
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(unit.WaitForEvent("block", 60000, nullptr,
                                  [](const SimUnit::Event& e) { return e["n"] == 20; }));
    ASSERT_TRUE(unit.PowerCycle());
    const Window question = loader.WaitForWindow(RETRY_QUESTION, 30000);
    ASSERT_NE(question, 0u) << Joined(loader.LogMessages());
    loader.TypeKeys(question, {"Return"});
    ASSERT_TRUE(loader.WaitForLogMessage("restore user settings complete", 60000))
        << Joined(loader.LogMessages());
    const std::vector<std::string> log = loader.LogMessages();
    EXPECT_TRUE(InOrder(log, {"start main upgrade", "retrieve current user settings",
                              "programming error", "retry selected",
                              "main upgrade completed successfully", "restore user settings"}))
        << Joined(log);
    EXPECT_FALSE(unit.EventsNamed("rom_download").empty()) << "the retry went through the boot ROM";
    EXPECT_EQ(VolumeAfterRun(unit), kOwnerVolume);

    // The finished page follows after the restore's pause; there the close box
    // ends the program without a question.
    const Window wizard = loader.WaitForWindow(WIZARD, 10000);
    ASSERT_NE(wizard, 0u);
    int status = -2;
    ASSERT_TRUE(CloseFinishedPage(loader, wizard, &status)) << "the program hung at the end";
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace rxx4test
