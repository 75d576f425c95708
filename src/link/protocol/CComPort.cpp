#include "CComPort.h"

#include "CByteTrace.h"
#include "CDeadline.h"
#include "LogText.h"
#include "PortFactory.h"
#include "PortList.h"

#include <wx/log.h>
#include <wx/regex.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

CComPort::CComPort() = default;

CComPort::~CComPort()
{
    Close();
}

void CComPort::EnumeratePorts(wxArrayString& ports)
{
    PortList::Enumerate(ports);
}

bool CComPort::Open(const wxString& portName, int bitRate)
{
    Close();
    auto device = PortFactory::ForPort(portName);
    wxString error;
    const wxString path = PortFactory::OpenPathFor(portName);
    if (!device->Open(path, bitRate, error))
    {
        m_lastAdvice = device->GetOpenAdvice();
        if (m_lastAdvice.IsEmpty())
            m_lastAdvice = CPortOpenAdvice::SystemText(error);
        // A bare name ("-com unit") is looked for in the system's device
        // folder: say where, or the user looks for the mistake in the wrong
        // place. A Windows port opened as \\.\COM10 is where its name says:
        // the log line names it once.
        if (path != portName && path != "\\\\.\\" + portName)
            m_lastAdvice.WithPath(path);
        m_lastError = m_lastAdvice.Text();
        return false;
    }
    m_device = std::move(device);
    m_portName = portName;
    m_openedAt = std::chrono::steady_clock::now();
    m_lastError.clear();
    m_lastAdvice = CPortOpenAdvice();
    m_readTimeout = 1000;
    m_bitRate = bitRate;
    m_answerSlackMs = std::max(m_device->RoundTripMs(), 0);
    CByteTrace::PortOpened(m_portName, bitRate);
    if (m_answerSlackMs > 0)
    {
        wxLogMessage("round trip to %s %d ms: answer windows widened by %d ms",
                     LogText(m_device->ServerAddress()), m_answerSlackMs, m_answerSlackMs);
    }
    return true;
}

bool CComPort::IsNetwork() const
{
    return m_device && !m_device->ServerAddress().empty();
}

bool CComPort::ReconnectIfLost()
{
    if (!m_device)
        return false;
    // A purge between attempts clears the port's failure, not the end of
    // the connection: the device knows that.
    if (!m_portFailed && !m_device->ConnectionLost())
        return true;
    if (!IsNetwork())
        return false;
    // The server is still there when only the connection dropped (another
    // client took the port, a network hiccup): a retry starts on a new one.
    const wxString name = m_portName;
    const int bitRate = m_bitRate;
    wxLogMessage("reconnecting to %s", LogText(name));
    if (Open(name, bitRate))
        return true;
    wxLogMessage("error opening %s: %s", LogText(name), m_lastError);
    return false;
}

void CComPort::Close()
{
    if (m_device)
        CByteTrace::PortClosed(m_portName, m_openedAt);
    m_device.reset();
    m_bufferPos = m_bufferEnd = 0;
    m_writeFailed = false;
    m_portFailed = false;
    m_answerSlackMs = 0;
}

bool CComPort::IsOpen() const
{
    return m_device != nullptr;
}

bool CComPort::CanControlLine() const
{
    return m_device && m_device->CanControlLine();
}

bool CComPort::SetBaudRate(int bitRate)
{
    if (!m_device || !m_device->SetBitRate(bitRate))
        return false;
    m_bitRate = bitRate;
    CByteTrace::PortSpeed(m_portName, m_openedAt, bitRate);
    return true;
}

bool CComPort::SetReadTimeout(int timeoutMs)
{
    if (!m_device)
        return false;
    m_readTimeout = std::max(timeoutMs, 0);
    return true;
}

bool CComPort::Write(const void* data, int length)
{
    if (!m_device || length < 0 || (length > 0 && !data))
        return false;
    // The bytes of the failed write may still sit in the driver's queue: a
    // peer that stopped reading has not started again by itself.
    if (m_writeFailed)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    CByteTrace::PortBytes(m_portName, m_openedAt, CByteTrace::Direction::Sent, bytes, length);
    // Without flow control a real port drains at its bit rate whatever the unit
    // does; only a peer that stops reading (a pseudo-terminal, a network bridge)
    // can hold the bytes back for good. The bound leaves the line time and a
    // generous margin on top.
    long long boundMs = m_writeMarginMs;
    if (m_writeWithLineTime && m_bitRate > 0)
        boundMs += (static_cast<long long>(length) * 10 * 1000 + m_bitRate - 1) / m_bitRate;
    boundMs = std::min<long long>(boundMs, std::numeric_limits<int>::max());
    const CDeadline deadline(static_cast<int>(boundMs));
    int written = 0;
    if (m_device->WriteAll(bytes, length, static_cast<int>(boundMs), written))
        return true;
    m_writeFailed = true;
    if (deadline.Expired())
    {
        wxLogMessage("write to %s gave up after %d ms: %d of %d bytes still to go",
                     LogText(m_portName), deadline.ElapsedMs(), length - written, length);
    }
    else
    {
        // Not a slow peer: the device itself refused the bytes.
        wxLogMessage("write to %s failed: %d of %d bytes still to go", LogText(m_portName),
                     length - written, length);
        PortFailed();
    }
    return false;
}

bool CComPort::WriteByte(int value)
{
    const unsigned char byte = static_cast<unsigned char>(value & 0xFF);
    return Write(&byte, 1);
}

bool CComPort::WriteCommand(const wxString& text, bool crBefore, bool crAfter)
{
    // The unit's commands are 7-bit ASCII: anything else goes out as "_".
    return WriteText(text, crBefore, crAfter, 128);
}

bool CComPort::WriteCommandLatin1(const wxString& text, bool crBefore, bool crAfter)
{
    // Received bytes became characters 0..255; these go back as the same bytes
    // (an accented letter in a source name the owner typed on the unit).
    return WriteText(text, crBefore, crAfter, 256);
}

bool CComPort::WriteText(const wxString& text, bool crBefore, bool crAfter, unsigned firstReplaced)
{
    if (!m_device)
        return false;
    std::string bytes;
    bytes.reserve(text.length() + 2);
    if (crBefore)
        bytes += '\r';
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar c = *it;
        bytes += c.GetValue() < firstReplaced ? static_cast<char>(c.GetValue()) : '_';
    }
    if (crAfter)
        bytes += '\r';
    return Write(bytes.data(), static_cast<int>(bytes.size()));
}

bool CComPort::Fill(int timeoutMs)
{
    // Called only when everything read ahead has been handed out.
    m_bufferPos = m_bufferEnd = 0;
    const int n = m_device->ReadSome(m_buffer, kBufferSize, timeoutMs);
    if (n < 0)
        PortFailed();
    if (n <= 0)
        return false; // a read error counts as nothing received
    CByteTrace::PortBytes(m_portName, m_openedAt, CByteTrace::Direction::Received, m_buffer, n);
    m_bufferEnd = n;
    return true;
}

bool CComPort::Read(void* buffer, int length, int* received, int timeoutMs)
{
    if (!SetReadTimeout(timeoutMs) || length < 0 || (length > 0 && !buffer))
        return false;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const CDeadline deadline(m_readTimeout);
    int got = 0;
    while (got < length)
    {
        if (m_bufferPos == m_bufferEnd)
        {
            // Once the time is up, queued bytes are still taken (wait 0) but
            // nothing new is waited for; a time-out of 0 is exactly that.
            if (!Fill(deadline.RemainingMs()))
                break;
        }
        const int take = std::min(length - got, m_bufferEnd - m_bufferPos);
        std::memcpy(out + got, m_buffer + m_bufferPos, static_cast<size_t>(take));
        m_bufferPos += take;
        got += take;
    }
    if (received)
        *received = got;
    return got == length;
}

bool CComPort::ReadLine(wxString& line, int timeoutMs)
{
    line.clear();
    if (!SetReadTimeout(timeoutMs))
        return false;
    const CDeadline deadline(m_readTimeout);
    // Queued bytes are still taken after the time-out (a complete line waiting in
    // the queue is handed out), but only for a bounded while: a peer that sends
    // without pause and without line ends would otherwise keep the read going.
    const CDeadline lateEnd(static_cast<int>(
        std::min<long long>(static_cast<long long>(m_readTimeout) + m_lineLateMarginMs,
                            std::numeric_limits<int>::max())));
    std::wstring text;
    bool refilled = false;
    for (;;)
    {
        if (m_bufferPos == m_bufferEnd)
        {
            if (!Fill(deadline.RemainingMs()))
            {
                line = text;
                return false;
            }
            // The first chunk of a read is always taken, so a time-out of 0
            // still hands out a line that is already queued.
            const bool late = refilled && lateEnd.Expired();
            refilled = true;
            if (late)
            {
                // The bytes just taken stay in the read-ahead for the next read.
                wxLogMessage("line read from %s gave up after %d ms: %d bytes without a line end",
                             LogText(m_portName), lateEnd.ElapsedMs(),
                             static_cast<int>(text.size()));
                line = text;
                return false;
            }
        }
        const unsigned char byte = m_buffer[m_bufferPos++];
        if (byte == '\r' || byte == '\n')
        {
            // Blank lines, and so the LF of a CR LF pair, are skipped.
            if (!text.empty())
            {
                line = text;
                return true;
            }
            continue;
        }
        if (static_cast<int>(text.size()) >= m_lineMaxBytes)
        {
            --m_bufferPos; // this byte begins the next read
            wxLogMessage("line read from %s gave up: more than %d bytes without a line end",
                         LogText(m_portName), m_lineMaxBytes);
            line = text;
            return false;
        }
        text += static_cast<wchar_t>(byte);
    }
}

bool CComPort::WaitForLine(wxString& line, const wxString& pattern, bool ignoreCase, int timeoutMs)
{
    line.clear();
    if (!m_device)
        return false;
    int flags = wxRE_EXTENDED | wxRE_NOSUB;
    if (ignoreCase)
        flags |= wxRE_ICASE;
    wxRegEx re;
    {
        // A bad pattern is the caller's fault, not the unit's: fail quietly.
        wxLogNull noLog;
        if (!re.Compile(pattern, flags))
            return false;
    }
    // Each line has its own time-out; a peer that talks without pause would keep
    // the wait open for ever, so the whole wait is bounded as well.
    const CDeadline overall(m_waitMaxTotalMs);
    int skipped = 0;
    for (;;)
    {
        if (!ReadLine(line, timeoutMs))
            return false;
        if (re.Matches(line))
            return true;
        ++skipped;
        if (skipped >= m_waitMaxLines || overall.Expired())
        {
            // No line is handed back: a caller taking the value after "=" must
            // not read it from a line that did not match.
            line.clear();
            wxLogMessage("wait for line gave up after %d lines in %d ms", skipped,
                         overall.ElapsedMs());
            return false;
        }
    }
}

bool CComPort::WaitFor(const wxString& pattern, bool ignoreCase, int timeoutMs)
{
    wxString line;
    return WaitForLine(line, pattern, ignoreCase, timeoutMs);
}

bool CComPort::Expect(const void* expected, int length, int timeoutMs)
{
    if (!m_device || length < 0 || (length > 0 && !expected))
        return false;
    std::vector<unsigned char> scratch(static_cast<size_t>(length) + 1);
    if (!Read(scratch.data(), length, nullptr, timeoutMs))
        return false;
    return std::memcmp(scratch.data(), expected, static_cast<size_t>(length)) == 0;
}

bool CComPort::ExpectByte(int value, int timeoutMs)
{
    const unsigned char byte = static_cast<unsigned char>(value & 0xFF);
    return Expect(&byte, 1, timeoutMs);
}

void CComPort::PortFailed()
{
    if (m_portFailed)
        return;
    m_portFailed = true;
    // A USB adapter pulled out, a device that hung up, a serial server that
    // dropped the connection: every later read and write fails too, and the
    // load that was running says only that it failed.
    const wxString server = m_device ? m_device->ServerAddress() : wxString();
    if (!server.empty())
        wxLogMessage("port %s went away: the serial server at %s closed the connection",
                     LogText(m_portName), LogText(server));
    else
        wxLogMessage("port %s went away: the device failed or hung up (a USB adapter unplugged?)",
                     LogText(m_portName));
}

bool CComPort::Purge()
{
    if (!m_device)
        return false;
    m_bufferPos = m_bufferEnd = 0;
    m_writeFailed = false;
    m_portFailed = false;
    return m_device->Purge();
}

bool CComPort::SetBreak()
{
    return m_device && m_device->SetBreak();
}

bool CComPort::ClearBreak()
{
    return m_device && m_device->ClearBreak();
}

bool CComPort::SendBreak(int durationMs)
{
    const bool set = SetBreak();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(durationMs, 0)));
    const bool cleared = ClearBreak();
    return set && cleared;
}

void CComPort::SetWriteBound(int marginMs, bool withLineTime)
{
    m_writeMarginMs = std::max(marginMs, 0);
    m_writeWithLineTime = withLineTime;
}

void CComPort::SetLineBounds(int maxBytes, int lateMarginMs)
{
    m_lineMaxBytes = std::max(maxBytes, 1);
    m_lineLateMarginMs = std::max(lateMarginMs, 0);
}

void CComPort::SetWaitBounds(int maxLines, int maxTotalMs)
{
    m_waitMaxLines = std::max(maxLines, 1);
    m_waitMaxTotalMs = std::max(maxTotalMs, 0);
}
