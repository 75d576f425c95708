#pragma once

#include <chrono>
#include <functional>

// A point in time by which a wait must end, fixed when the value is made.
//
// Every timed wait of the serial link measures its time with one of these: the
// caller gives a time-out in milliseconds, the deadline remembers when the wait
// started and answers how much time is left. A time-out of 0 (or less) makes a
// deadline that has already expired, which the link reads as "take only what is
// already queued". Plain value type: copyable, no lock, any thread.
class CDeadline
{
public:
    using Clock = std::chrono::steady_clock;

    // Starts now; expires timeoutMs milliseconds later (at once if timeoutMs <= 0).
    explicit CDeadline(int timeoutMs);
    // Starts at the given moment (tests use this to avoid sleeping).
    CDeadline(int timeoutMs, Clock::time_point start);

    // Milliseconds since the start, rounded down, never negative.
    int ElapsedMs() const;
    // Milliseconds left, rounded up so that a wait of that length does not wake
    // early; 0 once the deadline has passed.
    int RemainingMs() const;
    // True once the deadline has passed (always true for a time-out of 0).
    bool Expired() const;

    Clock::time_point Start() const { return m_start; }
    Clock::time_point End() const { return m_end; }

private:
    Clock::time_point m_start;
    Clock::time_point m_end;
};

// Sleeps ms milliseconds in slices of at most sliceMs, asking stopped() before
// each slice, so that a worker whose user confirmed Exit ends a pause at once.
// True when the whole pause passed without a stop.
bool SleepUnlessStopped(int ms, const std::function<bool()>& stopped, int sliceMs = 20);
