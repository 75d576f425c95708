#pragma once

// The transfer rate and the time left of a module load, as the programmer
// pages show them under their gauge: "10.9 kB/s, 0:12 left".
//
// The rate is the bytes the unit has acknowledged since Start, over the time
// since Start, and never more than the loaders' line can carry (115200 bit/s,
// 8N1: 11,520 bytes a second): the first acknowledgements may come for bytes
// that were already on their way when the measurement began, which would show
// a rate above the line's. The time left is what remains at that rate. Update answers
// whether the page's line is due for a new text: at most every 250 ms, so a
// caller may report every block without flooding the page.
//
// Window-free value type; one thread at a time.

#include <wx/string.h>

#include <chrono>
#include <cstdint>

class CThroughput
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRefreshMs = 250;
    static constexpr double kLineBytesPerSecond = 11520.0;

    // Begins a measurement at now; nothing is due until the first refresh time.
    void Start(Clock::time_point now);
    // done of total bytes acknowledged at now. True when a new text is due;
    // text then holds it. No text before Start, nor before anything was
    // acknowledged.
    bool Update(uint64_t done, uint64_t total, Clock::time_point now, wxString& text);

    // "10.9 kB/s, 0:12 left" (kB = 1000 bytes; the time as m:ss, or h:mm:ss
    // from an hour on, rounded up to whole seconds).
    static wxString Format(double bytesPerSecond, double secondsLeft);

    // The rate (bytes a second) and time left (seconds) of the last text that
    // Update gave; 0 and -1 before the first.
    double Rate() const { return m_rate; }
    double SecondsLeft() const { return m_secondsLeft; }

private:
    bool m_started = false;
    Clock::time_point m_start;
    Clock::time_point m_lastText;
    double m_rate = 0;
    double m_secondsLeft = -1;
};
