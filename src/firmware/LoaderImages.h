#pragma once

#include <cstdint>

// The small programs each module receives first, and the two Renesas boot-loader commands
// of the recovery path. Constant data supplied with the build, sent unchanged.
//
// Every loader announces itself, when it starts, with the line "Main.Upgrade=" and its
// module word ("MCU", "DSP", "ZN782", "ZN782M") followed by a carriage return. In the
// placeholder loaders that line also sits inside the loader bytes at offset
// LoaderAnnouncementOffset, so a simulated unit can find out which loader it was handed by
// scanning the bytes for it.

constexpr uint32_t McuLoaderImageSize = 2683;
constexpr uint32_t DspLoaderImageSize = 2261;
constexpr uint32_t ZN782LoaderImageSize = 2297;
constexpr uint32_t ZN782MLoaderImageSize = 2443;
constexpr uint32_t LoaderAnnouncementOffset = 16;

// Renesas download command: 0xFA, the RAM program length 165 as two bytes low byte first
// (0xA5, 0x00), one check byte (the sum of the 165 program bytes modulo 256), then the
// 165-byte RAM program that receives the MCU loader.
constexpr uint32_t RenesasDownloadCommandSize = 169;
constexpr uint32_t RenesasRamProgramSize = 165;

// Renesas ID check command: 0xF5, the address 0x0FFFDF as three bytes low byte first
// (0xDF, 0xFF, 0x0F), the ID length 0x07, then the 7-byte ID code of the MCU. The ID code
// is the build setting RXX4_MCU_ID_CODE.
constexpr uint32_t RenesasIdCheckCommandSize = 12;

extern "C"
{
    extern const uint8_t McuLoaderImage[McuLoaderImageSize];
    extern const uint8_t DspLoaderImage[DspLoaderImageSize];
    extern const uint8_t ZN782LoaderImage[ZN782LoaderImageSize];
    extern const uint8_t ZN782MLoaderImage[ZN782MLoaderImageSize];
    extern const uint8_t RenesasDownloadCommand[RenesasDownloadCommandSize];
    extern const uint8_t RenesasIdCheckCommand[RenesasIdCheckCommandSize];
}
