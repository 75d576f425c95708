// Reading S2 records: hand-made good and bad records, files that are not S-record text.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CUpgradeData.h"
#include "CUpgradeDataMCU.h"
#include "CUpgradeDataZN782M.h"
#include "FirmwareImages.h"
#include "SRecordText.h"
#include "TestFiles.h"

namespace
{
using rxx4test::S2Record;

// Reads `content` into a 16-byte buffer of 0xEE covering addresses 0x1000 to 0x100F.
struct ReadResult
{
    bool ok;
    std::vector<uint8_t> buffer;
};
ReadResult ReadInto16(const std::string& content)
{
    TempDir dir;
    const std::string path = dir.Write("image.s28", content);
    ReadResult result{false, std::vector<uint8_t>(16, 0xEE)};
    const CUpgradeData::AddressRange range{0x1000, 16};
    result.ok = CUpgradeData::ReadSRecordFile(path, result.buffer.data(), &range, 1);
    return result;
}
} // namespace

TEST(HexToBytes, DecodesUpperCasePairsAndRefusesEverythingElse)
{
    uint8_t buffer[4] = {};
    EXPECT_EQ(CUpgradeData::HexToBytes("0AFF19", buffer, 4), 3u);
    EXPECT_EQ(buffer[0], 0x0A);
    EXPECT_EQ(buffer[1], 0xFF);
    EXPECT_EQ(buffer[2], 0x19);

    struct Case
    {
        const char* text;
        size_t capacity;
    };
    const Case refused[] = {
        {"", 4},           // nothing to decode
        {"ABC", 4},        // odd number of digits
        {"0a", 4},         // lower case: the reader upper-cases lines first
        {"0G", 4},         // not a digit
        {"0 ", 4},         // white space
        {"0A0B0C0D0E", 4}, // more bytes than the buffer holds
    };
    for (const Case& c : refused)
    {
        uint8_t guard[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(CUpgradeData::HexToBytes(c.text, guard, c.capacity), 0u) << c.text;
        EXPECT_EQ(guard[4], 5) << "wrote past the capacity for " << c.text;
    }
}

TEST(SRecordFile, AppliesS2RecordsInFileOrderAndSkipsOtherLines)
{
    const std::string content = "S00600004844521B\n"       // header
                                "S1051000AABB8F\n"         // 16-bit address
                                "S30910001000CCDDEEFF33\n" // 32-bit address
                                "some text that is not a record\n" +
                                S2Record(0x1000, {1, 2, 3, 4}) + "\r\n" +       // CR LF
                                S2Record(0x1002, {9}) + "\r" +                  // CR alone
                                S2Record(0x100C, {0xC, 0xD, 0xE, 0xF}) + "\n" + // ends at the end
                                "S804000000FB\n";
    const ReadResult r = ReadInto16(content);
    ASSERT_TRUE(r.ok);
    const std::vector<uint8_t> expected = {1,    2,    9,    4,    0xEE, 0xEE, 0xEE, 0xEE,
                                           0xEE, 0xEE, 0xEE, 0xEE, 0xC,  0xD,  0xE,  0xF};
    EXPECT_EQ(r.buffer, expected);
}

TEST(SRecordFile, AcceptsLowerCaseDigits)
{
    std::string line = S2Record(0x1000, {0xAB, 0xCD});
    for (char& c : line)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const ReadResult r = ReadInto16(line + "\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.buffer[0], 0xAB);
    EXPECT_EQ(r.buffer[1], 0xCD);
}

// Editors on Windows start UTF-8 text with a byte-order mark (EF BB BF); it must not hide
// the first record.
TEST(SRecordFile, SkipsAByteOrderMarkAtTheStart)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string first = S2Record(0x1000, {1, 2});
    const std::string second = S2Record(0x100E, {3, 4});
    std::string lower = first;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string loaded[] = {
        bom + first + "\n" + second + "\n",
        bom + first + "\r\n" + second,
        bom + lower + "\n" + second + "\n",
    };
    std::vector<uint8_t> expected(16, 0xEE);
    expected[0] = 1;
    expected[1] = 2;
    expected[14] = 3;
    expected[15] = 4;
    for (const std::string& content : loaded)
    {
        const ReadResult r = ReadInto16(content);
        EXPECT_TRUE(r.ok) << content;
        EXPECT_EQ(r.buffer, expected) << content;
    }
    EXPECT_FALSE(ReadInto16(bom).ok) << "a mark alone is an empty file";
    EXPECT_FALSE(ReadInto16(bom + "\r\n").ok);
}

TEST(SRecordFile, RefusesBadRecords)
{
    const std::string good = S2Record(0x1000, {1, 2, 3, 4}); // "S208001000" "01020304" checksum
    struct Case
    {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"trailing space", good + " \n"},
        {"odd number of digits", good.substr(0, good.size() - 1) + "\n"},
        {"digit that is not hexadecimal", good.substr(0, 17) + "G" + good.substr(18) + "\n"},
        {"wrong checksum", good.substr(0, good.size() - 2) + "00\n"},
        {"count one too high", "S209" + good.substr(4) + "\n"},
        {"count one too low", "S207" + good.substr(4) + "\n"},
        {"record type only", "S2\n"},
        {"count and checksum only", "S201FE\n"},
        {"shorter than count, address and checksum", "S2030000FC\n"},
        {"truncated in the middle of a record", good.substr(0, 12)},
        {"65 bytes in one record", S2Record(0x1000, std::vector<uint8_t>(60, 0)) + "\n"},
        {"below the range", S2Record(0x0FFF, {1}) + "\n"},
        {"one byte past the range", S2Record(0x100D, {1, 2, 3, 4}) + "\n"},
        {"above the range", S2Record(0x2000, {1}) + "\n"},
        {"bad record after good ones", good + "\n" + good + "x\n"},
        {"empty file", ""},
        // A file without data for the buffer would leave it as it was: for a module, an
        // image of erased flash.
        {"S0, S1, S3 and S9 records only",
         "S00600004844521B\nS1051000AABB8F\nS30910001000CCDDEEFF33\nS9030000FC\n"},
        {"text without records", "no records here\n\n"},
        {"S2 records without data bytes", "S204001000EB\nS204001008E3\n"},
        {"binary garbage", std::string("\x7F"
                                       "ELF\x02\x01\x01\0\0\0S2",
                                       12)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ReadInto16(c.content).ok) << c.what;

    // The largest record that fits: 59 data bytes, 64 bytes in all.
    TempDir dir;
    std::vector<uint8_t> buffer(64);
    const CUpgradeData::AddressRange range{0x1000, 64};
    const std::string path =
        dir.Write("max.s28", S2Record(0x1005, std::vector<uint8_t>(59, 7)) + "\n");
    EXPECT_TRUE(CUpgradeData::ReadSRecordFile(path, buffer.data(), &range, 1));
    EXPECT_EQ(buffer[63], 7);
}

TEST(SRecordFile, MapsSeveralRangesIntoOneBuffer)
{
    TempDir dir;
    const CUpgradeData::AddressRange ranges[2] = {{0x100, 4}, {0x800, 4}};
    std::vector<uint8_t> buffer(8, 0);
    const std::string path =
        dir.Write("two.s28", S2Record(0x102, {1, 2}) + "\n" + S2Record(0x800, {3, 4, 5, 6}) + "\n");
    ASSERT_TRUE(CUpgradeData::ReadSRecordFile(path, buffer.data(), ranges, 2));
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0, 0, 1, 2, 3, 4, 5, 6}));

    // A record that straddles the two ranges lies in neither.
    const std::string straddle = dir.Write("straddle.s28", S2Record(0x103, {1, 2}) + "\n");
    EXPECT_FALSE(CUpgradeData::ReadSRecordFile(straddle, buffer.data(), ranges, 2));
    EXPECT_FALSE(CUpgradeData::ReadSRecordFile(dir.File("missing.s28"), buffer.data(), ranges, 2));
}

TEST(SRecordFile, McuImageEndsExactlyAtTheLastAddress)
{
    TempDir dir;
    CUpgradeDataMCU mcu;
    ASSERT_TRUE(mcu.LoadFile(dir.Write("end.s28", S2Record(0xFFFFC, {1, 2, 3, 4}) + "\n"), 0));
    const auto* data = static_cast<const uint8_t*>(mcu.GetImageData(0));
    EXPECT_EQ(data[McuImageSize - 1], 4);
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_FALSE(mcu.LoadFile(dir.Write("past.s28", S2Record(0xFFFFD, {1, 2, 3, 4}) + "\n"), 0));
    EXPECT_FALSE(mcu.LoadFile(dir.Write("low.s28", S2Record(0xCFFFF, {1}) + "\n"), 0));
}

// A module file without a single data byte for the module's image would load as erased
// flash (all 0xFF) and wipe the module's firmware; it is refused like a bad file. For the
// video board the file covers its whole flash, but only what lies from 0x100000 on is
// loaded into the board.
TEST(SRecordFile, ModuleFileWithoutImageDataIsRefused)
{
    struct Case
    {
        const char* what;
        std::string content;
    };
    const Case noData[] = {
        {"S0, S1, S3 and S9 records only",
         "S00600004844521B\nS1051000AABB8F\nS30910001000CCDDEEFF33\nS9030000FC\n"},
        {"header and end record only", "S00600004844521B\nS804000000FB\n"},
        {"blank lines only", "\r\n\n"},
        {"S2 records without data bytes",
         S2Record(0xD0000, {}) + "\n" + S2Record(0x100000, {}) + "\n"},
    };
    TempDir dir;
    CUpgradeDataMCU mcu;
    CUpgradeDataZN782M video;
    ASSERT_TRUE(mcu.LoadFile(dir.Write("mcu.s28", S2Record(0xD0000, {0x11}) + "\n"), 0));
    ASSERT_TRUE(video.LoadFile(dir.Write("video.s28", S2Record(0x100000, {0x22}) + "\n"), 0));
    for (const Case& c : noData)
    {
        const std::string path = dir.Write("nodata.s28", c.content);
        EXPECT_FALSE(mcu.LoadFile(path, 0)) << c.what;
        EXPECT_FALSE(video.LoadFile(path, 0)) << c.what;
    }
    EXPECT_FALSE(mcu.LoadFile(dir.Write("video-only.s28", S2Record(0x100000, {1}) + "\n"), 0));
    EXPECT_FALSE(video.LoadFile(dir.Write("below.s28", S2Record(0xD0000, {1}) + "\n" +
                                                           S2Record(0xFFFFC, {1, 2, 3, 4}) + "\n"),
                                0))
        << "data only below the video image";
    EXPECT_EQ(static_cast<const uint8_t*>(mcu.GetImageData(0))[0], 0x11) << "earlier image";
    EXPECT_EQ(static_cast<const uint8_t*>(video.GetImageData(0))[0], 0x22) << "earlier image";

    // One record that reaches into the video image is enough.
    ASSERT_TRUE(video.LoadFile(dir.Write("across.s28", S2Record(0xFFFFE, {1, 2, 3, 4}) + "\n"), 0));
    const auto* data = static_cast<const uint8_t*>(video.GetImageData(0));
    EXPECT_EQ(data[0], 3);
    EXPECT_EQ(data[1], 4);
    EXPECT_EQ(data[2], 0xFF);
}
