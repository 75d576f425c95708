// The main-MCU catalogue: row selection, versions and the configuration word that goes
// into the handed-out image.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CUpgradeDataMCU.h"
#include "FirmwareImages.h"
#include "TestFiles.h"

// Checks which image CUpgradeDataMCU hands out and what it contains: a loaded file wins over the
// selected table row, and a configuration word other than 0xFFFFFFFF is written into a copy of
// whichever applies. The object keeps row, file image and word side by side, so a refused
// selection or file leaves the earlier one in force. The word may be set before or after an image
// is fetched, but it is GetImageData that must be called to get an image with the new word.
TEST(McuCatalogue, NothingSelected)
{
    CUpgradeDataMCU mcu;
    EXPECT_EQ(mcu.GetVersion(), nullptr);
    // The count is 1 even with nothing to hand out, so a caller has to look at the size or the
    // pointer.
    EXPECT_EQ(mcu.GetImageCount(), 1);
    EXPECT_EQ(mcu.GetImageSize(0), 0u);
    EXPECT_EQ(mcu.GetImageData(0), nullptr);
}

TEST(McuCatalogue, SelectBuildComparesNamesExactly)
{
    CUpgradeDataMCU mcu;
    ASSERT_TRUE(mcu.SelectBuild(wxS("R516_ZN782M_NONE")));
    EXPECT_EQ(mcu.GetIndex(), 7);
    EXPECT_STREQ(mcu.GetVersion(), L"v1.44");
    EXPECT_FALSE(mcu.SelectBuild(wxS("r514_zn782_xm")));
    EXPECT_FALSE(mcu.SelectBuild(wxS("R516_ZN782M_XM")));
    EXPECT_EQ(mcu.GetIndex(), 7) << "a failed selection keeps the row";
    ASSERT_TRUE(mcu.SelectBuild(wxS("R224_ZN782M_DAB")));
    EXPECT_STREQ(mcu.GetVersion(), L"v1.41");
    EXPECT_EQ(mcu.GetImageSize(0), McuImageSize);
    EXPECT_EQ(mcu.GetImageSize(1), 0u);
    EXPECT_EQ(mcu.GetImageData(1), nullptr);
}

TEST(McuCatalogue, WithoutConfigurationWordTheBuiltInImageIsHandedOut)
{
    CUpgradeDataMCU mcu;
    ASSERT_TRUE(mcu.SelectBuild(wxS("R514_ZN782_XM")));
    EXPECT_EQ(mcu.GetImageData(0), McuImageTable[3].data);
    // 0xFFFFFFFF means that there is no word: the call succeeds, and the same pointer into the
    // table shows that no copy is made.
    ASSERT_TRUE(mcu.SetHardwareConfig(0xFFFFFFFF));
    EXPECT_EQ(mcu.GetImageData(0), McuImageTable[3].data);
}

TEST(McuCatalogue, ConfigurationWordGoesIntoACopy)
{
    CUpgradeDataMCU mcu;
    ASSERT_TRUE(mcu.SelectBuild(wxS("R514_ZN782M_XM")));
    // Taken before the first word is set, so that a write into the linked image would show in the
    // last comparison.
    const std::vector<uint8_t> before(McuImageTable[5].data, McuImageTable[5].data + McuImageSize);

    struct Case
    {
        uint32_t word;
        uint8_t bytes[4];
    };
    // The word is stored most significant byte first. Zero is a real word and is written, and so
    // is 0xFFFFFFFE, right next to the value that means none.
    const Case cases[] = {{0x10000100, {0x10, 0x00, 0x01, 0x00}},
                          {0x00000000, {0, 0, 0, 0}},
                          {0xFFFFFFFE, {0xFF, 0xFF, 0xFF, 0xFE}}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(mcu.SetHardwareConfig(c.word));
        const auto* data = static_cast<const uint8_t*>(mcu.GetImageData(0));
        ASSERT_NE(data, McuImageTable[5].data);
        // 196568 is 0xFFFD8 - 0xD0000, the word's address less the image's start. With its 4 bytes
        // and the 36 after them the image ends at 196608.
        EXPECT_EQ(0, std::memcmp(data + 196568, c.bytes, 4)) << std::hex << c.word;
        // Everything else is the built-in image.
        EXPECT_EQ(0, std::memcmp(data, before.data(), 196568));
        EXPECT_EQ(0, std::memcmp(data + 196572, before.data() + 196572, 36));
    }
    EXPECT_EQ(0, std::memcmp(McuImageTable[5].data, before.data(), McuImageSize))
        << "the built-in image was modified";
}

TEST(McuCatalogue, FileImageTakesPrecedenceAndIsPatchedToo)
{
    TempDir dir;
    // 0x11 at 0xD0000 and 0x22 at the first byte of the configuration word (0xFFFD8).
    const std::string path = dir.Write("mcu.s28", "S2050D000011DC\nS2050FFFD822F2\n");
    CUpgradeDataMCU mcu;
    ASSERT_TRUE(mcu.SelectBuild(wxS("R514_ZN782M_DAB")));
    EXPECT_FALSE(mcu.LoadFile(path, 1));
    ASSERT_TRUE(mcu.LoadFile(path, 0));
    EXPECT_STREQ(mcu.GetVersion(), L"Unknown");
    // Selecting a row after the load does not displace the file.
    ASSERT_TRUE(mcu.SelectBuild(wxS("R544_ZN782M_XM")));
    EXPECT_STREQ(mcu.GetVersion(), L"Unknown");

    const auto* data = static_cast<const uint8_t*>(mcu.GetImageData(0));
    EXPECT_EQ(data[0], 0x11);
    // No record covers this address, and such bytes read as 0xFF.
    EXPECT_EQ(data[1], 0xFF);
    EXPECT_EQ(data[McuHardwareConfigOffset], 0x22);

    mcu.SetHardwareConfig(0x01020304);
    // Fetched again after each change, since the pointer may lead to the file image or to the
    // patched copy.
    data = static_cast<const uint8_t*>(mcu.GetImageData(0));
    EXPECT_EQ(data[McuHardwareConfigOffset], 0x01);
    EXPECT_EQ(data[McuHardwareConfigOffset + 3], 0x04);
    mcu.SetHardwareConfig(0xFFFFFFFF);
    data = static_cast<const uint8_t*>(mcu.GetImageData(0));
    EXPECT_EQ(data[McuHardwareConfigOffset], 0x22) << "the file image itself was modified";
}

TEST(McuCatalogue, RefusedFileKeepsTheEarlierImage)
{
    TempDir dir;
    CUpgradeDataMCU mcu;
    ASSERT_TRUE(mcu.LoadFile(dir.Write("good.s28", "S2050D000011DC\n"), 0));
    // The bytes 05 0D 00 00 33 add up to 0x45, whose complement is 0xBA, not C8.
    EXPECT_FALSE(mcu.LoadFile(dir.Write("bad.s28", "S2050D000033C8\n") /* wrong checksum */, 0));
    EXPECT_FALSE(mcu.LoadFile(dir.File("missing.s28"), 0));
    EXPECT_FALSE(mcu.LoadFile(dir.Path(), 0)) << "a folder";
    // This input has no end, so the reader has to give up while reading, not after it.
    EXPECT_FALSE(mcu.LoadFile(wxS("/dev/zero"), 0)) << "endless binary input";
    const auto* data = static_cast<const uint8_t*>(mcu.GetImageData(0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 0x11);
}

TEST(McuCatalogue, HandedOutCopyStaysValidAcrossCalls)
{
    CUpgradeDataMCU mcu;
    ASSERT_TRUE(mcu.SelectBuild(wxS("R534_ZN782M_XM")));
    mcu.SetHardwareConfig(0x20000000);
    const void* first = mcu.GetImageData(0);
    mcu.SetHardwareConfig(0x30000000);
    // Both words go into the same buffer, so a pointer fetched earlier stays usable but sees the
    // newer word: 0x30 in place of 0x20.
    EXPECT_EQ(mcu.GetImageData(0), first);
    EXPECT_EQ(static_cast<const uint8_t*>(first)[McuHardwareConfigOffset], 0x30);
}
