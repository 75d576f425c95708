// The retry loop around a module load, with a real ZN782 load against the
// simulated unit and the user's answers from a script: where each answer
// leads, the settling of the unit after every attempt, and the stop.
#include "RunWithRetry.h"
#include "CLoadFeedback.h"
#include "CUpgradeDataZN782.h"
#include "CZN782Programmer.h"
#include "SimUnit.h"
#include "UnitCable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using rxx4test::SimUnit;
using rxx4test::UnitCable;

namespace
{

// Answers the retry questions in order and notes the module each named.
class ScriptedFeedback : public CLoadFeedback
{
public:
    void SetProgress(int percent) override { (void)percent; }
    RetryAnswer AskRetry(const wxString& moduleText) override
    {
        asked.push_back(moduleText.ToStdString());
        return asked.size() <= answers.size() ? answers[asked.size() - 1] : RetryAnswer::Cancel;
    }
    bool ShouldStop() const override { return stop && stop(); }

    std::vector<RetryAnswer> answers;
    std::vector<std::string> asked;
    std::function<bool()> stop;
};

// The ZN782 load, counting its attempts.
class CountedLoad : public CModuleProgrammer
{
public:
    CountedLoad(CComPort& port, CLoadFeedback& feedback) : m_load(port, m_data, feedback) {}
    bool Load(wxString& result) override
    {
        ++attempts;
        return m_load.Load(result);
    }
    int attempts = 0;

private:
    CUpgradeDataZN782 m_data;
    CZN782Programmer m_load;
};

int64_t Ms(const SimUnit::Event& e)
{
    return e["t"].get<int64_t>();
}

struct RetryCase
{
    const char* name;
    int wrongChecksums; // attempts whose checksum the unit spoils
    std::vector<RetryAnswer> answers;
    LoadOutcome outcome;
    int attempts;
    const char* result;
};

const RetryCase kRetryCases[] = {
    {"LoadedAtOnce", 0, {}, LoadOutcome::Loaded, 1, "Program OK"},
    {"RetryThenLoaded", 1, {RetryAnswer::Retry}, LoadOutcome::Loaded, 2, "Program OK"},
    {"RetryThenSkip",
     2,
     {RetryAnswer::Retry, RetryAnswer::Skip},
     LoadOutcome::Skipped,
     2,
     "Checksum Error"},
    {"Cancel", 1, {RetryAnswer::Cancel}, LoadOutcome::Cancelled, 1, "Checksum Error"},
};

class RunWithRetryAnswers : public ::testing::TestWithParam<RetryCase>
{
};

TEST_P(RunWithRetryAnswers, LeadWhereTheUserChoseAndTheUnitSettlesAfterEveryAttempt)
{
    const RetryCase& c = GetParam();
    UnitCable cable(
        UnitCable::kScenario,
        nlohmann::json{{"wrong_checksum", {{"loader", "ZN782"}, {"times", c.wrongChecksums}}}});
    ASSERT_TRUE(cable.Ok());
    ScriptedFeedback feedback;
    feedback.answers = c.answers;
    CountedLoad load(cable.port, feedback);
    wxString result;
    EXPECT_EQ(RunWithRetry(load, cable.port, feedback, "Video", result), c.outcome);
    EXPECT_EQ(load.attempts, c.attempts);
    EXPECT_EQ(result, c.result);
    // One question after every failed attempt, naming the module.
    const size_t failed = static_cast<size_t>(c.attempts) - (c.outcome == LoadOutcome::Loaded);
    EXPECT_EQ(feedback.asked, std::vector<std::string>(failed, "Video"));

    // Every attempt's hand-over comes at least the settling pause after the
    // previous attempt's checksum; and the unit is left settled: a query
    // right after the loop is taken by the main firmware.
    const std::vector<SimUnit::Event> checksums = cable.unit.EventsNamed("checksum");
    const std::vector<SimUnit::Event> requests = cable.unit.EventsNamed("upgrade_request");
    ASSERT_EQ(checksums.size(), static_cast<size_t>(c.attempts));
    ASSERT_EQ(requests.size(), static_cast<size_t>(c.attempts));
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_GE(Ms(requests[i]) - Ms(checksums[i - 1]), 2000) << "attempt " << i + 1;
    const size_t before = cable.unit.EventCount();
    ASSERT_TRUE(cable.port.WriteCommand("Main.Model?"));
    EXPECT_TRUE(cable.unit.WaitForEvent(
        "command", 5000, nullptr,
        [](const SimUnit::Event& e) { return e["text"] == "Main.Model?"; }, before));
}

INSTANTIATE_TEST_SUITE_P(Answers, RunWithRetryAnswers, ::testing::ValuesIn(kRetryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunWithRetry, StopDuringTheSettlingEndsAtOnceWithoutAQuestion)
{
    UnitCable cable(UnitCable::kScenario,
                    nlohmann::json{{"wrong_checksum", {{"loader", "ZN782"}, {"times", 1}}}});
    ASSERT_TRUE(cable.Ok());
    ScriptedFeedback feedback;
    feedback.answers = {RetryAnswer::Retry};
    CountedLoad load(cable.port, feedback);
    // The user leaves once the failed attempt's checksum is in.
    feedback.stop = [&] { return !cable.unit.EventsNamed("checksum").empty(); };
    wxString result;
    EXPECT_EQ(RunWithRetry(load, cable.port, feedback, "Video", result), LoadOutcome::Stopped);
    EXPECT_EQ(load.attempts, 1);
    EXPECT_TRUE(feedback.asked.empty());

    // Well inside the 2000 ms pause the program could talk again: the next
    // line reaches the unit long before the pause would have ended.
    ASSERT_TRUE(cable.port.WriteCommand("Main.Model?"));
    SimUnit::Event command;
    ASSERT_TRUE(cable.unit.WaitForEvent("command", 5000, &command,
                                        [](const SimUnit::Event& e)
                                        { return e["text"] == "Main.Model?"; }));
    const std::vector<SimUnit::Event> checksums = cable.unit.EventsNamed("checksum");
    ASSERT_EQ(checksums.size(), 1u);
    EXPECT_LT(Ms(command) - Ms(checksums[0]), 1500);
}

} // namespace
