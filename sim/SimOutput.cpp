#include "SimOutput.h"

#include "SimPty.h"

#include <algorithm>
#include <cmath>

int64_t SimOutput::Queue(const std::string& bytes, int64_t dueMs)
{
    m_lastDueMs = std::max(m_lastDueMs, dueMs);
    if (!bytes.empty())
        m_queue.push_back({m_lastDueMs, bytes, 0});
    return m_lastDueMs;
}

void SimOutput::Pump(int64_t nowMs)
{
    while (!m_queue.empty() && m_queue.front().dueMs <= nowMs)
    {
        Piece& p = m_queue.front();
        const size_t allowed = m_pacer.Allowed(static_cast<double>(nowMs), p.bytes.size() - p.done);
        if (allowed == 0)
            return;
        const size_t n = m_pty.Write(p.bytes.data() + p.done, allowed);
        if (n == 0)
            return; // the program is not reading: try again later
        m_pacer.Used(static_cast<double>(nowMs), n);
        p.done += n;
        if (p.done == p.bytes.size())
            m_queue.pop_front();
    }
}

int64_t SimOutput::NextActionMs(int64_t nowMs) const
{
    if (m_queue.empty())
        return -1;
    const double free = m_pacer.NextFreeMs(static_cast<double>(nowMs));
    return std::max<int64_t>(m_queue.front().dueMs, static_cast<int64_t>(std::ceil(free)));
}
