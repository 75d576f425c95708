/*
 * Runs the simulated unit as a child process and follows it through two files in its folder: the
 * link, which shows that it is up, and the event log. Both constructors end in Start(), which
 * forks and waits for the link. The event methods call Refresh() first, which moves new log lines
 * into m_cache; the const methods share that cache. PowerCycle() and SwitchOver() only send
 * signals, so their effect has to be awaited in the log. Stop() reaps the child and must run
 * before the folder is removed.
 */
#include "SimUnit.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef RXX4_UNIT_SIM_PATH
#error "RXX4_UNIT_SIM_PATH must name the rxx4-unit-sim executable"
#endif

namespace rxx4test
{
namespace
{
using Clock = std::chrono::steady_clock;

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// lstat looks at the link itself, so a link whose target has gone still counts as existing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
} // namespace

SimUnit::SimUnit(const std::vector<std::string>& args)
{
    Start(args);
}

// The folder has to be made here, before Start(), because WriteFile() puts the scenario into it.
// Start() then finds m_dir set and uses the same folder.
SimUnit::SimUnit(const nlohmann::json& scenario, const std::vector<std::string>& args)
{
    char tmpl[] = "/tmp/rxx4-sim-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir == nullptr)
        return;
    m_dir = dir;
    std::vector<std::string> all{"--scenario", WriteFile("scenario.json", scenario.dump(2))};
    all.insert(all.end(), args.begin(), args.end());
    Start(all);
}

SimUnit::~SimUnit()
{
    Stop();
    if (!m_dir.empty())
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

void SimUnit::Start(const std::vector<std::string>& args)
{
    if (m_dir.empty())
    {
        char tmpl[] = "/tmp/rxx4-sim-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        if (dir == nullptr)
            return;
        m_dir = dir;
    }
    m_link = m_dir + "/unit";
    m_events = m_dir + "/events.jsonl";

    std::vector<std::string> argv{RXX4_UNIT_SIM_PATH, "--link", m_link, "--events", m_events};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    // Prepared before fork: a test process may have threads, and the child must
    // not allocate before it execs.
    const std::string logPath = m_dir + "/sim.log";

    m_pid = fork();
    if (m_pid == 0)
    {
        // A test that dies (crash, ctest time-out) takes its unit with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The unit's own messages go to <dir>/sim.log, not into the test output.
        const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
        {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        execv(cargv[0], cargv.data());
        // 127 tells a failed execv apart in the exit status; _exit leaves the copied exit handlers
        // and buffers of the test alone.
        _exit(127);
    }
    if (m_pid < 0)
        return;

    // The wait ends in one of three ways: the link exists; the child has ended and is reaped here,
    // with m_pid back at -1; or the time is up and the child stays for Stop() to end.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline)
    {
        if (Exists(m_link))
            return;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_pid = -1;
            return;
        }
        SleepMs(10);
    }
}

bool SimUnit::IsRunning() const
{
    if (m_pid <= 0)
        return false;
    // Looks without reaping, so that Stop() still sees how the unit ended.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0 && Exists(m_link);
}

std::string SimUnit::WriteFile(const std::string& name, const std::string& content) const
{
    const std::string path = m_dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path;
}

std::vector<SimUnit::Event> SimUnit::Events() const
{
    Refresh();
    return m_cache;
}

size_t SimUnit::EventCount() const
{
    Refresh();
    return m_cache.size();
}

// Reads from m_readUpTo to the end of the file, but moves on only past complete lines. If 50 new
// bytes have their last line end at index 29, pos becomes 30, and the other 20 bytes are read
// again next time.
void SimUnit::Refresh() const
{
    std::ifstream in(m_events, std::ios::binary);
    if (in)
    {
        in.seekg(static_cast<std::streamoff>(m_readUpTo));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t pos = 0;
        for (;;)
        {
            const size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                break; // a line still being written
            // The last argument turns exceptions off: a line that is no JSON comes back as
            // discarded. It is skipped for good and takes no index in m_cache.
            Event ev = Event::parse(text.begin() + static_cast<long>(pos),
                                    text.begin() + static_cast<long>(end), nullptr, false);
            if (!ev.is_discarded())
                m_cache.push_back(std::move(ev));
            pos = end + 1;
        }
        m_readUpTo += pos;
    }
}

std::vector<SimUnit::Event> SimUnit::EventsNamed(const std::string& name) const
{
    Refresh();
    std::vector<Event> named;
    for (auto& ev : m_cache)
        if (ev.value("event", "") == name)
            named.push_back(ev);
    return named;
}

bool SimUnit::WaitForEvent(const std::string& name, int timeoutMs, Event* found,
                           const Predicate& pred, size_t fromIndex) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // The log is read before the time is checked, so a timeoutMs of 0 still looks once. For an
        // event that follows an action, take EventCount() before the action and pass it as
        // fromIndex.
        Refresh();
        for (size_t i = fromIndex; i < m_cache.size(); ++i)
        {
            const Event& ev = m_cache[i];
            if (ev.value("event", "") == name && (!pred || pred(ev)))
            {
                if (found != nullptr)
                    *found = ev;
                return true;
            }
        }
        if (Clock::now() >= deadline)
            return false;
        SleepMs(20);
    }
}

bool SimUnit::PowerCycle() const
{
    // The check of m_pid matters: kill with -1 would signal every process the user may signal.
    return m_pid > 0 && kill(m_pid, SIGUSR1) == 0;
}

bool SimUnit::SwitchOver() const
{
    return m_pid > 0 && kill(m_pid, SIGUSR2) == 0;
}

// A second call returns false, as m_pid is then -1; so does a call after a failed start.
bool SimUnit::Stop()
{
    if (m_pid <= 0)
        return false;
    kill(m_pid, SIGTERM);
    int status = 0;
    bool exited = false;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline)
    {
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno == ECHILD))
        {
            // Only a child reaped here has a status that can be judged; with ECHILD there is none.
            exited = r == m_pid;
            break;
        }
        SleepMs(10);
    }
    if (!exited)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    // A unit that had to be killed gives false, whatever its status.
    return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !Exists(m_link);
}

} // namespace rxx4test
