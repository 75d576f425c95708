// The unit's command protocol against the simulated unit: text queries, the
// boot-loader hand-over, the windowed block transfer read off the unit's event
// log, 32-bit replies and checksums, and the clean-up after an attempt.

#include "UnitProtocol.h"
#include "CComPort.h"
#include "CProgressSink.h"
#include "LoaderImages.h"
#include "LogCapture.h"
#include "PtyPeer.h"
#include "SimUnit.h"
#include "UnitCable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using rxx4test::LogCapture;
using rxx4test::PtyPeer;
using rxx4test::SimUnit;

namespace
{

const wxString kZn782Ready = wxS("^Main\\.Upgrade=ZN782$");
const wxString kZn782mReady = wxS("^Main\\.Upgrade=ZN782M$");
const unsigned char kStartByte = 0x00; // the video loaders' "go"

class ProgressRecorder : public CProgressSink
{
public:
    void SetProgress(int percent) override { values.push_back(percent); }
    void SetBytesAcknowledged(uint64_t done, uint64_t total) override
    {
        acknowledged.push_back(done);
        totals.push_back(total);
    }
    bool ShouldStop() const override
    {
        return stopAfter >= 0 && values.size() >= size_t(stopAfter);
    }
    std::vector<int> values;
    std::vector<uint64_t> acknowledged; // bytes, after each "OK"
    std::vector<uint64_t> totals;
    int stopAfter = -1; // says stop once this many blocks were announced
};

// The program's end of the cable to a simulated unit started with args.
struct UnitLink : rxx4test::UnitCable
{
    using UnitCable::UnitCable;
    UnitLink() : UnitCable(std::vector<std::string>{}) {}

    // Hands over the ZN782 loader and gives it its start byte, as the video
    // programmer does; then the loader waits for blocks.
    bool StartZn782()
    {
        return UnitProtocol::DownloadBootLoader(port, ZN782LoaderImage, ZN782LoaderImageSize,
                                                kZn782Ready) &&
               port.Write(&kStartByte, 1) && port.Expect("OK", 2, 3000);
    }
};

std::vector<unsigned char> Pattern(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i * 7 + 3);
    return v;
}

std::string Hex32(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// ---------------------------------------------------------------- queries

struct QueryCase
{
    const char* name;
    std::vector<std::string> unitArgs;
    const char* key;
    const char* expected;
};

const QueryCase kQueryCases[] = {
    {"AnswerInCapitals",
     {"--main-version", "v1.44", "--reply-case", "upper"},
     "Main.Version",
     "v1.44"},
    {"AnswerInSmallLetters", {"--model", "R544", "--reply-case", "lower"}, "Main.Model", "R544"},
    {"UnrelatedLineFirst",
     {"--main-version", "v1.44", "--unsolicited", "Main.Volume=-20"},
     "Main.Version",
     "v1.44"},
    {"AnswerOfAnotherKeyIsNoAnswer",
     {"--answer", "Main.Serial=12345", "--unsolicited", "Main.SerialNumber=99"},
     "Main.Serial",
     "12345"},
    {"ValueWithEqualsSigns", {"--answer", "Main.Serial=AB=CD=7"}, "Main.Serial", "AB=CD=7"},
    {"LineFeedOnly", {"--line-end", "lf", "--serial", "0042"}, "Main.Serial", "0042"},
    {"Silence", {"--silent"}, "Main.Version", ""},
    {"KeyWithoutAnswer", {"--no-answer", "Main.Build"}, "Main.Build", ""},
};

class QueryValueTest : public ::testing::TestWithParam<QueryCase>
{
};

TEST_P(QueryValueTest, ReturnsTheValueAfterTheFirstEquals)
{
    const QueryCase& c = GetParam();
    UnitLink link(c.unitArgs);
    ASSERT_TRUE(link.Ok());
    EXPECT_EQ(UnitProtocol::QueryValue(link.port, c.key, 500), c.expected);
    // The query went out framed as the unit takes it.
    SimUnit::Event command;
    ASSERT_TRUE(link.unit.WaitForEvent("command", 2000, &command));
    EXPECT_EQ(command["text"], std::string(c.key) + "?");
}

INSTANTIATE_TEST_SUITE_P(Replies, QueryValueTest, ::testing::ValuesIn(kQueryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- hand-over

TEST(DownloadBootLoader, LoaderIsTakenAndAnnouncesItself)
{
    UnitLink link;
    ASSERT_TRUE(link.Ok());
    LogCapture log;
    EXPECT_TRUE(UnitProtocol::DownloadBootLoader(link.port, ZN782MLoaderImage,
                                                 ZN782MLoaderImageSize, kZn782mReady));
    EXPECT_TRUE(log.Contains("download boot loader OK"));

    // The unit got the whole loader, unchanged.
    SimUnit::Event received;
    ASSERT_TRUE(link.unit.WaitForEvent("loader_received", 2000, &received));
    EXPECT_EQ(received["module"], "ZN782M");
    EXPECT_EQ(received["bytes"], ZN782MLoaderImageSize);
    EXPECT_EQ(received["crc"], Hex32(Crc32(ZN782MLoaderImage, ZN782MLoaderImageSize)));
    // The loader bytes left no earlier than 100 ms after the unit's "OK".
    SimUnit::Event ok;
    ASSERT_TRUE(link.unit.WaitForEvent(
        "reply", 0, &ok, [](const SimUnit::Event& e) { return e["text"] == "Main.Upgrade=OK"; }));
    EXPECT_GE(received["t"].get<int64_t>() - ok["due"].get<int64_t>(), 100);
}

TEST(DownloadBootLoader, RefusedHandOverSendsNoLoader)
{
    UnitLink link({"--refuse-upgrade"});
    ASSERT_TRUE(link.Ok());
    LogCapture log;
    EXPECT_FALSE(UnitProtocol::DownloadBootLoader(link.port, ZN782LoaderImage, ZN782LoaderImageSize,
                                                  kZn782Ready));
    EXPECT_TRUE(log.Contains("download boot loader error"));
    // The unit is still in its main firmware and answers.
    EXPECT_EQ(UnitProtocol::QueryValue(link.port, "Main.Model", 500), "R514");
    EXPECT_TRUE(link.unit.EventsNamed("loader_received").empty());
}

TEST(DownloadBootLoader, LoaderThatNeverAnnouncesItselfFails)
{
    UnitLink link({"--no-announce"});
    ASSERT_TRUE(link.Ok());
    LogCapture log;
    EXPECT_FALSE(UnitProtocol::DownloadBootLoader(link.port, ZN782LoaderImage, ZN782LoaderImageSize,
                                                  kZn782Ready));
    EXPECT_TRUE(log.Contains("download boot loader error"));
    EXPECT_FALSE(log.Contains("download boot loader OK"));
    SimUnit::Event received;
    ASSERT_TRUE(link.unit.WaitForEvent("loader_received", 2000, &received));
    EXPECT_EQ(received["bytes"], ZN782LoaderImageSize); // the bytes did go out
}

// ---------------------------------------------------------------- blocks

TEST(SendBlocks, ShortImageGoesOutWholeBeforeAnyAcknowledgementIsRead)
{
    // 1000 bytes are 8 blocks, the last of 104 bytes: all of them leave before
    // the program waits for an "OK", then it takes the 8 "OK"s.
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    CComPort port;
    ASSERT_TRUE(port.Open(peer.Path(), 115200));
    const std::vector<unsigned char> data = Pattern(1000);
    std::string received;
    std::thread loader(
        [&]
        {
            received = peer.Receive(1000, 5000);
            if (received.size() == 1000)
                peer.Send("OKOKOKOKOKOKOKOK");
        });
    ProgressRecorder progress;
    EXPECT_TRUE(UnitProtocol::SendBlocks(port, data.data(), 1000, 128, 8192, 6000, &progress));
    loader.join();
    EXPECT_EQ(received, std::string(data.begin(), data.end()));
    EXPECT_EQ(progress.values, (std::vector<int>{0, 12, 25, 38, 51, 64, 76, 89}));
    // Each "OK" covers one more block; the last one the short block too.
    EXPECT_EQ(progress.acknowledged,
              (std::vector<uint64_t>{128, 256, 384, 512, 640, 768, 896, 1000}));
    EXPECT_EQ(progress.totals, std::vector<uint64_t>(8, 1000));

    // One "OK" short: false once its time-out has passed.
    std::thread shortLoader(
        [&]
        {
            if (peer.Receive(1000, 5000).size() == 1000)
                peer.Send("OKOKOKOKOKOKOK");
        });
    EXPECT_FALSE(UnitProtocol::SendBlocks(port, data.data(), 1000, 128, 8192, 500, nullptr));
    shortLoader.join();
}

TEST(SendBlocks, StopsBeforeTheNextBlockWhenTheSinkSaysSo)
{
    // The user left after two blocks: the third never goes out.
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    CComPort port;
    ASSERT_TRUE(port.Open(peer.Path(), 115200));
    const std::vector<unsigned char> data = Pattern(1000);
    ProgressRecorder progress;
    progress.stopAfter = 2;
    EXPECT_FALSE(UnitProtocol::SendBlocks(port, data.data(), 1000, 128, 8192, 6000, &progress));
    EXPECT_EQ(peer.Receive(1000, 300), std::string(data.begin(), data.begin() + 256));
}

TEST(SendBlocks, LastToFirstStartsWithTheTopBlockAndEndsWithTheShortOneHoldingByteZero)
{
    // 2600 bytes in blocks of 1024 counted from the end: [1576, 2600), then
    // [552, 1576), then the short [0, 552). All leave before the first "OK".
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    CComPort port;
    ASSERT_TRUE(port.Open(peer.Path(), 115200));
    const std::vector<unsigned char> data = Pattern(2600);
    std::string received;
    std::thread loader(
        [&]
        {
            received = peer.Receive(2600, 5000);
            if (received.size() == 2600)
                peer.Send("OKOKOK");
        });
    ProgressRecorder progress;
    EXPECT_TRUE(UnitProtocol::SendBlocks(port, data.data(), 2600, 1024, 8192, 6000, &progress,
                                         UnitProtocol::BlockOrder::LastToFirst));
    loader.join();
    const std::string bytes(data.begin(), data.end());
    EXPECT_EQ(received, bytes.substr(1576) + bytes.substr(552, 1024) + bytes.substr(0, 552));
    // Progress counts the bytes sent, whichever end they came from.
    EXPECT_EQ(progress.values, (std::vector<int>{0, 39, 78}));
    EXPECT_EQ(progress.acknowledged, (std::vector<uint64_t>{1024, 2048, 2600}));
}

TEST(SendBlocks, StopEndsTheWaitForAnAcknowledgementWithinASlice)
{
    // The loader's "OK"s leave 6 s late and one block fills the window: the
    // transfer waits for the first "OK" before the second block. The user
    // leaves once the unit has the first block.
    UnitLink link({"--ack-delay-ms", "6000"});
    ASSERT_TRUE(link.Ok());
    ASSERT_TRUE(link.StartZn782());
    const size_t before = link.unit.EventCount();
    const std::vector<unsigned char> data = Pattern(1024);
    struct StopOnceBlockArrived : ProgressRecorder
    {
        const SimUnit* unit = nullptr;
        size_t from = 0;
        bool ShouldStop() const override
        {
            // Only once the wait for the first "OK" has begun.
            return values.size() >= 2 && unit->EventCount() > from &&
                   !unit->EventsNamed("block").empty();
        }
    } progress;
    progress.unit = &link.unit;
    progress.from = before;
    EXPECT_FALSE(
        UnitProtocol::SendBlocks(link.port, data.data(), 1024, 128, 128, 10000, &progress));
    EXPECT_EQ(progress.values, (std::vector<int>{0, 12}));
    EXPECT_TRUE(progress.acknowledged.empty());

    // The program is free at once: its next block reaches the unit long
    // before the first "OK" would have come.
    ASSERT_TRUE(link.port.Write(data.data(), 128));
    SimUnit::Event second;
    ASSERT_TRUE(link.unit.WaitForEvent("block", 10000, &second,
                                       [](const SimUnit::Event& e) { return e["n"] == 1; }));
    const std::vector<SimUnit::Event> blocks = link.unit.EventsNamed("block");
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_LT(second["t"].get<int64_t>() - blocks[0]["t"].get<int64_t>(), 3000);
}

struct WindowCase
{
    unsigned length;
    size_t blocks;
};

class SendBlocksWindow : public ::testing::TestWithParam<WindowCase>
{
};

// The loader takes whole blocks of 128 bytes, so these lengths are whole blocks.
TEST_P(SendBlocksWindow, AcknowledgementReadOnlyWhenTheWindowIsFull)
{
    const WindowCase c = GetParam();
    // Acknowledgements leave late, so each block event shows how many the
    // program could have read before it sent that block.
    UnitLink link({"--ack-delay-ms", "300"});
    ASSERT_TRUE(link.Ok());
    ASSERT_TRUE(link.StartZn782());
    const std::vector<unsigned char> data = Pattern(c.length);
    ProgressRecorder progress;
    EXPECT_TRUE(
        UnitProtocol::SendBlocks(link.port, data.data(), c.length, 128, 8192, 10000, &progress));

    const auto blocks = link.unit.EventsNamed("block");
    ASSERT_EQ(blocks.size(), c.blocks);
    size_t maxAhead = 0;
    for (const auto& b : blocks)
    {
        const size_t ahead = b["n"].get<size_t>() + 1 - b["acks"].get<size_t>();
        maxAhead = std::max(maxAhead, ahead);
        if (b["n"].get<size_t>() < 64)
        {
            EXPECT_EQ(b["acks"], 0) << "block " << b["n"] << " waited for an acknowledgement";
        }
    }
    EXPECT_EQ(maxAhead, std::min<size_t>(c.blocks, 64));
    if (c.blocks > 64)
    {
        EXPECT_GE(blocks[64]["acks"].get<size_t>(), 1u) << "65th block before the first OK";
    }
    for (const auto& f : link.unit.EventsNamed("fault"))
        EXPECT_NE(f["name"], "window");

    // Progress before each block, position * 100 / length, never 100.
    ASSERT_EQ(progress.values.size(), c.blocks);
    for (size_t k = 0; k < c.blocks; ++k)
        EXPECT_EQ(progress.values[k], static_cast<int>(k * 128 * 100 / c.length));
}

INSTANTIATE_TEST_SUITE_P(Zn782, SendBlocksWindow,
                         ::testing::Values(WindowCase{1024, 8}, WindowCase{10112, 79}),
                         [](const auto& info) { return std::to_string(info.param.length); });

TEST(SendBlocks, MissingAcknowledgementFailsAndTheRetryLoadsTheWholeImage)
{
    // The first run loses the "OK" of block 99 (index 0 is the start "OK").
    UnitLink link(
        UnitLink::kScenario,
        nlohmann::json{{"drop_ack", {{"loader", "ZN782"}, {"index", 100}, {"times", 1}}}});
    ASSERT_TRUE(link.Ok());
    const std::vector<unsigned char> image = Pattern(524288);
    ASSERT_TRUE(link.StartZn782());
    EXPECT_FALSE(
        UnitProtocol::SendBlocks(link.port, image.data(), 524288, 128, 8192, 300, nullptr));
    EXPECT_TRUE(link.unit.WaitForEvent("fault", 0));
    // Its checksum, unread, is cleared away with the rest of the attempt.
    UnitProtocol::BreakAndSettle(link.port);

    ASSERT_TRUE(link.StartZn782());
    EXPECT_TRUE(
        UnitProtocol::SendBlocks(link.port, image.data(), 524288, 128, 8192, 10000, nullptr));
    // The loader reports the CRC-32 of what it took, most significant byte first.
    EXPECT_TRUE(UnitProtocol::VerifyChecksum(link.port, Crc32(image.data(), 524288), 10000));
}

TEST(SendBlocks, WindowSmallerThanABlockSendsNothing)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    CComPort port;
    ASSERT_TRUE(port.Open(peer.Path(), 115200));
    const std::vector<unsigned char> data = Pattern(256);
    EXPECT_FALSE(UnitProtocol::SendBlocks(port, data.data(), 256, 128, 64, 100, nullptr));
    EXPECT_EQ(peer.Receive(1, 100), "");
}

// A loader that stops reading while its window is still open: the blocks fill
// the line until one write gives up, and the transfer ends there (not after
// every later block waited out a bound of its own).
TEST(SendBlocks, PeerThatStopsReadingEndsTheTransferAtTheFirstFailedWrite)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    CComPort port;
    ASSERT_TRUE(port.Open(peer.Path(), 115200));
    port.SetWriteBound(200, false);
    const unsigned length = 4 * 1024 * 1024;
    const std::vector<unsigned char> data = Pattern(length);
    rxx4test::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(UnitProtocol::SendBlocks(port, data.data(), length, 128, length, 10000, nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Lines()[0].StartsWith("write to " + peer.Path() + " gave up after "));
}

// A line without its end when the wait is over is no answer, whatever it
// holds: another key's line, or the asked key's line cut short.
TEST(QueryValue, UnfinishedLineIsNoAnswer)
{
    for (const std::string unfinished : {"Main.Serial=77", "Main.Version=v1.4"})
    {
        PtyPeer peer;
        ASSERT_TRUE(peer.Ok());
        CComPort port;
        ASSERT_TRUE(port.Open(peer.Path(), 115200));
        ASSERT_TRUE(peer.Send(unfinished));
        ASSERT_TRUE(peer.WaitQueued(static_cast<int>(unfinished.size())));
        EXPECT_EQ(UnitProtocol::QueryValue(port, "Main.Version", 0), "") << unfinished;
    }
}

// A query the port could not send is not waited for.
TEST(QueryValue, UnsentQueryGetsNoValueAndNoWait)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    CComPort port;
    ASSERT_TRUE(port.Open(peer.Path(), 115200));
    port.SetWriteBound(100, false);
    const std::vector<unsigned char> fill = Pattern(1024 * 1024);
    EXPECT_FALSE(port.Write(fill.data(), static_cast<int>(fill.size()))); // nobody reads
    ASSERT_TRUE(peer.Send("Main.Version=v1.40\r"));
    ASSERT_TRUE(peer.WaitQueued(19));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(UnitProtocol::QueryValue(port, "Main.Version", 5000), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// ---------------------------------------------------------------- numbers

TEST(Crc32, CheckValue)
{
    const char digits[] = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const unsigned char*>(digits), 9), 0xCBF43926u);
}

TEST(ReadUInt32, SectorChecksumsComeMostSignificantByteFirst)
{
    UnitLink link;
    ASSERT_TRUE(link.Ok());
    ASSERT_TRUE(UnitProtocol::DownloadBootLoader(link.port, ZN782MLoaderImage,
                                                 ZN782MLoaderImageSize, kZn782mReady));
    ASSERT_TRUE(link.port.Write(&kStartByte, 1));
    std::vector<uint32_t> read;
    for (int s = 0; s < 112; ++s)
    {
        uint32_t value = 0;
        ASSERT_TRUE(UnitProtocol::ReadUInt32(link.port, value, 5000)) << "sector " << s;
        read.push_back(value);
    }
    SimUnit::Event crcs;
    ASSERT_TRUE(link.unit.WaitForEvent("sector_crcs", 2000, &crcs));
    EXPECT_EQ(crcs["values"].get<std::vector<uint32_t>>(), read);
}

TEST(ReadUInt32, ShortOrMissingReplyLeavesTheValue)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    CComPort port;
    ASSERT_TRUE(port.Open(peer.Path(), 115200));
    LogCapture log;

    uint32_t value = 0xDEADBEEF;
    ASSERT_TRUE(peer.Send("\x12\x34\x56"));
    EXPECT_FALSE(UnitProtocol::ReadUInt32(port, value, 100));
    EXPECT_FALSE(UnitProtocol::ReadUInt32(port, value, 0));
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_TRUE(log.Lines().empty());

    ASSERT_TRUE(peer.Send(std::string("\x80\x00\x00\x01", 4)));
    ASSERT_TRUE(UnitProtocol::ReadUInt32(port, value, 1000));
    EXPECT_EQ(value, 0x80000001u);
}

TEST(VerifyChecksum, BigEndianCompareAndTimeOutLine)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    CComPort port;
    ASSERT_TRUE(port.Open(peer.Path(), 115200));
    LogCapture log;

    ASSERT_TRUE(peer.Send("\x12\x34\x56\x78"));
    EXPECT_TRUE(UnitProtocol::VerifyChecksum(port, 0x12345678u, 1000));
    ASSERT_TRUE(peer.Send("\x12\x34\x56\x78"));
    EXPECT_FALSE(UnitProtocol::VerifyChecksum(port, 0x78563412u, 1000));
    EXPECT_TRUE(log.Lines().empty()) << "a mismatch is the caller's to report";

    ASSERT_TRUE(peer.Send("\x12\x34"));
    EXPECT_FALSE(UnitProtocol::VerifyChecksum(port, 0x12340000u, 100));
    EXPECT_EQ(log.Lines(), std::vector<wxString>{"timeout reading checksum"});
}

// ---------------------------------------------------------------- settle

TEST(BreakAndSettle, LateAcknowledgementIsNotGluedToTheNextReply)
{
    // The block's "OK" comes 600 ms late, inside the pause after the break,
    // and the loader gives the line back 1000 ms after it.
    UnitLink link({"--ack-delay-ms", "600"});
    ASSERT_TRUE(link.Ok());
    ASSERT_TRUE(link.StartZn782());
    const std::vector<unsigned char> block = Pattern(128);
    ASSERT_TRUE(link.port.Write(block.data(), 128));
    ASSERT_TRUE(link.unit.WaitForEvent("block", 2000));
    UnitProtocol::BreakAndSettle(link.port);
    ASSERT_TRUE(link.unit.WaitForEvent("loader_exit", 0)) << "loader still running";

    EXPECT_EQ(UnitProtocol::QueryValue(link.port, "Main.Model", 500), "R514");
}

TEST(BreakAndSettle, UnreadBytesOfAnAbortedAttemptAreGone)
{
    // An attempt that read nothing back: the start "OK" and the acknowledgements
    // of its blocks wait in the port; then the next hand-over must work.
    UnitLink link;
    ASSERT_TRUE(link.Ok());
    ASSERT_TRUE(UnitProtocol::DownloadBootLoader(link.port, ZN782LoaderImage, ZN782LoaderImageSize,
                                                 kZn782Ready));
    const std::vector<unsigned char> blocks = Pattern(1 + 10 * 128);
    std::vector<unsigned char> attempt = blocks;
    attempt[0] = kStartByte;
    ASSERT_TRUE(link.port.Write(attempt.data(), static_cast<int>(attempt.size())));
    ASSERT_TRUE(link.unit.WaitForEvent("block", 2000, nullptr,
                                       [](const SimUnit::Event& e) { return e["n"] == 9; }));
    UnitProtocol::BreakAndSettle(link.port);

    EXPECT_TRUE(UnitProtocol::DownloadBootLoader(link.port, ZN782MLoaderImage,
                                                 ZN782MLoaderImageSize, kZn782mReady));
}

} // namespace
