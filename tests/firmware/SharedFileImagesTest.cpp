// Module files read once and shared by several units' catalogues: the same
// bytes, read-only, while each catalogue keeps its own selection and its own
// configuration word.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "CUpgradeDataDSP.h"
#include "CUpgradeDataMCU.h"
#include "CUpgradeDataZN782.h"
#include "CUpgradeDataZN782M.h"
#include "FirmwareImages.h"
#include "TestFiles.h"

TEST(SharedFileImages, EachKindHandsOutTheLoadedBytesWithoutACopy)
{
    TempDir dir;
    const std::vector<uint8_t> raw = TestBytes(ZN782ImageSize, 7);
    const std::string zn782 =
        dir.Write("zn782.bin", std::string(reinterpret_cast<const char*>(raw.data()), raw.size()));
    const std::string srec = dir.Write("mcu.s28", "S2050D000011DC\nS2050FFFD822F2\n");
    const std::string dsp = dir.Write("dsp.txt", "header,\n1,\n2,\n0x30,\n");

    CUpgradeDataZN782 loaded782, unit782;
    ASSERT_TRUE(loaded782.LoadFile(zn782, 0));
    unit782.ShareFileImages(loaded782);
    EXPECT_EQ(unit782.GetImageData(0), loaded782.GetImageData(0));
    EXPECT_STREQ(unit782.GetVersion(), L"Unknown");

    CUpgradeDataDSP loadedDsp, unitDsp;
    ASSERT_TRUE(loadedDsp.LoadFile(dsp, 0));
    unitDsp.ShareFileImages(loadedDsp);
    ASSERT_TRUE(unitDsp.SelectEntry(1)); // its own row: the version and burn time
    EXPECT_EQ(unitDsp.GetImageWords(0), loadedDsp.GetImageWords(0));
    EXPECT_EQ(unitDsp.GetImageSize(0), 3u);
    EXPECT_EQ(unitDsp.GetImageWords(0)[2], 0x30u);
    EXPECT_EQ(loadedDsp.GetIndex(), -1);

    // The main image: one file image, and a configuration word per unit in
    // each unit's own copy.
    CUpgradeDataMCU loadedMcu, first, second;
    ASSERT_TRUE(loadedMcu.LoadFile(srec, 0));
    first.ShareFileImages(loadedMcu);
    second.ShareFileImages(loadedMcu);
    EXPECT_EQ(first.GetImageData(0), loadedMcu.GetImageData(0)) << "no word: the shared bytes";
    first.SetHardwareConfig(0x01020304);
    second.SetHardwareConfig(0xA0B0C0D0);
    const auto* a = static_cast<const uint8_t*>(first.GetImageData(0));
    const auto* b = static_cast<const uint8_t*>(second.GetImageData(0));
    EXPECT_EQ(a[McuHardwareConfigOffset], 0x01);
    EXPECT_EQ(b[McuHardwareConfigOffset], 0xA0);
    EXPECT_EQ(a[0], 0x11);
    const auto* shared = static_cast<const uint8_t*>(loadedMcu.GetImageData(0));
    EXPECT_EQ(shared[McuHardwareConfigOffset], 0x22) << "the shared image was modified";

    // A catalogue that loads a file of its own afterwards leaves the shared one as it was.
    const std::string other = dir.Write("other.s28", "S2050D000033BA\n");
    ASSERT_TRUE(second.LoadFile(other, 0)) << second.GetLoadError();
    EXPECT_EQ(static_cast<const uint8_t*>(loadedMcu.GetImageData(0))[0], 0x11);

    // Nothing loaded: nothing shared, the built-in image stays.
    CUpgradeDataZN782M none, unitM;
    unitM.ShareFileImages(none);
    EXPECT_EQ(unitM.GetImageData(0), ZN782MImage);
}
