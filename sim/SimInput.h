#pragma once

#include "SimPacer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class SimPty;

// What the program sends, as the unit's UART hears it: bytes written to the
// pseudo-terminal are taken off it at once (so the time they were sent is
// known), cross the line back to back at the pacer's rate, and are handed over
// one by one at the time their last bit arrives, never earlier. The line holds
// at most kHeldBytes; the rest waits in the pseudo-terminal, so a program that
// writes faster than the line is held back as by a serial driver's buffer.
//
// Times are microseconds on the unit's clock. Threads: one thread.
class SimInput
{
public:
    SimInput(SimPty& pty, SimPacer& pacer) : m_pty(pty), m_pacer(pacer) {}

    static constexpr size_t kHeldBytes = 512;
    static constexpr double kBatchUs = 4000;

    // Whether the line has room for more bytes (then watch the pty for input).
    bool HasRoom() const { return m_held < kHeldBytes; }
    // Takes what the program has written, sent at nowUs; baudNow() tells the
    // speed (bit/s) the program sent it at, asked after the bytes were read
    // (a program sets the speed before it writes). Returns the bytes taken.
    size_t Read(double nowUs, const std::function<int()>& baudNow);
    // Hands over, in order, every byte that has arrived by nowUs: the byte,
    // the time its last bit arrived and the speed it was sent at.
    void Deliver(double nowUs, const std::function<void(uint8_t, double, int)>& take);
    // When Deliver has something to hand over next; -1 when nothing is on the line.
    double NextWakeUs() const;
    // Bytes taken off the pseudo-terminal since the unit started.
    uint64_t Total() const { return m_total; }

private:
    struct Run
    {
        std::string bytes;
        size_t done;
        double startUs; // the first bit of bytes[0] left then
        double byteUs;
        int baud;
    };
    SimPty& m_pty;
    SimPacer& m_pacer;
    std::deque<Run> m_line;
    size_t m_held = 0;
    uint64_t m_total = 0;
};
