/*
 * Carries one question from a worker to the GUI thread and its answer back, as a small state
 * machine under m_lock. ShowIfPending moves Pending to Showing to Answered; Cancel or a cancelled
 * waiter moves to Withdrawn instead. WaitForAnswer loops on the state until one of the two end
 * states is reached.
 */
#include "CWorkerQuestion.h"

#include "CQuestionGate.h"
#include "CUpgradeStep.h"
#include "TranslatedMessageBox.h"

#include <chrono>

CWorkerQuestion::CWorkerQuestion(const wxString& message, const wxString& caption, long style,
                                 wxWindow* parent)
    : m_message(message.Clone()), m_caption(caption.Clone()), m_style(style), m_parent(parent)
{
}

bool CWorkerQuestion::ShowIfPending()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_state != State::Pending)
            return false;
    }
    if (CQuestionGate::IsOpen())
    {
        // One question at a time: this one follows the answer to the open one.
        // (A question its asker has let go of is not shown any more.)
        const std::weak_ptr<CWorkerQuestion> self = weak_from_this();
        // The flag keeps repeated calls from queuing the question twice; the weak pointer lets it
        // die while queued.
        if (!m_waitingForGate && !self.expired())
        {
            m_waitingForGate = true;
            CQuestionGate::WhenFree(
                [self]
                {
                    if (const std::shared_ptr<CWorkerQuestion> question = self.lock())
                    {
                        question->m_waitingForGate = false;
                        question->ShowIfPending();
                    }
                });
        }
        return false;
    }
    {
        // Checked again because the lock was released in between and the question may have been
        // withdrawn.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_state != State::Pending)
            return false;
        m_state = State::Showing;
    }
    int answer = 0;
    {
        // The box runs without m_lock, so Cancel and WaitForAnswer can still proceed while it is
        // open.
        CQuestionGate::Open open;
        answer = TranslatedMessageBox(m_message, m_caption, m_style, m_parent);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // If the question was withdrawn while the box was open, the late answer is dropped.
        if (m_state == State::Showing)
        {
            m_answer = answer;
            m_state = State::Answered;
        }
    }
    m_changed.notify_all();
    return true;
}

void CWorkerQuestion::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_state == State::Answered)
            return;
        m_state = State::Withdrawn;
    }
    m_changed.notify_all();
}

int CWorkerQuestion::WaitForAnswer(const std::atomic<bool>& cancelled, int pollMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        if (m_state == State::Answered)
            return m_answer;
        if (m_state == State::Withdrawn || cancelled.load())
        {
            if (m_state != State::Answered)
                m_state = State::Withdrawn;
            return CUpgradeStep::CancelAnswer(m_style);
        }
        // Releases the lock while waiting. Setting the cancelled flag alone wakes nobody, so the
        // timeout bounds the delay: about 50 ms by default.
        m_changed.wait_for(lock, std::chrono::milliseconds(pollMs));
    }
}
