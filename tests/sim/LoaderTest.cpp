// The four module loaders behind "Main.Upgrade=Boot": their byte exchanges,
// acknowledgements and checksums, driven as the program drives them.

#include "SimTestData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using rxx4test::SimUnit;
using namespace simtest;

namespace
{
// The main image is 192 blocks of 1024 bytes. The ZN782M flash is 112 sectors of 64 KiB, 7340032
// bytes in all.
constexpr size_t kMcuSize = 196608;
constexpr size_t kSector = 65536;
constexpr size_t kSectors = 112;
} // namespace

TEST(SimLoaders, HandOverStartsTheLoaderWhoseBytesCame)
{
    for (const std::string module : {"MCU", "DSP", "ZN782", "ZN782M"})
    {
        // A new unit for each module keeps its log to a single loader_received event, so the event
        // found belongs to this loader.
        SimUnit unit;
        SimTestPort port(unit.LinkPath());
        EXPECT_EQ(StartLoader(port, module), "Main.Upgrade=" + module);
        SimUnit::Event ev;
        ASSERT_TRUE(unit.WaitForEvent("loader_received", 2000, &ev));
        EXPECT_EQ(ev["module"], module);
        EXPECT_EQ(ev["bytes"], LoaderSize(module));
    }
}

TEST(SimLoaders, McuTakesBlocksLastFirstAndReportsCrcOfImage)
{
    // The first two values are reported only once a load is complete. The volume is a starting
    // value that the load has to discard.
    SimUnit unit(nlohmann::json{{"main_version_after_load", "v1.50"},
                                {"build_after_load", "R514_ZN782M_DAB"},
                                {"settings", {{"Main.Volume", "-35"}}}});
    SimTestPort port(unit.LinkPath());
    port.Command("Zone2.Source=4");
    EXPECT_EQ(port.ReadLine(2000), "Zone2.Source=4");
    ASSERT_EQ(StartLoader(port, "MCU"), "Main.Upgrade=MCU");

    std::vector<uint8_t> image = Bytes(kMcuSize, 1);
    const uint8_t word[] = {0x12, 0x34, 0x56, 0x78};
    // The configuration is read from the image itself: these four bytes, 40 before its end at
    // offset 196568, come back as the hex digits 12345678.
    std::copy(word, word + 4, image.begin() + kMcuSize - 40);
    const size_t blocks = kMcuSize / 1024;
    ASSERT_TRUE(SendMcuImage(port, image, 8));
    uint32_t crc = 0;
    ASSERT_TRUE(port.ReadUInt32(crc, 10000));
    EXPECT_EQ(crc, Crc(image));

    // The query below must wait for this exit, since the loader holds the line until then.
    ASSERT_TRUE(unit.WaitForEvent("loader_exit", 5000, nullptr,
                                  [](const auto& e) { return e["reason"] == "done"; }));
    const auto blockEvents = unit.EventsNamed("block");
    ASSERT_EQ(blockEvents.size(), blocks);
    // The blocks arrive from the top down: the first has offset 196608 - 1024 = 195584 and the
    // last has offset 0.
    EXPECT_EQ(blockEvents.front()["offset"], kMcuSize - 1024);
    EXPECT_EQ(blockEvents.back()["offset"], 0);

    // Back in the main firmware, which now runs the new image's configuration.
    port.Command("Video.Config?");
    EXPECT_EQ(port.WaitForLine("Video.Config=", 2000), "Video.Config=12345678");
    port.Command("Main.Version?");
    EXPECT_EQ(port.WaitForLine("Main.Version=", 2000), "Main.Version=v1.50");
    port.Command("Main.Build?");
    EXPECT_EQ(port.WaitForLine("Main.Build=", 2000), "Main.Build=R514_ZN782M_DAB");
    // The new image starts with the factory settings, whatever was set before.
    EXPECT_EQ(unit.EventsNamed("settings_reset").size(), 1u);
    port.Command("Main.Volume?");
    // The volume is neither the -35 from the scenario nor lost: it is the factory value.
    EXPECT_EQ(port.WaitForLine("Main.Volume=", 2000), "Main.Volume=-20");
    port.Command("Zone2.Source?");
    EXPECT_EQ(port.WaitForLine("Zone2.Source=", 2000), "Zone2.Source=1");
}

TEST(SimLoaders, DspTakesMaskImagesAndReportsWordSums)
{
    SimUnit unit;
    SimTestPort port(unit.LinkPath());
    ASSERT_EQ(StartLoader(port, "DSP"), "Main.Upgrade=DSP");

    const std::vector<uint8_t> master = Bytes(4 * 3000, 5);
    uint32_t masterSum = 0;
    // The sum is taken over big-endian 32-bit words and wraps at 32 bits. Each byte is widened
    // before its shift, so that a high byte does not run into the sign bit of an int.
    for (size_t i = 0; i < master.size(); i += 4)
        masterSum += (uint32_t(master[i]) << 24) | (uint32_t(master[i + 1]) << 16) |
                     (uint32_t(master[i + 2]) << 8) | master[i + 3];
    const std::string slave = Be32(1) + Be32(0xFFFFFFFF); // sums to 0

    // This byte selects the images to come: 3 announces both, while 2 announces the slave alone.
    // Each image is preceded by its length in words, not bytes.
    port.Write(std::string(1, '\x03'));
    ASSERT_EQ(port.Read(2, 3000), "OK");
    port.Write(Be32(3000));
    port.Write(master);
    // The master image has its own OK, and the slave image may follow only after it.
    ASSERT_EQ(port.Read(2, 3000), "OK");
    port.Write(Be32(2) + slave);

    uint32_t first = 0, second = 0;
    // The sums come after both images, in the order in which the images were sent.
    ASSERT_TRUE(port.ReadUInt32(first, 5000));
    ASSERT_TRUE(port.ReadUInt32(second, 5000));
    EXPECT_EQ(first, masterSum);
    // The slave's words, 1 + 0xFFFFFFFF, wrap to 0, yet the loader reports this fixed value and
    // not 0. A sender that compares with the plain sum must allow for it.
    EXPECT_EQ(second, 0xABCD1234u);
    EXPECT_TRUE(unit.WaitForEvent("loader_exit", 5000, nullptr,
                                  [](const auto& e) { return e["reason"] == "done"; }));
}

TEST(SimLoaders, DspWithSlaveOnlyTakesOneImage)
{
    SimUnit unit;
    SimTestPort port(unit.LinkPath());
    ASSERT_EQ(StartLoader(port, "DSP"), "Main.Upgrade=DSP");
    port.Write(std::string(1, '\x02'));
    ASSERT_EQ(port.Read(2, 3000), "OK");
    port.Write(Be32(1) + Be32(42));
    uint32_t sum = 0;
    ASSERT_TRUE(port.ReadUInt32(sum, 5000));
    EXPECT_EQ(sum, 42u);
    // Just one sum is due for one image, so nothing more may follow it.
    EXPECT_EQ(port.Drain(200), "");
}

TEST(SimLoaders, Zn782TakesWholeImageInAcknowledgedBlocks)
{
    SimUnit unit;
    SimTestPort port(unit.LinkPath());
    ASSERT_EQ(StartLoader(port, "ZN782"), "Main.Upgrade=ZN782");
    const std::vector<uint8_t> image = Bytes(524288, 9);
    port.Write(std::string(1, '\0'));
    ASSERT_EQ(port.Read(2, 1000), "OK");
    ASSERT_TRUE(SendBlocks(port, image.data(), image.size(), 128, 64));
    uint32_t crc = 0;
    ASSERT_TRUE(port.ReadUInt32(crc, 10000));
    EXPECT_EQ(crc, Crc(image));
    ASSERT_TRUE(unit.WaitForEvent("loader_exit", 5000));
    // 524288 bytes in blocks of 128 make 4096 blocks.
    EXPECT_EQ(unit.EventsNamed("block").size(), 4096u);
}

namespace
{
// A ZN782M flash file: the image with sectors 3 and 7 different.
struct FlashFile
{
    std::vector<uint8_t> image = Bytes(kSector * kSectors, 11);
    std::string path;

    // Writes a copy of the image with one byte changed in each of two sectors, which is enough to
    // change their CRCs, while image keeps the wanted contents.
    FlashFile()
    {
        std::vector<uint8_t> flash = image;
        flash[3 * kSector] ^= 0xFF;
        flash[7 * kSector + 100] ^= 0x01;
        // mkstemp writes the final name into this array, so it has to be writable. It also creates
        // the file, which is then reopened by name.
        char tmpl[] = "/tmp/rxx4-flash-XXXXXX";
        const int fd = mkstemp(tmpl);
        close(fd);
        path = tmpl;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a unit opens the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(flash.data()), static_cast<long>(flash.size()));
    }
    ~FlashFile() { std::remove(path.c_str()); }
    uint32_t SectorCrc(size_t s) const { return Crc(image.data() + s * kSector, kSector); }
};

// One ZN782M run against image; returns the sectors that differed.
std::vector<size_t> RunZn782m(SimTestPort& port, const FlashFile& f)
{
    EXPECT_EQ(StartLoader(port, "ZN782M"), "Main.Upgrade=ZN782M");
    port.Write(std::string(1, '\0'));
    std::string map(kSectors, '\0');
    std::vector<size_t> differ;
    for (size_t s = 0; s < kSectors; ++s)
    {
        uint32_t crc = 0;
        EXPECT_TRUE(port.ReadUInt32(crc, 5000)) << "sector " << s;
        if (crc != f.SectorCrc(s))
        {
            // The mark is the byte value 1, not the character '1'.
            map[s] = 1;
            differ.push_back(s);
        }
    }
    port.Write(map);
    EXPECT_EQ(port.Read(2, 1000), "OK");
    std::vector<uint8_t> data;
    // The marked sectors are joined in ascending order with nothing between them, so the loader
    // can place them by the map alone. If none differs, the data is empty and only the checksums
    // follow.
    for (size_t s : differ)
        data.insert(data.end(), f.image.begin() + s * kSector, f.image.begin() + (s + 1) * kSector);
    EXPECT_TRUE(SendBlocks(port, data.data(), data.size(), 128, 64));
    for (size_t s = 0; s < kSectors; ++s)
    {
        uint32_t crc = 0;
        EXPECT_TRUE(port.ReadUInt32(crc, 5000)) << "sector " << s;
        EXPECT_EQ(crc, f.SectorCrc(s)) << "sector " << s;
    }
    return differ;
}
} // namespace

TEST(SimLoaders, Zn782mSendsSectorCrcsTakesMarkedSectorsAndKeepsFlash)
{
    // Declared before the unit, so it is destroyed after it and the file exists as long as the
    // unit runs.
    FlashFile flash;
    SimUnit unit({"--zn782m-flash", flash.path});
    SimTestPort port(unit.LinkPath());

    EXPECT_EQ(RunZn782m(port, flash), (std::vector<size_t>{3, 7}));
    SimUnit::Event map;
    ASSERT_TRUE(unit.WaitForEvent("sector_map", 2000, &map));
    EXPECT_EQ(map["sectors"], (nlohmann::json{3, 7}));
    const auto sectors = unit.EventsNamed("sector");
    ASSERT_EQ(sectors.size(), 2u);
    EXPECT_EQ(sectors[0]["n"], 3);
    EXPECT_EQ(sectors[1]["n"], 7);
    // Two sectors are 131072 bytes, which makes 1024 blocks of 128.
    EXPECT_EQ(unit.EventsNamed("block").size(), 1024u);

    // The flash keeps what was written: a second run has nothing to send.
    ASSERT_TRUE(unit.WaitForEvent("loader_exit", 5000));
    EXPECT_TRUE(RunZn782m(port, flash).empty());
    // The log covers both runs, so an unchanged count means that the second one sent no block.
    EXPECT_EQ(unit.EventsNamed("block").size(), 1024u);
}
