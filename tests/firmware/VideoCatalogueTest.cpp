// The two video board catalogues.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CUpgradeDataZN782.h"
#include "CUpgradeDataZN782M.h"
#include "FirmwareImages.h"
#include "TestFiles.h"

TEST(ZN782Catalogue, BuiltInImage)
{
    CUpgradeDataZN782 video;
    EXPECT_STREQ(video.GetVersion(), L"v1.02");
    EXPECT_EQ(video.GetImageCount(), 1);
    EXPECT_EQ(video.GetImageSize(0), 524288u);
    // Comparing pointers, not bytes, shows that the built-in image is handed out without a copy.
    EXPECT_EQ(video.GetImageData(0), ZN782Image);
}

TEST(ZN782Catalogue, RawFileOfExactlyTheImageSize)
{
    TempDir dir;
    CUpgradeDataZN782 video;
    std::vector<uint8_t> image = TestBytes(ZN782ImageSize, 77);
    // A raw image is no text: bytes that would be a UTF-8 byte-order mark stay.
    image[0] = 0xEF;
    image[1] = 0xBB;
    image[2] = 0xBF;
    // Empty, one byte short and one byte over: a raw file has no addresses or checksum, so its
    // size is what gets checked here.
    for (size_t size : {size_t{0}, size_t{ZN782ImageSize - 1}, size_t{ZN782ImageSize + 1}})
    {
        std::vector<uint8_t> wrong = TestBytes(size, 1);
        EXPECT_FALSE(video.LoadFile(dir.Write("wrong.bin", wrong), 0)) << size;
    }
    EXPECT_FALSE(video.LoadFile(dir.File("missing.bin"), 0));
    EXPECT_FALSE(video.LoadFile(dir.Path(), 0)) << "a folder is no image";
    // After all these refusals the built-in image is still in place.
    EXPECT_STREQ(video.GetVersion(), L"v1.02");

    const std::string path = dir.Write("zn782.bin", image);
    // The same file loads at index 0 just below, so the index alone is the reason; the catalogue
    // holds one image.
    EXPECT_FALSE(video.LoadFile(path, 1));
    ASSERT_TRUE(video.LoadFile(path, 0));
    EXPECT_STREQ(video.GetVersion(), L"Unknown");
    EXPECT_EQ(0, std::memcmp(video.GetImageData(0), image.data(), ZN782ImageSize));
}

TEST(ZN782MCatalogue, FileCoversTheWholeFlashAndTheImageStartsAt1MiB)
{
    TempDir dir;
    CUpgradeDataZN782M video;
    EXPECT_STREQ(video.GetVersion(), L"v1.11");
    // 7340032 is 0x700000, the flash from 0x100000 up to 0x7FFFFF.
    EXPECT_EQ(video.GetImageSize(0), 7340032u);
    EXPECT_EQ(video.GetImageData(0), ZN782MImage);

    // 0xAB at address 0x0FFFFF (below the image), 0xCD at 0x100000 and 0xEF at 0x7FFFFF.
    const std::string path = dir.Write("zn782m.s28", "S2050FFFFFAB42\n"
                                                     "S20510000 0CD1D\n");
    EXPECT_FALSE(video.LoadFile(path, 0)) << "a space inside a record";
    // Each checksum is the complement of the low byte of the sum: 05 + 10 + 00 + 00 + CD is E2,
    // which gives 1D.
    const std::string good =
        dir.Write("good.s28", "S2050FFFFFAB42\nS205100000CD1D\nS2057FFFFFEF8E\n");
    EXPECT_FALSE(video.LoadFile(good, 1));
    ASSERT_TRUE(video.LoadFile(good, 0));
    EXPECT_STREQ(video.GetVersion(), L"Unknown");
    const auto* data = static_cast<const uint8_t*>(video.GetImageData(0));
    // The 0xAB just below the image is accepted but not stored, and does not shift what follows.
    EXPECT_EQ(data[0], 0xCD);
    EXPECT_EQ(data[1], 0xFF);
    // 0x7FFFFF less 0x100000 is 0x6FFFFF, the last index.
    EXPECT_EQ(data[ZN782MImageSize - 1], 0xEF);
    // The record's checksum is right; 0x800000 is the first address past the flash.
    EXPECT_FALSE(video.LoadFile(dir.Write("past.s28", "S205800000AAD0\n"), 0));
}
