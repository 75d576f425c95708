/*
 * Runs the toolkit's events by hand in short passes, sleeping 2 ms between them, until a condition
 * or a time is reached.
 */
#include "TestPump.h"

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

namespace
{
void PumpOnce()
{
    if (wxTheApp == nullptr)
        return;
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
}
} // namespace

bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    wxStopWatch clock;
    for (;;)
    {
        // Pumping comes first, so even a timeoutMs of 0 gets one pass.
        PumpOnce();
        if (done())
            return true;
        if (clock.Time() >= timeoutMs)
            return done();
        wxMilliSleep(2);
    }
}

void PumpEvents(int minMs)
{
    wxStopWatch clock;
    do
    {
        PumpOnce();
        if (clock.Time() < minMs)
            wxMilliSleep(2);
    } while (clock.Time() < minMs);
}
