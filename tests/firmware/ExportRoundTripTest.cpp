// rxx4-export-images writes the built-in images as files that load back into the same
// bytes.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "CImageExporter.h"
#include "CUpgradeDataDSP.h"
#include "CUpgradeDataMCU.h"
#include "CUpgradeDataZN782.h"
#include "CUpgradeDataZN782M.h"
#include "FirmwareImages.h"
#include "TestFiles.h"

// Runs the export program as a separate process and checks its files by reading them back, through
// the catalogue classes and, for S-records, also through srec_cat, so that a mistake shared by the
// project's own writer and reader would still show. Other tests cover names and folders that must
// be refused and output folders that have to be made. The exit status is asserted before exported
// files are opened, since they mean nothing after a failed run.
TEST(ExportImages, EveryKindLoadsBackAsBuilt)
{
    TempDir dir;
    ASSERT_EQ(RunCommand(std::string(RXX4_EXPORT_IMAGES) + " '" + dir.Path() +
                         "' R514_ZN782M_XM KD300 KD600nz ZN782 ZN782M > /dev/null"),
              0);

    CUpgradeDataMCU mcu;
    // Asserted because without a row or a file GetImageData returns null, which memcmp must not be
    // given.
    ASSERT_TRUE(mcu.LoadFile(dir.File("R514_ZN782M_XM.s28"), 0));
    EXPECT_EQ(0, std::memcmp(mcu.GetImageData(0), McuImageTable[5].data, McuImageSize));

    // No row is selected, so the data can only come from the file. The size is checked in words
    // before 242209 * 4 = 968836 bytes are compared.
    CUpgradeDataDSP one;
    ASSERT_TRUE(one.LoadFile(dir.File("KD300_master.txt"), 0));
    ASSERT_EQ(one.GetImageCount(), 1);
    ASSERT_EQ(one.GetImageSize(0), 242209u);
    EXPECT_EQ(0, std::memcmp(one.GetImageData(0), DspImageTable[0].data[0], 242209 * 4));

    CUpgradeDataDSP two;
    ASSERT_TRUE(two.LoadFile(dir.File("KD600nz_master.txt"), 0));
    ASSERT_TRUE(two.LoadFile(dir.File("KD600nz_slave.txt"), 1));
    ASSERT_EQ(two.GetImageSize(1), 98107u);
    EXPECT_EQ(0, std::memcmp(two.GetImageData(0), DspImageTable[3].data[0], 193561 * 4));
    EXPECT_EQ(0, std::memcmp(two.GetImageData(1), DspImageTable[3].data[1], 98107 * 4));

    CUpgradeDataZN782 zn782;
    ASSERT_TRUE(zn782.LoadFile(dir.File("ZN782.bin"), 0));
    EXPECT_EQ(0, std::memcmp(zn782.GetImageData(0), ZN782Image, ZN782ImageSize));

    CUpgradeDataZN782M zn782m;
    ASSERT_TRUE(zn782m.LoadFile(dir.File("ZN782M.s28"), 0));
    EXPECT_EQ(0, std::memcmp(zn782m.GetImageData(0), ZN782MImage, ZN782MImageSize));
}

TEST(ExportImages, SRecordsReadByAnIndependentTool)
{
    if (std::strlen(RXX4_SREC_CAT) == 0)
        GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
    TempDir dir;
    const std::string s28 = dir.File("R224_ZN782M_DAB.s28");
    ASSERT_EQ(RunCommand(std::string(RXX4_EXPORT_IMAGES) + " '" + dir.Path() +
                         "' R224_ZN782M_DAB > /dev/null"),
              0);
    // srec_cat checks every checksum and fails on a bad record.
    const std::string bin = dir.File("back.bin");
    // The records start at 0xD0000, so that much is taken off each address; otherwise the binary
    // file would begin with 0xD0000 bytes of fill and fail the size check.
    ASSERT_EQ(RunCommand(std::string(RXX4_SREC_CAT) + " '" + s28 +
                         "' -motorola -offset -0xD0000 -o '" + bin + "' -binary"),
              0);
    std::ifstream in(bin, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), McuImageSize);
    EXPECT_EQ(0, std::memcmp(bytes.data(), McuImageTable[0].data, McuImageSize));
}

TEST(ExportImages, UnknownNameAndUnwritableFolderFail)
{
    TempDir dir;
    EXPECT_NE(
        RunCommand(std::string(RXX4_EXPORT_IMAGES) + " '" + dir.Path() + "' R999 2>/dev/null"), 0);
    // A folder below a regular file cannot be made: said once, nothing written.
    {
        // The inner block closes the stream, so the file is written out before the program runs.
        std::ofstream(dir.File("plain")) << "x";
    }
    const std::string output = dir.File("output.txt");
    EXPECT_NE(RunCommand(std::string(RXX4_EXPORT_IMAGES) + " '" + dir.File("plain/images") +
                         "' > '" + output + "' 2>&1"),
              0);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both output streams go into the one file, and the comparison is exact, so a second message
    // or a progress line would fail it.
    EXPECT_EQ(text, "cannot use the folder " + dir.File("plain/images") + ": " + dir.File("plain") +
                        ": not a folder\n");
    // Sixteen bytes from 0xFFFFF8 end at 0x1000007, eight past 0xFFFFFF, the highest address that
    // three address bytes can hold.
    EXPECT_FALSE(CImageExporter::WriteSRecordFile(dir.File("x.s28"), ZN782MImage, 16, 0xFFFFF8,
                                                  "beyond 24-bit addresses"));
}

TEST(ExportImages, MissingOutputFolderIsMadeWithTheFoldersAboveIt)
{
    TempDir dir;
    // Neither new nor new/images exists yet, so two levels have to be made.
    ASSERT_EQ(RunCommand(std::string(RXX4_EXPORT_IMAGES) + " '" + dir.File("new/images") +
                         "' ZN782 > /dev/null"),
              0);
    CUpgradeDataZN782 zn782;
    EXPECT_TRUE(zn782.LoadFile(dir.File("new/images/ZN782.bin"), 0));
}
