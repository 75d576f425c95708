/*
 * Fixes start and end once on the steady clock; later questions read the clock afresh, and the
 * sliced sleep relies on their answers.
 */
#include "CDeadline.h"

#include <algorithm>
#include <thread>

using std::chrono::duration_cast;
using std::chrono::milliseconds;

CDeadline::CDeadline(int timeoutMs) : CDeadline(timeoutMs, Clock::now()) {}

CDeadline::CDeadline(int timeoutMs, Clock::time_point start)
    : m_start(start), m_end(start + milliseconds(std::max(timeoutMs, 0)))
{
}

int CDeadline::ElapsedMs() const
{
    const auto elapsed = duration_cast<milliseconds>(Clock::now() - m_start).count();
    // A start that still lies ahead gives a negative difference, reported as 0.
    return static_cast<int>(std::max<long long>(elapsed, 0));
}

int CDeadline::RemainingMs() const
{
    const auto left = m_end - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // Round up: a poll() of the rounded-down value would wake just before the end.
    auto ms = duration_cast<milliseconds>(left);
    // With 1.2 ms left the cast gives 1, raised to 2; exactly 2 ms stays 2.
    if (ms < left)
        ms += milliseconds(1);
    return static_cast<int>(ms.count());
}

bool CDeadline::Expired() const
{
    return Clock::now() >= m_end;
}

bool SleepUnlessStopped(int ms, const std::function<bool()>& stopped, int sliceMs)
{
    const CDeadline deadline(ms);
    while (!deadline.Expired())
    {
        if (stopped())
            return false;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(sliceMs, deadline.RemainingMs())));
    }
    // Catches a stop during the last slice, and one when ms is 0 and the loop never runs.
    return !stopped();
}
