/*
 * Runs ser2net as a child process and checks through /proc that this very child owns the listening
 * port. The constructor calls Start() up to three times; a try picks a port, writes the
 * configuration, forks and polls, and Stop() reaps the child of a failed try before the next one.
 * m_pid and m_port carry the state: IsRunning() repeats the ownership check on them, while Url()
 * needs only the port. Kill() and the destructor both go through Stop(), which does nothing once
 * m_pid is -1.
 */
#include "Ser2net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace rxx4test
{
namespace
{
using Clock = std::chrono::steady_clock;

const char* const SER2NET = "/usr/sbin/ser2net";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A TCP port on 127.0.0.1 that nobody uses now (the system's choice for a
// socket bound to port 0), or 0.
int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// The inode of the socket listening on 127.0.0.1:port, or "" (from the
// kernel's table of TCP sockets: "0100007F:PORT" is the address, state 0A is
// LISTEN, the tenth column the inode).
std::string ListeningInode(int port)
{
    char local[32];
    // Port 5000 gives "0100007F:1388": the table has the port as four upper-case hexadecimal
    // digits, so the text can be compared as it is.
    std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the header
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (address == local && state == "0A")
            return inode;
    }
    return "";
}

// Whether process pid holds the socket with this inode.
bool Holds(pid_t pid, const std::string& inode)
{
    const std::string wanted = "socket:[" + inode + "]";
    std::error_code ec;
    // With ec given, a folder that cannot be opened (the process has gone) yields an empty range,
    // and the answer is false.
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    {
        std::error_code readError;
        if (std::filesystem::read_symlink(entry.path(), readError).string() == wanted)
            return true;
    }
    return false;
}

// Looks without reaping: WNOWAIT leaves the child for the waitpid in Stop(). With WNOHANG, si_pid
// stays 0 while the child still runs. A failing waitid, for example when pid is no longer our
// child, counts as exited.
bool Exited(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
}
} // namespace

Ser2net::Ser2net(const std::string& device, Mode mode, const std::vector<std::string>& options)
    : m_mode(mode)
{
    char pattern[] = "/tmp/rxx4-ser2net-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr)
        return;
    m_dir = dir;
    // Another program may take the chosen port between our look and ser2net's
    // bind; ser2net then runs on without listening. A new port then.
    for (int attempt = 0; attempt < 3 && !Start(device, options); ++attempt)
        Stop(SIGKILL);
}

Ser2net::~Ser2net()
{
    Stop(SIGTERM);
    if (!m_dir.empty())
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

// True only when the new child itself listens on m_port. After false the child may still be
// running, so Stop() must come before another Start(), which overwrites m_pid.
bool Ser2net::Start(const std::string& device, const std::vector<std::string>& options)
{
    m_port = FreeLoopbackPort();
    if (m_port == 0)
        return false;
    const std::string accepter = std::string(m_mode == Mode::Rfc2217 ? "telnet(rfc2217)," : "") +
                                 "tcp(nodelay=true),127.0.0.1," + std::to_string(m_port);
    const std::string config = m_dir + "/ser2net.yaml";
    {
        // The block around out closes the file, and so flushes it, before ser2net is started to
        // read it.
        std::ofstream out(config, std::ios::trunc);
        out << "connection: &unit\n"
            << "  accepter: " << accepter << "\n"
            << "  connector: serialdev," << device << ",115200n81,local\n"
            << "  options:\n"
            << "    chardelay: false\n"
            << "    kickolduser: true\n";
        for (const std::string& option : options)
            out << "    " << option << "\n";
    }

    std::vector<std::string> argv{SER2NET, "-n", "-d", "-c", config, "-P", m_dir + "/ser2net.pid"};
    std::vector<char*> cargv;
    // execv wants char* without const. The pointers lead into argv, which must not change from
    // here on.
    for (auto& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    // Prepared before fork: the child must not allocate before it execs.
    const std::string logPath = m_dir + "/ser2net.log";
    const std::string cannotStart = std::string("cannot start ") + SER2NET + "\n";

    m_pid = fork();
    if (m_pid == 0)
    {
        // A test that dies takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Appending keeps the output of earlier tries, so Log() shows all of them.
        const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0)
        {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        execv(cargv[0], cargv.data());
        (void)!write(2, cannotStart.data(), cannotStart.size());
        // _exit skips the exit handlers and stdio buffers that the child copied from the test
        // process.
        _exit(127);
    }
    if (m_pid < 0)
        return false;

    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Ends early when ser2net exits, for example with 127 after a failed execv, instead of using
    // up the 10 s.
    while (Clock::now() < deadline && !Exited(m_pid))
    {
        const std::string inode = ListeningInode(m_port);
        if (!inode.empty())
            return Holds(m_pid, inode); // someone else's: start over
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool Ser2net::IsRunning() const
{
    if (m_pid <= 0 || Exited(m_pid))
        return false;
    const std::string inode = ListeningInode(m_port);
    return !inode.empty() && Holds(m_pid, inode);
}

std::string Ser2net::Url() const
{
    return std::string(m_mode == Mode::Rfc2217 ? "rfc2217" : "socket") +
           "://127.0.0.1:" + std::to_string(m_port);
}

std::string Ser2net::Log() const
{
    return ReadFile(m_dir + "/ser2net.log");
}

// m_port stays as it was, so Url() still gives the old address afterwards while IsRunning() is
// false.
void Ser2net::Kill()
{
    Stop(SIGKILL);
}

// Sends firstSignal and polls for up to 5 s. On return the child is reaped, so a new Start() may
// follow.
void Ser2net::Stop(int firstSignal)
{
    if (m_pid <= 0)
        return;
    kill(m_pid, firstSignal);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;)
    {
        const pid_t done = waitpid(m_pid, nullptr, WNOHANG);
        // ECHILD means that there is no such child left to wait for.
        if (done == m_pid || (done < 0 && errno == ECHILD))
            break;
        if (Clock::now() >= deadline)
        {
            kill(m_pid, SIGKILL);
            // May block without a bound, since SIGKILL cannot be caught or ignored.
            waitpid(m_pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A reaped process number can be given to another process, so no later call may signal it.
    m_pid = -1;
}

} // namespace rxx4test
