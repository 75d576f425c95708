#pragma once

#include "SimLoader.h"

// The main MCU's loader. It takes the 196,608-byte main image in 1024-byte
// blocks, last block first (the first block received is the image's last
// kilobyte), acknowledges each block with "OK", writes it to the MCU's flash,
// and then reports the CRC-32 of the flash (the image in address order). A new
// image brings its hardware configuration word (4 bytes at 40 before its end,
// most significant first), which the main firmware then reports as
// "Video.Config"; after a load through the boot ROM the main firmware works
// again. A load that stops after its first block leaves the main firmware
// broken: the unit then answers only in its boot ROM (recovery), as a real unit
// does after it is switched off and on.
class SimMcuLoader : public SimLoader
{
public:
    explicit SimMcuLoader(SimUnitCore& unit);

    static constexpr size_t kBlockSize = 1024;
    static constexpr size_t kWindowBlocks = 8;

protected:
    void OnData(uint8_t byte) override;
    void OnUnfinished() override;

private:
    bool m_anyBlock = false;
};
