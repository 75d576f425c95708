// rxx4-unit-sim: the simulated unit. See SimCommandLine.cpp for its options and
// SimEventLog.h for its event log.

#include "SimCommandLine.h"
#include "SimEventLog.h"
#include "SimPty.h"
#include "SimScenario.h"
#include "SimUnitCore.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
// Set by the signal handlers and polled by ordinary code; volatile sig_atomic_t is the type a
// handler may portably write.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_powerCycle = 0;
volatile std::sig_atomic_t g_switchOver = 0;

void OnSignal(int)
{
    g_stop = 1;
}

void OnPowerCycleSignal(int)
{
    g_powerCycle = 1;
}

void OnSwitchSignal(int)
{
    // A flag, not a counter: two signals that arrive before Run looks change the switch once, not
    // twice.
    g_switchOver = 1;
}

// Waits ms before the unit appears on its link (a unit plugged in late),
// unless it is stopped first; false then.
bool WaitToAppear(long long ms)
{
    // The steady clock keeps the wait right when the wall clock is changed. Sleeping in 5 ms steps
    // lets a stop signal end a long wait early.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (g_stop == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return g_stop == 0;
}
} // namespace

int main(int argc, char** argv)
{
    SimCommandLine cmd;
    std::string error;
    if (!cmd.Parse(argc, argv, error))
    {
        std::fprintf(stderr, "rxx4-unit-sim: %s\n(try --help)\n", error.c_str());
        return 2;
    }
    if (cmd.help)
    {
        std::fputs(SimCommandLine::HelpText().c_str(), stdout);
        return 0;
    }

    SimScenario scenario;
    // The file is applied first, so values from the command line override it. Without a file, only
    // the command line's values change the defaults.
    if ((!cmd.scenarioFile.empty() && !scenario.LoadFile(cmd.scenarioFile, error)) ||
        !scenario.Apply(cmd.scenario, error))
    {
        std::fprintf(stderr, "rxx4-unit-sim: %s\n", error.c_str());
        return 2;
    }

    SimEventLog log;
    if (!cmd.events.empty() && !log.Open(cmd.events))
    {
        std::fprintf(stderr, "rxx4-unit-sim: cannot write %s: %s\n", cmd.events.c_str(),
                     std::strerror(errno));
        return 2;
    }

    // The empty braces zero every field, flags included. The same structure then serves all four
    // sigaction calls, with only the handler changed.
    struct sigaction sa
    {
    };
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnPowerCycleSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    sa.sa_handler = OnSwitchSignal;
    sigaction(SIGUSR2, &sa, nullptr);
    // With SIGPIPE ignored, writing to a pipe whose reader has gone returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    SimPty pty;
    // The unit keeps references to scenario, log and pty, so they are declared before it and
    // outlive it.
    SimUnitCore unit(scenario, log, pty);
    // Runs before the link is opened, so a bad setting or flash file ends the program without a
    // unit appearing.
    if (!unit.Init(error))
    {
        std::fprintf(stderr, "rxx4-unit-sim: %s\n", error.c_str());
        return 2;
    }
    // A stop during the wait is a normal end, hence 0. A power or switch signal received meanwhile
    // stays flagged until Run's loop handles it.
    if (!WaitToAppear(cmd.appearAfterMs))
        return 0;
    if (!pty.Open(cmd.link))
    {
        std::fprintf(stderr, "rxx4-unit-sim: %s\n", pty.Error().c_str());
        return 1;
    }
    std::fprintf(stderr, "rxx4-unit-sim: unit %s%s on %s (stop with Ctrl+C)\n",
                 scenario.model.c_str(), scenario.recovery ? " in recovery mode" : "",
                 cmd.link.c_str());
    unit.Run(g_stop, g_powerCycle, g_switchOver);
    pty.Close();
    return 0;
}
