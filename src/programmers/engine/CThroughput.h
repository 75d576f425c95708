#pragma once

// The transfer rate and the time left of a module load, as the programmer
// pages show them under their gauge: "10.9 kB/s, 0:12 left".
//
// The rate is the bytes the unit has acknowledged since Start, over the time
// since Start; the time left is what remains at that rate. Update answers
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

    // Begins a measurement at now; nothing is due until the first refresh time.
    void Start(Clock::time_point now);
    // done of total bytes acknowledged at now. True when a new text is due;
    // text then holds it. No text before Start, nor before anything was
    // acknowledged.
    bool Update(uint64_t done, uint64_t total, Clock::time_point now, wxString& text);

    // "10.9 kB/s, 0:12 left" (kB = 1000 bytes; the time as m:ss, or h:mm:ss
    // from an hour on, rounded up to whole seconds).
    static wxString Format(double bytesPerSecond, double secondsLeft);

private:
    bool m_started = false;
    Clock::time_point m_start;
    Clock::time_point m_lastText;
};
