#pragma once

// Stand-ins for three pieces that the wizard holds in its steps today and
// that the engine is taking over: the reading of the unit's identity and
// versions, the retry loop around a module load, and which loads apply to a
// run. Each is replaced by the engine's own (the unit reader, RunWithRetry,
// the load rules) once those exist; until then they call what exists and keep
// to the same queries, log lines and rules.

#include <wx/string.h>

#include <functional>

class CComPort;
class CUpgradeSetup;

// Replaced by the engine's unit reader. Reads serial number, configuration
// word, build name and main version, wakes the boards ("Main.Power=On", 10 s),
// reads the DSP and video versions, derives the DSP board and, without a build
// name, composes it from the model and the tuner. The same queries, pauses
// and log lines as the wizard's detection. False when stopped.
bool InterimReadVersions(CUpgradeSetup& setup, const std::function<bool()>& stopped);

// Replaced by the engine's RunWithRetry. Attempts until one loads; after every
// attempt the unit gets its break and settle; after a failure the retry
// question is answered "retry" up to retries times, then "terminate".
enum class InterimLoadOutcome
{
    Loaded,
    Cancelled,
    Stopped,
};
InterimLoadOutcome InterimRunWithRetry(const std::function<bool(wxString&)>& attempt,
                                       CComPort& port, int retries,
                                       const std::function<bool()>& stopped,
                                       const std::function<void(int, const wxString&)>& onRetry,
                                       wxString& result);

// Replaced by the engine's load rules: which loads apply to the run (the
// wizard's steps' IsActive).
bool InterimMainLoadApplies(const CUpgradeSetup& setup);
bool InterimDspLoadApplies(const CUpgradeSetup& setup);
bool InterimZN782LoadApplies(const CUpgradeSetup& setup);
bool InterimZN782MLoadApplies(const CUpgradeSetup& setup);
