#pragma once

// What a DSP or video board load (CDspProgrammer, CZN782Programmer,
// CZN782MProgrammer) tells the page that shows it. The wizard's programmer
// steps implement it with their page (CStepLoadFeedback); tests implement it
// by recording.
//
// Every operation is called on the thread that runs the load. Implementations
// must not touch a window directly from there (post, as the step base does).

#include "CProgressSink.h"

#include <wx/string.h>

class CModuleLoadFeedback : public CProgressSink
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
    virtual void SetPhases(const double* weights, int count) = 0;
    // The gauge shows phase from now on, starting at its beginning.
    virtual void SetPhase(int phase) = 0;
    // The gauge glides to percent of the current phase over durationMs (> 0).
    virtual void Glide(int percent, int durationMs) = 0;

    // An image transfer begins (the rate and time left start afresh) or ends
    // (also when it failed; the rate line is cleared).
    virtual void TransferStarted() = 0;
    virtual void TransferEnded() = 0;

    // The module is loaded: the page's status line shows label (translated
    // already), the gauge shows percent, the page is laid out again.
    virtual void ShowLoaded(const wxString& label, int percent) = 0;

    // True once the user has left the program: the load gives up at its next
    // step, a block transfer before its next block (a wait that has begun,
    // for a checksum for example, runs to its end).
    bool ShouldStop() const override = 0;
};
