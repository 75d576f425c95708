#pragma once

#include <cstdint>

// Receives the progress of a long transfer as a percentage, and, from
// transfers that the unit acknowledges, the bytes acknowledged so far.
//
// The transfers in the link and settings libraries run on a worker thread and
// know no windows; the GUI side implements this sink (for example by posting a
// gauge event to the wizard dialog) and tests implement it by recording the
// values. SetProgress is called on the worker thread that runs the transfer; the
// implementation must not touch a window directly.
class CProgressSink
{
public:
    virtual ~CProgressSink() = default;

    // percent runs from 0 to 100 and never decreases within one transfer.
    virtual void SetProgress(int percent) = 0;

    // done of total bytes have been acknowledged by the unit (done never
    // decreases within one transfer and reaches total when the transfer
    // succeeds). For a rate and time-left display; by default ignored.
    virtual void SetBytesAcknowledged(uint64_t done, uint64_t total)
    {
        (void)done;
        (void)total;
    }

    // True once whoever shows the transfer has gone (the user left the
    // program): the transfer stops before its next block. By default never.
    virtual bool ShouldStop() const { return false; }
};
