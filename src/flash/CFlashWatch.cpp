#include "CFlashWatch.h"

#include "CByteTrace.h"
#include "CComPort.h"
#include "CFlashLog.h"
#include "CFlashUnit.h"
#include "ExitStatus.h"
#include "FlashConsole.h"
#include "FlashOptions.h"
#include "FlashStatus.h"
#include "FlashStop.h"
#include "FlashText.h"
#include "LogText.h"
#include "UnitProtocol.h"
#include "WindowsConsole.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace
{

bool IsWatchedNetworkPort(const std::string& name)
{
    return name.find("://") != std::string::npos;
}

bool IsWatchedGlob(const std::string& text)
{
    return text.find_first_of("*?[") != std::string::npos;
}

// Whether a local port is there now: on POSIX a character device (also
// through links; a name without "/" is taken under /dev/, as the port layer
// does), on Windows a name in the system's port list. Network ports are
// there when they open.
bool WatchedDevicePresent(const std::string& name)
{
#ifdef _WIN32
    wxArrayString system;
    CComPort::EnumeratePorts(system);
    for (const wxString& port : system)
        if (port.CmpNoCase(FromUtf8(name)) == 0)
            return true;
    return false;
#else
    const std::string path = name.find('/') == std::string::npos ? "/dev/" + name : name;
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
#endif
}

} // namespace

CFlashWatch::CFlashWatch(const FlashOptions& options, const CUpgradeSetup& loaded,
                         CFlashReport& report, CFlashLog& log)
    : m_options(options), m_loaded(loaded), m_report(report), m_log(log)
{
}

CFlashWatch::~CFlashWatch()
{
    for (auto& port : m_ports)
        if (port->thread.joinable())
            port->thread.join();
}

// The ports' threads sleep until their next look or the shift's end, so
// that a bench of idle ports costs next to nothing: no thread wakes up
// between looks to poll for a stop.
bool CFlashWatch::Pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_endLock);
    m_end.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_ending; });
    return !m_ending;
}

int CFlashWatch::Run()
{
    wxLogMessage("watching for units until Ctrl+C");
    while (!FlashStopRequested())
    {
        Scan();
        m_report.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(kScanMs));
    }
    {
        std::lock_guard<std::mutex> lock(m_endLock);
        m_ending = true;
    }
    m_end.notify_all();
    wxLogMessage("stop: no new unit is taken; waiting for the jobs under way");
    // The output still notices and shows the stop while jobs finish.
    for (auto& port : m_ports)
    {
        while (port->thread.joinable())
        {
            std::unique_lock<std::mutex> lock(m_lock);
            const bool busy = port->job != nullptr;
            lock.unlock();
            if (!busy)
            {
                port->thread.join();
                break;
            }
            m_report.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_jobs == 0)
        return ExitCode(ExitStatus::NotFound);
    return CombinedFlashStatus(m_statuses);
}

// Patterns are expanded anew each time: a glob takes in adapters plugged in
// during the shift. A port once watched keeps its thread to the shift's end
// (it only looks whether the port is back while it is away); two patterns
// that name one port give it one thread.
void CFlashWatch::Scan()
{
    std::vector<std::string> names;
    for (const std::string& pattern : m_options.portPatterns)
    {
        if (!IsWatchedGlob(pattern) || IsWatchedNetworkPort(pattern))
            names.push_back(pattern);
        else
            ExpandPortPattern(pattern, names);
    }
    for (const std::string& name : names)
    {
        const bool known = std::any_of(m_ports.begin(), m_ports.end(),
                                       [&](const auto& port) { return port->name == name; });
        if (known)
            continue;
        auto port = std::make_unique<Port>();
        port->name = name;
        port->row = m_report.AddUnit(name);
        Port& watched = *port;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ports.push_back(std::move(port));
        }
        watched.thread = std::thread([this, &watched] { WatchPort(watched); });
    }
}

CFlashWatch::Look CFlashWatch::LookAt(CComPort& link, const std::string& name)
{
    const bool network = IsWatchedNetworkPort(name);
    if (!network && !WatchedDevicePresent(name))
    {
        link.Close();
        return Look::Gone;
    }
    if (!link.IsOpen() && !link.Open(FromUtf8(name), UnitProtocol::kLinkRate))
        return network ? Look::Gone : Look::Unavailable;
    // Only what this look asks for counts: a line left over from before is
    // no answer.
    link.Purge();
    const wxString model =
        UnitProtocol::QueryValue(link, "Main.Model", kAnswerMs + link.AnswerSlackMs());
    if (link.HasPortFailed())
    {
        link.Close();
        return network ? Look::Gone : Look::Silent;
    }
    return model.empty() ? Look::Silent : Look::Answered;
}

void CFlashWatch::WatchPort(Port& port)
{
    m_log.AttachUnit(FromUtf8(port.name) + ": ");
    CComPort link;          // kept open between looks, closed while the job has the port
    bool unitThere = false; // a unit whose job has ended is still there
    int misses = 0;
    while (!FlashStopRequested())
    {
        const Look look = LookAt(link, port.name);
        if (unitThere)
        {
            // Gently: one short query now and then, and two missed answers
            // before the unit counts as gone.
            if (look == Look::Answered)
                misses = 0;
            else if (look == Look::Gone || (look == Look::Silent && ++misses >= kMissesToLeave))
            {
                unitThere = false;
                misses = 0;
                wxLogMessage("unit left");
                m_report.UnitLeft(port.row);
                continue;
            }
            Pause(kDoneProbeMs);
            continue;
        }
        if (look != Look::Answered)
        {
            Pause(look == Look::Gone ? kScanMs : kIdleProbeMs);
            continue;
        }
        if (FlashStopRequested())
            break;    // the shift ends: a unit that came just now is not begun
        link.Close(); // the job opens the port itself
        wxLogMessage("unit arrived");
        m_report.UnitArrived(port.row);
        RunJob(port);
        unitThere = true;
        misses = 0;
        Pause(kDoneProbeMs);
    }
    link.Close();
    CFlashLog::DetachUnit();
}

void CFlashWatch::RunJob(Port& port)
{
    auto job =
        std::make_unique<CFlashUnit>(port.row, port.name, m_options, m_loaded, m_report, false);
    CFlashUnit* unit = job.get();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        port.job = std::move(job);
        ++m_jobs;
    }
    unit->Run();
    m_report.JobEnded(port.row, unit->Status());
    std::lock_guard<std::mutex> lock(m_lock);
    m_summaries.push_back(unit->Summary());
    m_statuses.push_back(unit->Status());
    port.job.reset();
}

std::vector<std::pair<std::string, std::string>> CFlashWatch::Doing() const
{
    std::vector<std::pair<std::string, std::string>> jobs;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& port : m_ports)
        if (port->job)
            jobs.emplace_back(port->name, port->job->Doing());
    return jobs;
}

int RunFlashWatch(const FlashOptions& options, const CUpgradeSetup& loaded, CFlashLog* log,
                  const std::string& programVersion)
{
    const CFlashReport::Mode mode = CFlashReport::ModeFor(options.json, options.quiet);
    CFlashReport report(mode, stdout, {});
    report.SetQuiet(options.quiet);
    report.WatchShift(options.portPatterns);
    report.Start(programVersion);

    CFlashWatch watch(options, loaded, report, *log);
    SetFlashHardStopAction(
        [log, &watch]
        {
            log->WriteLine("second stop: ending at once");
            for (const auto& job : watch.Doing())
                log->WriteLine("summary: " + LogText(FromUtf8(job.first)) +
                               ": status 5: ended at once while " + LogText(FromUtf8(job.second)));
            log->WriteLine("exit status 5");
        });
    const int status = watch.Run();
    report.Summary(watch.Summaries(), status);
    wxLogMessage("shift ended: %d units", static_cast<int>(watch.Summaries().size()));
    wxLogMessage("exit status %d", status);
    CByteTrace::Stop();
    SetFlashHardStopAction(nullptr);
    delete wxLog::SetActiveTarget(nullptr);
    return status;
}
