// S-record files written by an independent tool (srec_cat of the SRecord package) load
// into the same bytes that went in.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CUpgradeDataMCU.h"
#include "CUpgradeDataZN782M.h"
#include "FirmwareImages.h"
#include "TestFiles.h"

namespace
{
// Writes deterministic bytes to a binary file, has srec_cat turn them into S-records, loads those
// through a catalogue and compares the image with the bytes that went in. Each test gets its own
// fixture object and so its own folder, which must live until the last LoadFile.
class SrecCat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no command is built from an
        // empty program path.
        if (std::strlen(RXX4_SREC_CAT) == 0)
            GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
    }

    // Turns a binary file into S2 records at `offset`, `bytesPerRecord` data bytes each.
    std::string ToSRecords(const std::string& binary, uint32_t offset, int bytesPerRecord,
                           const std::string& name)
    {
        const std::string out = m_dir.File(name);
        // An address length of 3 bytes gives S2 records, and -obs sets the data bytes in each. The
        // single quotes keep paths with spaces whole, but a path must not contain a single quote
        // itself.
        const std::string command =
            std::string(RXX4_SREC_CAT) + " '" + binary + "' -binary -offset " +
            std::to_string(offset) + " -o '" + out +
            "' -motorola -address-length=3 -obs=" + std::to_string(bytesPerRecord);
        // ASSERT_EQ needs a void function, so a failed command is only recorded here and the path
        // is returned anyway. This matters for the tests that expect a refusal: a file that was
        // never written would be refused too, but the test still fails here.
        EXPECT_EQ(RunCommand(command), 0) << command;
        return out;
    }

    TempDir m_dir;
};
} // namespace

TEST_F(SrecCat, WholeMcuImageInRecordsOfSeveralLengths)
{
    const std::vector<uint8_t> image = TestBytes(McuImageSize, 11);
    const std::string binary = m_dir.Write("mcu.bin", image);
    // 59 is the longest that loads: count, 3 address bytes, 59 data bytes and checksum make 64
    // bytes.
    for (int length : {16, 32, 59})
    {
        CUpgradeDataMCU mcu;
        const std::string file = ToSRecords(binary, McuImageBaseAddress, length,
                                            "mcu" + std::to_string(length) + ".s28");
        ASSERT_TRUE(mcu.LoadFile(file, 0)) << length << " bytes per record";
        EXPECT_EQ(mcu.GetImageSize(0), McuImageSize);
        EXPECT_EQ(0, std::memcmp(mcu.GetImageData(0), image.data(), McuImageSize));
    }
}

TEST_F(SrecCat, RecordsOfSixtyDataBytesAreTooLong)
{
    // 60 data bytes make a record of 65 bytes, one too many. The addresses are all inside the
    // image, so the length is the only reason to refuse.
    const std::string binary = m_dir.Write("small.bin", TestBytes(600, 3));
    CUpgradeDataMCU mcu;
    EXPECT_FALSE(mcu.LoadFile(ToSRecords(binary, McuImageBaseAddress, 60, "long.s28"), 0));
}

TEST_F(SrecCat, PiecesLeaveTheRestErased)
{
    // Two pieces joined by srec_cat itself: 1000 bytes at 0xD0100 and 24 at 0xFFFE8.
    const std::vector<uint8_t> low = TestBytes(1000, 5);
    const std::vector<uint8_t> high = TestBytes(24, 6);
    const std::string lowFile = m_dir.Write("low.bin", low);
    const std::string highFile = m_dir.Write("high.bin", high);
    const std::string out = m_dir.File("pieces.s28");
    ASSERT_EQ(RunCommand(std::string(RXX4_SREC_CAT) + " '" + lowFile +
                         "' -binary -offset 0xD0100 '" + highFile +
                         "' -binary -offset 0xFFFE8 -o '" + out + "' -motorola -address-length=3"),
              0);

    CUpgradeDataMCU mcu;
    ASSERT_TRUE(mcu.LoadFile(out, 0));
    // Bytes that no record covers must read 0xFF, like erased flash.
    std::vector<uint8_t> expected(McuImageSize, 0xFF);
    // 0xD0100 less the image base 0xD0000 is 0x100.
    std::copy(low.begin(), low.end(), expected.begin() + 0x100);
    // 0xFFFE8 plus 24 is 0x100000, one past the last address, so this piece ends flush with the
    // image.
    std::copy(high.begin(), high.end(), expected.end() - 24);
    EXPECT_EQ(0, std::memcmp(mcu.GetImageData(0), expected.data(), McuImageSize));
}

TEST_F(SrecCat, ImageOutsideTheMcuFlashIsRefused)
{
    const std::string binary = m_dir.Write("img.bin", TestBytes(256, 9));
    CUpgradeDataMCU mcu;
    // 256 bytes from 0xCFF80 reach to 0xD007F: the first half lies below the image, the second
    // half inside it.
    EXPECT_FALSE(mcu.LoadFile(ToSRecords(binary, 0xCFF80, 32, "low.s28"), 0));
    // 256 bytes from 0xFFF01 end at 0x100000, so a single byte too far refuses the whole file.
    EXPECT_FALSE(mcu.LoadFile(ToSRecords(binary, 0xFFF01, 32, "high.s28"), 0));
    EXPECT_EQ(mcu.GetVersion(), nullptr) << "a refused file must not become the image";
}

TEST_F(SrecCat, WholeZN782MImage)
{
    const std::vector<uint8_t> image = TestBytes(ZN782MImageSize, 21);
    const std::string binary = m_dir.Write("zn782m.bin", image);
    CUpgradeDataZN782M video;
    ASSERT_TRUE(video.LoadFile(ToSRecords(binary, ZN782MImageBaseAddress, 32, "zn.s28"), 0));
    EXPECT_EQ(0, std::memcmp(video.GetImageData(0), image.data(), ZN782MImageSize));
    // The built-in image reports v1.11, so this shows that the file's image took its place.
    EXPECT_STREQ(video.GetVersion(), L"Unknown");
}
