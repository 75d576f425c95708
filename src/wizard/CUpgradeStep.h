#pragma once

// Base of every wizard step.
//
// A step decides whether it applies to the run (IsActive), builds its page in
// the dialog (CreatePanel), says where Previous and Next lead and whether they
// are enabled, and may do its work on a worker thread (Entry). Concrete steps
// register with the toolkit's class registry under their own class name
// (wxIMPLEMENT_DYNAMIC_CLASS(CMyStep, wxObject)), with a default constructor,
// so the dialog creates them by name; CUpgradeStep itself is not registered.
//
// Threads. The dialog calls everything but Entry on the GUI thread. Entry runs
// on the step's worker: a joinable thread that the step owns (CStepWorker),
// not the step itself. That thread attaches itself to the worker log
// (CWorkerLog) before it calls Entry, so every line a worker logs is in the
// log file at once; a step's Entry just does its work. A worker changes
// windows only through the marshalling operations below, which may be called
// from any thread: on the GUI thread they act at once (RequestStep excepted:
// it always goes through the queue), elsewhere they post a CStepEvent to
// m_dialog (nothing when m_dialog is null) and return without waiting. Posted
// events are carried out on the GUI thread in posting order (see CStepEvent.h
// for what the dialog does with each).
//
// Life of a step, driven by the dialog:
//   1. created by class name, m_setup set, IsActive asked (false: deleted);
//   2. CreatePanel(dialog): the page is put in place and shown;
//   3. StartWorker(): the worker runs Entry (the default returns at once);
//   4. on the next navigation: WaitForWorker(), then delete the step.
// Closing the program while a worker runs (Exit confirmed):
//   CancelWorker() first. From then on nothing the worker posts reaches the
//   dialog, a question it asks (ShowMessageBox) returns the cancel answer at
//   once, and IsCancelled() is true so its loops can stop. Then
//   WaitForWorker(bounded time): true -> the worker has returned and the step
//   may be deleted; false -> the worker still runs (for example inside a serial
//   read), so the step must NOT be deleted and the setup must not be destroyed
//   under it: end the process without running destructors.
// A step deleted on the GUI thread also cancels a question of its worker that
// the GUI has not shown yet, so no box is ever parented to a page that is gone.

#include "CLoadFeedback.h"
#include "CStepEvent.h"
#include "CThroughput.h"

#include <wx/object.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CStepWorker;
class CUpgradeSetup;
class CWorkerQuestion;
class wxGaugeEx;
class wxWindow;

// Step targets: 0 .. 11 index the dialog's step table (upgradeDialog::StepClassNames);
// STEP_NEXT and STEP_PREV are relative.
enum
{
    STEP_WELCOME = 0,
    STEP_COM_PORT = 1,
    STEP_DETECT = 2,
    STEP_NOT_FOUND = 3,
    STEP_SELECT_HARDWARE = 4,
    STEP_SELECT_ZN782M_CONFIG = 5,
    STEP_SELECT_UPGRADE = 6,
    STEP_UPGRADE_MCU = 7,
    STEP_UPGRADE_DSP = 8,
    STEP_UPGRADE_ZN782 = 9,
    STEP_UPGRADE_ZN782M = 10,
    STEP_FINISHED = 11,
};
constexpr int STEP_NEXT = 13; // the step after the current one
constexpr int STEP_PREV = 14; // the step before the current one

class CUpgradeStep : public wxObject
{
public:
    // What Entry returns: the worker thread's exit code (ignored by the dialog).
    using ExitCode = wxThread::ExitCode;

    CUpgradeStep();
    // Deletes neither the page (the dialog's) nor the setup. The worker must
    // have returned (WaitForWorker) or never have been started.
    ~CUpgradeStep() override;

    // --- What a step overrides (GUI thread, except Entry) ---

    // Asked once, right after creation. Default true.
    virtual bool IsActive();
    // Builds the page as a child of dialog and returns it; sets m_panel, and
    // m_dialog where the step posts events.
    virtual wxWindow* CreatePanel(wxWindow* dialog) = 0;
    // The worker body, on the step's worker thread (StartWorker), after the
    // page is shown; its log lines go to the worker log already. Default:
    // returns 0 at once. Called by the worker thread only.
    virtual ExitCode Entry();
    // Target for the go-to event: what RequestStep stored (-1 before any).
    virtual int GetRequestedStep();
    // Target of Next; steps with choices store them into the setup here. Default STEP_NEXT.
    virtual int GetNextStep();
    // Target of Previous. Default STEP_PREV.
    virtual int GetPrevStep();
    // Whether Previous / Next are enabled. Default false.
    virtual bool CanGoBack();
    virtual bool CanGoNext();
    // One attempt at loading a programmer step's module, for UpgradeWithRetry;
    // true on success. Default false.
    virtual bool DoUpgrade();
    // Worker. Why the last attempt failed, in words for the retry question
    // (RetryReasonText); empty when not known. Default: empty.
    virtual wxString RetryReason();
    // Called on the worker when Entry ended with an exception that a library
    // call threw (the worker has logged "step failed: <what>"): records the
    // failure where the step keeps its results and returns the step to go to.
    // Default: STEP_FINISHED.
    virtual int OnWorkerFailed();

    // --- Marshalling (any thread) ---

    void SetLabelText(wxWindow* label, const wxString& text);
    void SetGaugeValue(wxGaugeEx* gauge, int percent);
    // durationMs > 0.
    void AnimateGauge(wxGaugeEx* gauge, int percent, int durationMs);
    void RelayoutWindow(wxWindow* window);
    // Stores the target, then always posts wxEVT_STEP_GOTO, also on the GUI
    // thread: the dialog moves on later, from its event queue.
    void RequestStep(int target);
    // Gauge phases (wxGaugeEx::SetPhases / SetPhase), marshalled like the
    // values, so that they take effect in order with them. The weights are copied.
    void SetGaugePhases(wxGaugeEx* gauge, const double* weights, int count);
    void SetGaugePhase(wxGaugeEx* gauge, int phase);

    // A modal message box parented to m_panel (TranslatedMessageBox: wxMessageBox
    // texts, style and result, wxYES, wxNO, wxOK or wxCANCEL, with the buttons
    // in the user's language). On the GUI thread it is shown
    // at once. On a worker it is shown on the GUI thread while the worker
    // waits for the answer; if the step is cancelled before or while waiting,
    // it returns at once with the cancel answer (CancelAnswer).
    int ShowMessageBox(const wxString& message, const wxString& caption, long style);
    // The answer that stands for "the user went away": wxCANCEL when the box
    // has a Cancel button, else wxNO when it has Yes/No, else wxOK.
    static int CancelAnswer(long style);

    // --- Module loads (worker thread of a programmer step) ---

    // Asks the user, on the GUI thread, whether to retry a failed load of
    // module (its display text): wxYES, wxNO (skip this module) or wxCANCEL
    // (stop all remaining loads); logs the answer. A cancelled step gets wxCANCEL.
    int AskRetry(const wxString& module);
    // AskRetry's answer as the load engine takes it (Yes: Retry, No: Skip,
    // Cancel: Cancel), for the feedback of a retry loop.
    RetryAnswer AskRetryAnswer(const wxString& module);
    // Runs DoUpgrade until it succeeds or the user gives up (RunWithRetry:
    // the unit settled after every attempt, AskRetry after a failure). Then
    // RequestStep(target) on success or "No", the finished step on "Cancel"
    // or once cancelled.
    void UpgradeWithRetry(const wxString& module, int target);
    // The same with the feedback of the step's load: the retry loop asks its
    // questions and its stop through it, so that one object carries the
    // whole load (a programmer step's CStepLoadFeedback).
    void UpgradeWithRetry(const wxString& module, int target, CLoadFeedback& feedback);
    // Shows the transfer rate and the time left under the page's gauge (the
    // SimplePanel's throughput line) from the bytes acknowledged so far out of
    // total; call it as often as blocks come, it updates the page only a few
    // times per second. StartTransfer begins a new measurement (and clears the
    // line); EndTransfer clears the line.
    void StartTransfer();
    void ReportTransfer(uint64_t done, uint64_t total);
    void EndTransfer();

    // --- Worker control ---

    // GUI thread. Creates the joinable worker thread (default stack size,
    // owned by the step) and runs it; it calls Entry. Returns whether it runs.
    // A step runs its worker once: a second call returns false.
    bool StartWorker();
    // GUI thread. Waits until Entry has returned, at most timeoutMs (-1: no
    // limit; 0: only looks), then joins the thread. A question the worker asks
    // meanwhile is shown from here, so the wait cannot dead-lock on it. True
    // when the worker has returned (or was never started): the step may then
    // be deleted. False: it still runs; the step must stay alive.
    bool WaitForWorker(int timeoutMs = -1);
    // GUI thread. See the class comment. Idempotent.
    void CancelWorker();
    // GUI thread. While held (a question to the user is open), the worker
    // waits in MayBeginUnitChange before anything new that changes the unit.
    void HoldUnitChanges(bool held);
    // Worker. Called just before change begins: blocks while the changes are
    // held, and returns false once the step is cancelled (then nothing more
    // may be sent to the unit), true when the change may begin.
    bool MayBeginUnitChange(UnitChange change);
    // Any thread: whether CancelWorker was called. Workers poll it.
    bool IsCancelled() const { return m_cancelled.load(); }
    // A number unique to this step object within the process (never 0).
    long GetSerial() const { return m_serial; }

    // --- Members ---
    CUpgradeSetup* m_setup = nullptr; // shared state, owned by the dialog
    wxWindow* m_dialog = nullptr;     // receiver of posted events; null: no posting
    wxWindow* m_panel = nullptr;      // the page; parent of the worker's message boxes

protected:
    int m_requestedStep = -1; // written before the go-to post, read after it

private:
    // Posts (takes ownership of) event to m_dialog unless cancelled or null.
    void Post(CStepEvent* event);
    CStepEvent* MakeEvent(wxEventType type, wxWindow* target) const;

    const long m_serial;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_held{false};
    CThroughput m_throughput; // the worker's current module load
    // The worker thread: set by StartWorker, gone once WaitForWorker has joined it.
    std::unique_ptr<CStepWorker> m_worker;
    bool m_workerRan = false; // StartWorker succeeded once
    std::mutex m_lock;        // guards posting against CancelWorker, and m_question
    std::shared_ptr<CWorkerQuestion> m_question;
};
