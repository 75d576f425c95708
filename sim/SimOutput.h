#pragma once

#include "SimPacer.h"

#include <cstdint>
#include <deque>
#include <string>

class SimPty;

// What the unit sends, in order: each piece becomes due at a time (late answers
// later), then its bytes cross the line back to back at the pacer's rate, and a
// byte is written to the pseudo-terminal only once its last bit would have
// reached the far end. A later piece never overtakes an earlier one and follows
// it without a gap when it is already due.
//
// Bytes that have crossed are written in batches (at most about kBatchUs of
// them at a time on a long stream), so the unit wakes a few hundred times a
// second at most, while short messages leave at the exact time.
//
// Times are microseconds on the unit's clock. Threads: one thread.
class SimOutput
{
public:
    SimOutput(SimPty& pty, SimPacer& pacer) : m_pty(pty), m_pacer(pacer) {}

    static constexpr double kBatchUs = 4000;

    // Queues bytes due at dueUs (not before anything queued earlier). Returns
    // the time at which they are due.
    int64_t Queue(const std::string& bytes, int64_t dueUs);
    // Writes every byte that has crossed the line by nowUs.
    void Pump(double nowUs);
    bool Pending() const { return !m_queue.empty(); }
    // Forgets everything not yet written (the unit lost power).
    void Clear() { m_queue.clear(); }
    // When Pump has something to write next; -1 when nothing is queued or when
    // the program is not reading (then WaitsForRoom()).
    double NextWakeUs() const;
    // The pseudo-terminal was full at the last write: wait until it takes bytes.
    bool WaitsForRoom() const { return m_waitsForRoom; }
    // Bytes written to the pseudo-terminal since the unit started.
    uint64_t Total() const { return m_total; }
    // When the first and the last byte sent had crossed the line, on the unit's
    // clock (as booked by the pacer, not when a busy machine got round to
    // writing them); -1 before any byte was sent.
    double FirstCrossedUs() const { return m_firstCrossedUs; }
    double LastCrossedUs() const { return m_lastCrossedUs; }

private:
    struct Piece
    {
        int64_t dueUs;
        std::string bytes;
        size_t done;
    };
    SimPty& m_pty;
    SimPacer& m_pacer;
    std::deque<Piece> m_queue;
    int64_t m_lastDueUs = 0;
    bool m_waitsForRoom = false;
    uint64_t m_total = 0;
    double m_firstCrossedUs = -1;
    double m_lastCrossedUs = -1;
};
