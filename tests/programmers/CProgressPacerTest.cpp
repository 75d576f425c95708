// A load's gauge values reach the page at most four times a second; what
// matters to the user always goes at once.

#include "CProgressPacer.h"

#include <gtest/gtest.h>

namespace
{

using Clock = CProgressPacer::Clock;
using std::chrono::milliseconds;

TEST(ProgressPacer, PostsTheFirstTheFullAndALowerValueAtOnceTheRestEveryQuarterSecond)
{
    CProgressPacer pacer;
    const Clock::time_point t0 = Clock::now();
    EXPECT_TRUE(pacer.Due(0, t0)) << "the first value";
    EXPECT_FALSE(pacer.Due(0, t0 + milliseconds(300))) << "the same value";
    EXPECT_TRUE(pacer.Due(1, t0 + milliseconds(300)));
    EXPECT_FALSE(pacer.Due(2, t0 + milliseconds(400))) << "too soon";
    EXPECT_FALSE(pacer.Due(3, t0 + milliseconds(549)));
    EXPECT_TRUE(pacer.Due(4, t0 + milliseconds(550))) << "held-back values show with this one";
    EXPECT_TRUE(pacer.Due(100, t0 + milliseconds(560))) << "the full gauge";
    EXPECT_TRUE(pacer.Due(0, t0 + milliseconds(570))) << "a new attempt starts again";

    pacer.Reset();
    EXPECT_TRUE(pacer.Due(1, t0 + milliseconds(580))) << "after a reset";
}

} // namespace
