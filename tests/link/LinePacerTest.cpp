// The line clock of network ports: a write may run only a short, fixed line
// time ahead of the cable, at the bit rate that was set.
#include "LinePacer.h"

#include <gtest/gtest.h>

namespace
{
using Clock = CLinePacer::Clock;
using std::chrono::milliseconds;

TEST(LinePacer, KeepsAtMostTheInFlightTimeAheadOfTheLine)
{
    CLinePacer pacer;
    pacer.SetBitRate(115200); // 11.52 bytes a millisecond
    const Clock::time_point t0 = Clock::now();
    const int piece = pacer.PieceBytes();
    EXPECT_EQ(piece, 576); // 50 ms of line time

    // Two pieces fill the 100 ms that may be on their way; the third waits
    // until the line has carried one away.
    EXPECT_EQ(pacer.WaitMs(piece, t0), 0);
    pacer.Sent(piece, t0);
    EXPECT_EQ(pacer.WaitMs(piece, t0), 0);
    pacer.Sent(piece, t0);
    EXPECT_EQ(pacer.WaitMs(piece, t0), 50);
    EXPECT_EQ(pacer.DrainMs(t0), 100);
    EXPECT_EQ(pacer.WaitMs(piece, t0 + milliseconds(50)), 0);

    // 1 MB takes its line time, about 91 s, however fast the network is.
    CLinePacer image;
    image.SetBitRate(115200);
    Clock::time_point now = t0;
    for (int sent = 0; sent < 1048576; sent += piece)
    {
        now += milliseconds(image.WaitMs(piece, now));
        image.Sent(piece, now);
    }
    const auto tookMs = std::chrono::duration_cast<milliseconds>(now - t0).count();
    EXPECT_NEAR(tookMs, 1048576 * 10 * 1000LL / 115200 - 100, 60);

    // Discarded by a purge: the line is free at once.
    image.Discard();
    EXPECT_EQ(image.DrainMs(now), 0);
}

TEST(LinePacer, SlowRatesAndNoRate)
{
    CLinePacer pacer;
    EXPECT_EQ(pacer.WaitMs(1 << 20), 0); // no rate set: nothing is held
    pacer.SetBitRate(9600);
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(pacer.PieceBytes(), 48);
    // The boot ROM's single bytes go at once; a piece longer than the
    // in-flight time waits only for a free line.
    EXPECT_EQ(pacer.WaitMs(1, t0), 0);
    pacer.Sent(200, t0); // 208 ms of line time
    EXPECT_EQ(pacer.WaitMs(200, t0), 209);
}
} // namespace
