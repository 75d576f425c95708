// The DSP catalogue: word-list files, and what the DSP programmer is told with and
// without them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CUpgradeDataDSP.h"
#include "FirmwareImages.h"
#include "TestFiles.h"

namespace
{
// Drives CUpgradeDataDSP with word-list files written to a temporary folder and with rows of the
// built-in table, then checks the images, download mask, progress weights and burn time it
// reports. A file goes into slot 0 for the master or 1 for the slave, and once it holds words the
// file images replace those of the selected row. The object keeps its state between calls, so the
// order of SelectEntry and LoadFile within a test matters.
std::vector<uint32_t> Words(CUpgradeDataDSP& dsp, int image)
{
    const auto* words = static_cast<const uint32_t*>(dsp.GetImageData(image));
    if (!words)
        return {};
    // GetImageSize counts 32-bit words for DSP images, so it can be added to the word pointer as
    // it is.
    return std::vector<uint32_t>(words, words + dsp.GetImageSize(image));
}

// Each expected set of weights adds up to 1, such as 0.604 + 0.355 + 0.041, and the third is 0
// where there is just one image.
void ExpectWeights(const double* weights, double a, double b, double c)
{
    // The assertion leaves this helper before a null pointer is indexed; the calling test goes on.
    ASSERT_NE(weights, nullptr);
    EXPECT_DOUBLE_EQ(weights[0], a);
    EXPECT_DOUBLE_EQ(weights[1], b);
    EXPECT_DOUBLE_EQ(weights[2], c);
}
} // namespace

TEST(DspWordList, ReadsNumbersInTheirWrittenBase)
{
    TempDir dir;
    const std::string path = dir.Write("master.txt", "// made by the DSP tools, version 3\n"
                                                     "no comma here\n"
                                                     "  address,data  \n" // header
                                                     "12,first\n"
                                                     "\t0x1F,\r\n"
                                                     "0X1f,\n"
                                                     "017,octal\n"
                                                     "// 99,commented out\n"
                                                     "0,\n"
                                                     "4294967295,largest\n"
                                                     "0xFFFFFFFF,1,2\n"
                                                     "text without comma\n");
    CUpgradeDataDSP dsp;
    ASSERT_TRUE(dsp.LoadFile(path, 0));
    // The first line with a comma that is no comment is the header and gives no word. After it the
    // text before the first comma counts: 017 is octal 15, and 0xFFFFFFFF,1,2 gives one word.
    // Comments and lines without a comma add nothing.
    EXPECT_EQ(Words(dsp, 0),
              (std::vector<uint32_t>{12, 0x1F, 0x1F, 017, 0, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(DspWordList, SkipsAByteOrderMarkAtTheStart)
{
    // With the mark read as text, the comment line would become the header and the header
    // a word that does not convert.
    const char* const files[] = {
        "\xEF\xBB\xBF// exported, 2 words\naddress,data\n7,\n8,\n",
        "\xEF\xBB\xBF// exported, 2 words\r\naddress,data\r\n7,\r\n8,\r\n",
        "\xEF\xBB\xBF"
        "address,data\n7,\n8,\n",
    };
    TempDir dir;
    for (const char* content : files)
    {
        // A fresh object for each content, because a refused file keeps the earlier words, and
        // those would look like a good result.
        CUpgradeDataDSP dsp;
        EXPECT_TRUE(dsp.LoadFile(dir.Write("bom.txt", content), 0)) << content;
        EXPECT_EQ(Words(dsp, 0), (std::vector<uint32_t>{7, 8})) << content;
    }
}

TEST(DspWordList, RefusesNumbersThatDoNotConvert)
{
    const char* const lines[] = {
        "12 ,",                     // space before the comma
        ",",                        // nothing before the comma
        "4294967296,",              // does not fit 32 bits
        "0x100000000,",             // does not fit either
        "99999999999999999999999,", // overflows any integer
        "08,",                      // 8 is no octal digit
        "0x,",                      // no hexadecimal digit
        "12abc,",                   // left-over characters
        "-1,",                      // a sign is not part of an unsigned number
        "+1,",
        "1e3,",
    };
    TempDir dir;
    for (const char* line : lines)
    {
        CUpgradeDataDSP dsp;
        // The header and the word 1 are good, so a refusal can only be due to the line under test.
        // The count of 0 then shows that the 1 read before it was not kept.
        const std::string path = dir.Write("bad.txt", std::string("header,\n1,\n") + line + "\n");
        EXPECT_FALSE(dsp.LoadFile(path, 0)) << line;
        EXPECT_EQ(dsp.GetImageCount(), 0) << line;
    }
}

TEST(DspWordList, FilesThatAreNoWordList)
{
    TempDir dir;
    CUpgradeDataDSP dsp;
    EXPECT_FALSE(dsp.LoadFile(dir.File("missing.txt"), 0));
    EXPECT_FALSE(dsp.LoadFile(dir.Write("empty.txt", ""), 0));
    // The explicit length of 10 keeps the zero byte and what follows it; without it the string
    // would end after the first comma.
    EXPECT_FALSE(dsp.LoadFile(dir.Write("garbage.bin", std::string("1,\0\x01\x02,\n5,\n", 10)), 0));
    // This list is good and is refused for its slot: only 0 and 1 exist.
    EXPECT_FALSE(dsp.LoadFile(dir.Write("ok.txt", "h,\n1,\n"), 2));
    EXPECT_EQ(dsp.GetImageCount(), 0);
}

TEST(DspWordList, HeaderOnlyFileIsAnAbsentImage)
{
    TempDir dir;
    CUpgradeDataDSP dsp;
    // The row is selected first so that there is something to fall back on: the load succeeds, but
    // a list without words sets no image, and the mask stays 3 for the row's master and slave.
    ASSERT_TRUE(dsp.SelectEntry(2));
    ASSERT_TRUE(dsp.LoadFile(dir.Write("header.txt", "// nothing yet\nword,value\n"), 0));
    EXPECT_EQ(dsp.GetImageCount(), 2) << "the table row still answers";
    EXPECT_EQ(dsp.GetImageSize(0), 193561u);
    EXPECT_EQ(dsp.GetDownloadMask(), 3);
}

TEST(DspWordList, RefusedFileKeepsTheEarlierImage)
{
    TempDir dir;
    CUpgradeDataDSP dsp;
    ASSERT_TRUE(dsp.LoadFile(dir.Write("good.txt", "h,\n1,\n2,\n3,\n"), 0));
    // The 7 converts before the x fails, so words must not replace the earlier image until the
    // whole file has been read.
    EXPECT_FALSE(dsp.LoadFile(dir.Write("bad.txt", "h,\n7,\nx,\n"), 0));
    EXPECT_EQ(Words(dsp, 0), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(DspCatalogue, TableRows)
{
    CUpgradeDataDSP dsp;
    EXPECT_EQ(dsp.GetVersion(), nullptr);
    EXPECT_EQ(dsp.GetImageCount(), 0);
    EXPECT_EQ(dsp.GetImageSize(0), 0u);
    EXPECT_EQ(dsp.GetImageData(0), nullptr);
    EXPECT_EQ(dsp.GetDownloadMask(), 0);
    EXPECT_EQ(dsp.GetProgressWeights(), nullptr);
    // The burn time has a value even with no row selected; the same 30000 is reported when only
    // files are loaded.
    EXPECT_EQ(dsp.GetBurnTime(), 30000);

    // Rows run from 0 to 3, so 4 is the first index refused.
    EXPECT_FALSE(dsp.SelectEntry(4));
    ASSERT_TRUE(dsp.SelectEntry(1));
    EXPECT_STREQ(dsp.GetVersion(), L"v1.02e");
    EXPECT_EQ(dsp.GetImageCount(), 1);
    EXPECT_EQ(dsp.GetImageSize(0), 242209u);
    EXPECT_EQ(dsp.GetImageSize(1), 0u);
    EXPECT_EQ(dsp.GetImageData(0), DspImageTable[1].data[0]);
    EXPECT_EQ(dsp.GetImageData(1), nullptr);
    // Bit 0 stands for the master and bit 1 for the slave: 1 is a master alone, 2 a slave alone
    // and 3 both.
    EXPECT_EQ(dsp.GetDownloadMask(), 1);
    ExpectWeights(dsp.GetProgressWeights(), 0.8, 0.2, 0.0);
    EXPECT_EQ(dsp.GetBurnTime(), 22000);

    ASSERT_TRUE(dsp.SelectEntry(3));
    EXPECT_STREQ(dsp.GetVersion(), L"v1.05d");
    EXPECT_EQ(dsp.GetImageCount(), 2);
    EXPECT_EQ(dsp.GetImageSize(0), 193561u);
    EXPECT_EQ(dsp.GetImageSize(1), 98107u);
    EXPECT_EQ(dsp.GetImageData(1), DspImageTable[3].data[1]);
    EXPECT_EQ(dsp.GetDownloadMask(), 3);
    ExpectWeights(dsp.GetProgressWeights(), 0.604, 0.355, 0.041);
    EXPECT_EQ(dsp.GetBurnTime(), 4000);
    // An index past the last image or below zero gets 0 or null, not a read outside the row.
    EXPECT_EQ(dsp.GetImageSize(2), 0u);
    EXPECT_EQ(dsp.GetImageData(-1), nullptr);

    // A negative index succeeds and clears the selection, unlike one past the end, which fails.
    ASSERT_TRUE(dsp.SelectEntry(-5));
    EXPECT_EQ(dsp.GetVersion(), nullptr);
}

TEST(DspCatalogue, NullMasterAndSlaveFile)
{
    TempDir dir;
    CUpgradeDataDSP dsp;
    ASSERT_TRUE(dsp.SelectEntry(0));
    // The word is matched without regard to case and the call succeeds, leaving row 0 in force
    // until a real file is loaded.
    ASSERT_TRUE(dsp.LoadFile(wxS("NuLL"), 0));
    EXPECT_EQ(dsp.GetImageCount(), 1) << "\"null\" loads nothing";
    ASSERT_TRUE(dsp.LoadFile(dir.Write("slave.txt", "h,\n5,\n6,\n"), 1));

    EXPECT_EQ(dsp.GetImageCount(), 1);
    EXPECT_EQ(Words(dsp, 0), (std::vector<uint32_t>{5, 6})) << "a lone slave is image 0";
    EXPECT_EQ(dsp.GetImageSize(1), 2u);
    // The slave is handed out as image 0, so the mask is what tells it from a lone master, which
    // would give 1.
    EXPECT_EQ(dsp.GetDownloadMask(), 2);
    ExpectWeights(dsp.GetProgressWeights(), 0.9, 0.1, 0.0);
    EXPECT_STREQ(dsp.GetVersion(), L"v1.02c") << "file images do not change the version";
    // The burn time stays that of row 0, while the images, mask and weights follow the file.
    EXPECT_EQ(dsp.GetBurnTime(), 22000);
}

TEST(DspCatalogue, MasterAndSlaveFiles)
{
    TempDir dir;
    CUpgradeDataDSP dsp;
    ASSERT_TRUE(dsp.LoadFile(dir.Write("master.txt", "h,\n1,\n2,\n3,\n"), 0));
    EXPECT_EQ(dsp.GetImageCount(), 1);
    EXPECT_EQ(dsp.GetDownloadMask(), 1);
    EXPECT_EQ(dsp.GetImageSize(1), 0u);
    EXPECT_EQ(dsp.GetImageData(1), nullptr);
    ExpectWeights(dsp.GetProgressWeights(), 0.9, 0.1, 0.0);
    EXPECT_EQ(dsp.GetBurnTime(), 30000);

    // Loading the slave leaves the master in place: the count goes from 1 to 2, the mask from 1 to
    // 3, and the third weight is no longer 0.
    ASSERT_TRUE(dsp.LoadFile(dir.Write("slave.txt", "h,\n9,\n"), 1));
    EXPECT_EQ(dsp.GetImageCount(), 2);
    EXPECT_EQ(dsp.GetDownloadMask(), 3);
    EXPECT_EQ(Words(dsp, 0), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Words(dsp, 1), (std::vector<uint32_t>{9}));
    ExpectWeights(dsp.GetProgressWeights(), 0.5, 0.4, 0.1);
}
