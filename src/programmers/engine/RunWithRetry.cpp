// Retries a module load as the user decides, settling the unit in between.
#include "RunWithRetry.h"

#include "CComPort.h"
#include "CLoadFeedback.h"
#include "CModuleProgrammer.h"
#include "UnitProtocol.h"

LoadOutcome RunWithRetry(CModuleProgrammer& programmer, CComPort& port, CLoadFeedback& feedback,
                         const wxString& moduleText, wxString& result)
{
    const auto stopped = [&feedback] { return feedback.ShouldStop(); };
    for (;;)
    {
        // A network connection that dropped is made again before the attempt.
        port.ReconnectIfLost();
        const bool loaded = programmer.Load(result);
        // Whatever happened, the unit leaves the loader and its main firmware
        // restarts before anyone talks to it again. Without an open port
        // there is no line to settle.
        if (port.IsOpen() && !UnitProtocol::BreakAndSettle(port, stopped))
            return LoadOutcome::Stopped;
        if (stopped())
            return LoadOutcome::Stopped;
        if (loaded)
            return LoadOutcome::Loaded;
        const RetryAnswer answer = feedback.AskRetry(moduleText);
        if (stopped())
            return LoadOutcome::Stopped;
        if (answer == RetryAnswer::Skip)
            return LoadOutcome::Skipped;
        if (answer == RetryAnswer::Cancel)
            return LoadOutcome::Cancelled;
    }
}
