/*
 * Models the time bytes spend on a serial line. Read takes a chunk from the pseudo-terminal and
 * queues it as a run with a start time and a time per byte; Deliver releases the bytes as the
 * clock passes their arrival times. Delivery lowers m_held, which makes the room that Read needs.
 */
#include "SimInput.h"

#include "SimPty.h"

#include <algorithm>

size_t SimInput::Read(double nowUs, const std::function<int()>& baudNow)
{
    if (!HasRoom())
        return 0;
    char buffer[kHeldBytes];
    const size_t n = m_pty.Read(buffer, kHeldBytes - m_held);
    if (n == 0)
        return 0;
    // The bytes leave the program's side now, or after the bytes still on the
    // line, one after the other.
    const int baud = baudNow(); // also sets the pacer's rate to that speed
    const double start = m_pacer.StartUs(nowUs);
    m_pacer.Book(start, n);
    m_line.push_back({std::string(buffer, n), 0, start, m_pacer.ByteUs(), baud});
    m_held += n;
    m_total += n;
    return n;
}

void SimInput::Deliver(double nowUs, const std::function<void(uint8_t, double, int)>& take)
{
    while (!m_line.empty())
    {
        Run& run = m_line.front();
        while (run.done < run.bytes.size())
        {
            // With startUs 1000 and byteUs 100, byte 0 arrives at 1100 and byte 2 at 1300.
            const double arrived = run.startUs + static_cast<double>(run.done + 1) * run.byteUs;
            if (arrived > nowUs + 1e-6)
                return;
            const uint8_t byte = static_cast<uint8_t>(run.bytes[run.done]);
            ++run.done;
            --m_held;
            take(byte, arrived, run.baud);
        }
        m_line.pop_front();
    }
}

double SimInput::NextWakeUs() const
{
    if (m_line.empty())
        return -1;
    const Run& run = m_line.front();
    const double first = run.startUs + static_cast<double>(run.done + 1) * run.byteUs;
    const Run& lastRun = m_line.back();
    const double last =
        lastRun.startUs + static_cast<double>(lastRun.bytes.size()) * lastRun.byteUs;
    // Later bytes are batched to save wake-ups: first 1100 and last 9000 give 5100.
    return std::max(first, std::min(last, first + kBatchUs));
}
