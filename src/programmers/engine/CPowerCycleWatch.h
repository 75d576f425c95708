#pragma once

// After a failed main firmware load, with nobody at the unit to say when it
// was switched off and on: watches the unit's port for its return instead of
// loading again and again.
//
// First the unit is taken out of any loader (a 50 ms break, the settle pause,
// input discarded). Then it has come back when its boot ROM answers (its main firmware is
// gone), or when its main firmware names a model after it was seen silent
// (switched off). A main firmware that answers all along was never switched
// off: loading it again would fail the same way, so the watch waits on.
//
// Each probe is bounded by the time left, so the whole wait holds its
// time-out even when the port's far end stops answering (a network serial
// server): at most about 1.5 s over it (one boot ROM probe). A port that
// went away ends the watch at once; a serial server's connection that had
// dropped before the watch began is made again first (CComPort::ReconnectIfLost).
//
// Holds references only; one thread (the load's). Logs what it found.

#include <functional>

class CComPort;

class CPowerCycleWatch
{
public:
    using StopCheck = std::function<bool()>;

    enum class Return
    {
        BootRom,      // the boot ROM answers: load through it
        MainFirmware, // silent, then the main firmware answered: load again
        TimedOut,     // no return within the time
        PortLost,     // the port went away
        Stopped,      // the stop check said so
    };

    CPowerCycleWatch(CComPort& port, StopCheck stopped)
        : m_port(port), m_stopped(std::move(stopped))
    {
    }

    // Watches for at most timeoutMs.
    Return Wait(int timeoutMs);

    // Between two probes of a unit that still answers.
    static constexpr int kProbePauseMs = 500;
    // The main firmware's answer to "Main.Model?".
    static constexpr int kModelAnswerMs = 500;

private:
    bool Stopped() const { return m_stopped && m_stopped(); }
    // "Main.Model?" at the link's rate; true when a known model answered.
    bool MainFirmwareAnswers(int timeoutMs);

    CComPort& m_port;
    StopCheck m_stopped;
};
