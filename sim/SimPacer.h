#pragma once

#include <cstddef>
#include <cstdint>

// The timing of one direction of the line, as a real cable has it: at 115200
// bit/s with 8N1 framing a byte takes 10 bits, so 11520 bytes per second and
// 86.8 us per byte. Bytes cross back to back; a byte has arrived only when its
// last bit has, and the line carries one byte at a time. A rate of 0 means
// unpaced (bytes cross in no time).
//
// Times are microseconds on the unit's clock (double: fractions of a byte time
// add up exactly over a long transfer). Threads: one thread.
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
    // Microseconds one byte takes on the line (0 when unpaced).
    double ByteUs() const { return m_rate > 0 ? 1e6 / static_cast<double>(m_rate) : 0.0; }

    // When the first bit of bytes ready at readyUs leaves: at once, or when the
    // line is done with the bytes booked before them.
    double StartUs(double readyUs) const { return readyUs > m_freeAtUs ? readyUs : m_freeAtUs; }
    // How many of n bytes that leave back to back from startUs have crossed
    // completely by nowUs (all n when unpaced).
    size_t Crossed(double startUs, double nowUs, size_t n) const;
    // Books n bytes that leave back to back from startUs: the line is busy
    // until the last of them has crossed.
    void Book(double startUs, size_t n);
    // The line carries nothing before nowUs (bytes held back by the far end
    // start afresh, they do not catch up).
    void Restart(double nowUs);

private:
    int64_t m_rate;
    double m_freeAtUs = 0; // the line is busy with earlier bytes until then
};
