#pragma once

// The program's only main window: a title with the application icon, a page
// area and the buttons Previous, Next and Exit.
//
// The dialog owns the shared upgrade state (m_setup, by value) and the current
// step. It walks a fixed table of twelve step classes, created by class name
// through the toolkit's class registry: it skips the steps that do not apply
// in the direction of travel, puts the step's page in the page area, enables
// Previous and Next as the step says, runs the step's worker, and carries out
// on the GUI thread the window changes that the worker posts (CStepEvent).
//
// Closing between detection and the last programmer asks first. While that
// question is open no step starts: a worker's request for the next step waits
// for the answer (No carries it out, Yes ends the run between the two steps),
// and the current step's worker waits before anything new that changes the
// unit (CUpgradeStep::HoldUnitChanges). One question at a time
// (CQuestionGate): the exit question waits for an open question of the step,
// and the step's questions wait for it. During a load its default is No.
// Every end of a run logs why it ended, the summary and "exit status N".
//
// Threads: everything here runs on the GUI thread.

#include "CUpgradeSetup.h"

#include <wx/dialog.h>

#include <functional>
#include <utility>

class CStepEvent;
class CUpgradeStep;
class wxBoxSizer;
class wxButton;
class wxPanel;
class wxStaticBitmap;
class wxStaticLine;
class wxStaticText;

class upgradeDialog : public wxDialog
{
public:
    // Number of entries of the step table; indexes 0 .. STEP_COUNT - 1.
    static constexpr int STEP_COUNT = 12;
    // The step table: the class names of the steps, in wizard order.
    static const wxChar* const StepClassNames[STEP_COUNT];

    // Control ids, taken from the toolkit's id counter once at start-up; each
    // control's window name is its id's name.
    static const long ID_STATICTEXT1;   // m_title
    static const long ID_STATICBITMAP1; // m_bitmap
    static const long ID_STATICLINE1;   // m_line1
    static const long ID_PANEL1;        // m_pagePlaceholder
    static const long ID_STATICLINE2;   // m_line2
    static const long ID_PREV;          // m_prev
    static const long ID_NEXT;          // m_next
    static const long ID_BUTTON2;       // m_exit

    // Builds the dialog with no step shown (index -1); shows nothing.
    // stepClassNames: the step table, STEP_COUNT class names that stay valid
    // for the dialog's life; null means StepClassNames.
    explicit upgradeDialog(wxWindow* parent = nullptr,
                           const wxChar* const* stepClassNames = nullptr);
    // Stops the current step's worker (the close handler has done so already)
    // and deletes the step, then destroys m_setup. A worker that does not
    // return in a short time may still use the setup: then the process ends
    // here, as after a confirmed exit (see StopWorkerForExit), and nothing is
    // destroyed under the worker.
    ~upgradeDialog() override;

    // Makes target (0 .. 11, STEP_NEXT or STEP_PREV) the current step: waits
    // for the old worker, deletes the old step, creates the first step that
    // applies from the target on in the direction of travel (turning forward
    // below index 0), replaces the page, updates Previous and Next, and starts
    // the new step's worker. Does nothing once the dialog is closing, or while the exit question
    // is open.
    void ShowStep(int target);

    // Index of the current step in the table (-1 before the first ShowStep).
    int GetStepIndex() const { return m_stepIndex; }
    // The current step (owned by the dialog), or null before the first ShowStep.
    CUpgradeStep* GetStep() const { return m_step; }

    // Exit status for the process when the dialog closes now: 0, except in a
    // run that closes by itself (CFinishedStep::ClosesByItself) that did not
    // do all it was asked (CFinishedStep::RunSucceeded: a selected module
    // without "Program OK", never tried included, or settings not written
    // back), wherever it ends: then 1, so that a script does not read a failed
    // or unfinished run as success. A run the user closes gets 0.
    int GetExitStatus() const;

    // Called once with GetExitStatus when the dialog goes (a close that was
    // not vetoed, or its deletion), while the run's state is still there.
    void SetExitStatusReceiver(std::function<void(int)> receiver)
    {
        m_exitStatusReceiver = std::move(receiver);
    }

    // The system asked the program to end (signal: its name, "SIGTERM"): the
    // dialog goes as after a confirmed exit, without a question, and the log
    // says so. Does nothing once the dialog is going.
    void EndBySignal(const wxString& signal);

    // The shared upgrade state; steps reach it through their m_setup.
    CUpgradeSetup m_setup;

private:
    // Creates the step of the table at index (null if its class is unknown).
    CUpgradeStep* CreateStep(int index) const;
    // Closing while a worker runs: stops it, and if it does not return in a
    // short time logs so and ends the process at once with GetExitStatus (the
    // worker may still use m_setup and the step). Returns only when the
    // current step's worker has returned (or there is none).
    void StopWorkerForExit();
    // The dialog goes from here: no step is created or started any more, a
    // held go-to is dropped, the worker is stopped (StopWorkerForExit) and the
    // exit status is handed to the receiver.
    void Going();
    // Gives the keyboard focus to Next when it is enabled, else to the page,
    // so that keys (the shortcuts among them) reach the program on every page.
    void KeepKeyboardFocus(wxWindow* page);
    // After a No to the exit question: the go-to that arrived while it was
    // open, carried out as it would have been.
    void CarryOutHeldGoto();

    void OnPrev(wxCommandEvent& event);
    void OnNext(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnUpdatePrev(wxUpdateUIEvent& event);
    void OnUpdateNext(wxUpdateUIEvent& event);
    void OnStepWindowEvent(CStepEvent& event);
    void OnStepGoto(CStepEvent& event);

    wxButton* m_next = nullptr;
    wxButton* m_prev = nullptr;
    wxStaticBitmap* m_bitmap = nullptr;
    wxPanel* m_pagePlaceholder = nullptr;
    wxStaticText* m_title = nullptr;
    wxBoxSizer* m_headerSizer = nullptr;
    wxButton* m_exit = nullptr;
    wxStaticLine* m_line2 = nullptr;
    wxStaticLine* m_line1 = nullptr;
    wxBoxSizer* m_mainSizer = nullptr;
    wxBoxSizer* m_buttonSizer = nullptr;

    const wxChar* const* m_stepClassNames;
    int m_stepIndex = -1;
    CUpgradeStep* m_step = nullptr;
    // Set when the dialog starts going away (a close that was not vetoed, or
    // the destructor). From then on no step is created or started: navigation
    // still queued (a worker's go-to, a click on Next or Previous) is dropped,
    // since a new step's worker would outlive the setup.
    bool m_closing = false;
    // Set while the exit question is open (it runs an event loop of its own).
    // Meanwhile no step is created or started: a go-to the worker posts is
    // held (m_heldGoto) until the answer, and Next and Previous do nothing.
    bool m_askingToExit = false;
    bool m_heldGoto = false;
    // Why the run ends, for the log ("exit: ...").
    wxString m_exitReason;
    std::function<void(int)> m_exitStatusReceiver;

    wxDECLARE_EVENT_TABLE();
};
