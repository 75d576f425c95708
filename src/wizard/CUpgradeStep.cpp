/*
 * Lets a step's work run on a worker while its windows stay with the GUI thread. The window
 * operations act at once on the GUI thread and otherwise post an event stamped with the step's
 * serial; message boxes from the worker are handed over as a shared question, and the worker
 * blocks until it is answered or cancelled. One lock guards posting, the pending question and the
 * setting of the cancel flag. To end a worker, CancelWorker signals it and WaitForWorker then
 * joins it, before the step is destroyed.
 */
#include "CUpgradeStep.h"

#include "CStepWorker.h"
#include "CWorkerQuestion.h"
#include "TranslatedMessageBox.h"
#include "wxGaugeEx.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace
{
// Starts at 1, so the serial 0 of a default-constructed CStepEvent is not the first step's.
std::atomic<long> g_nextSerial{1};
}

CUpgradeStep::CUpgradeStep() : m_serial(g_nextSerial++) {}

CUpgradeStep::~CUpgradeStep()
{
    if (m_worker)
    {
        // A worker that has returned but was not waited for is joined here. One
        // that still runs breaks the contract; its thread object is left to it
        // rather than freed under it.
        if (m_worker->IsAlive())
            m_worker.release();
        else
            m_worker->Wait();
    }

    // A question that the GUI has not shown yet would be parented to our page,
    // which goes with us: withdraw it.
    std::shared_ptr<CWorkerQuestion> question;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The shared pointer keeps the question alive after the lock is released, even if
        // ShowMessageBox clears m_question meanwhile.
        question = m_question;
    }
    if (question)
        question->Cancel();
}

bool CUpgradeStep::IsActive()
{
    return true;
}

CUpgradeStep::ExitCode CUpgradeStep::Entry()
{
    return nullptr;
}

int CUpgradeStep::GetRequestedStep()
{
    return m_requestedStep;
}

int CUpgradeStep::GetNextStep()
{
    return STEP_NEXT;
}

int CUpgradeStep::GetPrevStep()
{
    return STEP_PREV;
}

bool CUpgradeStep::CanGoBack()
{
    return false;
}

bool CUpgradeStep::CanGoNext()
{
    return false;
}

bool CUpgradeStep::DoUpgrade()
{
    return false;
}

wxString CUpgradeStep::RetryReason()
{
    return wxString();
}

int CUpgradeStep::OnWorkerFailed()
{
    return STEP_FINISHED; // the finished step: the summary says what was loaded
}

// The caller owns the result until it hands it to Post. Gauge events are built without this,
// because their client data must be stored as a wxGaugeEx pointer, the type GetGauge casts back
// to.
CStepEvent* CUpgradeStep::MakeEvent(wxEventType type, wxWindow* target) const
{
    CStepEvent* event = new CStepEvent(type, m_serial);
    event->SetTarget(target);
    return event;
}

// Takes ownership of event: it is either queued or deleted. CancelWorker sets the flag under the
// same lock, so once it has returned nothing more is queued; events queued earlier are left to the
// dialog's serial check.
void CUpgradeStep::Post(CStepEvent* event)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_cancelled.load() || m_dialog == nullptr)
    {
        delete event;
        return;
    }
    wxQueueEvent(m_dialog, event);
}

// A call on the GUI thread takes effect immediately, so it overtakes worker events still in the
// queue.
void CUpgradeStep::SetLabelText(wxWindow* label, const wxString& text)
{
    if (wxThread::IsMain())
    {
        if (label != nullptr)
            label->SetLabel(text);
        return;
    }
    CStepEvent* event = MakeEvent(wxEVT_STEP_SET_LABEL, label);
    event->SetString(text.Clone());
    Post(event);
}

void CUpgradeStep::SetGaugeValue(wxGaugeEx* gauge, int percent)
{
    if (wxThread::IsMain())
    {
        if (gauge != nullptr)
            gauge->SetValue(percent);
        return;
    }
    CStepEvent* event = new CStepEvent(wxEVT_STEP_SET_GAUGE, m_serial);
    event->SetGauge(gauge);
    event->SetInt(percent);
    // An extra long of 0 makes Apply set the value directly instead of gliding to it.
    event->SetExtraLong(0);
    Post(event);
}

void CUpgradeStep::AnimateGauge(wxGaugeEx* gauge, int percent, int durationMs)
{
    if (wxThread::IsMain())
    {
        if (gauge != nullptr)
            gauge->AnimateTo(percent, durationMs);
        return;
    }
    CStepEvent* event = new CStepEvent(wxEVT_STEP_SET_GAUGE, m_serial);
    event->SetGauge(gauge);
    event->SetInt(percent);
    event->SetExtraLong(durationMs);
    Post(event);
}

void CUpgradeStep::RelayoutWindow(wxWindow* window)
{
    if (wxThread::IsMain())
    {
        if (window != nullptr)
            window->Layout();
        return;
    }
    Post(MakeEvent(wxEVT_STEP_LAYOUT, window));
}

void CUpgradeStep::RequestStep(int target)
{
    // Stored before the event is posted, so the dialog finds it when it handles the go-to. Unlike
    // the window operations, this posts even from the GUI thread, so the page is not changed
    // inside the caller.
    m_requestedStep = target;
    CStepEvent* event = MakeEvent(wxEVT_STEP_GOTO, nullptr);
    event->SetInt(target);
    Post(event);
}

void CUpgradeStep::SetGaugePhases(wxGaugeEx* gauge, const double* weights, int count)
{
    if (wxThread::IsMain())
    {
        if (gauge != nullptr)
            gauge->SetPhases(weights, count);
        return;
    }
    CStepEvent* event = new CStepEvent(wxEVT_STEP_SET_PHASES, m_serial);
    event->SetGauge(gauge);
    event->SetWeights(weights, count);
    Post(event);
}

void CUpgradeStep::SetGaugePhase(wxGaugeEx* gauge, int phase)
{
    if (wxThread::IsMain())
    {
        if (gauge != nullptr)
            gauge->SetPhase(phase);
        return;
    }
    CStepEvent* event = new CStepEvent(wxEVT_STEP_SET_PHASE, m_serial);
    event->SetGauge(gauge);
    event->SetInt(phase);
    Post(event);
}

// The answer that commits to least among the buttons offered. Cancel is tested first: wxYES_NO |
// wxCANCEL gives wxCANCEL, wxYES_NO alone gives wxNO, and a plain OK box gives wxOK.
int CUpgradeStep::CancelAnswer(long style)
{
    if (style & wxCANCEL)
        return wxCANCEL;
    if (style & wxYES_NO)
        return wxNO;
    return wxOK;
}

int CUpgradeStep::ShowMessageBox(const wxString& message, const wxString& caption, long style)
{
    if (wxThread::IsMain())
        return TranslatedMessageBox(message, caption, style, m_panel);

    auto question = std::make_shared<CWorkerQuestion>(message, caption, style, m_panel);
    {
        // Checking the flag and storing the question under one lock leaves no gap: either
        // CancelWorker finds the question and cancels it, or this sees the flag and asks nothing.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_cancelled.load() || wxTheApp == nullptr)
            return CancelAnswer(style);
        m_question = question;
        // The GUI thread shows it when it next dispatches events (or from
        // WaitForWorker, if it is waiting for us).
        wxTheApp->CallAfter([question] { question->ShowIfPending(); });
    }
    const int answer = question->WaitForAnswer(m_cancelled);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Clears the slot only if it still holds this question, so another one stored since is
        // kept.
        if (m_question == question)
            m_question.reset();
    }
    return answer;
}

bool CUpgradeStep::StartWorker()
{
    // Set only after a successful start, so a failed Create or Run may be tried again, while a
    // step whose worker has run refuses a second one even after it was joined.
    if (m_workerRan)
        return false;
    auto worker = std::make_unique<CStepWorker>(*this);
    if (worker->Create() != wxTHREAD_NO_ERROR)
        return false;
    if (worker->Run() != wxTHREAD_NO_ERROR)
        return false;
    m_worker = std::move(worker);
    m_workerRan = true;
    return true;
}

// A negative timeout waits without limit; 0 only tests, returning false at once if the worker is
// still alive. After a false the worker is still owned here and the call can be repeated.
bool CUpgradeStep::WaitForWorker(int timeoutMs)
{
    if (!m_worker)
        return true;
    wxStopWatch clock;
    while (m_worker->IsAlive())
    {
        if (timeoutMs >= 0 && clock.Time() >= timeoutMs)
            return false;
        // Never block on a worker that waits for the GUI: answer its question here.
        std::shared_ptr<CWorkerQuestion> question;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            question = m_question;
        }
        if (question)
            question->ShowIfPending();
        wxMilliSleep(5);
    }
    // A joinable thread that has ended must still be joined. Dropping the object afterwards makes
    // later calls return true straight away.
    m_worker->Wait();
    m_worker.reset();
    return true;
}

namespace
{
const char* ChangeName(UnitChange change)
{
    switch (change)
    {
    case UnitChange::LoaderHandOver:
        return "loader hand-over";
    case UnitChange::FirstBlock:
        return "first block";
    case UnitChange::RetryAttempt:
        return "retry";
    case UnitChange::SettingsRestore:
        return "settings restore";
    }
    return "unit change";
}
// Pause between looks at the flags, so a worker notices a lifted hold or a cancel within about 20
// ms.
constexpr int HOLD_POLL_MS = 20;
} // namespace

// Only sets a flag that MayBeginUnitChange polls: a change already under way is not interrupted.
void CUpgradeStep::HoldUnitChanges(bool held)
{
    m_held = held;
}

// Blocks the worker while a hold lasts and returns false only when the step was cancelled, in
// which case the caller must not begin the change. A cancel ends the wait even if the hold is
// never lifted.
bool CUpgradeStep::MayBeginUnitChange(UnitChange change)
{
    if (m_held.load() && !m_cancelled.load())
    {
        // The user is being asked whether to leave: nothing new begins until
        // the answer, which may be Yes.
        wxLogMessage("%s held: a question is open", ChangeName(change));
        while (m_held.load() && !m_cancelled.load())
            wxMilliSleep(HOLD_POLL_MS);
        if (!m_cancelled.load())
            wxLogMessage("%s goes ahead", ChangeName(change));
    }
    return !m_cancelled.load();
}

// Signals and returns without waiting for the thread. Cancelling the question as well releases a
// worker blocked in ShowMessageBox, which could not look at the flag by itself otherwise.
void CUpgradeStep::CancelWorker()
{
    std::shared_ptr<CWorkerQuestion> question;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cancelled = true;
        question = m_question;
    }
    if (question)
        question->Cancel();
}
