// What the platforms' TCP connections share: the words for a failed connect.
#include "TcpConnection.h"

// Picks the sentence by the kind of failure. Lookup failures name the host alone, the refused,
// timed-out and failed connects name host:port. detail is used only for LookupError and
// ConnectError, timeoutMs only for TimedOut.
wxString CTcpConnection::FailureText(Failure failure, const wxString& host, int port, int timeoutMs,
                                     const wxString& detail)
{
    const wxString where = wxString::Format("%s:%d", host, port);
    switch (failure)
    {
    case Failure::UnknownHost:
        return "unknown host " + host + "; check the serial server's name or address";
    case Failure::LookupFailed:
        return "cannot look up the host " + host +
               " now (name service not reachable); give its address instead";
    case Failure::LookupError:
        return "cannot look up the host " + host + ": " + detail;
    case Failure::Refused:
        return "connection refused by " + where +
               "; the serial server is not running there or the port number is wrong";
    case Failure::TimedOut:
        // Rounds up to whole seconds, so that a short time-out does not read as 0 s: 1500 ms gives
        // 2499 / 1000 = 2.
        return wxString::Format("no answer from %s within %d s; check the address and that the "
                                "serial server is reachable",
                                where, (timeoutMs + 999) / 1000);
    case Failure::ConnectError:
        return "cannot connect to " + where + ": " + detail;
    // Leaves the switch for the return below it, which also gives the function a result for a
    // value without a case.
    case Failure::NoNetwork:
        break;
    }
    return "the system's network interface could not be started";
}
