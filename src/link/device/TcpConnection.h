#pragma once

#include <wx/string.h>

#include <cstdint>

// One outgoing TCP connection to a serial server on the network, with timed
// receives and bounded sends. The program only ever connects where the user
// pointed it; nothing here listens.
//
// Small writes go out at once (TCP_NODELAY): the unit's protocol is a chain
// of short queries and one-byte acknowledgements, and Nagle's algorithm
// meeting the server's delayed acknowledgement would add some 40 ms to each.
// The send buffer is small (kSendBufferBytes): the devices pace their writes
// at the line's speed, and a stalled server must not swallow a megabyte that
// a later break or purge would queue behind.
//
// One implementation per platform (TcpConnectionPosix.cpp here). One thread
// at a time.
class CTcpConnection
{
public:
    // How long a serial server may take to accept a connection.
    static constexpr int kConnectTimeoutMs = 5000;
    // Far more than the line time the devices let go ahead (a few seconds at
    // 115200 bit/s), so that a long round trip does not slow the line.
    static constexpr int kSendBufferBytes = 64 * 1024;

    CTcpConnection() = default;
    ~CTcpConnection(); // closes
    CTcpConnection(const CTcpConnection&) = delete;
    CTcpConnection& operator=(const CTcpConnection&) = delete;

    // Resolves host and connects to port, trying each address in turn, within
    // timeoutMs for each. On failure returns false with a short lower-case
    // reason and what to do in errorText ("unknown host ...", "connection
    // refused by ...", "no answer from ... within ...").
    bool Connect(const wxString& host, int port, int timeoutMs, wxString& errorText);
    void Close();
    bool IsOpen() const;

    // Waits up to timeoutMs (0: not at all) for bytes and takes up to size of
    // them. Returns the count (> 0), 0 when nothing came in time, or -1 when
    // the server closed the connection or it failed.
    int Receive(uint8_t* buffer, int size, int timeoutMs);
    // Hands every byte to the system, waiting while its send queue is full,
    // but no longer than timeoutMs in all. Stores how many went in sent. True
    // only if all of them did; false also when the connection failed.
    bool Send(const uint8_t* data, int length, int timeoutMs, int& sent);

    // Why a connection could not be made, for the texts above.
    enum class Failure
    {
        UnknownHost,  // the name service knows no such host
        LookupFailed, // the name service could not be asked now
        LookupError,  // any other failure to look the host up
        Refused,      // nothing listens on the port
        TimedOut,     // no answer within the time-out
        ConnectError, // any other failure to connect
        NoNetwork,    // the system's network interface could not be started
    };
    // The text for a failure; detail is the system's own words for the last
    // two kinds of error.
    static wxString FailureText(Failure failure, const wxString& host, int port, int timeoutMs,
                                const wxString& detail);

private:
#ifdef _WIN32
    using Socket = uintptr_t;
    static constexpr Socket kNoSocket = ~static_cast<uintptr_t>(0);
#else
    using Socket = int;
    static constexpr Socket kNoSocket = -1;
#endif
    Socket m_socket = kNoSocket;
};
