#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace rxx4test
{

// A real ser2net serving one serial device (in tests the simulated unit's
// pseudo-terminal, SimUnit::LinkPath()) on 127.0.0.1, as a service bench puts
// a unit's cable on a serial server.
//
// The constructor makes a fresh temporary folder, writes ser2net's YAML
// configuration there, picks a free TCP port on the loopback interface and
// starts "ser2net -n -d -c CONFIG -P PIDFILE" as a child process (its output
// goes to <dir>/ser2net.log). It then waits (at most 10 s) until ser2net itself
// listens on that port; should another program have taken the port in the
// meantime, it starts over on a new one. IsRunning() says whether that worked.
// The destructor stops ser2net (SIGTERM, then SIGKILL after 5 s) and removes
// the folder.
//
// The connection is set up as the README recommends for a unit: no batching of
// serial input (chardelay: false), TCP_NODELAY, and a new client takes the
// device from an old one (kickolduser). ser2net opens the device only while a
// client is connected.
//
// Threads: use one Ser2net from one thread, one that outlives it (ser2net is
// also stopped when the thread that started it ends).
class Ser2net
{
public:
    enum class Mode
    {
        Rfc2217, // telnet with the RFC 2217 com-port option: rfc2217://
        Raw,     // a plain TCP byte stream: socket://
    };

    // Serves device; options are further lines of the connection's "options:"
    // block ("chardelay: true"), written as given.
    Ser2net(const std::string& device, Mode mode, const std::vector<std::string>& options = {});
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // True while ser2net runs and listens on Port().
    bool IsRunning() const;
    // The TCP port on 127.0.0.1 (0 when none could be had).
    int Port() const { return m_port; }
    // The port name a program is given: "rfc2217://127.0.0.1:N" or
    // "socket://127.0.0.1:N", by the mode.
    std::string Url() const;
    const std::string& Dir() const { return m_dir; }
    // ser2net's own output so far (for failure messages).
    std::string Log() const;

    // Ends ser2net at once (SIGKILL), as a serial server that loses power or a
    // network cable pulled out: every connection drops without a goodbye.
    void Kill();

private:
    bool Start(const std::string& device, const std::vector<std::string>& options);
    void Stop(int firstSignal);

    Mode m_mode;
    std::string m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

} // namespace rxx4test
