// The DSP board's load against the simulated unit: the mask byte, the images
// as the loader asks for them, words most significant byte first (the unit's
// sums would differ otherwise), the checksums after the last image, the gauge
// and the failures.

#include "CDspProgrammer.h"
#include "CUpgradeDataDSP.h"
#include "LoadFeedbackRecorder.h"
#include "LoaderImages.h"
#include "LogCapture.h"
#include "PtyPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using rxx4test::LoadFeedbackRecorder;
using rxx4test::LogCapture;
using rxx4test::SimUnit;
using rxx4test::Texts;
using rxx4test::UnitCable;

namespace
{

using Words = std::vector<uint32_t>;

// Words whose bytes all differ, so a byte sent in the wrong place changes the sum.
Words Pattern(uint32_t count, uint32_t seed)
{
    Words words(count);
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t& w : words)
    {
        x = x * 1664525u + 1013904223u;
        w = x;
    }
    return words;
}

// The loader's checksum, worked out here on its own.
uint32_t UnitSum(const Words& words)
{
    uint64_t sum = 0;
    for (uint32_t w : words)
        sum += w;
    const uint32_t low = static_cast<uint32_t>(sum);
    return low == 0 ? 0xABCD1234u : low;
}

// A word-list file as the command line names it: a header line, one word a line.
std::string WordList(const SimUnit& unit, const std::string& name, const Words& words)
{
    std::string text = "// test image\nDSP image," + name + "\n";
    char line[32];
    for (uint32_t w : words)
    {
        std::snprintf(line, sizeof line, "0x%08X,\n", w);
        text += line;
    }
    return unit.WriteFile(name + ".txt", text);
}

struct ImageSetCase
{
    const char* name;
    Words master; // empty: the master file is "NULL"
    Words slave;  // empty: no slave file
    int mask;
    const char* phases;
};

void PrintTo(const ImageSetCase& c, std::ostream* os)
{
    *os << c.name;
}

const ImageSetCase kImageSets[] = {
    {"MasterOnly", Pattern(600, 1), {}, 0x01, "phases 0.9 0.1"},
    {"MasterAndSlave", Pattern(300, 2), Pattern(257, 3), 0x03, "phases 0.5 0.4 0.1"},
    {"LoneSlave", {}, Pattern(10, 4), 0x02, "phases 0.9 0.1"},
    // 1 + 0xFFFFFFFF + 5 + 0xFFFFFFFB is 2^33: the sum is 0, its stand-in comes back.
    {"WordsSummingToZero", {1, 0xFFFFFFFFu, 5, 0xFFFFFFFBu}, {}, 0x01, "phases 0.9 0.1"},
};

class DspImageSets : public ::testing::TestWithParam<ImageSetCase>
{
};

TEST_P(DspImageSets, EachImageFollowsTheLoadersOkAndItsSumComesBack)
{
    const ImageSetCase& c = GetParam();
    UnitCable cable({});
    ASSERT_TRUE(cable.Ok());
    CUpgradeDataDSP data;
    ASSERT_TRUE(data.LoadFile(
        c.master.empty() ? wxString("NULL") : wxString(WordList(cable.unit, "m", c.master)), 0));
    if (!c.slave.empty())
    {
        ASSERT_TRUE(data.LoadFile(WordList(cable.unit, "s", c.slave), 1));
    }

    LoadFeedbackRecorder feedback;
    LogCapture log;
    wxString result;
    CDspProgrammer programmer(cable.port, data, feedback);
    EXPECT_TRUE(programmer.Load(result));
    EXPECT_EQ(result, "Program OK");

    std::vector<Words> images;
    if (!c.master.empty())
        images.push_back(c.master);
    if (!c.slave.empty())
        images.push_back(c.slave);

    const std::vector<SimUnit::Event> masks = cable.unit.EventsNamed("dsp_mask");
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0]["mask"], c.mask);
    const std::vector<SimUnit::Event> received = cable.unit.EventsNamed("dsp_image");
    ASSERT_EQ(received.size(), images.size());
    for (size_t i = 0; i < images.size(); ++i)
    {
        EXPECT_EQ(received[i]["words"], images[i].size()) << "image " << i;
        EXPECT_EQ(received[i]["checksum"], UnitSum(images[i])) << "image " << i;
    }

    std::vector<std::string> expected = {"start DSP upgrade", "download boot loader OK",
                                         std::to_string(images.size()) + " image(s) to download"};
    for (size_t i = 1; i <= images.size(); ++i)
        expected.push_back("download OK image " + std::to_string(i));
    for (size_t i = 1; i <= images.size(); ++i)
        expected.push_back("checksum OK image " + std::to_string(i));
    expected.push_back("DSP upgrade completed successfully");
    EXPECT_EQ(Texts(log.Lines()), expected);

    // The gauge: one phase per image, then the flash write gliding over the
    // burn time (30 s without a catalogue row), then full.
    std::vector<std::string> steps = {c.phases, "started"};
    for (size_t i = 0; i < images.size(); ++i)
        steps.push_back("phase " + std::to_string(i));
    steps.insert(steps.end(), {"ended", "phase " + std::to_string(images.size()), "glide 100 30000",
                               "loaded DSP Firmware Loaded Successfully -1"});
    EXPECT_EQ(feedback.Steps(), steps);
    // The bytes written: count and words of every image.
    uint64_t total = 0;
    for (const Words& image : images)
        total += 4 + 4 * image.size();
    ASSERT_FALSE(feedback.acknowledged.empty());
    EXPECT_EQ(feedback.acknowledged.back(), total);
    EXPECT_EQ(feedback.lastTotal, total);
}

INSTANTIATE_TEST_SUITE_P(Files, DspImageSets, ::testing::ValuesIn(kImageSets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DspProgrammer, GaugeMovesBeforeEachChunkOf256Words)
{
    UnitCable cable({});
    ASSERT_TRUE(cable.Ok());
    CUpgradeDataDSP data;
    ASSERT_TRUE(data.LoadFile(WordList(cable.unit, "m", Pattern(600, 9)), 0));
    LoadFeedbackRecorder feedback;
    wxString result;
    ASSERT_TRUE(CDspProgrammer(cable.port, data, feedback).Load(result));
    // 600 words: chunks of 256, 256 and 88, each announced by the share
    // already sent; the bytes written follow each chunk.
    const std::vector<std::string> expected = {"phases 0.9 0.1", "started",     "phase 0",
                                               "progress 0",     "progress 42", "progress 85",
                                               "ended"};
    ASSERT_GE(feedback.calls.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(feedback.calls.begin(), feedback.calls.begin() + expected.size()),
        expected);
    EXPECT_EQ(feedback.acknowledged, (std::vector<uint64_t>{4 + 1024, 4 + 2048, 4 + 2400}));
}

TEST(DspProgrammer, BuiltInOneDspBoardSendsItsWholeImage)
{
    UnitCable cable({});
    ASSERT_TRUE(cable.Ok());
    CUpgradeDataDSP data;
    ASSERT_TRUE(data.SelectEntry(0)); // KD300: one DSP, 22 s to write
    LoadFeedbackRecorder feedback;
    wxString result;
    ASSERT_TRUE(CDspProgrammer(cable.port, data, feedback).Load(result));

    const std::vector<SimUnit::Event> masks = cable.unit.EventsNamed("dsp_mask");
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0]["mask"], 0x01);
    const std::vector<SimUnit::Event> received = cable.unit.EventsNamed("dsp_image");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["words"], 242209);
    EXPECT_EQ(received[0]["checksum"], CDspProgrammer::Checksum(data.GetImageWords(0), 242209));
    EXPECT_EQ(feedback.Steps(),
              (std::vector<std::string>{"phases 0.8 0.2", "started", "phase 0", "ended", "phase 1",
                                        "glide 100 22000",
                                        "loaded DSP Firmware Loaded Successfully -1"}));
    EXPECT_EQ(feedback.lastTotal, 4u + 968836u);
    // One gauge value per chunk of 256 words.
    EXPECT_EQ(feedback.calls.size() - feedback.Steps().size(), (242209u + 255u) / 256u);
}

struct DspFailureCase
{
    const char* name;
    std::vector<std::string> unitArgs;
    int catalogueRow; // -1: none (30 s to write)
    const char* result;
    std::vector<std::string> lastLines;
};

void PrintTo(const DspFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const DspFailureCase kDspFailures[] = {
    {"HandOverRefused", {"--refuse-upgrade"}, -1, "Error", {"download boot loader error"}},
    // The loader's "OK" before the slave image (its second "OK") never comes.
    {"NoOkBeforeTheSecondImage",
     {"--drop-ack", "DSP:1"},
     -1,
     "Program Error",
     {"download OK image 1", "download error image 2"}},
    {"WrongChecksum",
     {"--wrong-checksum", "DSP"},
     -1,
     "Checksum Error",
     {"download OK image 2", "checksum error image 1"}},
    // A two-DSP row: 4 s to write, so each checksum may take 8 s; this one takes 9.
    {"ChecksumLaterThanTwiceTheBurnTime",
     {"--dsp-burn-ms", "9000"},
     2,
     "Checksum Error",
     {"download OK image 2", "timeout reading checksum", "checksum error image 1"}},
};

class DspFailures : public ::testing::TestWithParam<DspFailureCase>
{
};

TEST_P(DspFailures, EndWithTheirTextAndLogLine)
{
    const DspFailureCase& c = GetParam();
    UnitCable cable(c.unitArgs);
    ASSERT_TRUE(cable.Ok());
    CUpgradeDataDSP data;
    ASSERT_TRUE(data.SelectEntry(c.catalogueRow));
    ASSERT_TRUE(data.LoadFile(WordList(cable.unit, "m", Pattern(40, 5)), 0));
    ASSERT_TRUE(data.LoadFile(WordList(cable.unit, "s", Pattern(30, 6)), 1));
    LoadFeedbackRecorder feedback;
    LogCapture log;
    wxString result;
    EXPECT_FALSE(CDspProgrammer(cable.port, data, feedback).Load(result));
    EXPECT_EQ(result, c.result);
    const std::vector<std::string> lines = Texts(log.Lines());
    ASSERT_GE(lines.size(), c.lastLines.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - c.lastLines.size(), lines.end()), c.lastLines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "DSP upgrade completed successfully"), 0);
}

INSTANTIATE_TEST_SUITE_P(Unit, DspFailures, ::testing::ValuesIn(kDspFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A unit whose loader says "OK" for the first image and then stops reading:
// the image's writes fill the line and one gives up. The attempt ends there,
// as "Program Error", not after each of the image's ~950 chunks waited out a
// bound of its own (with the 30 s margin, hours before the retry question).
TEST(DspProgrammer, PeerThatStopsReadingEndsTheAttemptAtTheFirstFailedWrite)
{
    rxx4test::PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    CComPort port;
    ASSERT_TRUE(port.Open(peer.Path(), 115200));
    port.SetWriteBound(500, false); // the margin, shortened for the test
    CUpgradeDataDSP data;
    ASSERT_TRUE(data.SelectEntry(0)); // one DSP, 242209 words

    std::thread unit(
        [&peer]
        {
            peer.ReceiveUntil("Main.Upgrade=Boot\r");
            peer.Send("Main.Upgrade=OK\r\n");
            peer.Receive(DspLoaderImageSize);
            peer.Send("Main.Upgrade=DSP\r"); // the loader's line ends with CR alone
            peer.Receive(1);                 // the mask
            peer.Send("OK");
            // ...and nothing more is read.
        });
    LoadFeedbackRecorder feedback;
    LogCapture log;
    wxString result;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CDspProgrammer(port, data, feedback).Load(result));
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    unit.join();

    EXPECT_EQ(result, "Program Error");
    const std::vector<std::string> lines = Texts(log.Lines());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "download error image 1");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("write to ", 0) == 0; }),
              1);
    EXPECT_LT(seconds, 30); // one bound of 0.5 s and the hand-over, on a busy machine
    // Until the queues are purged (the retry's break and settle), the port
    // takes no bytes and says so at once.
    EXPECT_TRUE(port.HasWriteFailed());
    EXPECT_FALSE(port.WriteByte(0));
    EXPECT_TRUE(port.Purge());
    EXPECT_FALSE(port.HasWriteFailed());
}

} // namespace
