#pragma once

// How a run of the loader ends, as its process exit status: one table for the
// wizard, rxx4-flash and their tests. A script reads only these numbers, so
// a value never changes its meaning.

enum class ExitStatus : int
{
    Done = 0,            // every selected module loaded (or found, or restored)
    Failed = 1,          // a load or restore failed, or a selected module was not loaded
    Usage = 2,           // the command line asked for something that cannot be done
    NotFound = 3,        // no unit answered
    SettingsMissing = 4, // stopped before a main load that would lose unread settings
    Interrupted = 5,     // the user stopped the run
    PortNotOpened = 6,   // a named port could not be opened: no unit was looked for
};

// The number the process ends with.
constexpr int ExitCode(ExitStatus status)
{
    return static_cast<int>(status);
}
