#pragma once

#include "SimEventLog.h"
#include "SimInput.h"
#include "SimLineSpeed.h"
#include "SimOutput.h"
#include "SimPacer.h"
#include "SimPart.h"
#include "SimScenario.h"
#include "SimState.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <string>

class SimPty;

// The simulated unit: owns the line, the clock, the output queue and the part
// (main firmware, boot ROM, hand-over or loader) that has the line now, and
// offers the parts their services.
//
// Threads: everything runs on the thread that calls Run().
class SimUnitCore
{
public:
    SimUnitCore(SimScenario& scenario, SimEventLog& log, SimPty& pty);
    ~SimUnitCore();

    // Prepares memory (settings, flash contents) from the scenario. On false,
    // error says why.
    bool Init(std::string& error);
    // Serves the line until stop becomes non-zero. Whenever powerCycle is
    // non-zero, Run clears it and switches the unit off and on (PowerCycle);
    // whenever switchOver is, it clears it and switches the unit off, or on
    // again when it was off (SwitchOver).
    void Run(const volatile std::sig_atomic_t& stop, volatile std::sig_atomic_t& powerCycle,
             volatile std::sig_atomic_t& switchOver);
    // The user switches the unit off and on at its rear switch: the part on the
    // line stops (an unfinished main image load leaves the main firmware
    // broken), nothing queued is sent, the unit is in standby, and its resident
    // program starts afresh (the boot ROM unsynchronised at 9600 bit/s).
    void PowerCycle();
    // The user switches the unit off and leaves it off (the cable stays in):
    // the part on the line stops as in a power cycle and the unit hears and
    // sends nothing until it is switched on again, then starts afresh.
    void SwitchOver();

    // Services for the parts. The unit's clock: while a byte is handed to a
    // part, it reads the time that byte's last bit arrived (so answers leave
    // when a cable would let them, however late the unit woke up).
    int64_t NowMs() const { return NowUs() / 1000; }
    int64_t NowUs() const;
    void Log(const std::string& event, nlohmann::json fields = nlohmann::json::object());
    // Queues bytes to send after delayMs; returns when they are due (ms).
    int64_t Send(const std::string& bytes, int delayMs = 0);
    bool OutputPending() const { return m_output.Pending(); }
    // Hands the line to part after the current call returns.
    void SwitchTo(std::unique_ptr<SimPart> part);
    // Back to the resident program: the main firmware, or the boot ROM while
    // the main firmware is broken (recovery).
    void ReturnToResident();
    SimScenario& Scenario() { return m_scenario; }
    SimState& State() { return m_state; }

private:
    void TakePendingPart();
    // Reads the program's line speed and paces both directions to it.
    void PollSpeed();
    void ReadLine(double nowUs);
    void TakeByte(uint8_t byte, int baud);
    // Sleeps until bytes arrive, something is due or the next tick.
    void Wait();
    int64_t RealNowUs() const;

    SimScenario& m_scenario;
    SimEventLog& m_log;
    SimPty& m_pty;
    SimPacer m_rxPacer;
    SimPacer m_txPacer;
    SimOutput m_output;
    SimInput m_input;
    SimLineSpeed m_speed;
    SimState m_state;
    std::unique_ptr<SimPart> m_part;
    std::unique_ptr<SimPart> m_next;
    std::chrono::steady_clock::time_point m_start;
    int64_t m_byteTimeUs = -1; // the clock while a byte is handed over
    int64_t m_offUntilUs = 0;  // switched off until then (a power cycle with off_ms)
    // Off until switched on again (SwitchOver).
    bool m_switchedOff = false;
    // Bytes heard at a speed the part on the line does not listen at: one
    // "ignored" event per run of them.
    size_t m_ignored = 0;
    int m_ignoredBaud = 0;
    int m_ignoredListening = 0;
    void FlushIgnored();
};
