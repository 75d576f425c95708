#pragma once

// One message box that a worker thread needs answered.
//
// The toolkit shows windows on the GUI thread only, so the worker hands the
// question over and waits: the GUI thread shows the box (ShowIfPending, from a
// CallAfter or from a wait loop of its own) and stores the answer. The worker
// polls its cancellation flag between waits, so an exit of the program never
// leaves it blocked, and a question withdrawn before the GUI reached it is
// never shown (its parent may be gone by then). While another question of
// the wizard is open (CQuestionGate), the box waits for its answer first.
//
// Shared between the threads through std::shared_ptr; all members are
// thread-safe unless noted.

#include <wx/string.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class wxWindow;

class CWorkerQuestion : public std::enable_shared_from_this<CWorkerQuestion>
{
public:
    // The texts are copied deeply. parent may be null.
    CWorkerQuestion(const wxString& message, const wxString& caption, long style, wxWindow* parent);

    // GUI thread. Shows the box if the question is still waiting to be shown
    // and stores its answer. Returns whether it showed it. While another
    // question is open it shows nothing now and shows itself once that one
    // is answered (the object must be owned by a std::shared_ptr).
    bool ShowIfPending();
    // Withdraws the question: a worker waiting in WaitForAnswer returns
    // CUpgradeStep::CancelAnswer(style); a box not yet shown will not be.
    void Cancel();
    // Worker. Blocks until the box was answered, the question withdrawn, or
    // cancelled becomes true (checked every pollMs). Returns the answer
    // (wxYES, wxNO, wxOK, wxCANCEL) or the cancel answer.
    int WaitForAnswer(const std::atomic<bool>& cancelled, int pollMs = 50);

private:
    enum class State
    {
        Pending,
        Showing,
        Answered,
        Withdrawn
    };

    const wxString m_message;
    const wxString m_caption;
    const long m_style;
    wxWindow* const m_parent;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    State m_state = State::Pending;
    int m_answer = 0;
    bool m_waitingForGate = false; // GUI thread only
};
