#pragma once

// What a module load tells the one who shows it, and what it asks: one
// interface for the main MCU, DSP and both video board loads and for the
// retry loop around them. The wizard's programmer steps implement it with
// their page and message boxes (CStepLoadFeedback); a command-line front end
// with its terminal lines; tests by recording and answering from a script.
//
// Every operation is called on the thread that runs the load. Implementations
// must not touch a window directly from there (post, as the step base does).
// Nothing here needs a window: the defaults do nothing, and the questions'
// defaults give the careful answer.

#include "CProgressSink.h"

#include <wx/string.h>

#include <cstdint>

// Something new that changes the unit, about to begin (see MayBegin).
enum class UnitChange
{
    LoaderHandOver,  // the unit's main firmware is asked to take a module's loader
    FirstBlock,      // the first byte of a module's image goes to its loader
    RetryAttempt,    // a failed module load is tried again
    SettingsRestore, // the user settings are written back to the unit
};

// The answer to "the load of this module failed: retry?".
enum class RetryAnswer
{
    Retry,  // try the module again
    Skip,   // go on with the next module
    Cancel, // stop all remaining loads
};

class CLoadFeedback : public CProgressSink
{
public:
    // From CProgressSink:
    // SetProgress: the gauge, percent of the current phase (0 to 100; -1 fills
    //   the whole bar).
    // SetBytesAcknowledged: bytes of the current transfer that the unit took
    //   so far, for the rate and time left.
    // ShouldStop: below.

    // The gauge gets count phases of the given weights (copied; they add up
    // to 1.0) and shows phase 0.
    virtual void SetPhases(const double* weights, int count)
    {
        (void)weights;
        (void)count;
    }
    // The gauge shows phase from now on, starting at its beginning.
    virtual void SetPhase(int phase) { (void)phase; }
    // The gauge glides to percent of the current phase over durationMs (> 0).
    virtual void Glide(int percent, int durationMs)
    {
        (void)percent;
        (void)durationMs;
    }

    // The status line has a new text (translated already).
    virtual void ShowStatus(const wxString& text) { (void)text; }

    // An image transfer begins (the rate and time left start afresh) or ends
    // (also when it failed; the rate line is cleared).
    virtual void TransferStarted() {}
    virtual void TransferEnded() {}

    // The module is loaded: the status line shows label (translated already),
    // the gauge shows percent, the page is laid out again.
    virtual void ShowLoaded(const wxString& label, int percent)
    {
        (void)label;
        (void)percent;
    }

    // A DSP or video board load failed: asks whether to retry the module
    // (moduleText, its translated display text, for example "DSP"). The
    // implementation logs the answer. Cancel when the question could not be
    // asked (the user is leaving).
    virtual RetryAnswer AskRetry(const wxString& moduleText)
    {
        (void)moduleText;
        return RetryAnswer::Cancel;
    }

    // A main firmware load attempt failed: asks the user to switch the unit
    // off and on and to retry. True for OK (retry), false for Cancel or when
    // the question could not be asked.
    virtual bool AskPowerCycleRetry() { return false; }

    // Some of the unit's user settings could not be read (missing of total,
    // in the groups named, comma-separated), and loading the main firmware
    // resets them all to factory values: asks whether to load anyway. True
    // loads; false stops before anything is sent to the unit, also when the
    // question could not be asked. Asked once, before the first attempt.
    virtual bool AskLoadWithoutSettings(int missing, int total, const wxString& groups)
    {
        (void)missing;
        (void)total;
        (void)groups;
        return false;
    }

    // A main firmware load is about to reset the unit's user settings, but
    // their backup file could not be written and read back (path: the file
    // it was meant to be, may be empty; reason: why, in the system's words).
    // True loads anyway; false stops before anything is sent to the unit,
    // also when the question could not be asked.
    virtual bool AskLoadWithoutBackup(const wxString& path, const wxString& reason)
    {
        (void)path;
        (void)reason;
        return false;
    }

    // Called just before something new that changes the unit begins (the
    // loads call it at each of the points UnitChange names, nowhere else).
    // While the one who shows the load holds it (a question to the user is
    // open) the call blocks; it returns false when the change must not begin:
    // the load then gives up without touching the unit again, and ShouldStop
    // is true from then on. What has begun before (a transfer under way) is
    // not held. Default: true unless ShouldStop.
    virtual bool MayBegin(UnitChange change)
    {
        (void)change;
        return !ShouldStop();
    }

    // True once the user has left the program: the load gives up at its next
    // step (the main load and every block transfer also within a slice of
    // their current wait; other waits that have begun, a DSP or video
    // checksum for example, run to their end) and touches neither the setup
    // nor the page again.
    bool ShouldStop() const override = 0;
};
