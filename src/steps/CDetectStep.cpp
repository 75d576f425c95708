#include "CDetectStep.h"

#include "CComPort.h"
#include "CDeadline.h"
#include "CPortSearch.h"
#include "CProgressSink.h"
#include "CUnitJob.h"
#include "CUnitReader.h"
#include "CUpgradeSetup.h"
#include "NameTables.h"
#include "SimplePanel.h"
#include "wxGaugeEx.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CDetectStep, wxObject);

namespace
{

// A unit in recovery mode gets a moment on the page before the hardware page.
constexpr int kRecoveryPauseMs = 2000;

// The power-on wait of the unit's reading fills the page's gauge.
class GaugeSink : public CProgressSink
{
public:
    GaugeSink(CUpgradeStep& step, wxGaugeEx* gauge) : m_step(step), m_gauge(gauge) {}
    void SetProgress(int percent) override { m_step.SetGaugeValue(m_gauge, percent); }

private:
    CUpgradeStep& m_step;
    wxGaugeEx* m_gauge;
};

} // namespace

wxWindow* CDetectStep::CreatePanel(wxWindow* dialog)
{
    m_dialog = dialog;
    m_simplePanel = new SimplePanel(dialog);
    m_panel = m_simplePanel;
    wxString status = _("Looking for <MODEL>...");
    status.Replace("<MODEL>", ModelFamilyName);
    m_simplePanel->m_status->SetLabel(status);
    m_simplePanel->m_status->Show();
    m_simplePanel->m_gauge->Show();
    return m_simplePanel;
}

bool CDetectStep::Pause(int ms)
{
    return SleepUnlessStopped(ms, [this] { return IsCancelled(); });
}

CUpgradeStep::ExitCode CDetectStep::Entry()
{
    CUpgradeSetup& setup = *m_setup;
    // After a main firmware load that changed the build: the same unit on the
    // same open port, read again (CUnitJob::ReadAgain).
    const bool secondPass = setup.m_buildChangeRequired;
    if (!secondPass && !setup.m_programFromFile)
    {
        // A module file named on the command line filled the setup already.
        setup.Reset();
    }

    // The second pass reuses the open port; without one there is nothing to read.
    const bool found = secondPass ? setup.m_port != nullptr : SearchPorts();
    if (IsCancelled())
        return nullptr;
    if (!found)
    {
        wxLogMessage("no unit was found");
        RequestStep(STEP_NOT_FOUND);
        return nullptr;
    }

    wxString status;
    if (setup.m_recoveryMode)
        status = _("Found unit on <PORT> in recovery mode.");
    else if (!secondPass)
        status = _("Found <MODEL> on <PORT>\n\n");
    if (!setup.m_recoveryMode)
        status += _("Checking current versions...");
    status.Replace("<PORT>", setup.m_portName);
    status.Replace("<MODEL>", setup.m_detected.m_model);
    SetLabelText(m_simplePanel->m_status, status);
    RelayoutWindow(m_simplePanel);

    if (setup.m_recoveryMode && !Pause(kRecoveryPauseMs))
        return nullptr;
    // What the unit runs (see CUnitReader); the power-on wait fills the gauge.
    GaugeSink gauge(*this, m_simplePanel->m_gauge);
    const auto cancelled = [this] { return IsCancelled(); };
    const CUnitReader::Result read =
        secondPass ? CUnitJob::ReadAgain(setup, &gauge, cancelled)
                   : CUnitReader(setup, *setup.m_port, &gauge, cancelled).Read();
    if (read == CUnitReader::Result::Stopped)
        return nullptr;
    if (read == CUnitReader::Result::PortLost)
    {
        // The unit's port stopped taking bytes after it answered: whatever was
        // read is incomplete, and no load could reach it.
        wxLogMessage("no unit was found");
        RequestStep(STEP_NOT_FOUND);
        return nullptr;
    }

    int target = STEP_SELECT_HARDWARE;
    if (setup.m_buildChangeRequired)
    {
        setup.m_buildChangeRequired = false;
        target = STEP_SELECT_UPGRADE;
    }
    RequestStep(target);
    return nullptr;
}

int CDetectStep::OnWorkerFailed()
{
    wxLogMessage("no unit was found");
    return STEP_NOT_FOUND;
}

bool CDetectStep::SearchPorts()
{
    CPortSearch search(*m_setup, [this] { return IsCancelled(); });
    return search.Run();
}
