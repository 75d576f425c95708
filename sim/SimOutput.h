#pragma once

#include "SimPacer.h"

#include <cstdint>
#include <deque>
#include <string>

class SimPty;

// What the unit sends, in order: each piece becomes due at a time (for late
// answers) and then goes out as fast as the pacer and the pseudo-terminal take
// it. A later piece never overtakes an earlier one.
//
// Threads: one thread.
class SimOutput
{
public:
    SimOutput(SimPty& pty, SimPacer& pacer) : m_pty(pty), m_pacer(pacer) {}

    // Queues bytes due at dueMs (not before anything queued earlier). Returns
    // the time at which they are due.
    int64_t Queue(const std::string& bytes, int64_t dueMs);
    // Writes what is due and what the line takes now.
    void Pump(int64_t nowMs);
    bool Pending() const { return !m_queue.empty(); }
    // Forgets everything not yet written (the unit lost power).
    void Clear() { m_queue.clear(); }
    // When Pump has something to do next (nowMs or later); -1 when nothing is queued.
    int64_t NextActionMs(int64_t nowMs) const;

private:
    struct Piece
    {
        int64_t dueMs;
        std::string bytes;
        size_t done;
    };
    SimPty& m_pty;
    SimPacer& m_pacer;
    std::deque<Piece> m_queue;
    int64_t m_lastDueMs = 0;
};
