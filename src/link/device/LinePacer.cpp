#include "LinePacer.h"

#include <algorithm>

namespace
{
using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

int CeilMs(CLinePacer::Clock::duration d)
{
    if (d <= CLinePacer::Clock::duration::zero())
        return 0;
    const auto us = duration_cast<microseconds>(d).count();
    return static_cast<int>((us + 999) / 1000);
}
} // namespace

CLinePacer::Clock::duration CLinePacer::LineTime(int bytes) const
{
    if (m_bitRate <= 0 || bytes <= 0)
        return Clock::duration::zero();
    // 8N1: a start bit, eight data bits and a stop bit per byte.
    return duration_cast<Clock::duration>(
        microseconds(static_cast<long long>(bytes) * 10 * 1000000 / m_bitRate));
}

int CLinePacer::PieceBytes() const
{
    if (m_bitRate <= 0)
        return 1 << 20;
    return std::max(
        1, static_cast<int>(static_cast<long long>(m_bitRate) * kInFlightMs / 2 / 10 / 1000));
}

int CLinePacer::WaitMs(int bytes, Clock::time_point now) const
{
    if (m_bitRate <= 0)
        return 0;
    // After this piece the line may be at most kInFlightMs ahead of now.
    // (A piece longer than that waits until the line is free.)
    const Clock::duration piece = LineTime(bytes);
    const Clock::time_point freeAt = std::max(now, m_lineFreeAt) + piece;
    return CeilMs(freeAt - now - std::max<Clock::duration>(milliseconds(kInFlightMs), piece));
}

int CLinePacer::DrainMs(Clock::time_point now) const
{
    return CeilMs(m_lineFreeAt - now);
}

void CLinePacer::Sent(int bytes, Clock::time_point now)
{
    if (m_bitRate <= 0)
        return;
    m_lineFreeAt = std::max(now, m_lineFreeAt) + LineTime(bytes);
}
