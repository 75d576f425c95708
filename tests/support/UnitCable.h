#pragma once

// A simulated unit and the program's port to it, open at 115200 bit/s, as a
// cable joins them. Ok() says whether both came up.

#include "CComPort.h"
#include "SimUnit.h"

#include <string>
#include <vector>

namespace rxx4test
{

struct UnitCable
{
    explicit UnitCable(const std::vector<std::string>& args) : unit(args) { Open(); }
    // A scenario file, for faults that take effect a number of times.
    enum ScenarioFile
    {
        kScenario
    };
    UnitCable(ScenarioFile, const nlohmann::json& scenario) : unit(scenario) { Open(); }
    bool Ok() const { return unit.IsRunning() && port.IsOpen(); }

    SimUnit unit;
    CComPort port;

private:
    void Open()
    {
        if (unit.IsRunning())
            port.Open(unit.LinkPath(), 115200);
    }
};

} // namespace rxx4test
