#include "SimOutput.h"

#include "SimPty.h"

#include <algorithm>

int64_t SimOutput::Queue(const std::string& bytes, int64_t dueUs)
{
    m_lastDueUs = std::max(m_lastDueUs, dueUs);
    if (!bytes.empty())
        m_queue.push_back({m_lastDueUs, bytes, 0});
    return m_lastDueUs;
}

void SimOutput::Pump(double nowUs)
{
    if (m_waitsForRoom)
    {
        // The program's side was full: a cable would not have sent into a
        // full buffer for ever, but the bytes that wait leave from now on, at
        // the line's pace, never in a burst.
        m_waitsForRoom = false;
        m_pacer.Restart(nowUs);
    }
    while (!m_queue.empty())
    {
        Piece& p = m_queue.front();
        if (static_cast<double>(p.dueUs) > nowUs)
            return;
        const double start = m_pacer.StartUs(static_cast<double>(p.dueUs));
        const size_t crossed = m_pacer.Crossed(start, nowUs, p.bytes.size() - p.done);
        if (crossed == 0)
            return;
        const size_t n = m_pty.Write(p.bytes.data() + p.done, crossed);
        m_pacer.Book(start, n);
        if (n > 0)
        {
            if (m_firstCrossedUs < 0)
                m_firstCrossedUs = start + m_pacer.ByteUs();
            m_lastCrossedUs = start + static_cast<double>(n) * m_pacer.ByteUs();
        }
        p.done += n;
        m_total += n;
        if (p.done == p.bytes.size())
            m_queue.pop_front();
        if (n < crossed)
        {
            m_waitsForRoom = true; // the program is not reading: try when it is
            return;
        }
    }
}

double SimOutput::NextWakeUs() const
{
    if (m_queue.empty() || m_waitsForRoom)
        return -1;
    const Piece& p = m_queue.front();
    const double start = m_pacer.StartUs(static_cast<double>(p.dueUs));
    const double byteUs = m_pacer.ByteUs();
    const double first = start + byteUs;
    const double last = start + static_cast<double>(p.bytes.size() - p.done) * byteUs;
    return std::max(first, std::min(last, first + kBatchUs));
}
