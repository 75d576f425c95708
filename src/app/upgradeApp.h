#pragma once

// The application object. Starts the program in a fixed order (wizard dialog,
// file log, log window, first log line, start-up gate, byte trace, first
// step), offers the hidden log window on Ctrl+Shift+L, and ends when the
// wizard dialog is gone.
//
// Exit status: 0 after the wizard closes; the toolkit's failure status (-1)
// when start-up is refused; 1 when a run that closes by itself (module files
// or a settings file to write back, with "-fast") ends without having done all
// it was asked (upgradeDialog::GetExitStatus), wherever it ends.
//
// Threads: GUI thread only.

#include <wx/app.h>

class CWorkerLog;
class upgradeDialog;
class wxDialog;
class wxLogWindow;
class wxMyLog;

class upgradeApp : public wxApp
{
public:
    // Start-up; false ends the program before its event loop runs.
    bool OnInit() override;
    // Runs the event loop; the result is the process's exit status.
    int OnRun() override;
    // Stops handing worker lines to the log window; the toolkit deletes the log targets.
    int OnExit() override;
    // Sees every event first: the keyboard shortcuts, and the dialog's end.
    int FilterEvent(wxEvent& event) override;

    // The exit status the wizard handed over when it went (0 before).
    int GetExitStatus() const { return m_exitStatus; }

private:
    // The start-up gate between the first log line and the first step: builds
    // the hidden versions dialog, reads the command line (which may show its
    // help), then asks for the agreement unless a module file or a settings
    // file to write back was named. False
    // refuses the run: the program ends with the toolkit's failure status.
    bool RunStartupGate();
    // Starts the byte trace when the command line named a file ("-trace"), and
    // logs where it goes or why it cannot; the run goes on either way.
    void StartByteTrace();
    // A signal from the system ends the run through the wizard's close, so
    // that its end is logged (SignalWatch.h).
    void StartSignalWatch();
    // Shows the log window if it is hidden, else hides it.
    void ToggleLogWindow();

    wxMyLog* m_log = nullptr;             // the file logger; lives until the program ends
    wxLogWindow* m_logWindow = nullptr;   // live view of the log, a frame of its own
    wxDialog* m_versionsDialog = nullptr; // the hidden versions dialog (start-up gate)
    wxString m_language = "en";           // the language of the texts (CTranslations::Install)
    upgradeDialog* m_dialog = nullptr;    // the wizard; destroyed by its own close
    CWorkerLog* m_workerLog = nullptr;    // log target of the step workers
    int m_exitStatus = 0;                 // handed over when the dialog goes
};
