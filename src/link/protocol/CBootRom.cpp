// The MCU boot ROM's wake-up sequence, on one port or on many at once.
#include "CBootRom.h"

#include "CComPort.h"
#include "CDeadline.h"
#include "CPatientLink.h"
#include "LogText.h"

#include <wx/log.h>

#include <algorithm>

namespace
{
// Replies longer than two bytes are not a boot ROM's: read a few more than
// that so that they show as such.
constexpr int kStatusReadMax = 256;
// How long an echo that missed its window is still looked for on a network
// port, so that the log can say it came late.
constexpr int kLateLookMs = 500;

// Reads what came on the port within ms and logs it when it holds the echo.
void LookForLateEcho(CComPort& port, int ms, int windowMs, const CDeadline& sent)
{
    unsigned char byte = 0;
    const CDeadline look(ms);
    while (port.IsOpen() && port.Read(&byte, 1, nullptr, look.RemainingMs()))
    {
        if (byte == CBootRom::kStay9600)
        {
            wxLogMessage("late answer from the boot ROM on %s: echo %d ms after the speed "
                         "command, after its window of %d ms; not taken",
                         LogText(port.GetPortName()), sent.ElapsedMs(), windowMs);
            return;
        }
    }
}

// Writes one byte to a port that takes part; a port that does not take it
// (a peer that stopped reading, an adapter pulled out) cannot be where the
// boot ROM answers, and closed it costs the others no further waits.
bool SendTo(CComPort* port, int byte)
{
    if (port == nullptr || !port->IsOpen())
        return false;
    if (port->WriteByte(byte))
        return true;
    port->Close();
    return false;
}
} // namespace

bool CBootRom::IsReadyStatus(const unsigned char* reply, int length)
{
    return length == 2 && (reply[0] & kSrdReady) != 0;
}

bool CBootRom::Reachable(const CComPort& port)
{
    if (!port.IsOpen() || port.CanControlLine())
        return true;
    wxLogMessage("boot ROM not reachable through %s: a raw TCP port cannot switch to %d bit/s; "
                 "use rfc2217:// or a local port for a unit in recovery mode",
                 LogText(port.GetPortName()), kBaudRate);
    return false;
}

bool CBootRom::Sync(CPatientLink& link)
{
    CComPort& port = link.Port();
    if (!Reachable(port))
        return false;
    port.SetBaudRate(kBaudRate);
    port.Purge();
    // A write that fails means no boot ROM can be reached this way.
    for (int i = 0; i < kSyncFillers; ++i)
    {
        if (!port.WriteByte(kFiller))
            return false;
        if (!link.Pause(kFillerPauseMs))
            return false;
    }
    if (!port.WriteByte(kStay9600))
        return false;
    // A cable's window, widened by a network server's round trip.
    const int windowMs = kSyncPauseMs + port.AnswerSlackMs();
    const CDeadline sent(windowMs);
    if (!link.Pause(windowMs))
        return false;
    // Only an echo that is already there counts.
    if (!link.ExpectByte(kStay9600, 0))
    {
        if (port.IsNetwork() && !link.Stopped())
            LookForLateEcho(port, kLateLookMs, windowMs, sent);
        return false;
    }
    if (!port.WriteByte(kReadStatus))
        return false;
    unsigned char status[kStatusReadMax];
    int got = 0;
    link.Read(status, kStatusReadMax, &got, kStatusReplyMs);
    if (link.Stopped() || !IsReadyStatus(status, got))
        return false;
    wxLogMessage("synced with Renesas boot loader");
    return true;
}

int CBootRom::Probe(const std::vector<CComPort*>& given, const StopCheck& stop)
{
    const auto stopped = [&stop] { return stop && stop(); };
    std::vector<CComPort*> ports = given;
    for (CComPort*& port : ports)
    {
        if (port != nullptr && !Reachable(*port))
            port = nullptr;
    }
    for (int i = 0; i < kSyncFillers; ++i)
    {
        for (CComPort* port : ports)
            SendTo(port, kFiller);
        if (!SleepUnlessStopped(kFillerPauseMs, stopped))
            return -1;
    }
    int slackMs = 0;
    for (CComPort* port : ports)
    {
        if (port != nullptr && port->IsOpen())
            slackMs = std::max(slackMs, port->AnswerSlackMs());
    }
    for (CComPort* port : ports)
        SendTo(port, kStay9600);
    const int windowMs = kSyncPauseMs + slackMs;
    const CDeadline sent(windowMs);
    if (!SleepUnlessStopped(windowMs, stopped))
        return -1;
    std::vector<CComPort*> silent; // network ports without the echo

    for (size_t i = 0; i < ports.size(); ++i)
    {
        if (stopped())
            return -1;
        CComPort* port = ports[i];
        if (port == nullptr || !port->IsOpen())
            continue;
        // Only an echo that is already there counts.
        if (!port->ExpectByte(kStay9600, 0))
        {
            if (port->IsNetwork())
                silent.push_back(port);
            continue;
        }
        if (!SendTo(port, kReadStatus))
            continue;
        CPatientLink link(*port, stop);
        unsigned char reply[kStatusReadMax];
        int received = 0;
        link.Read(reply, kStatusReadMax, &received, kStatusReplyMs);
        if (link.Stopped())
            return -1;
        if (IsReadyStatus(reply, received))
            return static_cast<int>(i);
    }
    const CDeadline look(kLateLookMs);
    for (CComPort* port : silent)
    {
        if (stopped())
            return -1;
        LookForLateEcho(*port, look.RemainingMs(), windowMs, sent);
    }
    return -1;
}
