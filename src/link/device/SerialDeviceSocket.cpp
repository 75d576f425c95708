/*
 * Carries the unit's bytes over a plain TCP connection and holds writes to the pace of the serial
 * line behind it. Open comes first: it parses the path, gives the pacer its rate and connects.
 * WriteAll then asks the pacer before each piece and tells it what was sent, while a bit rate
 * change reaches only the pacer. A connection found broken by a read or write is closed there, and
 * later calls report it through IsOpen.
 */
#include "SerialDeviceSocket.h"

#include "CDeadline.h"
#include "LogText.h"
#include "NetworkPort.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <thread>

bool CSerialDeviceSocket::Open(const wxString& path, int bitRate, wxString& errorText)
{
    NetworkPort::Address address;
    if (!NetworkPort::Parse(path, address, errorText))
        return false;
    m_name = path;
    m_address = path.Mid(path.Find("://") + 3);
    m_pacer.SetBitRate(bitRate);
    const auto asked = std::chrono::steady_clock::now();
    if (!m_connection.Connect(address.host, address.port, CTcpConnection::kConnectTimeoutMs,
                              errorText))
        return false;
    m_roundTripMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - asked)
                                         .count());
    return true;
}

void CSerialDeviceSocket::SayNoLineControl()
{
    if (m_said)
        return;
    m_said = true;
    wxLogMessage("%s is raw TCP: bit rate changes and line breaks do not reach the unit; the "
                 "serial server's own settings hold (use rfc2217:// for them)",
                 LogText(m_name));
}

bool CSerialDeviceSocket::SetBitRate(int bitRate)
{
    SayNoLineControl();
    m_pacer.SetBitRate(bitRate);
    return m_connection.IsOpen();
}

int CSerialDeviceSocket::ReadSome(unsigned char* buffer, int size, int timeoutMs)
{
    const int n = m_connection.Receive(buffer, size, timeoutMs);
    if (n < 0)
        m_connection.Close();
    return n;
}

bool CSerialDeviceSocket::WriteAll(const unsigned char* data, int length, int timeoutMs,
                                   int& written)
{
    written = 0;
    const CDeadline deadline(timeoutMs);
    while (written < length)
    {
        const int piece = std::min(m_pacer.PieceBytes(), length - written);
        const int waitMs = m_pacer.WaitMs(piece);
        if (waitMs > 0)
        {
            // The sleep is cut to the time left, and the pacer is asked again after it, so a long
            // wait ends here at the deadline.
            if (deadline.Expired())
                return false;
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min(waitMs, deadline.RemainingMs())));
            continue;
        }
        int sent = 0;
        const bool ok = m_connection.Send(data + written, piece, deadline.RemainingMs(), sent);
        // Counted before the result is checked, so that a piece sent only in part still shows in
        // written and in the pacer's account.
        written += sent;
        m_pacer.Sent(sent);
        if (!ok)
        {
            // Not a slow server but a connection that broke.
            if (!deadline.Expired())
                m_connection.Close();
            return false;
        }
    }
    return m_connection.IsOpen();
}

bool CSerialDeviceSocket::Purge()
{
    // No server queue can be reached: drop what has arrived.
    // (A bound, so that a flood cannot hold the purge.)
    unsigned char scratch[4096];
    // At most 256 reads of 4096 bytes, 1 MiB in all; reaching that bound still counts as success.
    for (int i = 0; i < 256; ++i)
    {
        const int n = m_connection.Receive(scratch, sizeof scratch, 0);
        if (n <= 0)
            return n == 0;
    }
    return true;
}

bool CSerialDeviceSocket::SetBreak()
{
    SayNoLineControl();
    return m_connection.IsOpen();
}

bool CSerialDeviceSocket::ClearBreak()
{
    return m_connection.IsOpen();
}
