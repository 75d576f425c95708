#pragma once

// The far end of a serial cable for tests: a pseudo-terminal pair whose slave
// path the port under test opens, while the test reads and writes the master.
// Header-only so that the settings tests can use it too.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace rxx4test
{

class PtyPeer
{
public:
    PtyPeer()
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
        {
            m_path = name;
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
            // Not handed on to a simulated unit or program a test starts
            // afterwards: it would hold the far end open after the test closed it.
            ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
            ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
        }
    }
    ~PtyPeer()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool Ok() const { return m_master >= 0 && !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    int MasterFd() const { return m_master; }
    // A descriptor of the slave side kept by the test (for tcgetattr, FIONREAD).
    int SlaveFd() const { return m_slave; }

    // Sends line again and again until stop is set (a peer that never pauses).
    void Flood(const std::string& line, const std::atomic<bool>& stop)
    {
        while (!stop)
        {
            if (::write(m_master, line.data(), line.size()) < 0 && errno == EAGAIN)
            {
                struct pollfd p = {m_master, POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
        }
    }

    // Writes all bytes towards the port (waits while the pty is full).
    bool Send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (n < 0 && (errno == EAGAIN || errno == EINTR))
            {
                struct pollfd p = {m_master, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
            else
                return false;
        }
        return true;
    }

    // Waits (at most timeoutMs) until the port's receive queue holds at least
    // count bytes: the bytes sent are then "already received".
    bool WaitQueued(int count, int timeoutMs = 5000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end)
        {
            int queued = 0;
            if (::ioctl(m_slave, FIONREAD, &queued) == 0 && queued >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Reads what the port sent until at least count bytes or timeoutMs passed.
    std::string Receive(size_t count, int timeoutMs = 5000)
    {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count && std::chrono::steady_clock::now() < end)
        {
            struct pollfd p = {m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
            {
                char buf[4096];
                const ssize_t n = ::read(m_master, buf, std::min(sizeof buf, count - out.size()));
                if (n > 0)
                    out.append(buf, static_cast<size_t>(n));
            }
        }
        return out;
    }

    // Reads what the port sent until the text ends with suffix (or timeoutMs).
    std::string ReceiveUntil(const std::string& suffix, int timeoutMs = 5000)
    {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end)
        {
            if (out.size() >= suffix.size() &&
                out.compare(out.size() - suffix.size(), suffix.size(), suffix) == 0)
                break;
            struct pollfd p = {m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
            {
                char c;
                if (::read(m_master, &c, 1) == 1)
                    out += c;
            }
        }
        return out;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

} // namespace rxx4test
