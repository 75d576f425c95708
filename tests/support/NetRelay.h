#pragma once

#include <string>
#include <sys/types.h>

namespace rxx4test
{

// The test relay (rxx4-test-relay) in front of a serial server on 127.0.0.1:
// a network with a round trip of 2 x delayMs, or one whose server floods
// telnet NOP commands between its bytes (flood). It holds the bytes itself,
// so that it needs neither root nor a queueing discipline.
//
// The constructor starts the relay as a child process and reads the port it
// listens on (at most 10 s); Port() is 0 when that failed. The destructor
// stops it. Use it from one thread.
class NetRelay
{
public:
    NetRelay(int serverPort, int delayMs, bool flood = false);
    ~NetRelay();
    NetRelay(const NetRelay&) = delete;
    NetRelay& operator=(const NetRelay&) = delete;

    int Port() const { return m_port; }
    // "rfc2217://127.0.0.1:N" (or socket:// with raw) for the relay's port.
    std::string Url(bool raw = false) const;

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace rxx4test
