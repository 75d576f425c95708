#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rxx4test
{

// One running rxx4-unit-sim (the simulated unit) for a test.
//
// The constructor makes a fresh temporary folder, starts the simulated unit as a
// child process with the given arguments plus "--link <dir>/unit" and
// "--events <dir>/events.jsonl", and waits (at most 10 s) until the link to the
// pseudo-terminal exists. The unit's standard output and error go to
// <dir>/sim.log (why it did not start, for example). IsRunning() says whether that worked. The
// destructor stops the unit (SIGTERM, then SIGKILL after 5 s) and removes the folder.
//
// The event log is read incrementally (new complete lines on every call): each line is one JSON
// object with at least "t" (ms since the unit started) and "event" (see sim/SimEventLog.h for the
// names). Waits are bounded and poll the file; they never sleep longer than the bound given.
//
// Threads: use one SimUnit from one thread, one that outlives it (the unit is
// also stopped when the thread that started it ends, so that a test that dies
// leaves no unit behind).
class SimUnit
{
public:
    using Event = nlohmann::json;
    using Predicate = std::function<bool(const Event&)>;

    // Starts the unit with command-line options (for example {"--model", "R544"}).
    explicit SimUnit(const std::vector<std::string>& args = {});
    // The same, for a braced list of options: SimUnit unit({"--model", "R544"}).
    SimUnit(std::initializer_list<std::string> args) : SimUnit(std::vector<std::string>(args)) {}
    // Writes scenario as <dir>/scenario.json and starts the unit with
    // "--scenario <that file>" followed by args. Pass a JSON object, for example
    // SimUnit unit(nlohmann::json{{"model", "R544"}, {"silent", true}}).
    explicit SimUnit(const nlohmann::json& scenario, const std::vector<std::string>& args = {});
    ~SimUnit();
    SimUnit(const SimUnit&) = delete;
    SimUnit& operator=(const SimUnit&) = delete;

    // True while the child runs and its link exists.
    bool IsRunning() const;
    // Path of the link to the unit's end of the cable (open it like a serial port).
    const std::string& LinkPath() const { return m_link; }
    // The temporary folder of this unit (scenario, event log, files a test writes).
    const std::string& Dir() const { return m_dir; }
    const std::string& EventsPath() const { return m_events; }
    // Writes content to <dir>/name and returns the full path.
    std::string WriteFile(const std::string& name, const std::string& content) const;

    // Every complete event line written so far, in order.
    std::vector<Event> Events() const;
    // Those events whose "event" equals name.
    std::vector<Event> EventsNamed(const std::string& name) const;
    // Waits until an event named name (and satisfying pred, when given) is in the
    // log, at most timeoutMs. On success stores it in *found when given. Only
    // events at index >= fromIndex of the log count (see EventCount).
    bool WaitForEvent(const std::string& name, int timeoutMs = 10000, Event* found = nullptr,
                      const Predicate& pred = nullptr, size_t fromIndex = 0) const;
    // Number of events in the log now; pass it as fromIndex to wait for later ones.
    size_t EventCount() const;

    // Switches the unit off and on (SIGUSR1), as the user does before a retry;
    // wait for the "power_cycle" event to know it happened. False if the unit
    // does not run.
    bool PowerCycle() const;
    // Switches the unit off and leaves it off, or on again when it is off
    // (SIGUSR2): the cable stays in. Wait for the "switch" event.
    bool SwitchOver() const;

    // Stops the unit (SIGTERM) and waits for it (at most 5 s, then SIGKILL).
    // Returns true when it exited with status 0 and removed its link.
    bool Stop();

private:
    void Start(const std::vector<std::string>& args);
    void Refresh() const; // reads new complete lines of the event log

    std::string m_dir;
    std::string m_link;
    std::string m_events;
    pid_t m_pid = -1;
    // Events parsed so far and how far the file was read (complete lines only),
    // so that waiting on a long log does not parse it again and again.
    mutable std::vector<Event> m_cache;
    mutable size_t m_readUpTo = 0;
};

} // namespace rxx4test
