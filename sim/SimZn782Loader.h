#pragma once

#include "SimLoader.h"

// The ZN782 video board's loader. It takes a start byte (0x00) and answers
// "OK"; then it takes the 524,288-byte image in blocks of 128 bytes,
// acknowledging each with "OK", and reports the CRC-32 of what it received.
class SimZn782Loader : public SimLoader
{
public:
    explicit SimZn782Loader(SimUnitCore& unit);

    static constexpr size_t kBlockSize = 128;
    static constexpr size_t kWindowBlocks = 64; // 8192 bytes

protected:
    void OnData(uint8_t byte) override;

private:
    bool m_started = false;
    size_t m_offset = 0;
};
