// The images, loaders and boot-loader commands linked into the program.
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/string.h>
#include <zlib.h>

#include "FirmwareImages.h"
#include "LoaderImages.h"

// Checks the images, loaders and command bytes linked into the program against fixed figures: blob
// sizes, rows of the MCU and DSP tables, the loaders' announcement lines and the layout of two
// Renesas commands. The labels have C linkage and are declared by hand, so that a blob's length
// can be taken as end minus start. RXX4_PLACEHOLDER_FIRMWARE decides whether the checks that hold
// for placeholder data alone are made.
extern "C"
{
    extern const uint8_t rxx4_mcu_image_0[], rxx4_mcu_image_0_end[];
    extern const uint8_t rxx4_mcu_image_11[], rxx4_mcu_image_11_end[];
    extern const uint8_t rxx4_dsp_0_master[], rxx4_dsp_0_master_end[];
    extern const uint8_t rxx4_dsp_2_master[], rxx4_dsp_2_master_end[];
    extern const uint8_t rxx4_dsp_3_slave[], rxx4_dsp_3_slave_end[];
    extern const uint8_t rxx4_zn782_image[], rxx4_zn782_image_end[];
    extern const uint8_t rxx4_zn782m_image[], rxx4_zn782m_image_end[];
    extern const uint8_t McuLoaderImage_end[], DspLoaderImage_end[], ZN782LoaderImage_end[],
        ZN782MLoaderImage_end[], RenesasDownloadCommand_end[], RenesasIdCheckCommand_end[];
}

TEST(BuiltInImages, BlobsHaveTheirExactSizes)
{
    // The distance between two labels is the length in bytes as linked, independent of the size
    // constants in the headers. DSP lengths are written as words times 4.
    EXPECT_EQ(rxx4_mcu_image_0_end - rxx4_mcu_image_0, 196608);
    EXPECT_EQ(rxx4_mcu_image_11_end - rxx4_mcu_image_11, 196608);
    EXPECT_EQ(rxx4_dsp_0_master_end - rxx4_dsp_0_master, 242209 * 4);
    EXPECT_EQ(rxx4_dsp_2_master_end - rxx4_dsp_2_master, 193561 * 4);
    EXPECT_EQ(rxx4_dsp_3_slave_end - rxx4_dsp_3_slave, 98107 * 4);
    EXPECT_EQ(rxx4_zn782_image_end - rxx4_zn782_image, 524288);
    EXPECT_EQ(rxx4_zn782m_image_end - rxx4_zn782m_image, 7340032);
    EXPECT_EQ(McuLoaderImage_end - McuLoaderImage, 2683);
    EXPECT_EQ(DspLoaderImage_end - DspLoaderImage, 2261);
    EXPECT_EQ(ZN782LoaderImage_end - ZN782LoaderImage, 2297);
    EXPECT_EQ(ZN782MLoaderImage_end - ZN782MLoaderImage, 2443);
    EXPECT_EQ(RenesasDownloadCommand_end - RenesasDownloadCommand, 169);
    EXPECT_EQ(RenesasIdCheckCommand_end - RenesasIdCheckCommand, 12);
    // DSP images are read as 32-bit words, so the slave image must start at a multiple of four,
    // whatever the length of the data placed before it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(DspImageTable[2].data[1]) % 4, 0u);
}

TEST(BuiltInImages, TablesAsTheUnitsNeedThem)
{
    // The order counts as well as the names, because other tests take rows by number, such as 5
    // for R514_ZN782M_XM.
    const char* const names[McuImageCount] = {
        "R224_ZN782M_DAB", "R224_ZN782M_XM", "R514_ZN782_DAB",  "R514_ZN782_XM",
        "R514_ZN782M_DAB", "R514_ZN782M_XM", "R516_ZN782M_DAB", "R516_ZN782M_NONE",
        "R534_ZN782M_DAB", "R534_ZN782M_XM", "R544_ZN782M_DAB", "R544_ZN782M_XM"};
    // A set holds equal values once, so twelve entries mean that no two images share a CRC-32; one
    // duplicated image would leave eleven.
    std::set<uLong> checksums;
    for (int row = 0; row < McuImageCount; ++row)
    {
        EXPECT_EQ(wxString(McuImageTable[row].name), wxString(names[row]));
        EXPECT_EQ(McuImageTable[row].size, 196608u);
        // Rows 4 to 7, the R514_ZN782M and R516 builds, are at v1.44 and the other eight at v1.41.
        const bool newer = row >= 4 && row <= 7;
        EXPECT_EQ(wxString(McuImageTable[row].version), newer ? wxS("v1.44") : wxS("v1.41"));
        checksums.insert(crc32(0, McuImageTable[row].data, McuImageTable[row].size));
    }
    if (RXX4_PLACEHOLDER_FIRMWARE)
    {
        EXPECT_EQ(checksums.size(), 12u) << "placeholder images must differ from each other";
    }
    EXPECT_EQ(DspImageTable[0].data[1], nullptr);
    EXPECT_EQ(DspImageTable[1].words[1], 0u);
    EXPECT_NE(DspImageTable[2].data[1], nullptr);
}

TEST(BuiltInImages, PlaceholderLoadersCarryTheirAnnouncementLine)
{
    if (!RXX4_PLACEHOLDER_FIRMWARE)
        GTEST_SKIP() << "built with real loaders";
    struct Case
    {
        const uint8_t* loader;
        const char* line;
    };
    const Case cases[] = {{McuLoaderImage, "Main.Upgrade=MCU\r"},
                          {DspLoaderImage, "Main.Upgrade=DSP\r"},
                          {ZN782LoaderImage, "Main.Upgrade=ZN782\r"},
                          {ZN782MLoaderImage, "Main.Upgrade=ZN782M\r"}};
    // The carriage return is part of the comparison and keeps a ZN782M line from passing as ZN782;
    // the terminating zero is left out.
    for (const Case& c : cases)
        EXPECT_EQ(0, std::memcmp(c.loader + LoaderAnnouncementOffset, c.line, std::strlen(c.line)))
            << c.line;
}

TEST(BuiltInImages, RenesasCommands)
{
    EXPECT_EQ(RenesasDownloadCommand[0], 0xFA);
    EXPECT_EQ(RenesasDownloadCommand[1], 0xA5);
    EXPECT_EQ(RenesasDownloadCommand[2], 0x00);
    // Byte 3 holds the low byte of the sum of everything after it: a sum of 0x1234 would be stored
    // as 0x34. Bytes 0 to 3 are not summed.
    unsigned sum = 0;
    for (uint32_t i = 4; i < RenesasDownloadCommandSize; ++i)
        sum += RenesasDownloadCommand[i];
    EXPECT_EQ(RenesasDownloadCommand[3], sum & 0xFF);

    const uint8_t head[5] = {0xF5, 0xDF, 0xFF, 0x0F, 0x07};
    EXPECT_EQ(0, std::memcmp(RenesasIdCheckCommand, head, 5));
    const std::string id = RXX4_MCU_ID_CODE;
    ASSERT_EQ(id.size(), 14u);
    // Digits 2i and 2i + 1 make ID byte i, so the last pair, at 12, is compared with command byte
    // 11.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(RenesasIdCheckCommand[5 + i], std::stoul(id.substr(2 * i, 2), nullptr, 16))
            << "ID byte " << i;
}
