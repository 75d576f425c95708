#pragma once

#include "SimSettings.h"

#include <cstdint>
#include <string>
#include <vector>

// What the unit remembers across its programs: identity strings that a main
// image load may change, the user settings, power, recovery state and the
// contents of the flash memories that the loaders write.
struct SimState
{
    std::string mainVersion;
    std::string build;  // "Main.Build": model_board_tuner
    std::string config; // "Video.Config": 8 hexadecimal digits
    bool recovery = false;
    bool powerOn = false;
    int64_t powerOnAtMs = 0;
    SimSettings settings;
    int settingsWritten = 0;
    int windowFaults = 0; // blocks that came while a loader's window was full

    std::vector<uint8_t> mcuFlash;    // 196,608 bytes (0xD0000 to 0xFFFFF)
    std::vector<uint8_t> zn782Flash;  // 524,288 bytes
    std::vector<uint8_t> zn782mFlash; // 7,340,032 bytes (0x100000 to 0x7FFFFF), 112 sectors
};

constexpr size_t kMcuImageSize = 196608;
constexpr size_t kZn782ImageSize = 524288;
constexpr size_t kZn782mSectorSize = 65536;
constexpr size_t kZn782mSectorCount = 112;
constexpr size_t kZn782mImageSize = kZn782mSectorSize * kZn782mSectorCount;
