#pragma once

#include "SimLoader.h"

#include <vector>

// The DSP board's loader. It takes a mask byte (bit 0: master DSP, bit 1: slave
// DSP); for each DSP to program it sends "OK", takes a 4-byte word count (most
// significant first) and that many 32-bit words (each most significant first).
// After the last image it writes the flash (the scenario's burn time) and then
// sends one checksum per image: the sum of its words modulo 2^32, or 0xABCD1234
// when that sum is 0.
class SimDspLoader : public SimLoader
{
public:
    explicit SimDspLoader(SimUnitCore& unit);

    // Words beyond this are taken as a broken count (64 MiB of words).
    static constexpr uint32_t kMaxWords = 0x01000000;

protected:
    void OnData(uint8_t byte) override;
    void OnTick() override;
    bool Waiting() const override { return m_state != State::Burning; }

private:
    enum class State
    {
        Mask,
        Count,
        Words,
        Burning
    };
    void StartImage();

    State m_state = State::Mask;
    int m_images = 0;
    int m_image = 0;
    uint32_t m_value = 0; // count or word being assembled
    int m_valueBytes = 0;
    uint32_t m_words = 0;
    uint32_t m_wordsDone = 0;
    uint32_t m_sum = 0;
    std::vector<uint32_t> m_checksums;
    int64_t m_burnEndMs = 0;
};
