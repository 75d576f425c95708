#pragma once

// Timed reads and pauses on the unit's link that end early when the caller
// says stop.
//
// A main firmware load waits long for its unit: up to ten seconds for each
// block acknowledgement and for the checksum, seconds for a unit to settle.
// When the user leaves the program meanwhile, the load must let go within a
// fraction of a second. These operations wait in slices of at most kSliceMs and
// ask the stop check between them; otherwise they behave as CComPort's
// operations of the same names (a time-out of 0 takes only what has arrived).
// A read also ends at once when the port itself went away
// (CComPort::HasPortFailed): nothing more can arrive.
//
// Holds references only: the port and the stop check must outlive it. One
// thread at a time (the worker that loads).

#include <functional>

class CComPort;

class CPatientLink
{
public:
    using StopCheck = std::function<bool()>;

    CPatientLink(CComPort& port, StopCheck stop) : m_port(port), m_stop(std::move(stop)) {}

    CComPort& Port() { return m_port; }
    // Whether the caller has said stop.
    bool Stopped() const { return m_stop && m_stop(); }

    // Sleeps ms; false (early) once stopped.
    bool Pause(int ms);
    // Reads up to length bytes within timeoutMs; *received (when given) gets
    // the number read. True only if all length bytes came; false also when
    // stopped on the way.
    bool Read(void* buffer, int length, int* received, int timeoutMs);
    // Reads length bytes and compares them with expected.
    bool Expect(const void* expected, int length, int timeoutMs);
    bool ExpectByte(int value, int timeoutMs);

    static constexpr int kSliceMs = 50;

private:
    CComPort& m_port;
    StopCheck m_stop;
};
