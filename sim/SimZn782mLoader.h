#pragma once

#include "SimLoader.h"

#include <vector>

// The ZN782M video board's loader, which works on 112 flash sectors of 64 KiB.
// It takes a start byte (0x00), reports the CRC-32 of every sector (4 bytes
// each, most significant first), takes a 112-byte sector map (1: the sector
// follows, 0: keep it) and answers "OK"; then it takes the marked sectors in
// sector order, back to back, in blocks of 128 bytes, acknowledging each with
// "OK" and writing each sector when it is complete; finally it reports the
// CRC-32 of every sector again. The flash content stays for the next run.
class SimZn782mLoader : public SimLoader
{
public:
    explicit SimZn782mLoader(SimUnitCore& unit);

    static constexpr size_t kBlockSize = 128;
    static constexpr size_t kWindowBlocks = 64; // 8192 bytes

protected:
    void OnData(uint8_t byte) override;

private:
    enum class State
    {
        Start,
        Map,
        Data,
        Done
    };
    // Sends the sector checksums of a phase ("before"/"after"); returns false
    // when the missing-checksums fault cut them short.
    bool SendSectorCrcs(const char* phase);
    uint32_t SectorCrc(size_t sector) const;
    void SendFinalCrcs();

    State m_state = State::Start;
    std::vector<uint8_t> m_map;
    std::vector<size_t> m_sectors; // marked sectors, in order
    size_t m_sectorPos = 0;        // which of m_sectors is arriving
    size_t m_sectorFill = 0;       // bytes of it received
};
