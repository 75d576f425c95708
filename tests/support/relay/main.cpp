// rxx4-test-relay: a TCP relay for tests that sits between the program and a
// serial server on 127.0.0.1 and plays a bad network, without root and without
// the kernel's queueing disciplines: it holds the bytes itself.
//
//   rxx4-test-relay --to PORT [--delay-ms MS] [--flood]
//
// It listens on a free port of 127.0.0.1, prints that port on a line of its
// own on standard output, and then serves one client at a time: for each it
// connects to 127.0.0.1:PORT and carries the bytes both ways.
//   --delay-ms MS  each chunk is held MS ms in each direction (a round trip
//                  of 2 x MS), in order, without slowing the stream down
//   --flood        toward the client, telnet NOP commands (IAC NOP) without
//                  pause between the server's own bytes, only where a telnet
//                  command may stand (never inside an escape or option)
// It runs until it is killed.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Held
{
    Clock::time_point due;
    std::vector<unsigned char> bytes;
};

// One direction of a connection: chunks wait here until they are due.
struct Lane
{
    std::deque<Held> queue;
    size_t offset = 0; // of the front chunk, already written
};

// Where the server's telnet stream stands, so that a NOP goes only between
// commands and data bytes.
struct TelnetState
{
    enum
    {
        Data,
        Iac,
        Verb,
        Sb,
        SbIac
    } state = Data;
    void Feed(unsigned char b)
    {
        switch (state)
        {
        case Data:
            if (b == 255)
                state = Iac;
            break;
        case Iac:
            if (b >= 251 && b <= 254)
                state = Verb;
            else if (b == 250)
                state = Sb;
            else
                state = Data; // IAC IAC, or a two-byte command
            break;
        case Verb:
            state = Data;
            break;
        case Sb:
            if (b == 255)
                state = SbIac;
            break;
        case SbIac:
            state = b == 255 ? Sb : Data; // an escaped 0xFF, or the end
            break;
        }
    }
};

int Listen(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    port = ntohs(a.sin_port);
    return fd;
}

int ConnectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

void NoDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Writes what is due of lane to fd (non-blocking). False when fd failed.
bool Flush(Lane& lane, int fd, Clock::time_point now)
{
    while (!lane.queue.empty() && lane.queue.front().due <= now)
    {
        Held& h = lane.queue.front();
        const ssize_t n = send(fd, h.bytes.data() + lane.offset, h.bytes.size() - lane.offset,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        lane.offset += static_cast<size_t>(n);
        if (lane.offset < h.bytes.size())
            return true;
        lane.queue.pop_front();
        lane.offset = 0;
    }
    return true;
}

int MsUntilDue(const Lane& lane, Clock::time_point now)
{
    if (lane.queue.empty())
        return -1;
    const auto d = lane.queue.front().due - now;
    return d <= Clock::duration::zero()
               ? 0
               : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count() +
                                  1);
}

void Serve(int client, int upstream, int delayMs, bool flood)
{
    NoDelay(client);
    NoDelay(upstream);
    Lane toServer, toClient;
    TelnetState telnet;
    std::vector<unsigned char> nops;
    for (int i = 0; i < 128; ++i)
    {
        nops.push_back(255);
        nops.push_back(241); // NOP
    }
    unsigned char buffer[16384];
    for (;;)
    {
        const auto now = Clock::now();
        if (!Flush(toServer, upstream, now) || !Flush(toClient, client, now))
            return;
        // The flood goes behind what is queued for the client, and only where
        // the server's stream stands between commands.
        if (flood && toClient.queue.size() < 64 && telnet.state == TelnetState::Data)
            toClient.queue.push_back({now + std::chrono::milliseconds(delayMs), nops});
        // A lane whose next chunk is due but did not go waits for its socket
        // to take more; the others wake when their next chunk is due.
        int timeout = 1000;
        short clientEvents = POLLIN, upstreamEvents = POLLIN;
        for (Lane* lane : {&toServer, &toClient})
        {
            const int due = MsUntilDue(*lane, now);
            if (due == 0)
                (lane == &toServer ? upstreamEvents : clientEvents) |= POLLOUT;
            else if (due > 0 && due < timeout)
                timeout = due;
        }
        if (flood)
            timeout = std::min(timeout, 1);
        pollfd fds[2] = {{client, clientEvents, 0}, {upstream, upstreamEvents, 0}};
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            return;
        const auto due = Clock::now() + std::chrono::milliseconds(delayMs);
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
        {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            toServer.queue.push_back({due, {buffer, buffer + n}});
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
        {
            const ssize_t n = recv(upstream, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            for (ssize_t i = 0; i < n; ++i)
                telnet.Feed(buffer[i]);
            toClient.queue.push_back({due, {buffer, buffer + n}});
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    int to = 0;
    int delayMs = 0;
    bool flood = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--to" && i + 1 < argc)
            to = std::atoi(argv[++i]);
        else if (arg == "--delay-ms" && i + 1 < argc)
            delayMs = std::atoi(argv[++i]);
        else if (arg == "--flood")
            flood = true;
        else
        {
            std::fprintf(stderr, "usage: rxx4-test-relay --to PORT [--delay-ms MS] [--flood]\n");
            return 2;
        }
    }
    int port = 0;
    const int listener = Listen(port);
    if (to <= 0 || listener < 0)
    {
        std::fprintf(stderr, "rxx4-test-relay: cannot listen or no --to port\n");
        return 1;
    }
    std::printf("%d\n", port);
    std::fflush(stdout);
    for (;;)
    {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int upstream = ConnectTo(to);
        if (upstream >= 0)
        {
            Serve(client, upstream, delayMs, flood);
            close(upstream);
        }
        close(client);
    }
}
