/*
 * Fills a CUpgradeSetup with what the unit says about itself, repeats a module load until it
 * succeeds or is given up, and decides from the setup which loads apply. The reading comes first,
 * as it stores the detected values in the setup. Stopping is cooperative: the caller's stopped
 * function is asked between steps, so a query or an attempt under way is finished first.
 */
#include "FlashInterim.h"

#include "CComPort.h"
#include "CDeadline.h"
#include "CUpgradeSetup.h"
#include "LogText.h"
#include "NameTables.h"
#include "UnitProtocol.h"

#include <wx/log.h>

#include <chrono>
#include <thread>

namespace
{
constexpr int kQueryMs = 500;
constexpr int kPowerOnMs = 10100;
constexpr int kStopCheckMs = 50;

bool Pause(int ms, const std::function<bool()>& stopped)
{
    // Sleeps in slices so that a stop is noticed within about 50 ms: 10100 ms take 202 slices, and
    // 120 ms would be cut into 50, 50 and 20.
    for (int slept = 0; slept < ms; slept += kStopCheckMs)
    {
        if (stopped())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kStopCheckMs, ms - slept)));
    }
    // Asked once more for a stop that came during the last slice.
    return !stopped();
}

void LogIfAny(const char* what, const wxString& value)
{
    if (!value.empty())
        wxLogMessage("%s: %s", what, LogText(value));
}
} // namespace

bool InterimReadVersions(CUpgradeSetup& setup, const std::function<bool()>& stopped)
{
    CComPort& port = *setup.m_port;
    CBuildInfo& detected = setup.m_detected;
    auto query = [&port](const char* key) { return UnitProtocol::QueryValue(port, key, kQueryMs); };

    setup.m_serialNumber = query("Main.Serial");
    wxLogMessage("serial number: %s", LogText(setup.m_serialNumber));
    const wxString config = query("Video.Config");
    wxLogMessage("hardware config: %s", LogText(config));
    detected.ParseHardwareConfig(config);
    detected.SetBuild(query("Main.Build"));
    detected.m_mainVersion = query("Main.Version");

    // False is kept for a stop, so a power command that fails also returns true. The values read
    // so far stay in the setup, and the steps below are left out.
    if (!port.WriteCommand("Main.Power=On", true, true))
        return true;
    if (!Pause(kPowerOnMs, stopped))
        return false;

    detected.m_dspVersion = query("DSP.Version");
    detected.m_videoVersion = query("Video.Version");
    if (stopped())
        return false;
    LogIfAny("build string", detected.m_build);
    LogIfAny("main version", detected.m_mainVersion);
    LogIfAny("DSP version", detected.m_dspVersion);
    LogIfAny("video version", detected.m_videoVersion);
    detected.SetDspBoardFromVersion();

    if (detected.m_build.empty())
    {
        const wxString model = detected.m_model;
        // For example, R514 with an AM step of "9" becomes R514_ZN782_DAB; R516 with another
        // answer becomes R516_ZN782M_NONE.
        wxString build = model + "_" + (model == "R514" ? "ZN782" : "ZN782M") + "_";
        if (query("Tuner.AMStep") == "9")
            build += "DAB";
        else
            build += model == "R516" ? "NONE" : "XM";
        detected.SetBuild(build);
        wxLogMessage("build string: %s", LogText(detected.m_build));
    }
    setup.m_selected.m_hardwareConfig = detected.m_hardwareConfig;
    return true;
}

InterimLoadOutcome InterimRunWithRetry(const std::function<bool(wxString&)>& attempt,
                                       CComPort& port, int retries,
                                       const std::function<bool()>& stopped,
                                       const std::function<void(int, const wxString&)>& onRetry,
                                       wxString& result)
{
    // retries counts the attempts after the first: with 2, attempt runs at most three times and
    // onRetry is told 1, then 2.
    for (int used = 0;; ++used)
    {
        const bool loaded = attempt(result);
        // Whatever happened, the unit leaves the loader and its main firmware
        // restarts before anyone talks to it again.
        UnitProtocol::BreakAndSettle(port);
        if (loaded)
            return InterimLoadOutcome::Loaded;
        // Asked only after a failure, so a load that succeeded counts as loaded even if a stop
        // came meanwhile.
        if (stopped())
            return InterimLoadOutcome::Stopped;
        if (used >= retries)
        {
            wxLogMessage("terminate selected");
            return InterimLoadOutcome::Cancelled;
        }
        wxLogMessage("retry selected");
        onRetry(used + 1, result);
    }
}

bool InterimMainLoadApplies(const CUpgradeSetup& setup)
{
    return setup.m_loadModule[MODULE_MAIN] || setup.m_buildChangeRequired || setup.m_recoveryMode ||
           !setup.m_restoreSettingsFile.empty();
}

bool InterimDspLoadApplies(const CUpgradeSetup& setup)
{
    return setup.m_loadModule[MODULE_DSP];
}

bool InterimZN782LoadApplies(const CUpgradeSetup& setup)
{
    // This rule and the next test the same board field for different boards, so one setup cannot
    // satisfy both.
    return setup.m_selected.m_videoBoard == VIDEO_BOARD_HX400 &&
           setup.m_loadModule[MODULE_VIDEO_MCU];
}

bool InterimZN782MLoadApplies(const CUpgradeSetup& setup)
{
    return (setup.m_selected.m_videoBoard == VIDEO_BOARD_HX420 ||
            setup.m_selected.m_videoBoard == VIDEO_BOARD_HX450) &&
           setup.m_loadModule[MODULE_VIDEO_MCU];
}
