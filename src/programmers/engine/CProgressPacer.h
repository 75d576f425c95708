#pragma once

// Which of a load's gauge values go to the page. Each one posted makes GTK
// draw the page again, which costs about a millisecond; a load reports a value
// per block (up to 17 a second), so the page gets one at most every 250 ms,
// with the throughput line's cadence so that both are drawn in one go. The
// first value, a value lower than the last one shown (a new attempt) and the
// full gauge always go at once. A held-back value shows with the next one.
//
// Window-free value type; one thread at a time.

#include "CThroughput.h"

#include <chrono>

class CProgressPacer
{
public:
    using Clock = std::chrono::steady_clock;
    // The rate line's cadence: a gauge value and a rate text due together are drawn together.
    static constexpr int kIntervalMs = CThroughput::kRefreshMs;

    // Whether percent, reported at now, is to be posted (it then counts as shown).
    bool Due(int percent, Clock::time_point now);
    // Forgets what was shown: the next value is due whatever its time (a new
    // phase of the gauge, or the page changed it by other means).
    void Reset();

private:
    bool m_any = false;
    int m_shown = 0;
    Clock::time_point m_when;
};
