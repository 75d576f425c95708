// The rate and time left shown under a programmer's gauge.

#include "CThroughput.h"

#include <gtest/gtest.h>

namespace
{
using Clock = CThroughput::Clock;
using std::chrono::milliseconds;

TEST(Throughput, FormatsRateAndTimeLeft)
{
    struct Case
    {
        double rate;
        double left;
        const char* text;
    };
    const Case cases[] = {
        {10900, 12, "10.9 kB/s, 0:12 left"},  {11520, 0, "11.5 kB/s, 0:00 left"},
        {11520, 0.2, "11.5 kB/s, 0:01 left"}, // a part of a second is still to wait
        {950, 600, "0.9 kB/s, 10:00 left"},   {100, 3725, "0.1 kB/s, 1:02:05 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CThroughput::Format(c.rate, c.left), c.text) << c.text;
}

TEST(Throughput, NewTextsAtMostFourTimesASecondFromWhatWasAcknowledged)
{
    CThroughput throughput;
    const Clock::time_point t0 = Clock::now();
    wxString text;
    EXPECT_FALSE(throughput.Update(1000, 10000, t0 + milliseconds(500), text)) << "not started";

    throughput.Start(t0);
    EXPECT_FALSE(throughput.Update(1000, 10000, t0 + milliseconds(100), text)) << "too soon";
    EXPECT_FALSE(throughput.Update(0, 10000, t0 + milliseconds(300), text)) << "nothing yet";
    // 2,500 of 12,500 bytes in 0.25 s: 10 kB/s, 10,000 bytes or 1 s to go.
    ASSERT_TRUE(throughput.Update(2500, 12500, t0 + milliseconds(250), text));
    EXPECT_EQ(text, "10.0 kB/s, 0:01 left");
    EXPECT_FALSE(throughput.Update(3000, 12500, t0 + milliseconds(400), text));
    ASSERT_TRUE(throughput.Update(12500, 12500, t0 + milliseconds(1250), text));
    EXPECT_EQ(text, "10.0 kB/s, 0:00 left");
}

TEST(Throughput, NeverShowsMoreThanTheLineCarries)
{
    // Acknowledgements for bytes already on their way when the measurement
    // began: 4,000 bytes in the first 0.25 s would be 16 kB/s on an 11.5 kB/s line.
    CThroughput throughput;
    const Clock::time_point t0 = Clock::now();
    throughput.Start(t0);
    wxString text;
    ASSERT_TRUE(throughput.Update(4000, 115200, t0 + milliseconds(250), text));
    EXPECT_EQ(text, "11.5 kB/s, 0:10 left");
    EXPECT_DOUBLE_EQ(throughput.Rate(), CThroughput::kLineBytesPerSecond);
    EXPECT_NEAR(throughput.SecondsLeft(), 111200 / 11520.0, 1e-9);
}

} // namespace
