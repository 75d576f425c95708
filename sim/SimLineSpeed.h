#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class SimPty;
class SimEventLog;

// Line-speed awareness: a UART only understands bytes sent at the speed it
// listens at; anything else arrives as garbage, which the unit ignores. A pty
// carries no speed, so the unit reads the speed the program set on its side of
// the line (the slave's terminal settings) whenever bytes arrive.
//
// Threads: one thread.
class SimLineSpeed
{
public:
    SimLineSpeed(const SimPty& pty, SimEventLog& log, std::function<int64_t()> nowMs);

    // Reads the program's speed now; logs "speed" when it changed (and the first time).
    int Poll();
    int Current() const { return m_baud; }
    // Whether bytes at the current speed reach a part listening at listeningBaud.
    bool Accepts(int listeningBaud) const { return m_baud == listeningBaud; }
    // Books n bytes ignored, sent at baud (one "ignored" event per call).
    void Ignored(size_t n, int baud, int listeningBaud);

private:
    const SimPty& m_pty;
    SimEventLog& m_log;
    std::function<int64_t()> m_now;
    int m_baud = -1;
};
