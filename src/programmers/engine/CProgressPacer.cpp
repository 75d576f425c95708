/*
 * Rations gauge values against the last one let through and its time.
 */
#include "CProgressPacer.h"

bool CProgressPacer::Due(int percent, Clock::time_point now)
{
    if (m_any && percent == m_shown)
        return false;
    const bool due = !m_any || percent < m_shown || percent >= 100 ||
                     now - m_when >= std::chrono::milliseconds(kIntervalMs);
    if (!due)
        return false;
    m_any = true;
    m_shown = percent;
    m_when = now;
    return true;
}

void CProgressPacer::Reset()
{
    // The stale m_shown and m_when are harmless: Due tests m_any first.
    m_any = false;
}
