/*
 * Opens one TCP connection with POSIX sockets and moves bytes through it under a time limit.
 * Connect() looks the host up, tries its addresses in order and keeps the first descriptor that
 * connects in m_socket, without which Receive() and Send() fail at once. The descriptor is
 * non-blocking from its creation, so connects and transfers wait in poll() against a CDeadline set
 * before the loop, and a retry spends what is left of the time. A failed transfer leaves the
 * socket open until Close(), the destructor or the next Connect() releases it.
 */
#include "SystemErrorText.h"
#include "TcpConnection.h"

#include "CDeadline.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Starts a non-blocking connect to one address and waits for it. 0 on
// success, else the errno of the failure (ETIMEDOUT when the time ran out).
int ConnectOne(int fd, const struct addrinfo& address, int timeoutMs)
{
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return 0;
    // EINTR counts as started too: an interrupted connect goes on in the background, so its result
    // is awaited like that of EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR)
        return errno;
    const CDeadline deadline(timeoutMs);
    for (;;)
    {
        struct pollfd pfd = {fd, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, deadline.RemainingMs());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return errno;
        if (ready == 0)
            return ETIMEDOUT;
        // poll() reports the socket writable when the connect failed as well as when it succeeded;
        // SO_ERROR tells which, 0 meaning connected.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            return errno;
        return err;
    }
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
        ::close(m_socket);
        m_socket = kNoSocket;
    }
}

// Tells whether a descriptor is held, not whether the server is still there: it stays true after
// Receive() returned -1.
bool CTcpConnection::IsOpen() const
{
    return m_socket != kNoSocket;
}

// The lookup is not covered by timeoutMs, and the limit starts anew for each address: with 5000 ms
// and three addresses that do not answer, the connects alone take 15 s. When all fail, the last
// address tried decides the reason given.
bool CTcpConnection::Connect(const wxString& host, int port, int timeoutMs, wxString& errorText)
{
    Close();
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    struct addrinfo* found = nullptr;
    const wxString service = wxString::Format("%d", port);
    const int gai = ::getaddrinfo(host.utf8_str(), service.utf8_str(), &hints, &found);
    if (gai != 0)
    {
        Failure failure = Failure::LookupError;
        if (gai == EAI_NONAME || gai == EAI_NODATA || gai == EAI_FAIL)
            failure = Failure::UnknownHost;
        else if (gai == EAI_AGAIN)
            failure = Failure::LookupFailed;
        errorText = FailureText(failure, host, port, timeoutMs,
                                wxString::FromUTF8(::gai_strerror(gai)).Lower());
        return false;
    }

    int lastError = ECONNREFUSED;
    for (const struct addrinfo* a = found; a != nullptr; a = a->ai_next)
    {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
        {
            lastError = errno;
            continue;
        }
        lastError = ConnectOne(fd, *a, timeoutMs);
        if (lastError == 0)
        {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
            m_socket = fd;
            break;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_socket != kNoSocket)
    {
        errorText.clear();
        return true;
    }
    Failure failure = Failure::ConnectError;
    if (lastError == ECONNREFUSED)
        failure = Failure::Refused;
    else if (lastError == ETIMEDOUT)
        failure = Failure::TimedOut;
    errorText = FailureText(failure, host, port, timeoutMs, ErrnoText(lastError));
    return false;
}

int CTcpConnection::Receive(uint8_t* buffer, int size, int timeoutMs)
{
    // A size of 0 is refused because recv() could then return 0, which below means that the server
    // closed.
    if (m_socket == kNoSocket || size <= 0)
        return -1;
    const CDeadline deadline(timeoutMs);
    for (;;)
    {
        struct pollfd pfd = {m_socket, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, deadline.RemainingMs());
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (ready == 0)
            return 0;
        const ssize_t n = ::recv(m_socket, buffer, static_cast<size_t>(size), 0);
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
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
    const CDeadline deadline(timeoutMs);
    while (sent < length)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would by
        // default end the program. A send may take only a part: if 60 of 100 bytes go, the next
        // one starts at data + 60 with 40 left.
        const ssize_t n =
            ::send(m_socket, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // The deadline is looked at only when the queue is full, so bytes the system takes at
            // once go out even with timeoutMs 0.
            if (deadline.Expired())
                return false;
            struct pollfd pfd = {m_socket, POLLOUT, 0};
            if (::poll(&pfd, 1, deadline.RemainingMs()) < 0 && errno != EINTR)
                return false;
            if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))
                return false;
            continue;
        }
        return false;
    }
    return true;
}
