#include "SerialDeviceRfc2217.h"

#include "CDeadline.h"
#include "NetworkPort.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{

using Event = CTelnetStream::Event;

// Options the port plays: binary both ways, the com-port option (ours), and
// suppress-go-ahead (harmless, and servers offer it). Everything else is refused.
bool WeWill(uint8_t option)
{
    return option == CTelnetStream::kOptionBinary || option == CTelnetStream::kOptionComPort ||
           option == CTelnetStream::kOptionSuppressGoAhead;
}

bool WeAccept(uint8_t option)
{
    return option == CTelnetStream::kOptionBinary ||
           option == CTelnetStream::kOptionSuppressGoAhead;
}

std::vector<uint8_t> Value32(uint32_t v)
{
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

constexpr int kChunk = 4096;
// Once a read's time is up, how many more chunks of the server's own traffic
// it takes while looking for data that is already there: a bound, so that a
// flood of telnet commands cannot hold the read.
constexpr int kLatePumps = 16;

} // namespace

bool CSerialDeviceRfc2217::Open(const wxString& path, int bitRate, wxString& errorText)
{
    NetworkPort::Address address;
    wxString why;
    if (!NetworkPort::Parse(path, address, why))
    {
        errorText = why;
        return false;
    }
    if (!m_connection.Connect(address.host, address.port, CTcpConnection::kConnectTimeoutMs,
                              errorText))
        return false;
    m_address = path.Mid(path.Find("://") + 3);

    m_willSent[CTelnetStream::kOptionBinary] = true;
    m_doSent[CTelnetStream::kOptionBinary] = true;
    m_willSent[CTelnetStream::kOptionComPort] = true;
    std::vector<uint8_t> hello;
    CTelnetStream::AppendCommand(CTelnetStream::kWill, CTelnetStream::kOptionBinary, hello);
    CTelnetStream::AppendCommand(CTelnetStream::kDo, CTelnetStream::kOptionBinary, hello);
    CTelnetStream::AppendCommand(CTelnetStream::kWill, CTelnetStream::kOptionComPort, hello);
    if (!SendRaw(hello, kAnswerTimeoutMs))
    {
        errorText = "the serial server closed the connection at once";
        return false;
    }
    const CDeadline deadline(kAnswerTimeoutMs);
    while (!m_comPortAccepted && !m_comPortRefused && !m_failed && !deadline.Expired())
        Pump(deadline.RemainingMs());
    if (m_comPortRefused)
    {
        errorText = "the serial server refused the com-port option (RFC 2217); use "
                    "socket://HOST:PORT for a raw TCP port";
        return false;
    }
    if (m_failed)
    {
        errorText = "the serial server closed the connection (another client may hold the port)";
        return false;
    }
    if (!m_comPortAccepted)
    {
        errorText = wxString::Format(
            "the server does not speak RFC 2217 (no answer to the com-port option within %d s); "
            "enable RFC 2217 on the server, or use socket://HOST:PORT for a raw TCP port",
            kAnswerTimeoutMs / 1000);
        return false;
    }

    // Server notices about the line and the modem lines mean nothing to the
    // protocol: ask for none (they are dropped anyway when they come).
    SendComPort(kSetLineStateMask, {0});
    SendComPort(kSetModemStateMask, {0});
    // The server confirms the bit rate as soon as it has set its port: one
    // round trip through the network, without the unit.
    const auto asked = std::chrono::steady_clock::now();
    if (!SetRate(bitRate, errorText))
        return false;
    m_roundTripMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - asked)
                                         .count());
    const uint32_t dataSize = m_answers[kSetDataSize];
    const uint32_t parity = m_answers[kSetParity];
    const uint32_t stopSize = m_answers[kSetStopSize];
    SendComPort(kSetDataSize, {8});
    SendComPort(kSetParity, {kParityNone});
    SendComPort(kSetStopSize, {kStopBits1});
    SendComPort(kSetControl, {kNoFlowControlOutbound});
    SendComPort(kSetControl, {kNoFlowControlInbound});
    SendComPort(kSetControl, {kDtrOn});
    SendComPort(kSetControl, {kRtsOff});
    const CDeadline settled(kAnswerTimeoutMs);
    if (!WaitForAnswer(kSetDataSize, dataSize, settled.RemainingMs()) ||
        !WaitForAnswer(kSetParity, parity, settled.RemainingMs()) ||
        !WaitForAnswer(kSetStopSize, stopSize, settled.RemainingMs()))
    {
        errorText = m_failed ? wxString("the serial server closed the connection")
                             : wxString::Format("the serial server did not confirm the line "
                                                "settings (8N1) within %d s",
                                                kAnswerTimeoutMs / 1000);
        return false;
    }
    errorText.clear();
    return true;
}

bool CSerialDeviceRfc2217::SetRate(int bitRate, wxString& errorText)
{
    std::vector<uint8_t> reply;
    if (bitRate <= 0 || !Ask(kSetBaudRate, Value32(static_cast<uint32_t>(bitRate)), &reply))
    {
        errorText = m_failed ? wxString("the serial server closed the connection")
                             : wxString::Format("the serial server did not confirm %d bit/s "
                                                "within %d s",
                                                bitRate, kAnswerTimeoutMs / 1000);
        return false;
    }
    if (reply.size() >= 4)
    {
        const uint32_t got = (static_cast<uint32_t>(reply[0]) << 24) |
                             (static_cast<uint32_t>(reply[1]) << 16) |
                             (static_cast<uint32_t>(reply[2]) << 8) | reply[3];
        if (got != static_cast<uint32_t>(bitRate))
        {
            errorText =
                wxString::Format("the serial server cannot set %d bit/s (it set %u)", bitRate, got);
            return false;
        }
    }
    m_pacer.SetBitRate(bitRate);
    return true;
}

bool CSerialDeviceRfc2217::SetBitRate(int bitRate)
{
    wxString ignored;
    return !m_failed && SetRate(bitRate, ignored);
}

int CSerialDeviceRfc2217::Pump(int timeoutMs)
{
    if (m_failed)
        return -1;
    uint8_t raw[kChunk];
    const int n = m_connection.Receive(raw, kChunk, timeoutMs);
    if (n < 0)
    {
        Fail();
        return -1;
    }
    if (n == 0)
        return 0;
    // Bytes already read are dropped before new ones are added, so that the
    // queue does not grow over a long load.
    if (m_dataPos == m_data.size())
    {
        m_data.clear();
        m_dataPos = 0;
    }
    const size_t base = m_data.size();
    std::vector<Event> events;
    m_telnet.Take(raw, static_cast<size_t>(n), m_data, events);
    for (const Event& event : events)
        Handle(event, base + event.dataBefore);
    return 1;
}

void CSerialDeviceRfc2217::Handle(const Event& event, size_t dataAt)
{
    const uint8_t option = event.option;
    switch (event.kind)
    {
    case Event::Kind::Do:
        if (option == CTelnetStream::kOptionComPort)
            m_comPortAccepted = true;
        if (WeWill(option))
        {
            if (!m_willSent[option])
            {
                m_willSent[option] = true;
                SendCommand(CTelnetStream::kWill, option);
            }
        }
        else if (!m_refused[option])
        {
            m_refused[option] = true;
            SendCommand(CTelnetStream::kWont, option);
        }
        break;
    case Event::Kind::Will:
        if (WeAccept(option))
        {
            if (!m_doSent[option])
            {
                m_doSent[option] = true;
                SendCommand(CTelnetStream::kDo, option);
            }
        }
        else if (!m_refused[option])
        {
            // Echo and the like: the unit's bytes must come back untouched.
            m_refused[option] = true;
            SendCommand(CTelnetStream::kDont, option);
        }
        break;
    case Event::Kind::Dont:
        if (option == CTelnetStream::kOptionComPort)
            m_comPortRefused = true;
        if (m_willSent[option])
        {
            m_willSent[option] = false;
            SendCommand(CTelnetStream::kWont, option);
        }
        break;
    case Event::Kind::Wont:
        if (m_doSent[option])
        {
            m_doSent[option] = false;
            SendCommand(CTelnetStream::kDont, option);
        }
        break;
    case Event::Kind::Subnegotiation:
        if (option != CTelnetStream::kOptionComPort || event.payload.empty())
            break;
        {
            const uint8_t code = event.payload[0];
            if (code < kServerReply)
                break;
            // Answers to our commands; notices of line and modem state and
            // flow-control suspend/resume are counted too but nothing waits
            // for them.
            const uint8_t command = static_cast<uint8_t>(code - kServerReply);
            ++m_answers[command];
            m_lastValue[command].assign(event.payload.begin() + 1, event.payload.end());
            if (command == kPurgeData && m_purging)
                m_dataPos = std::max(m_dataPos, std::min(dataAt, m_data.size()));
            if (command == kFlowControlSuspend)
                m_suspended = true;
            if (command == kFlowControlResume)
                m_suspended = false;
        }
        break;
    }
}

bool CSerialDeviceRfc2217::SendRaw(std::vector<uint8_t> bytes, int timeoutMs, int* sent)
{
    if (m_failed)
        return false;
    const size_t owed = m_owedIac ? 1 : 0;
    if (m_owedIac)
        bytes.insert(bytes.begin(), CTelnetStream::kIac);
    int count = 0;
    const bool ok =
        m_connection.Send(bytes.data(), static_cast<int>(bytes.size()), timeoutMs, count);
    if (count >= static_cast<int>(owed))
        m_owedIac = false;
    if (sent)
        *sent = std::max(0, count - static_cast<int>(owed));
    return ok;
}

bool CSerialDeviceRfc2217::SendCommand(uint8_t verb, uint8_t option)
{
    std::vector<uint8_t> bytes;
    CTelnetStream::AppendCommand(verb, option, bytes);
    return SendRaw(bytes, kAnswerTimeoutMs);
}

bool CSerialDeviceRfc2217::SendComPort(uint8_t command, const std::vector<uint8_t>& value)
{
    std::vector<uint8_t> payload;
    payload.reserve(value.size() + 1);
    payload.push_back(command);
    payload.insert(payload.end(), value.begin(), value.end());
    std::vector<uint8_t> bytes;
    CTelnetStream::AppendSubnegotiation(CTelnetStream::kOptionComPort, payload, bytes);
    return SendRaw(bytes, kAnswerTimeoutMs);
}

bool CSerialDeviceRfc2217::WaitForAnswer(uint8_t command, uint32_t seen, int timeoutMs)
{
    const CDeadline deadline(timeoutMs);
    while (m_answers[command] == seen)
    {
        if (m_failed || deadline.Expired())
            return false;
        if (Pump(deadline.RemainingMs()) < 0)
            return false;
    }
    return true;
}

bool CSerialDeviceRfc2217::Ask(uint8_t command, const std::vector<uint8_t>& value,
                               std::vector<uint8_t>* reply)
{
    const uint32_t seen = m_answers[command];
    if (!SendComPort(command, value) || !WaitForAnswer(command, seen, kAnswerTimeoutMs))
        return false;
    if (reply)
        *reply = m_lastValue[command];
    return true;
}

int CSerialDeviceRfc2217::ReadSome(unsigned char* buffer, int size, int timeoutMs)
{
    if (size <= 0)
        return -1;
    const CDeadline deadline(timeoutMs);
    int latePumps = 0;
    for (;;)
    {
        if (m_dataPos < m_data.size())
        {
            const size_t count = std::min(m_data.size() - m_dataPos, static_cast<size_t>(size));
            std::memcpy(buffer, m_data.data() + m_dataPos, count);
            m_dataPos += count;
            return static_cast<int>(count);
        }
        // Only the server's own traffic may have come: wait on for the unit's
        // bytes until the time is up (with time-out 0, until nothing is
        // there), and past it only for a few chunks already queued.
        if (deadline.Expired() && ++latePumps > kLatePumps)
            return 0;
        const int pumped = Pump(deadline.RemainingMs());
        if (pumped < 0)
            return -1;
        if (pumped == 0)
            return 0;
    }
}

bool CSerialDeviceRfc2217::WriteAll(const unsigned char* data, int length, int timeoutMs,
                                    int& written)
{
    written = 0;
    if (m_failed || length < 0)
        return false;
    const CDeadline deadline(timeoutMs);
    std::vector<uint8_t> escaped;
    while (written < length)
    {
        const int chunk = std::min(m_pacer.PieceBytes(), length - written);
        // The line's time, and the server's word to hold on.
        for (;;)
        {
            const int waitMs = m_suspended ? 20 : m_pacer.WaitMs(chunk);
            if (waitMs == 0)
                break;
            if (deadline.Expired())
                return false;
            if (!Idle(std::min(waitMs, deadline.RemainingMs())))
                return false;
        }
        escaped.clear();
        CTelnetStream::EscapeData(data + written, static_cast<size_t>(chunk), escaped);
        int sent = 0;
        if (SendRaw(escaped, deadline.RemainingMs(), &sent))
        {
            written += chunk;
            m_pacer.Sent(chunk);
            continue;
        }
        // A 0xFF whose first half went is complete as soon as the next send
        // starts, so it counts as written.
        bool halfEscaped = false;
        written += static_cast<int>(CTelnetStream::DataBytesSent(
            data + written, static_cast<size_t>(chunk), static_cast<size_t>(sent), halfEscaped));
        m_owedIac = m_owedIac || halfEscaped;
        if (!m_connection.IsOpen() || !deadline.Expired())
            Fail();
        return false;
    }
    return true;
}

bool CSerialDeviceRfc2217::Purge()
{
    // What the server still holds for us goes at the server; what is on its
    // way goes at the fence (its answer).
    m_dataPos = m_data.size();
    m_purging = true;
    const bool answered = Ask(kPurgeData, {kPurgeBoth}, nullptr);
    m_purging = false;
    m_pacer.Discard();
    if (!answered)
        m_dataPos = m_data.size();
    return answered;
}

bool CSerialDeviceRfc2217::SetBreak()
{
    // As a local port's break, this one follows the data before it onto the
    // line rather than cutting it off.
    const CDeadline drained(m_pacer.DrainMs());
    while (!drained.Expired())
    {
        if (!Idle(drained.RemainingMs()))
            return false;
    }
    return SendComPort(kSetControl, {kBreakOn});
}

bool CSerialDeviceRfc2217::ClearBreak()
{
    return SendComPort(kSetControl, {kBreakOff});
}

bool CSerialDeviceRfc2217::Idle(int ms)
{
    // What arrives meanwhile is kept for the next read; the server's notices
    // (flow control) take effect.
    return Pump(std::max(ms, 0)) >= 0;
}

void CSerialDeviceRfc2217::Fail()
{
    m_failed = true;
    m_connection.Close();
}
