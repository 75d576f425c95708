#include "CUnitReader.h"

#include "CComPort.h"
#include "CDeadline.h"
#include "CProgressSink.h"
#include "CUpgradeSetup.h"
#include "LogText.h"
#include "UnitProtocol.h"

#include <wx/log.h>

namespace
{

// Every value query gets this long for its answer line.
constexpr int kQueryMs = 500;
// "Main.Power=On" wakes the DSP and video boards; their versions can be read
// about ten seconds later. The wait reports its progress in 101 steps.
constexpr int kPowerOnSteps = 101;
constexpr int kPowerOnStepMs = 100;

} // namespace

CUnitReader::CUnitReader(CUpgradeSetup& setup, CComPort& port, CProgressSink* progress,
                         StopCheck stopped)
    : m_setup(setup), m_port(port), m_progress(progress), m_stopped(std::move(stopped))
{
}

bool CUnitReader::Stopped() const
{
    return m_stopped && m_stopped();
}

wxString CUnitReader::Query(const wxString& key)
{
    return UnitProtocol::QueryValue(m_port, key, kQueryMs);
}

CUnitReader::Result CUnitReader::Read()
{
    bool read = true;
    if (m_setup.m_recoveryMode)
        read = !Stopped();
    else if (m_setup.m_programFromFile)
        read = ReadMainVersion();
    else
        read = ReadVersions();
    if (!read || Stopped())
        return Result::Stopped;
    if (m_port.HasWriteFailed())
        return Result::PortLost;

    CBuildInfo& detected = m_setup.m_detected;
    if (!m_setup.m_forcedModel.empty() && m_setup.m_forcedModel != detected.m_model)
    {
        if (detected.SetModel(m_setup.m_forcedModel))
            wxLogMessage("forcing model %s", m_setup.m_forcedModel);
    }
    return Result::Read;
}

CUnitReader::Result CUnitReader::Identify()
{
    if (!m_setup.m_recoveryMode && !ReadSerialNumber())
        return Result::Stopped;
    if (Stopped())
        return Result::Stopped;
    return m_port.HasWriteFailed() ? Result::PortLost : Result::Read;
}

bool CUnitReader::ReadSerialNumber()
{
    m_setup.m_serialNumber = Query("Main.Serial");
    wxLogMessage("serial number: %s", LogText(m_setup.m_serialNumber));
    return !Stopped();
}

bool CUnitReader::ReadMainVersion()
{
    m_setup.m_detected.m_mainVersion = Query("Main.Version");
    return !Stopped();
}

bool CUnitReader::ReadVersions()
{
    CBuildInfo& detected = m_setup.m_detected;

    ReadSerialNumber();
    const wxString config = Query("Video.Config");
    wxLogMessage("hardware config: %s", LogText(config));
    detected.ParseHardwareConfig(config);
    // The build name's board part needs the configuration word (ZN782M variants).
    detected.SetBuild(Query("Main.Build"));
    detected.m_mainVersion = Query("Main.Version");

    // A port that no longer takes bytes: the caller drops the unit rather than
    // waiting ten seconds for boards that were never woken.
    if (!m_port.WriteCommand("Main.Power=On", true, true))
        return true;
    for (int i = 0; i < kPowerOnSteps; ++i)
    {
        if (!SleepUnlessStopped(kPowerOnStepMs, [this] { return Stopped(); }))
            return false;
        if (m_progress)
            m_progress->SetProgress(i);
    }

    detected.m_dspVersion = Query("DSP.Version");
    detected.m_videoVersion = Query("Video.Version");
    if (Stopped())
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
        detected.SetBuild(ComposeBuildName(detected.m_model, Query("Tuner.AMStep")));
        wxLogMessage("build string: %s", LogText(detected.m_build));
    }

    m_setup.m_selected.m_hardwareConfig = detected.m_hardwareConfig;
    return true;
}

wxString CUnitReader::ComposeBuildName(const wxString& model, const wxString& amStep)
{
    // Only the R514 carries the ZN782 board; a 9 kHz AM step is the DAB
    // tuner's, the R516 has none otherwise, the others have the XM tuner.
    wxString build = model + "_" + (model == "R514" ? "ZN782" : "ZN782M") + "_";
    if (amStep == "9")
        build += "DAB";
    else
        build += model == "R516" ? "NONE" : "XM";
    return build;
}
