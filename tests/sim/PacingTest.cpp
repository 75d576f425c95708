// The unit paced like a cable (--line-rate 11520, 115200 bit/s 8N1): bytes in
// both directions cross at the line rate whatever the size of the messages,
// and nothing reaches either end before its bits could have crossed the line.
// Measured from a peer on the pseudo-terminal and from the event log, whose
// times are those of the bytes on the line.

#include "SimTestData.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using rxx4test::SimUnit;

namespace
{
constexpr double kRate = 11520; // bytes per second
constexpr double kByteMs = 1000.0 / kRate;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The program's end of the cable, with the arrival time of every read.
struct Peer
{
    explicit Peer(const std::string& path)
    {
        fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        cfsetispeed(&tio, B115200);
        cfsetospeed(&tio, B115200);
        tcsetattr(fd, TCSANOW, &tio);
    }
    ~Peer() { close(fd); }
    void Write(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
        }
    }
    // Reads until total bytes have come (or 10 s passed); calls seen(ms since
    // start, bytes so far) after every read.
    template <typename Seen> size_t ReadUntil(size_t total, Clock::time_point start, Seen seen)
    {
        size_t got = 0;
        char buffer[4096];
        while (got < total && MsSince(start) < 10000)
        {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 100) <= 0)
                continue;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            got += static_cast<size_t>(n);
            seen(MsSince(start), got);
        }
        return got;
    }
    int fd = -1;
};

const std::string kQuery = "\rMain.Model?\r";      // 13 bytes, as the program frames it
const std::string kAnswer = "Main.Model=R514\r\n"; // 17 bytes
} // namespace

TEST(SimPacing, ARoundTripTakesTheCablesTimeNoLessAndLittleMore)
{
    SimUnit unit({"--line-rate", "11520", "--model", "R514"});
    ASSERT_TRUE(unit.WaitForEvent("start", 5000));
    Peer peer(unit.LinkPath());
    const double cableMs = static_cast<double>(kQuery.size() + kAnswer.size()) * kByteMs; // 2.6 ms

    std::vector<double> trips;
    for (int i = 0; i < 15; ++i)
    {
        const auto start = Clock::now();
        peer.Write(kQuery);
        double last = 0;
        ASSERT_EQ(peer.ReadUntil(kAnswer.size(), start, [&](double ms, size_t) { last = ms; }),
                  kAnswer.size());
        EXPECT_GE(last, cableMs) << "an answer came before the query and the answer could cross";
        trips.push_back(last);
    }
    std::sort(trips.begin(), trips.end());
    // A busy machine (CI builds the Windows toolkit beside the suite) delays
    // many trips, even the typical one; a unit that adds a delay of its own
    // delays every trip, the quickest too.
    EXPECT_LT(trips.front(), cableMs + 2.0);
}

TEST(SimPacing, BothDirectionsRunAtTheLineRateAndNoByteIsEarly)
{
    SimUnit unit({"--line-rate", "11520", "--model", "R514"});
    ASSERT_TRUE(unit.WaitForEvent("start", 5000));
    Peer peer(unit.LinkPath());

    // 600 queries written at once: the unit hears them back to back at the
    // line rate and its 17-byte answers follow each other without a gap.
    const size_t n = 600;
    std::string queries;
    for (size_t i = 0; i < n; ++i)
        queries += kQuery;
    const auto start = Clock::now();
    peer.Write(queries);
    size_t early = 0;
    const size_t got =
        peer.ReadUntil(n * kAnswer.size(), start,
                       [&](double ms, size_t bytes)
                       {
                           // Before an answer can be complete, its query has crossed too.
                           const double cableMs =
                               (static_cast<double>(bytes) + kQuery.size()) * kByteMs;
                           if (ms < cableMs)
                               ++early;
                       });
    ASSERT_EQ(got, n * kAnswer.size());
    EXPECT_EQ(early, 0u) << "bytes arrived faster than the line carries them";

    // The rate is judged on the unit's clock: a test reader on a busy machine
    // sees bytes late, never early, so its own clock says nothing about it.
    ASSERT_TRUE(unit.Stop());
    const auto stops = unit.EventsNamed("stop");
    ASSERT_EQ(stops.size(), 1u);
    const double firstUs = stops[0]["out_first_us"].get<double>();
    const double lastUs = stops[0]["out_last_us"].get<double>();
    ASSERT_EQ(stops[0]["bytes_out"].get<size_t>(), got);
    ASSERT_GT(lastUs, firstUs);
    const double sentRate = static_cast<double>(got - 1) * 1e6 / (lastUs - firstUs);
    EXPECT_NEAR(sentRate, kRate, kRate * 0.01);

    // The unit's side: each command is complete one query's time after the last.
    std::vector<int64_t> heard;
    for (const auto& e : unit.EventsNamed("command"))
        heard.push_back(e["t"].get<int64_t>());
    ASSERT_EQ(heard.size(), n);
    const double heardRate = static_cast<double>((n - 1) * kQuery.size()) * 1000.0 /
                             static_cast<double>(heard.back() - heard.front());
    EXPECT_NEAR(heardRate, kRate, kRate * 0.01);
}

TEST(SimPacing, ShortMessagesKeepTheRateAtNineSixHundredBitsASecond)
{
    // At 9600 bit/s the line moves a twelfth: 960 bytes a second. Bytes the
    // main firmware cannot hear still take their time on the line.
    SimUnit unit({"--line-rate", "11520"});
    ASSERT_TRUE(unit.WaitForEvent("start", 5000));
    Peer peer(unit.LinkPath());
    termios tio{};
    tcgetattr(peer.fd, &tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(peer.fd, TCSANOW, &tio);
    const auto start = Clock::now();
    peer.Write(std::string(96, 'x'));
    // The unit books them as they arrive; the last is through after 100 ms.
    size_t ignored = 0;
    while (ignored < 96 && MsSince(start) < 5000)
    {
        ignored = 0;
        for (const auto& e : unit.EventsNamed("ignored"))
            ignored += e["bytes"].get<size_t>();
    }
    EXPECT_EQ(ignored, 96u);
    EXPECT_GE(MsSince(start), 96 * 1000.0 / 960);
}
