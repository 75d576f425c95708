/*
 * Forks the flashing program into a scratch folder and lets a test wait for it, signal it, type to
 * it and read what it wrote. Output takes one of two paths: on a pseudo-terminal, Drain moves
 * bytes from the non-blocking master descriptor into m_terminalText; otherwise the child writes
 * files that are read afresh on each call. m_pid is positive only while there is a child to reap,
 * and Wait, Signal and the destructor rely on that. Results must be read before the object goes,
 * since its destructor removes the folder.
 */
#include "FlashProcess.h"

#include "FullFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace rxx4test
{

namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string MakeScratch()
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/rxx4-flash-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "/tmp";
}

constexpr uid_t kNobody = 65534;

// Runs in the forked child and never returns. Failures leave through _exit, so the copied test
// program neither runs its exit handlers nor flushes buffers it shares with the parent. Wait then
// reports 126 (mount or change of user failed) or 127 (chdir or execv failed) like a status of the
// program itself.
[[noreturn]] void Exec(const std::string& dir, const std::vector<std::string>& args,
                       const FlashProcess::Environment& env, bool asNobody,
                       const FlashProcess::FullFolder& full)
{
    if (!full.name.empty() && !MountFullFolder(dir + "/" + full.name))
        _exit(126);
    const std::string work = full.workIn ? dir + "/" + full.name : dir;
    if (chdir(work.c_str()) != 0)
        _exit(127);
    // Groups go first and the user last: once setuid has given up root, the process may no longer
    // change its groups.
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
        _exit(126);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    setenv("RXX4_PORTS", "", 1);
    setenv("TERM", "xterm", 1); // as in a technician's shell; a test may say otherwise
    // Set after the defaults and with overwrite on, so a test's pair such as {"TERM", "dumb"}
    // replaces the value above.
    for (const auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(FlashPath()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(FlashPath(), argv.data());
    _exit(127);
}

} // namespace

const char* FlashPath()
{
    return RXX4_FLASH_PATH;
}

const std::string& ExampleImages()
{
    // The lambda runs on the first call only. A failed export leaves an empty string, which is
    // kept too, so the export is not tried again.
    static const std::string dir = []
    {
        const std::string made = MakeScratch();
        const std::string command =
            std::string(RXX4_EXPORT_IMAGES_PATH) + " " + made + "/images >/dev/null";
        if (std::system(command.c_str()) != 0)
            return std::string();
        return made + "/images";
    }();
    return dir;
}

FlashProcess::FlashProcess(const std::vector<std::string>& args, const Environment& env,
                           bool onTerminal, int columns, bool asNobody, const FullFolder& full)
    : m_dir(MakeScratch())
{
    // mkdtemp makes the folder accessible to its owner only; without this the program, running as
    // nobody, could not create its files there.
    if (asNobody)
        (void)!chown(m_dir.c_str(), kNobody, kNobody);
    if (onTerminal)
    {
        winsize size = {};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        // forkpty puts the child's standard input, output and error all on the terminal, so error
        // text arrives in m_terminalText and not in the file that Errors reads.
        m_pid = forkpty(&m_master, nullptr, nullptr, &size);
        if (m_pid == 0)
            Exec(m_dir, args, env, asNobody, full);
        // Drain reads until nothing is left; on a blocking descriptor its last read would hang.
        if (m_master >= 0)
            fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        return;
    }
    m_pid = fork();
    if (m_pid == 0)
    {
        const int out = open((m_dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((m_dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        Exec(m_dir, args, env, asNobody, full);
    }
}

FlashProcess::~FlashProcess()
{
    if (m_pid > 0)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_master >= 0)
        close(m_master);
    const std::string command = "rm -rf '" + m_dir + "'";
    // Only a folder made by mkdtemp is removed. When MakeScratch fell back to "/tmp", the prefix
    // does not match and the folder stays.
    if (m_dir.rfind("/tmp/rxx4-flash-test-", 0) == 0)
        (void)!std::system(command.c_str());
}

// Waits up to timeoutMs for the first bytes, then takes all that is ready; 0 means no waiting.
// After the child has closed its side, read returns 0 or an error, which ends the loop as well.
void FlashProcess::Drain(int timeoutMs)
{
    if (m_master < 0)
        return;
    pollfd fd = {m_master, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            return;
        m_terminalText.append(buffer, static_cast<size_t>(got));
    }
}

int FlashProcess::Wait(int timeoutMs)
{
    if (m_pid <= 0)
        return m_status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid)
        {
            m_pid = -1;
            // Text written just before the end can still sit in the terminal, so it is collected
            // before the status is returned.
            Drain(0);
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return m_status;
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
            return -1;
        }
        // The terminal must be emptied during the wait: its buffer is limited, and a child that
        // fills it would block in write and never end.
        if (m_master >= 0)
            Drain(20);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FlashProcess::Signal(int signal) const
{
    if (m_pid > 0)
        kill(m_pid, signal);
}

void FlashProcess::Type(const std::string& text) const
{
    if (m_master >= 0)
        (void)!write(m_master, text.data(), text.size());
}

// Searches the whole output from its start, so text that came before the call counts at once. The
// search precedes the deadline check, so even a timeout of 0 looks once.
bool FlashProcess::WaitForOutput(const std::string& part, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Output().find(part) == std::string::npos)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (m_master >= 0)
            Drain(50);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string FlashProcess::Output()
{
    if (m_master >= 0)
    {
        Drain(0);
        return m_terminalText;
    }
    return ReadFile(m_dir + "/stdout");
}

std::string FlashProcess::Errors() const
{
    return ReadFile(m_dir + "/stderr");
}

std::string FlashProcess::Log() const
{
    return ReadFile(m_dir + "/log.txt");
}

std::vector<std::string> FlashProcess::OutputLines()
{
    std::vector<std::string> lines;
    std::stringstream text(Output());
    std::string line;
    // getline removes only the "\n"; a "\r" that the terminal put before it stays in the line.
    while (std::getline(text, line))
        lines.push_back(line);
    return lines;
}

int RunFlash(const std::vector<std::string>& args, std::string* out, std::string* err,
             std::string* log, int timeoutMs)
{
    FlashProcess flash(args);
    const int status = flash.Wait(timeoutMs);
    if (out != nullptr)
        *out = flash.Output();
    if (err != nullptr)
        *err = flash.Errors();
    if (log != nullptr)
        *log = flash.Log();
    return status;
}

} // namespace rxx4test
