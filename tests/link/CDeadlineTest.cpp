/*
 * Checks how CDeadline derives expiry, remaining and elapsed time from a time-out and an optional
 * start point, which the tests shift into the past or future to reach edge states without
 * sleeping.
 */
#include "CDeadline.h"

#include <gtest/gtest.h>

using namespace std::chrono;

TEST(CDeadline, ZeroOrNegativeTimeoutHasAlreadyExpired)
{
    for (int t : {0, -5})
    {
        const CDeadline d(t);
        EXPECT_TRUE(d.Expired()) << t;
        EXPECT_EQ(0, d.RemainingMs()) << t;
        // A time-out of -5 is clamped: the end falls on the start, not 5 ms before it.
        EXPECT_EQ(d.Start(), d.End()) << t;
    }
}

TEST(CDeadline, FreshDeadlineHasItsTimeLeft)
{
    const CDeadline d(60000);
    EXPECT_FALSE(d.Expired());
    EXPECT_GT(d.RemainingMs(), 50000);
    EXPECT_LE(d.RemainingMs(), 60000);
    EXPECT_LT(d.ElapsedMs(), 10000);
    EXPECT_EQ(milliseconds(60000), d.End() - d.Start());
}

TEST(CDeadline, StartInThePastCountsFromThere)
{
    const auto now = CDeadline::Clock::now();
    const CDeadline passed(100, now - milliseconds(200));
    EXPECT_TRUE(passed.Expired());
    EXPECT_EQ(0, passed.RemainingMs());
    EXPECT_GE(passed.ElapsedMs(), 200);

    const CDeadline half(60000, now - milliseconds(30000));
    EXPECT_FALSE(half.Expired());
    // 30000 of the 60000 ms are already used; the lower bound leaves 10 s for a slow run.
    EXPECT_LE(half.RemainingMs(), 30000);
    EXPECT_GT(half.RemainingMs(), 20000);
    EXPECT_GE(half.ElapsedMs(), 30000);
}

TEST(CDeadline, RemainingRoundsUpSoAWaitDoesNotWakeEarly)
{
    // Less than a millisecond left must not read as 0 (a wait of 0 is a mere poll):
    // the remaining time is 0 only once the deadline has really passed.
    for (int i = 0; i < 100; ++i)
    {
        // The end lies 300 µs ahead, a fraction that rounding down would turn into 0.
        const CDeadline d(0, CDeadline::Clock::now() + microseconds(300));
        const int left = d.RemainingMs();
        // A delayed thread may pass the end before the reading, so 0 is also valid.
        if (left == 0)
            EXPECT_TRUE(d.Expired());
        else
            EXPECT_EQ(1, left);
    }
}

TEST(CDeadline, ElapsedIsNeverNegative)
{
    const CDeadline future(10, CDeadline::Clock::now() + seconds(5));
    // The start is 5 s ahead, so the plain difference would be about -5000.
    EXPECT_EQ(0, future.ElapsedMs());
    EXPECT_FALSE(future.Expired());
}
