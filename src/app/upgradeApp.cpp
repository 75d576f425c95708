#include "upgradeApp.h"

#include "AgreementText.h"
#include "CByteTrace.h"
#include "CTranslations.h"
#include "CUpgradeStep.h"
#include "CWorkerLog.h"
#include "LicenseDialog.h"
#include "LogText.h"
#include "NativeDialogKeys.h"
#include "SignalWatch.h"
#include "VersionsDialog.h"
#include "upgradeDialog.h"
#include "wxMyLog.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/weakref.h>

#include <cstdio>
#include <cstdlib>

#include "aaaa.xpm"

namespace
{
constexpr int KEY_L = 76; // the log window's shortcut, with Control and Shift
constexpr int KEY_V = 86; // the versions dialog's shortcut, with Control and Shift
} // namespace

bool upgradeApp::OnInit()
{
    // The toolkit's own command-line parsing is not used: the run's options
    // belong to the upgrade setup.
    // Every window below shows its texts in the user's language.
    m_language = CTranslations::Install(argc > 0 ? argv[0] : wxString());
    m_dialog = new upgradeDialog(nullptr);
    // Noted when the dialog goes, while the run's state is still there.
    m_dialog->SetExitStatusReceiver([this](int status) { m_exitStatus = status; });

    m_log = new wxMyLog(m_dialog);
    delete wxLog::SetActiveTarget(m_log);

    // Becomes the active target and passes every message on to the file.
    m_logWindow = new wxLogWindow(m_dialog, _("Log Window"), false, true);
    // The shortcut also while a question box waits for an answer: the moment a
    // technician most wants the log.
    NativeDialogKeys::KeepUsable(m_logWindow->GetFrame());
    NativeDialogKeys::Install([this] { ToggleLogWindow(); });
    m_workerLog = new CWorkerLog(m_log, m_logWindow);
    CWorkerLog::Install(m_workerLog);

    // The program's real path: started from the menu or through PATH, argv[0]
    // is its bare name, and the log must say which installed copy ran.
    wxString program = argc > 0 ? wxString(argv[0]) : wxString();
    if (program.find_first_of(wxT("/\\")) == wxString::npos)
        program = wxStandardPaths::Get().GetExecutablePath();
    wxLogMessage(wxT("program start: %s"), LogText(program));
    // A log that could not go to the working directory says where it went.
    if (!m_log->GetPlaceNote().empty())
        wxLogMessage(wxT("%s"), LogText(m_log->GetPlaceNote()));
    m_dialog->m_setup.m_logPath = m_log->GetPath();

    if (!RunStartupGate())
    {
        // The toolkit skips OnExit after a refused start-up.
        CWorkerLog::Install(nullptr);
        delete m_workerLog;
        m_workerLog = nullptr;
        return false;
    }

    // From here a run is under way: a signal ends it with its lines in the log.
    StartSignalWatch();
    // Before the first step: detection opens the first port.
    StartByteTrace();
    m_dialog->ShowStep(STEP_WELCOME);
    SetTopWindow(m_dialog);
    m_dialog->SetIcon(wxICON(aaaa));
    m_dialog->Show();
    return true;
}

void upgradeApp::StartSignalWatch()
{
    wxWeakRef<upgradeDialog> dialog(m_dialog);
    SignalWatch::Start(
        [dialog](const wxString& signal)
        {
            if (dialog)
                dialog->EndBySignal(signal);
        },
        [](const wxString& signal)
        {
            // The GUI thread did not end the run after the first signal (it
            // may be stuck in the unit's link): end here, the log told first.
            CWorkerLog::AttachToThisThread();
            wxLogMessage(wxT("second %s: ending at once"), signal);
            wxLogMessage(wxT("exit status %d"), 1);
            std::fflush(nullptr);
            std::_Exit(1);
        });
}

bool upgradeApp::RunStartupGate()
{
    m_versionsDialog = BuildVersionsDialog(m_dialog);

    if (!m_dialog->m_setup.ParseCommandLine(argc, argv))
        return false;

    // A technician who names a module file or a settings file to write back
    // has accepted the agreement before.
    const CUpgradeSetup& setup = m_dialog->m_setup;
    if (setup.m_programFromFile || !setup.m_restoreSettingsFile.empty())
        return true;
    LicenseDialog agreement(nullptr);
    agreement.m_html->SetPage(AgreementHtmlFor(m_language));
    agreement.m_html->SetFocus();
    return agreement.ShowModal() == wxID_OK;
}

void upgradeApp::StartByteTrace()
{
    const wxString& path = m_dialog->m_setup.m_traceFile;
    if (path.empty())
        return;
    wxString why;
    if (CByteTrace::Start(path, why))
        wxLogMessage(wxT("byte trace to %s"), LogText(path));
    else
        wxLogMessage(wxT("no byte trace: cannot open %s: %s"), LogText(path), why);
}

int upgradeApp::OnRun()
{
    const int status = wxApp::OnRun();
    return status != 0 ? status : m_exitStatus;
}

int upgradeApp::OnExit()
{
    // No worker runs any more (the dialog's close saw to it).
    CWorkerLog::Install(nullptr);
    delete m_workerLog;
    m_workerLog = nullptr;
    CByteTrace::Stop(); // writes out the last lines
    return wxApp::OnExit();
}

void upgradeApp::ToggleLogWindow()
{
    wxFrame* frame = m_logWindow != nullptr ? m_logWindow->GetFrame() : nullptr;
    if (frame != nullptr)
        frame->Show(!frame->IsShown());
}

int upgradeApp::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_DESTROY && event.GetEventObject() == m_dialog)
    {
        m_dialog = nullptr;
        return Event_Skip;
    }
    if (type != wxEVT_KEY_UP)
        return Event_Skip;

    const wxKeyEvent& key = static_cast<const wxKeyEvent&>(event);
    if (key.GetModifiers() != (wxMOD_CONTROL | wxMOD_SHIFT))
        return Event_Skip;
    if (key.GetKeyCode() == KEY_L)
    {
        ToggleLogWindow();
        return Event_Processed;
    }
    if (key.GetKeyCode() == KEY_V && m_versionsDialog != nullptr)
    {
        ToggleVersionsDialog(m_versionsDialog);
        return Event_Processed;
    }
    return Event_Skip;
}
