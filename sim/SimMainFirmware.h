#pragma once

#include "SimPart.h"

#include <string>

// The unit's main firmware on the line: text commands framed by carriage
// returns (or line feeds). A query is a key and "?", answered by one line of the
// key, "=" and the value; a query of a group name ("Main?", "Zone2?", ...) is
// answered by one line per setting of that group. A setting is a key, "=" and a
// value, acknowledged by a line that contains the key, and kept. Lines that the
// firmware does not know get no answer. "Main.Upgrade=Boot" hands the line to
// the loader hand-over (SimLoaderIntake).
//
// The scenario shapes the answers: identity and versions, delays, silence,
// replaced or unknown answers, unsolicited lines and a refused hand-over.
class SimMainFirmware : public SimPart
{
public:
    using SimPart::SimPart;

    void OnEnter() override;
    void OnByte(uint8_t byte) override;
    void OnTick() override;

private:
    void HandleLine(const std::string& line);
    void Query(const std::string& key);
    void Setting(const std::string& key, const std::string& value);
    // Sends "key=value" (key spelled as the scenario's reply case says).
    void Answer(const std::string& key, const std::string& value, int delayMs);
    void SendLine(const std::string& text, int delayMs, const char* event = "reply");
    void SendUnsolicited(int delayMs);
    int DelayFor(const std::string& key) const;

    std::string m_line;
    int64_t m_lastUnsolicitedMs = 0;
};
