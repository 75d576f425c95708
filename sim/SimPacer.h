#pragma once

#include <cstddef>
#include <cstdint>

// Paces one direction of the line to a byte rate, as a real cable would: at
// 115200 bit/s with 8N1 framing a byte takes 10 bits, so 11520 bytes per second.
// A rate of 0 means unpaced (as fast as the pseudo-terminal goes).
//
// The pacer hands out budgets of about 10 ms worth of bytes: Allowed() says how
// many bytes may move now, Used() books what moved. Threads: one thread.
class SimPacer
{
public:
    explicit SimPacer(int64_t bytesPerSecond = 0) : m_rate(bytesPerSecond) {}

    void SetRate(int64_t bytesPerSecond) { m_rate = bytesPerSecond; }
    // The rate at baud bit/s of a line whose rate at 115200 bit/s is
    // ratePer115200 (a cable at 9600 bit/s moves a twelfth of the bytes); 0
    // stays 0 (unpaced), and an unknown speed (baud <= 0) keeps the rate.
    static int64_t RateAt(int64_t ratePer115200, int baud);
    int64_t Rate() const { return m_rate; }

    // Bytes that may move at nowMs (at most wanted); 0 when the line is still busy.
    size_t Allowed(double nowMs, size_t wanted) const;
    // Books n bytes moved at nowMs.
    void Used(double nowMs, size_t n);
    // When the next byte may move (nowMs if now).
    double NextFreeMs(double nowMs) const;

private:
    int64_t m_rate;
    double m_freeAtMs = 0; // the line is busy with earlier bytes until then
};
