// The loaders and boot-ROM commands built into the program, handed to the
// simulated unit exactly as the program hands them over: the unit must start
// the right loader from the program's own bytes, and its boot ROM must accept
// the program's own ID check and download commands.

#include "LoaderImages.h"
#include "SimTestData.h"

#include <cstdio>

using rxx4test::SimUnit;
using namespace simtest;

namespace
{
std::string Text(const uint8_t* bytes, size_t n)
{
    return std::string(reinterpret_cast<const char*>(bytes), n);
}
} // namespace

TEST(SimBuiltInLoaders, EachBuiltInLoaderStartsAndAnnouncesItsModule)
{
    const struct
    {
        const char* module;
        const uint8_t* bytes;
        size_t size;
    } loaders[] = {{"MCU", McuLoaderImage, McuLoaderImageSize},
                   {"DSP", DspLoaderImage, DspLoaderImageSize},
                   {"ZN782", ZN782LoaderImage, ZN782LoaderImageSize},
                   {"ZN782M", ZN782MLoaderImage, ZN782MLoaderImageSize}};
    for (const auto& loader : loaders)
    {
        SCOPED_TRACE(loader.module);
        SimUnit unit;
        SimTestPort port(unit.LinkPath());
        port.Command("Main.Upgrade=Boot");
        ASSERT_EQ(port.WaitForLine("Main.Upgrade=", 3000), "Main.Upgrade=OK");
        port.Write(Text(loader.bytes, loader.size));
        EXPECT_EQ(port.WaitForLine("Main.Upgrade=", 3000),
                  std::string("Main.Upgrade=") + loader.module);
        SimUnit::Event ev;
        ASSERT_TRUE(unit.WaitForEvent("loader_received", 2000, &ev));
        EXPECT_EQ(ev["module"], loader.module);
        EXPECT_EQ(ev["bytes"], loader.size);
    }
}

TEST(SimBuiltInLoaders, BootRomAcceptsTheProgramsIdCheckAndDownload)
{
    // The unit's ID code is the one the program was built with.
    std::string id;
    char hex[4];
    for (size_t i = 5; i < RenesasIdCheckCommandSize; ++i)
    {
        std::snprintf(hex, sizeof hex, "%02X", RenesasIdCheckCommand[i]);
        id += hex;
    }
    SimUnit unit({"--recovery", "--id-code", id});
    SimTestPort port(unit.LinkPath(), 9600);
    port.Write(std::string(16, '\0') + "\xB0");
    ASSERT_EQ(port.Read(1, 2000), "\xB0");
    port.Write(std::string(1, '\xB4'));
    ASSERT_EQ(port.Read(1, 2000), "\xB4");
    port.SetBaud(115200);

    port.Write(Text(RenesasIdCheckCommand, RenesasIdCheckCommandSize));
    port.Write(std::string(1, '\x70'));
    EXPECT_EQ(port.Read(2, 1000), std::string("\x80\x0C", 2));
    port.Write(Text(RenesasDownloadCommand, RenesasDownloadCommandSize));
    SimUnit::Event ev;
    ASSERT_TRUE(unit.WaitForEvent("rom_download", 2000, &ev));
    EXPECT_EQ(ev["length"], RenesasRamProgramSize);
    EXPECT_EQ(ev["started"], true);
    port.Write(Text(McuLoaderImage, McuLoaderImageSize));
    EXPECT_EQ(port.WaitForLine("Main.Upgrade=", 1000), "Main.Upgrade=MCU");
}
