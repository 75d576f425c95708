// The build's blob generator taking real images from a folder (RXX4_FIRMWARE_DIR): the
// images built into this test, written in the folder's layout, come back as the same blobs.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "FirmwareImages.h"
#include "LoaderImages.h"
#include "TestFiles.h"

namespace
{
// Turns the images linked into the test into a folder of .bin files, runs the blob generator on it
// as a separate process and compares the output byte for byte with the linked data. BuiltInBlobs
// pairs each folder file name with the generator's output name and the expected bytes, so writing
// the folder and checking the result rest on one list. The folder must be complete before
// RunGenerator is called, since a missing file or a wrong size makes the run fail.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so a blob that was not written shows up
    // as a mismatch in the comparison.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// DSP words as the folder holds them: most significant byte first.
std::vector<uint8_t> BigEndianWords(const uint32_t* words, uint32_t count)
{
    // The shifts 24, 16, 8 and 0 work on the value, not on memory, so 0x12345678 gives 12 34 56 78
    // on a host of either byte order.
    std::vector<uint8_t> bytes;
    bytes.reserve(count * 4u);
    for (uint32_t i = 0; i < count; ++i)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(words[i] >> shift));
    return bytes;
}

struct Blob
{
    std::string folderFile; // in the folder of real images
    std::string blob;       // written by the generator
    std::vector<uint8_t> bytes;
};

// Every blob the generator writes, with its folder file and the bytes built into the test.
std::vector<Blob> BuiltInBlobs()
{
    std::vector<Blob> blobs;
    // The folder file goes by the table's name and the blob by its row: row 5 is
    // R514_ZN782M_XM.bin in the folder and mcu_image_5.bin in the output.
    for (int row = 0; row < McuImageCount; ++row)
        blobs.push_back({wxString(McuImageTable[row].name).ToStdString(),
                         "mcu_image_" + std::to_string(row),
                         Bytes(McuImageTable[row].data, McuImageTable[row].size)});
    const char* const roles[2] = {"master", "slave"};
    // A null data pointer marks a row without that image and adds no entry. The table counts
    // 32-bit words, hence the factor 4 for bytes.
    for (int row = 0; row < DspImageCount; ++row)
        for (int i = 0; i < 2; ++i)
            if (DspImageTable[row].data[i])
                blobs.push_back(
                    {wxString(DspImageTable[row].name).ToStdString() + "_" + roles[i],
                     "dsp_" + std::to_string(row) + "_" + roles[i],
                     Bytes(DspImageTable[row].data[i], DspImageTable[row].words[i] * 4u)});
    blobs.push_back({"ZN782", "zn782_image", Bytes(ZN782Image, ZN782ImageSize)});
    blobs.push_back({"ZN782M", "zn782m_image", Bytes(ZN782MImage, ZN782MImageSize)});
    blobs.push_back({"McuLoader", "McuLoader", Bytes(McuLoaderImage, McuLoaderImageSize)});
    blobs.push_back({"DspLoader", "DspLoader", Bytes(DspLoaderImage, DspLoaderImageSize)});
    blobs.push_back({"ZN782Loader", "ZN782Loader", Bytes(ZN782LoaderImage, ZN782LoaderImageSize)});
    blobs.push_back(
        {"ZN782MLoader", "ZN782MLoader", Bytes(ZN782MLoaderImage, ZN782MLoaderImageSize)});
    return blobs;
}

// Writes the folder of real images from the built-in data.
void WriteFolder(const TempDir& folder)
{
    for (const Blob& blob : BuiltInBlobs())
    {
        // Only DSP blobs change byte order: the expected bytes are the words as they lie in this
        // host's memory, which the folder does not use.
        std::vector<uint8_t> bytes = blob.bytes;
        if (blob.blob.compare(0, 4, "dsp_") == 0)
            bytes = BigEndianWords(reinterpret_cast<const uint32_t*>(blob.bytes.data()),
                                   static_cast<uint32_t>(blob.bytes.size() / 4));
        folder.Write(blob.folderFile + ".bin", bytes);
    }
    // The folder gets the RAM program without the four bytes in front of it; the generator has to
    // supply those, as the comparison of the whole command shows.
    folder.Write("RenesasRamProgram.bin", Bytes(RenesasDownloadCommand + 4, RenesasRamProgramSize));
}

std::string IdCode()
{
    std::string hex;
    char digits[3];
    // The ID follows five leading command bytes. A command of 12 bytes leaves i = 5 to 11, seven
    // bytes and so 14 digits.
    for (uint32_t i = 5; i < RenesasIdCheckCommandSize; ++i)
    {
        std::snprintf(digits, sizeof digits, "%02X", RenesasIdCheckCommand[i]);
        hex += digits;
    }
    return hex;
}

int RunGenerator(const TempDir& folder, const TempDir& out)
{
    return RunCommand(std::string(RXX4_FIRMWARE_BLOBS) + " --out '" + out.Path() + "' --id-code " +
                      IdCode() + " --from '" + folder.Path() + "' 2>/dev/null");
}
} // namespace

TEST(BlobGenerator, RealImagesFolderGivesTheSameBlobs)
{
    TempDir folder, out;
    WriteFolder(folder);
    ASSERT_EQ(RunGenerator(folder, out), 0);

    for (const Blob& blob : BuiltInBlobs())
        EXPECT_TRUE(ReadBytes(out.File(blob.blob + ".bin")) == blob.bytes) << blob.blob;
    EXPECT_TRUE(ReadBytes(out.File("RenesasDownloadCommand.bin")) ==
                Bytes(RenesasDownloadCommand, RenesasDownloadCommandSize));
    EXPECT_TRUE(ReadBytes(out.File("RenesasIdCheckCommand.bin")) ==
                Bytes(RenesasIdCheckCommand, RenesasIdCheckCommandSize));
}

TEST(BlobGenerator, FolderFileOfTheWrongSizeOrMissingFailsTheBuild)
{
    TempDir folder, out;
    WriteFolder(folder);
    const std::vector<uint8_t> loader = Bytes(McuLoaderImage, McuLoaderImageSize);
    folder.Write("McuLoader.bin", std::vector<uint8_t>(loader.begin(), loader.end() - 1));
    EXPECT_NE(RunGenerator(folder, out), 0) << "a loader one byte short";

    // The good file goes back and has to pass first, so that the next failure can only come from
    // the removed slave image.
    folder.Write("McuLoader.bin", loader);
    ASSERT_EQ(RunGenerator(folder, out), 0);
    std::remove(folder.File("KD600_slave.bin").c_str());
    EXPECT_NE(RunGenerator(folder, out), 0) << "a missing slave image";
}
