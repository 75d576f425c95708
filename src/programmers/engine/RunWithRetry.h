#pragma once

// The retry loop around a DSP or video board load, once for every front end.

#include <wx/string.h>

class CComPort;
class CLoadFeedback;
class CModuleProgrammer;

enum class LoadOutcome
{
    Loaded,    // an attempt succeeded
    Skipped,   // the user chose to go on without this module
    Cancelled, // the user chose to stop all remaining loads
    Stopped,   // the user left: nothing more may be touched
};

// Attempts programmer.Load until it succeeds or the feedback's answer gives
// up. After every attempt, whatever its end, the unit leaves its loader and
// restarts its main firmware: a 50 ms break on port, a 2000 ms pause (in
// slices that ask feedback.ShouldStop) and the port's input discarded (not
// when the port is not open: nothing to settle). After
// a failed attempt feedback.AskRetry(moduleText) decides. Before every
// attempt a network port whose connection dropped is reconnected
// (CComPort::ReconnectIfLost). result holds the
// last attempt's summary text. Stopped as soon as feedback.ShouldStop() is
// true after an attempt, during the pause, or after the question.
LoadOutcome RunWithRetry(CModuleProgrammer& programmer, CComPort& port, CLoadFeedback& feedback,
                         const wxString& moduleText, wxString& result);
