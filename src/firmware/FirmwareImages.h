#pragma once

#include <cstdint>

#include <wx/chartype.h>

// The firmware images built into the program, as constant data. The bytes come from the
// build (real images from a folder, or deterministic placeholders of the same sizes).

// One main-MCU image: the MCU's flash from address 0xD0000 to 0xFFFFF. The four bytes at
// offset size - 40 (addresses 0xFFFD8 to 0xFFFDB) hold the hardware configuration word,
// most significant byte first.
struct McuImageEntry
{
    const wxChar* name; // build name, e.g. "R514_ZN782_XM" (model_video_tuner, upper case)
    const uint8_t* data;
    uint32_t size; // bytes
    const wxChar* version;
};

// One DSP image set, one image per DSP of the board (master, slave). Words are numbers in
// host order; the DSP programmer sends each most significant byte first.
struct DspImageEntry
{
    const wxChar* name;      // DSP board name, as the board names table of the setup
    const uint32_t* data[2]; // master, slave (nullptr: the board has one DSP)
    uint32_t words[2];       // word counts; 0 for a missing slave
    double weights[3];       // gauge phase weights: master, slave, flash write time
    int burnTime;            // milliseconds the loader needs to write the flash
    const wxChar* version;
};

constexpr int McuImageCount = 12;
constexpr uint32_t McuImageSize = 196608;
constexpr uint32_t McuImageBaseAddress = 0xD0000;
constexpr uint32_t McuHardwareConfigOffset = McuImageSize - 40;
extern const McuImageEntry McuImageTable[McuImageCount];

constexpr int DspImageCount = 4;
extern const DspImageEntry DspImageTable[DspImageCount];

// ZN782 video board: a raw image, byte 0 of the file is byte 0 of the image.
constexpr uint32_t ZN782ImageSize = 524288;
extern const wxChar* const ZN782Version;
extern const uint8_t* const ZN782Image;

// ZN782M video board: the flash from 0x100000 to 0x7FFFFF, 112 sectors of 65,536 bytes.
constexpr uint32_t ZN782MImageSize = 7340032;
constexpr uint32_t ZN782MImageBaseAddress = 0x100000;
constexpr uint32_t ZN782MFlashSize = 8388608; // addresses 0 to 0x7FFFFF
constexpr uint32_t ZN782MSectorSize = 65536;
constexpr uint32_t ZN782MSectorCount = ZN782MImageSize / ZN782MSectorSize;
extern const wxChar* const ZN782MVersion;
extern const uint8_t* const ZN782MImage;
