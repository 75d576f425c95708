#include "CDetectStep.h"

#include "CComPort.h"
#include "CDeadline.h"
#include "CPortSearch.h"
#include "CUpgradeSetup.h"
#include "LogText.h"
#include "NameTables.h"
#include "SimplePanel.h"
#include "wxGaugeEx.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(CDetectStep, wxObject);

namespace
{

// Every value query gets this long for its answer line.
constexpr int kQueryMs = 500;
// "Main.Power=On" wakes the DSP and video boards; their versions can be read
// about ten seconds later. The wait fills the gauge in 101 steps.
constexpr int kPowerOnSteps = 101;
constexpr int kPowerOnStepMs = 100;
// A unit in recovery mode gets a moment on the page before the hardware page.
constexpr int kRecoveryPauseMs = 2000;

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
    const bool secondPass = setup.m_buildChangeRequired;
    if (secondPass)
    {
        // After a main firmware load: the same unit on the same open port; keep
        // its model, read the rest again.
        const wxString model = setup.m_detected.m_model;
        setup.m_detected.Clear();
        setup.m_detected.SetModel(model);
    }
    else if (!setup.m_programFromFile)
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

    if (setup.m_recoveryMode)
    {
        if (!Pause(kRecoveryPauseMs))
            return nullptr;
    }
    else if (setup.m_programFromFile)
    {
        setup.m_detected.m_mainVersion = QueryValue("Main.Version", kQueryMs);
    }
    else if (!ReadVersions())
    {
        return nullptr;
    }
    if (IsCancelled())
        return nullptr;
    if (setup.m_port->HasWriteFailed())
    {
        // The unit's port stopped taking bytes after it answered: whatever was
        // read is incomplete, and no load could reach it.
        wxLogMessage("no unit was found");
        RequestStep(STEP_NOT_FOUND);
        return nullptr;
    }

    // "-model": the unit is taken for that model; board, tuner and build name
    // stay as the unit reported them.
    if (!setup.m_forcedModel.empty() && setup.m_forcedModel != setup.m_detected.m_model)
    {
        if (setup.m_detected.SetModel(setup.m_forcedModel))
            wxLogMessage("forcing model %s", setup.m_forcedModel);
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

bool CDetectStep::ReadVersions()
{
    CUpgradeSetup& setup = *m_setup;
    CBuildInfo& detected = setup.m_detected;

    setup.m_serialNumber = QueryValue("Main.Serial", kQueryMs);
    wxLogMessage("serial number: %s", LogText(setup.m_serialNumber));
    const wxString config = QueryValue("Video.Config", kQueryMs);
    wxLogMessage("hardware config: %s", LogText(config));
    detected.ParseHardwareConfig(config);
    // The build name's board part needs the configuration word (ZN782M variants).
    detected.SetBuild(QueryValue("Main.Build", kQueryMs));
    detected.m_mainVersion = QueryValue("Main.Version", kQueryMs);

    // A port that no longer takes bytes: the caller goes to the not-found
    // page rather than waiting ten seconds for boards that were never woken.
    if (!setup.m_port->WriteCommand("Main.Power=On", true, true))
        return true;
    for (int i = 0; i < kPowerOnSteps; ++i)
    {
        if (!Pause(kPowerOnStepMs))
            return false;
        SetGaugeValue(m_simplePanel->m_gauge, i);
    }

    detected.m_dspVersion = QueryValue("DSP.Version", kQueryMs);
    detected.m_videoVersion = QueryValue("Video.Version", kQueryMs);
    if (IsCancelled())
        return false;
    if (!detected.m_build.empty())
        wxLogMessage("build string: %s", LogText(detected.m_build));
    if (!detected.m_mainVersion.empty())
        wxLogMessage("main version: %s", LogText(detected.m_mainVersion));
    if (!detected.m_dspVersion.empty())
        wxLogMessage("DSP version: %s", LogText(detected.m_dspVersion));
    if (!detected.m_videoVersion.empty())
        wxLogMessage("video version: %s", LogText(detected.m_videoVersion));

    detected.SetDspBoardFromVersion();

    if (detected.m_build.empty())
    {
        // No usable "Main.Build": compose the name from the model and what the
        // tuner reports (an AM step of 9 kHz is the DAB tuner's).
        const wxString model = detected.m_model;
        wxString build = model + "_" + (model == "R514" ? "ZN782" : "ZN782M") + "_";
        if (QueryValue("Tuner.AMStep", kQueryMs) == "9")
            build += "DAB";
        else
            build += model == "R516" ? "NONE" : "XM";
        detected.SetBuild(build);
        wxLogMessage("build string: %s", LogText(detected.m_build));
    }

    setup.m_selected.m_hardwareConfig = detected.m_hardwareConfig;
    return true;
}
