// An exception that a library call throws inside a step's worker (memory, a
// string's size, the toolkit's file classes) must not end the thread quietly
// and leave the page on its working text: the step takes its failure road.

#include "CUpgradeStep.h"

#include <gtest/gtest.h>

#include <wx/panel.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace
{

class ThrowingStep : public CUpgradeStep
{
public:
    explicit ThrowingStep(std::function<void()> body, int failureStep = -1)
        : m_body(std::move(body)), m_failureStep(failureStep)
    {
    }
    wxWindow* CreatePanel(wxWindow*) override { return nullptr; }
    ExitCode Entry() override
    {
        m_body();
        return nullptr;
    }
    int OnWorkerFailed() override
    {
        return m_failureStep < 0 ? CUpgradeStep::OnWorkerFailed() : m_failureStep;
    }

private:
    std::function<void()> m_body;
    int m_failureStep;
};

TEST(StepWorkerGuard, ExceptionFromEntryRequestsTheStepsFailureTarget)
{
    struct Case
    {
        const char* name;
        std::function<void()> body;
        int failureStep; // -1: the base's choice
        int expected;
    };
    const Case cases[] = {
        {"length error, finished page", [] { std::string().reserve(std::string::npos); }, -1, 11},
        {"no memory, not-found page", [] { throw std::bad_alloc(); }, 3, 3},
        {"not a std::exception", [] { throw 42; }, -1, 11},
        {"no exception: nothing requested", [] {}, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ThrowingStep step(c.body, c.failureStep);
        ASSERT_TRUE(step.StartWorker());
        ASSERT_TRUE(step.WaitForWorker(20000));
        EXPECT_EQ(step.GetRequestedStep(), c.expected);
    }
}

} // namespace
