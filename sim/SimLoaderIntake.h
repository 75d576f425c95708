#pragma once

#include "SimPart.h"

#include <string>

// The hand-over of a loader: after "Main.Upgrade=Boot" (main firmware) or a RAM
// program download (boot ROM), the unit takes the loader's bytes and starts the
// loader it was given. Every loader carries its announcement line
// "Main.Upgrade=" + module word (MCU, DSP, ZN782, ZN782M) + carriage return
// somewhere in its bytes; the unit finds it there, takes the loader's full size
// (2683, 2261, 2297 or 2443 bytes; a shorter loader is taken as complete after
// 100 ms without a byte), then sends that line itself, as the started loader
// would, and runs that loader's protocol.
//
// No announcement within 64 KiB or before 1000 ms without a byte (in either
// direction, so a late "OK" still leaves the program its time): the unit goes
// back to its resident firmware.
class SimLoaderIntake : public SimPart
{
public:
    using SimPart::SimPart;

    void OnEnter() override;
    void OnByte(uint8_t byte) override;
    void OnTick() override;

    static constexpr size_t kMaxBytes = 65536;
    static constexpr int kShortLoaderIdleMs = 100;
    static constexpr int kIdleMs = 1000;
    // Size of the loader that announces itself with module (0 if unknown).
    static size_t LoaderSize(const std::string& module);

private:
    void Start();
    void Abort(const char* why);

    std::string m_bytes;
    std::string m_module;
    int64_t m_lastByteMs = 0;
    bool m_done = false;
};
