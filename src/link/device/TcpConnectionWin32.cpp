#include "SystemErrorText.h"
#include "TcpConnection.h"

#include "CDeadline.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

namespace
{

// Winsock needs one WSAStartup per process before its first call; it stays
// started until the process ends.
bool WinsockStarted()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once,
                   []
                   {
                       WSADATA data;
                       started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
                   });
    return started;
}

// Waits up to timeoutMs for the socket to become readable (events POLLRDNORM)
// or writable (POLLWRNORM). 1 when it is, 0 when the time ran out, -1 on an
// error or a hang-up without data.
int WaitFor(SOCKET s, SHORT events, const CDeadline& deadline)
{
    WSAPOLLFD pfd = {s, events, 0};
    const int ready = ::WSAPoll(&pfd, 1, deadline.RemainingMs());
    if (ready < 0)
        return -1;
    if (ready == 0)
        return 0;
    if ((pfd.revents & events) != 0)
        return 1;
    return (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? -1 : 0;
}

// Starts a non-blocking connect to one address and waits for it. 0 on
// success, else the Winsock error of the failure (WSAETIMEDOUT when the time
// ran out). A refused connect shows as an exception on select(), which also
// reports it through SO_ERROR.
int ConnectOne(SOCKET s, const struct addrinfo& address, int timeoutMs)
{
    if (::connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0)
        return 0;
    const int err = ::WSAGetLastError();
    if (err != WSAEWOULDBLOCK && err != WSAEINPROGRESS)
        return err;
    const CDeadline deadline(timeoutMs);
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    const int remaining = deadline.RemainingMs();
    struct timeval tv = {remaining / 1000, (remaining % 1000) * 1000};
    const int ready = ::select(0, nullptr, &writable, &failed, &tv);
    if (ready < 0)
        return ::WSAGetLastError();
    if (ready == 0)
        return WSAETIMEDOUT;
    int soError = 0;
    int len = sizeof soError;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len) != 0)
        return ::WSAGetLastError();
    if (FD_ISSET(s, &failed) && soError == 0)
        return WSAECONNREFUSED;
    return soError;
}

} // namespace

CTcpConnection::~CTcpConnection()
{
    Close();
}

void CTcpConnection::Close()
{
    if (m_socket != kNoSocket)
    {
        ::closesocket(static_cast<SOCKET>(m_socket));
        m_socket = kNoSocket;
    }
}

bool CTcpConnection::IsOpen() const
{
    return m_socket != kNoSocket;
}

bool CTcpConnection::Connect(const wxString& host, int port, int timeoutMs, wxString& errorText)
{
    Close();
    if (!WinsockStarted())
    {
        errorText = FailureText(Failure::NoNetwork, host, port, timeoutMs, "");
        return false;
    }
    struct addrinfo hints;
    ZeroMemory(&hints, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    struct addrinfo* found = nullptr;
    const wxString service = wxString::Format("%d", port);
    const int gai = ::getaddrinfo(host.utf8_str(), service.utf8_str(), &hints, &found);
    if (gai != 0)
    {
        Failure failure = Failure::LookupError;
        if (gai == WSAHOST_NOT_FOUND || gai == WSANO_DATA || gai == WSANO_RECOVERY)
            failure = Failure::UnknownHost;
        else if (gai == WSATRY_AGAIN)
            failure = Failure::LookupFailed;
        errorText = FailureText(failure, host, port, timeoutMs, SystemText(gai));
        return false;
    }

    int lastError = WSAECONNREFUSED;
    for (const struct addrinfo* a = found; a != nullptr; a = a->ai_next)
    {
        const SOCKET s = ::WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0,
                                      WSA_FLAG_NO_HANDLE_INHERIT);
        if (s == INVALID_SOCKET)
        {
            lastError = ::WSAGetLastError();
            continue;
        }
        u_long nonBlocking = 1;
        ::ioctlsocket(s, FIONBIO, &nonBlocking);
        lastError = ConnectOne(s, *a, timeoutMs);
        if (lastError == 0)
        {
            const BOOL on = TRUE;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                         sizeof on);
            ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&kSendBufferBytes),
                         sizeof kSendBufferBytes);
            m_socket = static_cast<Socket>(s);
            break;
        }
        ::closesocket(s);
    }
    ::freeaddrinfo(found);
    if (m_socket != kNoSocket)
    {
        errorText.clear();
        return true;
    }
    Failure failure = Failure::ConnectError;
    if (lastError == WSAECONNREFUSED)
        failure = Failure::Refused;
    else if (lastError == WSAETIMEDOUT)
        failure = Failure::TimedOut;
    errorText = FailureText(failure, host, port, timeoutMs, SystemText(lastError));
    return false;
}

int CTcpConnection::Receive(uint8_t* buffer, int size, int timeoutMs)
{
    if (m_socket == kNoSocket || size <= 0)
        return -1;
    const SOCKET s = static_cast<SOCKET>(m_socket);
    const CDeadline deadline(timeoutMs);
    for (;;)
    {
        const int ready = WaitFor(s, POLLRDNORM, deadline);
        if (ready < 0)
            return -1;
        if (ready == 0)
            return 0;
        const int n = ::recv(s, reinterpret_cast<char*>(buffer), size, 0);
        if (n > 0)
            return n;
        if (n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK)
        {
            if (deadline.Expired())
                return 0;
            continue;
        }
        // 0: the server closed the connection; < 0: it broke.
        return -1;
    }
}

bool CTcpConnection::Send(const uint8_t* data, int length, int timeoutMs, int& sent)
{
    sent = 0;
    if (m_socket == kNoSocket || length < 0)
        return false;
    const SOCKET s = static_cast<SOCKET>(m_socket);
    const CDeadline deadline(timeoutMs);
    while (sent < length)
    {
        const int n = ::send(s, reinterpret_cast<const char*>(data + sent), length - sent, 0);
        if (n > 0)
        {
            sent += n;
            continue;
        }
        if (n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK)
        {
            // The send queue is full: wait until the system takes more, but a
            // server that stopped reading must not keep the caller here for ever.
            if (deadline.Expired())
                return false;
            if (WaitFor(s, POLLWRNORM, deadline) < 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}
