// DSP and video board loads, end to end: the real program started with module
// files and -fast (it closes by itself when done) against the simulated unit;
// what went over the cable is read from the unit's event log and the byte
// trace, what the program made of it from its log. The retry question is
// answered with keys, as a user answers it.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SRecordText.h"
#include "SimUnit.h"
#include "TraceText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace rxx4test
{
namespace
{

const char* const RETRY_QUESTION = "Firmware Load Error - Retry?";
constexpr size_t kSector = 65536;
constexpr size_t kZn782mImage = 112 * kSector;

class ModuleLoads : public E2eTest
{
protected:
    // A DSP word list of count words made from seed.
    std::string WordList(const std::string& name, size_t count, uint32_t seed) const
    {
        std::string text = "DSP image," + name + "\n";
        char line[32];
        uint32_t x = seed;
        for (size_t i = 0; i < count; ++i)
        {
            x = x * 1664525u + 1013904223u;
            std::snprintf(line, sizeof line, "0x%08X,\n", x);
            text += line;
        }
        return WriteTestFile(m_folder, name, text);
    }

    // A raw ZN782 image file.
    std::string Zn782File() const
    {
        std::string image(524288, '\0');
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>((i * 31 + i / 4096) & 0xFF);
        return WriteTestFile(m_folder, "hx400.bin", image);
    }

    // A ZN782M S-record file: erased flash with a mark written into each of sectors.
    std::string Zn782mFile(const std::vector<unsigned>& sectors) const
    {
        std::string text = "S0030000FC\n";
        for (unsigned s : sectors)
            text += S2Record(static_cast<uint32_t>(0x100000 + s * kSector + 1000), Mark(s)) + "\n";
        return WriteTestFile(m_folder, "hx450.s28", text);
    }

    // The same image as the board's raw flash content.
    std::string Zn782mFlashFile(const std::vector<unsigned>& sectors) const
    {
        std::string flash(kZn782mImage, '\xFF');
        for (unsigned s : sectors)
        {
            const std::vector<uint8_t> mark = Mark(s);
            flash.replace(s * kSector + 1000, mark.size(), std::string(mark.begin(), mark.end()));
        }
        return WriteTestFile(m_folder, "flash.bin", flash);
    }

    static std::vector<uint8_t> Mark(unsigned sector)
    {
        std::vector<uint8_t> bytes(16);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(sector * 16 + i + 1);
        return bytes;
    }

    // Runs the program on unit's cable with args after "-com <link> -fast",
    // until it closes by itself.
    static void Run(LoaderProcess& loader, int* exitStatus = nullptr)
    {
        ASSERT_TRUE(loader.IsRunning());
        int status = 0;
        ASSERT_TRUE(loader.WaitForExit(&status, 60000)) << "the program did not close by itself";
        if (exitStatus != nullptr)
            *exitStatus = status;
    }

    static std::vector<std::string> Args(const SimUnit& unit, std::vector<std::string> more)
    {
        std::vector<std::string> args = {"-com", unit.LinkPath(), "-fast"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // The log from the line `first` to the line `last`, both included
    // (empty when first is not there).
    static std::vector<std::string> LogSpan(const LoaderProcess& loader, const std::string& first,
                                            const std::string& last)
    {
        const std::vector<std::string> log = loader.LogMessages();
        const auto start = std::find(log.begin(), log.end(), first);
        if (start == log.end())
            return {};
        auto end = std::find(start, log.end(), last);
        return std::vector<std::string>(start, end == log.end() ? end : end + 1);
    }

    static size_t Count(const std::vector<std::string>& log, const std::string& line)
    {
        return static_cast<size_t>(std::count(log.begin(), log.end(), line));
    }
};

struct DspCase
{
    const char* name;
    bool master;
    bool slave;
    int mask;
};

void PrintTo(const DspCase& c, std::ostream* os)
{
    *os << c.name;
}

class DspLoads : public ModuleLoads, public testing::WithParamInterface<DspCase>
{
};

TEST_P(DspLoads, TheMaskNamesTheDspsAndEveryImageComesBackSummed)
{
    const DspCase& c = GetParam();
    SimUnit unit({"--dsp-burn-ms", "500"});
    ASSERT_TRUE(unit.IsRunning());
    std::vector<std::string> args = {"-dsp", c.master ? WordList("master.txt", 700, 1) : "NULL"};
    if (c.slave)
        args.push_back(WordList("slave.txt", 300, 2));
    LoaderProcess loader(Args(unit, args));
    Run(loader);

    const std::vector<SimUnit::Event> masks = unit.EventsNamed("dsp_mask");
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0]["mask"], c.mask);
    const size_t images = (c.master ? 1 : 0) + (c.slave ? 1 : 0);
    const std::vector<SimUnit::Event> received = unit.EventsNamed("dsp_image");
    ASSERT_EQ(received.size(), images);
    EXPECT_EQ(received.front()["words"], c.master ? 700 : 300);
    EXPECT_EQ(received.back()["words"], c.slave ? 300 : 700);

    std::vector<std::string> expected = {"start DSP upgrade", "download boot loader OK",
                                         std::to_string(images) + " image(s) to download"};
    for (size_t i = 1; i <= images; ++i)
        expected.push_back("download OK image " + std::to_string(i));
    for (size_t i = 1; i <= images; ++i)
        expected.push_back("checksum OK image " + std::to_string(i));
    expected.push_back("DSP upgrade completed successfully");
    EXPECT_EQ(LogSpan(loader, "start DSP upgrade", "DSP upgrade completed successfully"), expected);
}

const DspCase kDspCases[] = {
    {"MasterOnly", true, false, 0x01},
    {"MasterAndSlave", true, true, 0x03},
    {"NullMasterLoneSlave", false, true, 0x02},
};

INSTANTIATE_TEST_SUITE_P(Files, DspLoads, testing::ValuesIn(kDspCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleLoads, ZN782TakesTheWholeImage)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader(Args(unit, {"-hx400", Zn782File()}));
    Run(loader);
    EXPECT_EQ(
        LogSpan(loader, "start HX400 upgrade", "HX400 upgrade completed successfully"),
        (std::vector<std::string>{"start HX400 upgrade", "download boot loader OK", "program OK",
                                  "checksum OK", "HX400 upgrade completed successfully"}));
    EXPECT_EQ(unit.EventsNamed("block").size(), 4096u);
    EXPECT_TRUE(unit.EventsNamed("fault").empty());
}

TEST_F(ModuleLoads, ZN782MTakesTheChangedSectorsInOrder)
{
    SimUnit unit; // erased flash: the two marked sectors differ
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader(Args(unit, {"-hx450", Zn782mFile({7, 3})}));
    Run(loader);
    EXPECT_EQ(LogSpan(loader, "start HX450 upgrade", "HX450 upgrade completed successfully"),
              (std::vector<std::string>{"start HX450 upgrade", "download boot loader OK",
                                        "2 sector(s) to program", "program OK", "checksums OK",
                                        "HX450 upgrade completed successfully"}));
    std::vector<unsigned> written;
    for (const SimUnit::Event& sector : unit.EventsNamed("sector"))
        written.push_back(sector["n"].get<unsigned>());
    EXPECT_EQ(written, (std::vector<unsigned>{3, 7}));
    const std::vector<SimUnit::Event> blocks = unit.EventsNamed("block");
    ASSERT_EQ(blocks.size(), 1024u);
    EXPECT_EQ(blocks.front()["offset"], 3 * kSector);
    EXPECT_EQ(blocks[511]["offset"], 4 * kSector - 128);
    EXPECT_EQ(blocks[512]["offset"], 7 * kSector);
}

TEST_F(ModuleLoads, ZN782MHoldingTheImageCostsAKilobyteOnTheWire)
{
    SimUnit unit({"--zn782m-flash", Zn782mFlashFile({5, 90})});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader(Args(unit, {"-hx450", Zn782mFile({5, 90}), "-trace", "trace.txt"}));
    Run(loader);
    EXPECT_EQ(LogSpan(loader, "start HX450 upgrade", "HX450 upgrade completed successfully"),
              (std::vector<std::string>{"start HX450 upgrade", "download boot loader OK",
                                        "0 sector(s) to program", "program OK", "checksums OK",
                                        "HX450 upgrade completed successfully"}));
    EXPECT_TRUE(unit.EventsNamed("block").empty());
    EXPECT_EQ(unit.EventsNamed("sector_crcs").size(), 2u);

    // After the loader: the start byte and an empty map out; 112 CRCs, "OK"
    // and 112 CRCs back.
    const std::vector<std::string> trace = FileLines(loader.Dir() + "/trace.txt");
    const std::string sent = TracedBytes(trace, unit.LinkPath(), "->");
    const std::string received = TracedBytes(trace, unit.LinkPath(), "<-");
    const std::string handOver = "Main.Upgrade=Boot\r";
    const size_t boot = sent.rfind(handOver);
    ASSERT_NE(boot, std::string::npos);
    const size_t afterLoader = boot + handOver.size() + 2443;
    ASSERT_LE(afterLoader, sent.size());
    EXPECT_EQ(sent.substr(afterLoader), std::string(1 + 112, '\0'));
    const std::string announce = "Main.Upgrade=ZN782M\r";
    const size_t ready = received.rfind(announce);
    ASSERT_NE(ready, std::string::npos);
    size_t back = ready + announce.size();
    while (back < received.size() && received[back] == '\n')
        ++back; // the line's end, as the unit sends it
    EXPECT_EQ(received.size() - back, 112 * 4 + 2 + 112 * 4);
    EXPECT_EQ(received.substr(back + 448, 2), "OK");
}

// The retry question after a DSP load whose checksum was wrong once, with a
// ZN782 load to follow.
struct RetryCase
{
    const char* name;
    const char* key;
    const char* logged;
    size_t dspAttempts;
    bool dspLoaded;
    bool videoLoaded;
};

void PrintTo(const RetryCase& c, std::ostream* os)
{
    *os << c.name;
}

class RetryAnswers : public ModuleLoads, public testing::WithParamInterface<RetryCase>
{
};

TEST_P(RetryAnswers, DecideWhatFollowsAFailedLoad)
{
    const RetryCase& c = GetParam();
    SimUnit unit(nlohmann::json{{"wrong_checksum", {{"loader", "DSP"}, {"times", 1}}}});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader(
        Args(unit, {"-dsp", WordList("master.txt", 100, 3), "-hx400", Zn782File()}));
    ASSERT_TRUE(loader.IsRunning());
    const Window question = loader.WaitForWindow(RETRY_QUESTION, 30000);
    ASSERT_NE(question, 0u);
    loader.TypeKeys(question, {c.key});
    int status = -2;
    Run(loader, &status);
    // A run that closes by itself fails unless every module it was given loaded.
    EXPECT_EQ(status, c.dspLoaded && c.videoLoaded ? 0 : 1);

    const std::vector<std::string> log = loader.LogMessages();
    EXPECT_EQ(Count(log, "checksum error image 1"), 1u);
    EXPECT_EQ(Count(log, c.logged), 1u);
    EXPECT_EQ(Count(log, "start DSP upgrade"), c.dspAttempts);
    EXPECT_EQ(Count(log, "DSP upgrade completed successfully"), c.dspLoaded ? 1u : 0u);
    EXPECT_EQ(Count(log, "HX400 upgrade completed successfully"), c.videoLoaded ? 1u : 0u);
    EXPECT_EQ(Count(log, "start HX400 upgrade"), c.videoLoaded ? 1u : 0u);
}

// A module that never loads, whatever its kind, fails the exit status of a run
// that closes by itself; loaded, the same run exits with 0.
TEST_F(ModuleLoads, EachModuleKindThatFailsFailsTheExitStatus)
{
    struct Case
    {
        const char* loader; // the simulated loader that reports a wrong checksum
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"MCU", {"-mcu", m_mcuFile}},
        {"DSP", {"-dsp", WordList("master.txt", 100, 3)}},
        {"ZN782", {"-hx400", Zn782File()}},
        {"ZN782M", {"-hx450", Zn782mFile({5})}},
    };
    for (const Case& c : cases)
    {
        for (bool fails : {true, false})
        {
            SCOPED_TRACE(std::string(c.loader) + (fails ? " failing" : " loading"));
            SimUnit unit(fails ? std::vector<std::string>{"--wrong-checksum", c.loader}
                               : std::vector<std::string>{});
            ASSERT_TRUE(unit.IsRunning());
            LoaderProcess loader(Args(unit, c.args));
            if (fails)
            {
                // Cancel stops the loads: the summary follows and the run ends.
                const Window question = loader.WaitForWindow(RETRY_QUESTION, 30000);
                ASSERT_NE(question, 0u);
                loader.TypeKeys(question, {"Escape"});
            }
            int status = -2;
            Run(loader, &status);
            EXPECT_EQ(status, fails ? 1 : 0);
        }
    }
}

const RetryCase kRetryCases[] = {
    // Yes is the default button.
    {"ReturnRetries", "Return", "retry selected", 2, true, true},
    {"NoSkipsToTheNextModule", "alt+n", "skip step selected", 1, false, true},
    {"EscapeStopsAllLoads", "Escape", "terminate selected", 1, false, false},
};

INSTANTIATE_TEST_SUITE_P(Keys, RetryAnswers, testing::ValuesIn(kRetryCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rxx4test
