/*
 * Carries test traffic over a non-blocking raw descriptor, with poll doing the waiting. Incoming
 * bytes all pass through Read: the line reader asks it for one byte at a time, so what follows a
 * line end is left for the next call. Nested calls hand down what remains of one deadline, so a
 * search over many lines still ends within the caller's time-out.
 */
#include "SimTestPort.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

speed_t Speed(int baud)
{
    return baud == 9600 ? B9600 : baud == 19200 ? B19200 : baud == 57600 ? B57600 : B115200;
}

int Remaining(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped because poll takes a negative time-out as a wait without end.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}
} // namespace

SimTestPort::SimTestPort(const std::string& path, int baud)
{
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return;
    termios tio{};
    tcgetattr(m_fd, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(m_fd, TCSANOW, &tio);
    SetBaud(baud);
    tcflush(m_fd, TCIOFLUSH);
}

SimTestPort::~SimTestPort()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool SimTestPort::SetBaud(int baud)
{
    // Starting from the current settings keeps raw mode when only the speed changes.
    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0)
        return false;
    cfsetispeed(&tio, Speed(baud));
    cfsetospeed(&tio, Speed(baud));
    return tcsetattr(m_fd, TCSANOW, &tio) == 0;
}

bool SimTestPort::Write(const std::string& bytes)
{
    size_t done = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (done < bytes.size())
    {
        const ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
        {
            done += static_cast<size_t>(n);
            continue;
        }
        // The limit is tested only when a write took nothing, so a long message that keeps moving
        // may run past 30 s.
        if (Clock::now() > deadline)
            return false;
        pollfd pfd{m_fd, POLLOUT, 0};
        poll(&pfd, 1, 50);
    }
    return true;
}

bool SimTestPort::Write(const std::vector<uint8_t>& bytes)
{
    return Write(std::string(bytes.begin(), bytes.end()));
}

std::string SimTestPort::Read(size_t n, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    const size_t fromPending = std::min(n, m_pending.size());
    out = m_pending.substr(0, fromPending);
    m_pending.erase(0, fromPending);
    char buf[4096];
    while (out.size() < n)
    {
        pollfd pfd{m_fd, POLLIN, 0};
        // Even with no time left, poll looks once, so bytes already waiting are still taken.
        if (poll(&pfd, 1, Remaining(deadline)) <= 0)
            break;
        const ssize_t got = read(m_fd, buf, std::min(sizeof buf, n - out.size()));
        if (got > 0)
            out.append(buf, static_cast<size_t>(got));
        else if (Remaining(deadline) == 0)
            break; // a hung-up line stays readable (poll) with nothing to read
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return out;
}

std::string SimTestPort::ReadLine(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;)
    {
        const std::string c = Read(1, Remaining(deadline));
        if (c.empty())
            return "";
        if (c[0] == '\r' || c[0] == '\n')
        {
            // In "\r\nOK\r" the first two characters end empty lines and are skipped, so the
            // result is "OK".
            if (!line.empty())
                return line;
            continue;
        }
        line += c;
    }
}

std::string SimTestPort::WaitForLine(const std::string& prefix, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const std::string line = ReadLine(Remaining(deadline));
        // ReadLine never returns a blank line, so an empty string means it gave up, and the search
        // ends too; lines that do not match are consumed.
        if (line.empty() || line.compare(0, prefix.size(), prefix) == 0)
            return line;
    }
}

std::string SimTestPort::Drain(int timeoutMs)
{
    return Read(1 << 20, timeoutMs);
}

bool SimTestPort::ReadUInt32(uint32_t& value, int timeoutMs)
{
    const std::string b = Read(4, timeoutMs);
    if (b.size() != 4)
        return false;
    value = 0;
    // The cast stops a byte of 0x80 or more from being sign-extended over the higher bits. Bytes
    // 00 00 01 02 give 1 * 256 + 2 = 258.
    for (char c : b)
        value = (value << 8) | static_cast<uint8_t>(c);
    return true;
}
