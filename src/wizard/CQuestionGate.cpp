#include "CQuestionGate.h"

#include <wx/app.h>

#include <deque>
#include <utility>

namespace
{
int g_open = 0;
std::deque<std::function<void()>> g_waiting;

void RunWaiting()
{
    // Each may open its box (and so the gate) again: the rest then wait on.
    while (g_open == 0 && !g_waiting.empty())
    {
        std::function<void()> show = std::move(g_waiting.front());
        g_waiting.pop_front();
        show();
    }
}
} // namespace

CQuestionGate::Open::Open()
{
    ++g_open;
}

CQuestionGate::Open::~Open()
{
    if (--g_open == 0 && !g_waiting.empty() && wxTheApp != nullptr)
        wxTheApp->CallAfter([] { RunWaiting(); });
}

bool CQuestionGate::IsOpen()
{
    return g_open > 0;
}

void CQuestionGate::WhenFree(std::function<void()> show)
{
    if (g_open == 0)
    {
        show();
        return;
    }
    g_waiting.push_back(std::move(show));
}
