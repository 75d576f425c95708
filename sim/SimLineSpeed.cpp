/*
 * Compares the speed set on the terminal's far side with the last one seen and logs a change.
 * m_baud starts at -1, so the first real speed counts as one.
 */
#include "SimLineSpeed.h"

#include "SimEventLog.h"
#include "SimPty.h"

SimLineSpeed::SimLineSpeed(const SimPty& pty, SimEventLog& log, std::function<int64_t()> nowMs)
    : m_pty(pty), m_log(log), m_now(std::move(nowMs))
{
}

int SimLineSpeed::Poll()
{
    const int baud = m_pty.SlaveBaud();
    if (baud != m_baud)
    {
        m_baud = baud;
        m_log.Write(m_now(), "speed", {{"baud", baud}});
    }
    return m_baud;
}

void SimLineSpeed::Ignored(size_t n, int baud, int listeningBaud)
{
    m_log.Write(m_now(), "ignored", {{"bytes", n}, {"baud", baud}, {"listening", listeningBaud}});
}
