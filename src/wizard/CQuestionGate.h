#pragma once

// One question at a time: the wizard's message boxes (the exit question on
// the GUI thread, and the questions its workers ask) never open over each
// other. A box that comes while another is open waits until that one is
// answered, then opens.
//
// Threads: GUI thread only.

#include <functional>

class CQuestionGate
{
public:
    // While an object of this class lives, a question is open.
    class Open
    {
    public:
        Open();
        // The last open question closed: what waited runs, in arrival order,
        // from the event queue (never inside this destructor).
        ~Open();
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;
    };

    // Whether a question is open now.
    static bool IsOpen();
    // Runs show now when no question is open; else once the open ones are
    // answered (show may then find a question open again and wait anew).
    static void WhenFree(std::function<void()> show);
};
