#pragma once

#include <cstdint>

class SimUnitCore;

// One program of the unit that owns the serial line at a time: the main
// firmware, the MCU boot ROM, the loader hand-over or one of the loaders.
// The unit feeds it the bytes it can hear, one at a time, and ticks it about
// every 10 ms for its timers. A part ends itself by asking the unit to switch
// to another part (SimUnitCore::SwitchTo / ReturnToResident); the unit deletes
// it after the current call, so a part touches no member after that request.
//
// Threads: the unit's one thread.
class SimPart
{
public:
    explicit SimPart(SimUnitCore& unit) : m_unit(unit) {}
    virtual ~SimPart() = default;
    SimPart(const SimPart&) = delete;
    SimPart& operator=(const SimPart&) = delete;

    // The line speed this part's UART is set to (bit/s).
    virtual int ListeningBaud() const { return 115200; }
    // Called once when the part takes the line.
    virtual void OnEnter() {}
    virtual void OnByte(uint8_t byte) = 0;
    virtual void OnTick() {}
    // The unit loses power with this part on the line (the unit then starts
    // its resident program afresh).
    virtual void OnPowerLoss() {}

protected:
    SimUnitCore& m_unit;
};
