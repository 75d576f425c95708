#include "CPortSearch.h"

#include "CBootRom.h"
#include "CComPort.h"
#include "CDeadline.h"
#include "CUpgradeSetup.h"
#include "LogText.h"
#include "UnitProtocol.h"

#include <wx/log.h>
#include <wx/regex.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{

// The main firmware answers "Main.Model?" within 100 ms; a break first makes a
// unit that was left inside a module loader return to its main firmware.
constexpr int kBreakMs = 50;
constexpr int kAfterBreakMs = 500;
constexpr int kModelAnswerMs = 100;
// While the answers come, how long one look at a port waits before the search
// checks whether it was cancelled.
constexpr int kAnswerPollMs = 20;

constexpr int kAfterOpenMs = 100;
// After a window without a known model, how long answers of network ports are
// still looked for, so that one that comes late is logged rather than lost.
constexpr int kLateLookMs = 1000;

// The main firmware's answer to "Main.Model?", in any letter case.
bool IsModelLine(const wxString& line)
{
    wxRegEx re("^Main\\.Model=", wxRE_EXTENDED | wxRE_NOSUB | wxRE_ICASE);
    return re.Matches(line);
}

} // namespace

CPortSearch::CPortSearch(CUpgradeSetup& setup, CancelCheck cancelled)
    : m_setup(setup), m_cancelled(std::move(cancelled))
{
}

CPortSearch::~CPortSearch() = default;

bool CPortSearch::Cancelled() const
{
    return m_cancelled && m_cancelled();
}

bool CPortSearch::Pause(int ms)
{
    return SleepUnlessStopped(ms, [this] { return Cancelled(); });
}

bool CPortSearch::Run()
{
    delete m_setup.m_port;
    m_setup.m_port = nullptr;
    m_setup.m_portOpenFailures.clear();

    OpenCandidates();
    if (!Pause(kAfterOpenMs))
        return false;

    // The probe would disturb nothing on a unit that runs its main firmware (it
    // listens at 115200 bit/s), but a run that loads only other modules from
    // files has no use for the boot ROM.
    const bool probe = !m_setup.m_programFromFile || m_setup.m_loadModule[MODULE_MAIN];
    if (probe)
    {
        const int chosen = RecoveryProbe();
        if (Cancelled())
            return false;
        if (chosen >= 0)
        {
            wxLogMessage("found unit in recovery mode on %s", LogText(m_candidates[chosen].name));
            m_setup.m_portName = m_candidates[chosen].name;
            m_setup.m_recoveryMode = true;
            return Keep(chosen);
        }
    }
    wxLogMessage("no units found in recovery mode");

    const int chosen = ModelQuery();
    if (Cancelled())
        return false;
    return Keep(chosen);
}

void CPortSearch::OpenCandidates()
{
    wxArrayString names;
    if (!m_setup.m_portName.empty())
    {
        wxLogMessage("%s selected", LogText(m_setup.m_portName));
        names.Add(m_setup.m_portName);
    }
    else
    {
        wxLogMessage("Auto Detect selected");
        CComPort::EnumeratePorts(names);
        names.Sort(); // by character codes, as the port page lists them
    }

    for (const wxString& name : names)
    {
        Candidate candidate;
        candidate.name = name;
        candidate.port = std::make_unique<CComPort>();
        if (candidate.port->Open(name, CBootRom::kBaudRate))
        {
            wxLogMessage("%s opened", LogText(name));
        }
        else
        {
            const wxString reason = candidate.port->GetLastErrorText();
            wxLogMessage("error opening %s: %s", LogText(name), reason);
            m_setup.m_portOpenFailures.push_back(
                {name, reason, candidate.port->GetLastOpenAdvice()});
        }
        // A port that failed to open stays a candidate: every operation on it fails.
        m_candidates.push_back(std::move(candidate));
    }
}

int CPortSearch::RecoveryProbe()
{
    std::vector<CComPort*> ports;
    ports.reserve(m_candidates.size());
    for (Candidate& c : m_candidates)
        ports.push_back(c.port.get());
    return CBootRom::Probe(ports, [this] { return Cancelled(); });
}

int CPortSearch::ModelQuery()
{
    // The break goes to every port at once: one 50 ms pause for them all.
    for (Candidate& c : m_candidates)
    {
        c.port->SetBaudRate(UnitProtocol::kLinkRate);
        c.port->SetBreak();
    }
    const bool paused = Pause(kBreakMs);
    for (Candidate& c : m_candidates)
        c.port->ClearBreak();
    if (!paused || !Pause(kAfterBreakMs))
        return -1;
    for (Candidate& c : m_candidates)
        Send(c, [](CComPort& port) { return port.WriteCommand("Main.Model?", true, true); });

    // The answers that are complete within the window count, the first port in
    // sort order with a known model wins. Once every port before a port has
    // refused and that port's answer is known, nothing that arrives later can
    // change the outcome: the wait ends there.
    // The window is a cable's; a serial server on the network adds its round
    // trip (measured when the port was opened).
    int slackMs = 0;
    for (const Candidate& c : m_candidates)
        slackMs = std::max(slackMs, c.port->AnswerSlackMs());
    const int windowMs = kModelAnswerMs + slackMs;
    const CDeadline window(windowMs);
    const size_t count = m_candidates.size();
    size_t first = 0; // the first port in sort order that is still pending
    for (;;)
    {
        if (Cancelled())
            return -1;
        for (; first < count; ++first)
        {
            const Answer answer = ReadAnswer(m_candidates[first], 0);
            if (answer == Answer::Known)
                return TakeModel(static_cast<int>(first));
            if (answer == Answer::Pending)
                break;
        }
        if (first == count || window.Expired())
            break;
        ReadAnswer(m_candidates[first], std::min(window.RemainingMs(), kAnswerPollMs));
    }
    // The window is over: only lines that are complete already count, so a
    // unit that answers later is not taken.
    for (size_t i = first; i < count; ++i)
    {
        if (ReadAnswer(m_candidates[i], 0) == Answer::Known)
            return TakeModel(static_cast<int>(i));
    }
    LookForLateAnswers(window, windowMs);
    return -1;
}

void CPortSearch::LookForLateAnswers(const CDeadline& asked, int windowMs)
{
    // Over the network an answer can miss the window (a round trip that grew
    // after it was measured). It is not taken, but the log says that it came:
    // otherwise "no unit found" would hide a unit that answered.
    std::vector<Candidate*> waiting;
    for (Candidate& c : m_candidates)
    {
        if (c.answer == Answer::Pending && c.port->IsOpen() && c.port->IsNetwork())
            waiting.push_back(&c);
    }
    const CDeadline look(kLateLookMs);
    while (!waiting.empty() && !look.Expired() && !Cancelled())
    {
        for (auto it = waiting.begin(); it != waiting.end();)
        {
            Candidate& c = **it;
            const Answer answer = ReadAnswer(c, 0);
            if (answer == Answer::Pending)
            {
                ++it;
                continue;
            }
            if (answer == Answer::Known)
                wxLogMessage("late answer from %s: %s named %d ms after the question, after its "
                             "window of %d ms; not taken",
                             LogText(c.name), LogText(c.model), asked.ElapsedMs(), windowMs);
            it = waiting.erase(it);
        }
        if (!waiting.empty())
            ReadAnswer(*waiting.front(), std::min(look.RemainingMs(), kAnswerPollMs));
    }
}

CPortSearch::Answer CPortSearch::ReadAnswer(Candidate& candidate, int waitMs)
{
    if (candidate.answer != Answer::Pending)
        return candidate.answer;
    CComPort& port = *candidate.port;
    unsigned char byte = 0;
    int wait = waitMs;
    while (port.Read(&byte, 1, nullptr, wait))
    {
        wait = 0;
        // A line ends at CR or LF; blank lines (the LF of a CR LF) are skipped.
        if (byte == '\r' || byte == '\n')
        {
            if (candidate.line.empty())
                continue;
            const wxString line = candidate.line;
            candidate.line.clear();
            if (!IsModelLine(line))
            {
                // Lines nobody asked for; a peer that sends nothing else gives
                // up its place as a line wait would.
                if (++candidate.skipped >= CComPort::kDefaultWaitMaxLines)
                    return candidate.answer = Answer::Refused;
                continue;
            }
            const wxString model = line.AfterFirst('=');
            CBuildInfo known;
            if (!known.SetModel(model))
                return candidate.answer = Answer::Refused; // not a model of ours
            candidate.model = model;
            return candidate.answer = Answer::Known;
        }
        if (static_cast<int>(candidate.line.length()) >= CComPort::kDefaultLineMaxBytes)
            return candidate.answer = Answer::Refused; // no unit talks like that
        candidate.line += static_cast<wchar_t>(byte);
    }
    // A port that was closed (a failed write) or failed can answer no more.
    if (!port.IsOpen() || port.HasPortFailed())
        candidate.answer = Answer::Refused;
    return candidate.answer;
}

int CPortSearch::TakeModel(int chosen)
{
    const Candidate& c = m_candidates[static_cast<size_t>(chosen)];
    m_setup.m_detected.SetModel(c.model);
    wxLogMessage("found %s on %s", LogText(c.model), LogText(c.name));
    m_setup.m_portName = c.name;
    return chosen;
}

bool CPortSearch::Send(Candidate& candidate, const std::function<bool(CComPort&)>& write)
{
    if (!candidate.port->IsOpen())
        return false;
    if (write(*candidate.port))
        return true;
    // A port that does not take bytes (a peer that stopped reading, an adapter
    // pulled out) cannot be where the unit answers; closed, it costs the other
    // candidates no further waits.
    candidate.port->Close();
    return false;
}

bool CPortSearch::Keep(int chosen)
{
    if (chosen >= 0)
        m_setup.m_port = m_candidates[static_cast<size_t>(chosen)].port.release();
    // Every other port is closed with its object.
    m_candidates.clear();
    return chosen >= 0;
}
