#pragma once

#include "SimPart.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Common ground of the four module loaders: the module word, acknowledgements
// ("OK", with the dropped-acknowledgement fault), big-endian checksums (with the
// wrong-checksum fault), block reception with the receive window, and the way
// back to the resident firmware.
//
// Receive window: a loader that takes blocks has room for windowBlocks of them
// before it has acknowledged them (ZN782 and ZN782M: 64 blocks of 128 bytes; the
// main MCU's loader: 8 blocks of 1024 bytes). A block that arrives while that
// many are unacknowledged (received minus "OK"s that have left) would overflow
// a real loader's buffer and be lost: it is logged as the fault "window" and
// counted. The block is still taken, so that the rest of the log stays readable.
//
// A pty carries no line break, so a loader returns to the main firmware by
// itself: after it has sent its final checksum(s) (Finish), or after 1000 ms
// without a byte while it waits for data (checked in OnTick while Waiting()).
class SimLoader : public SimPart
{
public:
    // windowBlocks: blocks the loader holds unacknowledged (0: no window, the
    // loader takes its data at line speed without acknowledgements).
    SimLoader(SimUnitCore& unit, std::string module, size_t windowBlocks = 0);

    void OnByte(uint8_t byte) final;
    void OnTick() override;
    void OnPowerLoss() override;

    static constexpr int kIdleMs = 1000;

protected:
    virtual void OnData(uint8_t byte) = 0;
    // Whether the loader waits for data now (the idle rule applies).
    virtual bool Waiting() const { return true; }
    // Called when the loader stops before it finished (it gave up waiting, or
    // the unit lost power), before the unit goes back to its resident firmware.
    virtual void OnUnfinished() {}

    // Sends "OK" unless this acknowledgement is to be dropped. A block
    // acknowledgement counts in the "acks" of later "block" events; a start or
    // ready "OK" does not.
    void SendOk(bool blockAck = true);
    // Sends value as 4 bytes, most significant first, and logs "checksum"
    // (fields added to the event). With the wrong-checksum fault the value sent
    // is altered.
    void SendChecksum(uint32_t value, bool wrong, nlohmann::json fields = nlohmann::json::object());
    void SendUInt32(uint32_t value);
    // Whether the wrong-checksum fault takes effect for this loader run.
    bool TakeWrongChecksum();
    // Back to the resident firmware; logs "loader_exit" with reason.
    void Finish(const char* reason);

    // Block reception: total bytes in blocks of blockSize. TakeBlockByte returns
    // true when a block is complete (then Block() holds it and BlockIndex() its
    // number from 0); "block" is logged by LogBlock, which also checks the window.
    void BeginBlocks(size_t total, size_t blockSize);
    bool TakeBlockByte(uint8_t byte);
    bool BlocksDone() const { return m_blockReceived >= m_blockTotal; }
    const std::vector<uint8_t>& Block() const { return m_block; }
    size_t BlockIndex() const { return m_blockIndex; }
    void LogBlock(size_t offset);

    const std::string m_module;

private:
    const size_t m_windowBlocks;
    int64_t m_lastByteMs;
    int m_okCount = 0;
    std::deque<int64_t> m_ackDue; // when each acknowledgement still to leave is due
    size_t m_acksOut = 0;         // block acknowledgements that have left
    size_t m_blockTotal = 0;
    size_t m_blockSize = 0;
    size_t m_blockReceived = 0;
    size_t m_blockIndex = 0;
    std::vector<uint8_t> m_block;
    bool m_finished = false;
};
