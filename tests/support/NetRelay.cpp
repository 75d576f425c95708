/*
 * Forks the relay with its standard output on a pipe and reads its port from there. The
 * constructor blocks until a full line, end of file or a poll time-out; Url() then builds on
 * m_port, and the destructor kills and reaps m_pid. When the pipe cannot be made, both fields keep
 * their defaults.
 */
#include "NetRelay.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rxx4test
{

NetRelay::NetRelay(int serverPort, int delayMs, bool flood)
{
    std::vector<std::string> argv{RXX4_TEST_RELAY_PATH, "--to", std::to_string(serverPort),
                                  "--delay-ms", std::to_string(delayMs)};
    if (flood)
        argv.push_back("--flood");
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    // While the parent kept this write end open, a child that dies early would never give end of
    // file on the pipe.
    close(out[1]);
    // The relay prints its port on a line of its own.
    std::string line;
    pollfd pfd = {out[0], POLLIN, 0};
    while (m_pid > 0 && line.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0)
    {
        char c[64];
        const ssize_t n = read(out[0], c, sizeof c);
        if (n <= 0)
            break;
        line.append(c, static_cast<size_t>(n));
    }
    close(out[0]);
    // "40123\n" gives 40123, no output gives 0.
    m_port = std::atoi(line.c_str());
}

NetRelay::~NetRelay()
{
    if (m_pid > 0)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string NetRelay::Url(bool raw) const
{
    return std::string(raw ? "socket" : "rfc2217") + "://127.0.0.1:" + std::to_string(m_port);
}

} // namespace rxx4test
