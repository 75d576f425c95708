#pragma once

#include <chrono>

// Keeps a network port's writes to the time the serial line takes.
//
// A local port's driver holds a few kilobytes: a write returns when the bytes
// before its last few hundred milliseconds are on the wire, and a purge or a
// break that follows reaches the unit at once. A network device hands its
// bytes to socket buffers that take a megabyte without a pause, so the
// program would race ahead of the unit: waits sized for the line (a DSP
// image that goes out without acknowledgements, then its checksums) would
// start while the image still queues in the network, and a break or purge
// would wait behind it.
//
// The pacer keeps the line's clock: each byte takes 10 bit times (8N1) at the
// bit rate that was set, and no more than kInFlightMs of line time may be
// ahead of the clock once a write has returned. The device asks before each
// piece how long it must wait (WaitMs), says what it sent (Sent), and forgets
// the backlog when the server discards it (Discard).
//
// Plain value type; one thread at a time.
class CLinePacer
{
public:
    using Clock = std::chrono::steady_clock;

    // Line time that may be on its way when a write returns: enough to keep
    // the server's line busy between two pieces, small enough that a break or
    // purge that follows is not held up noticeably.
    static constexpr int kInFlightMs = 100;

    // Bit rate of the line (bit/s, 10 bits a byte); 0 or less: no pacing.
    void SetBitRate(int bitRate) { m_bitRate = bitRate; }
    int BitRate() const { return m_bitRate; }

    // The largest piece to send at once: half the in-flight time (at least 1).
    int PieceBytes() const;
    // Milliseconds to wait before a piece of `bytes` may go (0: now).
    int WaitMs(int bytes, Clock::time_point now = Clock::now()) const;
    // Milliseconds until everything sent has left the line (0: already).
    int DrainMs(Clock::time_point now = Clock::now()) const;
    // Notes that `bytes` went toward the line.
    void Sent(int bytes, Clock::time_point now = Clock::now());
    // The server discarded what it held: the line is free now.
    void Discard() { m_lineFreeAt = Clock::time_point(); }

private:
    Clock::duration LineTime(int bytes) const;

    int m_bitRate = 0;
    Clock::time_point m_lineFreeAt; // when the last byte sent leaves the line
};
