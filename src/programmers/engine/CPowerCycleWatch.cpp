// Waiting for a unit to come back from a power cycle, probing rather than
// loading.
#include "CPowerCycleWatch.h"

#include "CBootRom.h"
#include "CComPort.h"
#include "CDeadline.h"
#include "CPatientLink.h"
#include "NameTables.h"
#include "UnitProtocol.h"

#include <wx/log.h>

#include <algorithm>

namespace
{
// A boot ROM probe takes its fillers, the speed command and the status reply.
constexpr int kBootRomProbeMs = 1500;
// The break that makes the unit leave a loader, and the pause after it.
constexpr int kBreakMs = 50;
constexpr int kSettleMs = 2000;

wxString KnownModelPattern()
{
    wxString names;
    for (int i = 0; i < MODEL_COUNT; ++i)
        names += (i == 0 ? wxString() : wxString(wxS("|"))) + ModelNames[i];
    return wxS("^Main\\.Model=(") + names + wxS(")$");
}
} // namespace

bool CPowerCycleWatch::MainFirmwareAnswers(int timeoutMs)
{
    m_port.SetBaudRate(UnitProtocol::kLinkRate);
    // A unit that is off may hold the bytes back: a write that fails is a
    // silent unit, as long as the port itself is there.
    if (!m_port.WriteCommand(wxS("Main.Model?")))
    {
        if (!m_port.HasPortFailed())
            m_port.Purge();
        return false;
    }
    return m_port.WaitFor(KnownModelPattern(), true, timeoutMs);
}

CPowerCycleWatch::Return CPowerCycleWatch::Wait(int timeoutMs)
{
    const CDeadline deadline(std::max(timeoutMs, 0));
    CPatientLink link(m_port, m_stopped);
    bool seenSilent = false;
    wxLogMessage("waiting for the unit to be switched off and on");
    // A loader that the failed attempt left running would be silent for a
    // while, then give way to the main firmware: that is no power cycle. The
    // break takes the unit out of it first. A serial server whose connection
    // dropped is connected again; a local port that went away stays gone.
    if (!m_port.ReconnectIfLost())
        return Return::PortLost;
    m_port.SendBreak(kBreakMs);
    if (!link.Pause(std::min(kSettleMs, deadline.RemainingMs())))
        return Return::Stopped;
    if (m_port.HasPortFailed())
        return Return::PortLost;
    m_port.Purge();
    for (;;)
    {
        if (Stopped())
            return Return::Stopped;
        if (m_port.HasPortFailed())
            return Return::PortLost;
        const int left = deadline.RemainingMs();
        if (left <= 0)
            break;
        const bool answers = MainFirmwareAnswers(std::min(kModelAnswerMs, left));
        if (Stopped())
            return Return::Stopped;
        if (m_port.HasPortFailed())
            return Return::PortLost;
        if (answers)
        {
            if (seenSilent)
            {
                wxLogMessage("the unit is back: its main firmware answers");
                return Return::MainFirmware;
            }
            // Never switched off yet: ask again a little later.
            if (!link.Pause(std::min(kProbePauseMs, deadline.RemainingMs())))
                return Return::Stopped;
            continue;
        }
        if (!seenSilent)
            wxLogMessage("the unit is silent");
        seenSilent = true;
        if (deadline.RemainingMs() >= kBootRomProbeMs && CBootRom::Reachable(m_port) &&
            CBootRom::Sync(link))
        {
            wxLogMessage("the unit is back: its boot ROM answers");
            return Return::BootRom;
        }
    }
    return Return::TimedOut;
}
