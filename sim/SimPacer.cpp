#include "SimPacer.h"

#include <algorithm>

int64_t SimPacer::RateAt(int64_t ratePer115200, int baud)
{
    if (ratePer115200 <= 0 || baud <= 0)
        return ratePer115200;
    return std::max<int64_t>(1, ratePer115200 * baud / 115200);
}

size_t SimPacer::Allowed(double nowMs, size_t wanted) const
{
    if (m_rate <= 0)
        return wanted;
    if (nowMs < m_freeAtMs)
        return 0;
    const size_t slice = static_cast<size_t>(std::max<int64_t>(1, m_rate / 100));
    return std::min(wanted, slice);
}

void SimPacer::Used(double nowMs, size_t n)
{
    if (m_rate <= 0)
        return;
    m_freeAtMs = std::max(m_freeAtMs, nowMs) + static_cast<double>(n) * 1000.0 / m_rate;
}

double SimPacer::NextFreeMs(double nowMs) const
{
    return m_rate <= 0 ? nowMs : std::max(nowMs, m_freeAtMs);
}
