// The phased gauge: positions per phase, full bar, phase changes and glides.

#include "TestPump.h"
#include "wxGaugeEx.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/utils.h>

namespace
{
// Gives each test its own gauge with a range of 1000, so one percent of the full bar is 10
// positions. The gauge is a child of the frame and is deleted with it, so tests never delete it
// themselves.
class GaugeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "gauge");
        m_gauge = new wxGaugeEx(m_frame, wxID_ANY, 1000);
    }
    void TearDown() override
    {
        m_frame->Destroy();
        // Destroying a frame only queues its deletion; pumping events lets that happen before the
        // next test starts.
        PumpEvents();
    }
    // Waits for the glide's timer to stop on its own, dispatching its ticks;
    // returns every position seen meanwhile.
    std::vector<int> FollowGlide()
    {
        std::vector<int> seen;
        EXPECT_TRUE(PumpEventsUntil(
            [&]
            {
                // The position is recorded before the glide is checked, so the list also holds the
                // position at which it ended.
                seen.push_back(m_gauge->GetValue());
                return !m_gauge->IsGliding();
            }));
        return seen;
    }

    wxFrame* m_frame = nullptr;
    wxGaugeEx* m_gauge = nullptr;
};

// On a range of 1000 these shares make the phases start at 0, 200 and 700.
const double kThree[] = {0.2, 0.5, 0.3};
} // namespace

TEST_F(GaugeTest, PositionsWithinEachPhase)
{
    struct Case
    {
        int phase;
        int percent;
        int position;
    };
    m_gauge->SetPhases(kThree, 3);
    // A position is the phase's start plus the percentage of its share: 33 percent of phase 1 is
    // 200 + 0.33 * 500 = 365. The end of one phase equals the start of the next.
    const Case cases[] = {{0, 0, 0},     {0, 50, 100}, {0, 100, 200}, {1, 0, 200},   {1, 33, 365},
                          {1, 100, 700}, {2, 0, 700},  {2, 1, 703},   {2, 100, 1000}};
    for (const Case& c : cases)
    {
        m_gauge->SetPhase(c.phase);
        m_gauge->SetValue(c.percent);
        EXPECT_EQ(c.position, m_gauge->GetValue())
            << "phase " << c.phase << " percent " << c.percent;
    }
    // With the single default phase a percent maps straight to tenths.
    const double one[] = {1.0};
    m_gauge->SetPhases(one, 1);
    m_gauge->SetValue(37);
    EXPECT_EQ(370, m_gauge->GetValue());
}

TEST_F(GaugeTest, NegativeValueFillsTheBarInAnyPhase)
{
    m_gauge->SetPhases(kThree, 3);
    // Phase 0 shows the difference best: its own 100 percent would stop at 200, yet -1 gives 1000.
    for (int phase = 0; phase < 3; ++phase)
    {
        m_gauge->SetPhase(phase);
        m_gauge->SetValue(-1);
        EXPECT_EQ(1000, m_gauge->GetValue()) << "phase " << phase;
    }
}

TEST_F(GaugeTest, SelectingAPhaseMovesToItsStartAndOutOfRangeChangesNothing)
{
    m_gauge->SetPhases(kThree, 3);
    m_gauge->SetPhase(1);
    m_gauge->SetValue(40);
    EXPECT_EQ(400, m_gauge->GetValue());

    // A minute-long glide cannot end by itself during the loop, so if it stops, the rejected index
    // stopped it.
    m_gauge->AnimateTo(100, 60000);
    for (int bad : {3, 7, -1})
    {
        m_gauge->SetPhase(bad);
        EXPECT_EQ(1, m_gauge->GetPhase());
        EXPECT_EQ(200, m_gauge->GetPhaseBase());
        EXPECT_TRUE(m_gauge->IsGliding()) << "index " << bad << " stopped the glide";
    }
    // A valid index, in contrast, ends the glide and jumps to the new phase's start.
    m_gauge->SetPhase(2);
    EXPECT_FALSE(m_gauge->IsGliding());
    EXPECT_EQ(700, m_gauge->GetValue());
}

TEST_F(GaugeTest, GlideForwardEndsExactlyOnItsTarget)
{
    m_gauge->SetPhases(kThree, 3);
    m_gauge->SetPhase(1);
    m_gauge->SetValue(10);       // 250
    m_gauge->AnimateTo(90, 400); // to 650
    EXPECT_TRUE(m_gauge->IsGliding());
    const std::vector<int> seen = FollowGlide();
    for (size_t i = 1; i < seen.size(); ++i)
    {
        // Equal neighbours are allowed, because the position may be read more than once between
        // two ticks.
        EXPECT_LE(seen[i - 1], seen[i]);
        EXPECT_GE(seen[i], 250);
        EXPECT_LE(seen[i], 650);
    }
    EXPECT_EQ(650, m_gauge->GetValue());
    EXPECT_FALSE(m_gauge->IsGliding());
}

TEST_F(GaugeTest, GlideBackwardEndsExactlyOnItsTarget)
{
    // No phases are set here, so the percentages span the whole bar: from 830 down to 70.
    m_gauge->SetValue(83);
    m_gauge->AnimateTo(7, 300);
    const std::vector<int> seen = FollowGlide();
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i - 1], seen[i]);
    EXPECT_EQ(70, m_gauge->GetValue());
    // A late tick after the end changes nothing.
    m_gauge->Notify();
    EXPECT_EQ(70, m_gauge->GetValue());
}

TEST_F(GaugeTest, SetValueStopsAGlide)
{
    m_gauge->AnimateTo(100, 60000);
    m_gauge->SetValue(20);
    EXPECT_FALSE(m_gauge->IsGliding());
    // Stands in for a tick that arrives after the stop; it must not pull the bar back towards the
    // old target.
    m_gauge->Notify();
    EXPECT_EQ(200, m_gauge->GetValue());
}

TEST_F(GaugeTest, AnimateDuringAGlideStartsFromThePresentPosition)
{
    m_gauge->SetValue(0);
    m_gauge->AnimateTo(100, 20000);
    // The glide has to leave 0 first, or a restart from the beginning would look the same as one
    // from the present position.
    ASSERT_TRUE(PumpEventsUntil([&] { return m_gauge->GetValue() >= 10; }));
    wxMilliSleep(1);
    const int present = m_gauge->GetValue();
    ASSERT_LT(present, 1000);
    // A very long glide back: its first tick is still at the present position.
    m_gauge->AnimateTo(0, 3600 * 1000);
    m_gauge->Notify();
    EXPECT_LE(m_gauge->GetValue(), present);
    // One position of slack covers the little time that passes before the tick.
    EXPECT_GE(m_gauge->GetValue(), present - 1);
    // Ends the hour-long glide before the teardown.
    m_gauge->SetValue(0);
}

TEST_F(GaugeTest, TwoStepCreationStartsEmptyInOnePhase)
{
    // The frame becomes the parent in Create, so the teardown deletes this second gauge too.
    wxGaugeEx* gauge = new wxGaugeEx;
    ASSERT_TRUE(gauge->Create(m_frame, wxID_ANY, 1000));
    EXPECT_EQ(1, gauge->GetPhaseCount());
    gauge->SetValue(25);
    EXPECT_EQ(250, gauge->GetValue());
}

TEST_F(GaugeTest, ValuesBeyondTheRangeStayInside)
{
    // Unclamped, 150 percent would be position 1500.
    m_gauge->SetValue(150);
    EXPECT_EQ(1000, m_gauge->GetValue());
    m_gauge->AnimateTo(-50, 100); // no special meaning in a glide: clamped at 0
    FollowGlide();
    EXPECT_EQ(0, m_gauge->GetValue());
}
