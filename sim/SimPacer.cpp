/*
 * Works out when bytes cross the line from one shared time, m_freeAtUs, which Book and Restart
 * only ever move forward.
 */
#include "SimPacer.h"

#include <algorithm>
#include <cmath>

int64_t SimPacer::RateAt(int64_t ratePer115200, int baud)
{
    if (ratePer115200 <= 0 || baud <= 0)
        return ratePer115200;
    // 11520 at 9600 baud gives 960. The minimum is 1 because 0 would mean unpaced.
    return std::max<int64_t>(1, ratePer115200 * baud / 115200);
}

size_t SimPacer::Crossed(double startUs, double nowUs, size_t n) const
{
    const double byteUs = ByteUs();
    if (byteUs <= 0)
        return n;
    // A little slack for the rounding of long sums; far below a microsecond.
    const double k = std::floor((nowUs - startUs) / byteUs + 1e-9);
    // A start later than nowUs makes k negative, which must not reach the unsigned cast.
    if (k <= 0)
        return 0;
    return k >= static_cast<double>(n) ? n : static_cast<size_t>(k);
}

void SimPacer::Book(double startUs, size_t n)
{
    m_freeAtUs = std::max(m_freeAtUs, startUs + static_cast<double>(n) * ByteUs());
}

void SimPacer::Restart(double nowUs)
{
    m_freeAtUs = std::max(m_freeAtUs, nowUs);
}
