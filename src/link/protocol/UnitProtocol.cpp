// The unit's command protocol: text queries, the boot-loader hand-over and the
// byte exchanges of the module loaders.
#include "UnitProtocol.h"

#include "CComPort.h"
#include "CDeadline.h"
#include "CPatientLink.h"
#include "CProgressSink.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <zlib.h>

namespace
{
// Loaders acknowledge each block with these two bytes, no terminator.
const unsigned char kAck[2] = {'O', 'K'};
// The hand-over: "Main.Upgrade=OK" and the loader's announcement each within
// this time; the loader bytes go out this long after "OK".
constexpr int kHandOverTimeoutMs = 3000;
constexpr int kLoaderDelayMs = 100;
// A break this long takes the unit out of any loader; its main firmware
// answers again after the pause.
constexpr int kBreakMs = 50;
constexpr int kSettleMs = 2000;

// Numbers on the wire go most significant byte first.
uint32_t BigEndian32(const unsigned char* b)
{
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
}
} // namespace

namespace UnitProtocol
{

wxString QueryValue(CComPort& port, const wxString& key, int timeoutMs)
{
    // A query that did not go out gets no answer: no need to wait for one.
    if (!port.WriteCommand(key + wxS("?")))
        return wxString();
    // "Main.Version" answers "Main.Version=...": the dots are literal.
    wxString pattern = key;
    pattern.Replace(wxS("."), wxS("\\."));
    pattern = wxS("^") + pattern + wxS("=");
    wxString line;
    // After a failed wait the line holds the unfinished text of the last read:
    // another key's line or one cut short, never the answer.
    if (!port.WaitForLine(line, pattern, true, timeoutMs))
        return wxString();
    return line.Mid(line.Find(wxS('=')) + 1);
}

bool DownloadBootLoader(CComPort& port, const unsigned char* image, int length,
                        const wxString& readyPattern)
{
    // The main firmware agrees to take a loader, then runs whatever bytes
    // follow; the loader announces itself once it has started.
    // A write the port did not take ends the hand-over at once: waiting for
    // an answer to bytes that never left would only add the time-outs.
    if (port.WriteCommand(wxS("Main.Upgrade=Boot")) &&
        port.WaitFor(wxS("^Main\\.Upgrade=OK$"), true, kHandOverTimeoutMs))
    {
        // The firmware needs a moment after its "OK" before it listens for
        // the loader bytes. A byte lost on the line shows as a missing
        // announcement.
        std::this_thread::sleep_for(std::chrono::milliseconds(kLoaderDelayMs));
        if (port.Write(image, length) && port.WaitFor(readyPattern, true, kHandOverTimeoutMs))
        {
            wxLogMessage("download boot loader OK");
            return true;
        }
    }
    wxLogMessage("download boot loader error");
    return false;
}

void BreakAndSettle(CComPort& port)
{
    BreakAndSettle(port, {});
}

bool BreakAndSettle(CComPort& port, const std::function<bool()>& stop)
{
    // A break makes the unit leave any loader; its main firmware is back
    // within the pause.
    port.SendBreak(kBreakMs);
    if (stop)
    {
        if (!SleepUnlessStopped(kSettleMs, stop, CPatientLink::kSliceMs))
            return false;
    }
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    // What the attempt left on the line (late acknowledgements, a checksum
    // that came after its time-out, the restart's noise) would otherwise sit
    // in front of the next reply and spoil its line.
    port.Purge();
    return true;
}

bool SendBlocks(CComPort& port, const unsigned char* data, unsigned length, unsigned blockSize,
                unsigned window, int ackTimeoutMs, CProgressSink* progress, BlockOrder order,
                bool* writeFailed)
{
    if (writeFailed)
        *writeFailed = false;
    if (blockSize == 0 || (length > 0 && data == nullptr))
        return false;
    // The loader's receive buffer holds windowCount blocks: once that many
    // are unacknowledged, one "OK" must come back before the next block may
    // go. Every block is acknowledged on its own.
    const unsigned windowCount = window / blockSize;
    if (windowCount == 0)
        return false; // not even one block would fit: nothing can be sent
    // An acknowledgement may take seconds while the loader writes its flash:
    // the wait asks the stop check between short slices.
    CPatientLink link(port, [progress] { return progress != nullptr && progress->ShouldStop(); });
    unsigned outstanding = 0;
    unsigned sent = 0; // bytes
    // Blocks are acknowledged in the order they were sent, and all but the
    // last sent are full: the first k acknowledgements cover k whole blocks.
    uint64_t acknowledged = 0;
    const auto takeAck = [&]() -> bool
    {
        if (!link.Expect(kAck, 2, ackTimeoutMs))
            return false;
        --outstanding;
        acknowledged = std::min<uint64_t>(acknowledged + blockSize, length);
        if (progress)
            progress->SetBytesAcknowledged(acknowledged, length);
        return true;
    };
    while (sent < length)
    {
        if (link.Stopped())
            return false;
        if (progress)
            progress->SetProgress(static_cast<int>(static_cast<uint64_t>(sent) * 100u /
                                                   static_cast<uint64_t>(length)));
        if (outstanding >= windowCount && !takeAck())
            return false;
        const unsigned chunk = std::min(blockSize, length - sent);
        const unsigned start = order == BlockOrder::FirstToLast ? sent : length - sent - chunk;
        if (!port.Write(data + start, static_cast<int>(chunk)))
        {
            if (writeFailed)
                *writeFailed = true;
            return false;
        }
        ++outstanding;
        sent += chunk;
    }
    while (outstanding > 0)
        if (!takeAck())
            return false;
    return true;
}

bool ReadUInt32(CComPort& port, uint32_t& value, int timeoutMs)
{
    unsigned char bytes[4];
    if (!port.Read(bytes, 4, timeoutMs))
        return false;
    value = BigEndian32(bytes);
    return true;
}

bool VerifyChecksum(CComPort& port, uint32_t expected, int timeoutMs)
{
    unsigned char bytes[4];
    if (!port.Read(bytes, 4, timeoutMs))
    {
        wxLogMessage("timeout reading checksum");
        return false;
    }
    return BigEndian32(bytes) == expected;
}

bool ReadUInt32(CPatientLink& link, uint32_t& value, int timeoutMs)
{
    unsigned char bytes[4];
    if (!link.Read(bytes, 4, nullptr, timeoutMs))
        return false;
    value = BigEndian32(bytes);
    return true;
}

bool VerifyChecksum(CPatientLink& link, uint32_t expected, int timeoutMs)
{
    uint32_t received = 0;
    if (!ReadUInt32(link, received, timeoutMs))
    {
        if (!link.Stopped())
            wxLogMessage("timeout reading checksum");
        return false;
    }
    return received == expected;
}

} // namespace UnitProtocol

uint32_t Crc32(const unsigned char* data, int length)
{
    if (data == nullptr || length <= 0)
        return 0;
    return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(length)));
}
