#pragma once

// What a main firmware load (CMainMcuProgrammer) tells the one who shows it,
// and what it asks. The wizard's main MCU step implements it with its page and
// a message box; tests implement it by recording and by answering from a
// script.
//
// Every operation is called on the thread that runs the load. Implementations
// must not touch a window directly from there (post, as the step base does).

#include "CProgressSink.h"

#include <wx/string.h>

#include <cstdint>

class CMainMcuFeedback : public CProgressSink
{
public:
    // SetProgress (from CProgressSink): the page's gauge, 0 to 100.

    // The page's status line has a new text (translated already).
    virtual void ShowStatus(const wxString& text) = 0;

    // The image transfer: begins, bytes acknowledged so far of total (after
    // every acknowledgement), ends (also when it failed).
    virtual void TransferStarted() = 0;
    virtual void TransferProgress(uint64_t done, uint64_t total) = 0;
    virtual void TransferEnded() = 0;

    // A load attempt failed: asks the user to switch the unit off and on and
    // to retry. True for OK (retry), false for Cancel or when the question
    // could not be asked (the user is leaving).
    virtual bool AskPowerCycleRetry() = 0;

    // Some of the unit's user settings could not be read (missing of total,
    // in the groups named, comma-separated), and loading the main firmware
    // resets them all to factory values: asks whether to load anyway. True
    // loads; false stops before anything is sent to the unit, also when the
    // question could not be asked (the user is leaving). Asked once, before
    // the first attempt.
    virtual bool AskLoadWithoutSettings(int missing, int total, const wxString& groups) = 0;

    // True once the user has left the program: the load stops at its next
    // wait and touches neither the setup nor the page again.
    virtual bool ShouldStop() const = 0;
};
