#include "SerialDeviceSocket.h"

#include "LogText.h"
#include "NetworkPort.h"

#include <wx/log.h>

bool CSerialDeviceSocket::Open(const wxString& path, int /*bitRate*/, wxString& errorText)
{
    NetworkPort::Address address;
    if (!NetworkPort::Parse(path, address, errorText))
        return false;
    m_name = path;
    return m_connection.Connect(address.host, address.port, CTcpConnection::kConnectTimeoutMs,
                                errorText);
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

bool CSerialDeviceSocket::SetBitRate(int /*bitRate*/)
{
    SayNoLineControl();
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
    return m_connection.Send(data, length, timeoutMs, written);
}

bool CSerialDeviceSocket::Purge()
{
    // No server queue can be reached: drop what has arrived.
    // (A bound, so that a flood cannot hold the purge.)
    unsigned char scratch[4096];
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
