/*
 * Runs the loader as a forked child and watches it from three sides: its X windows, its log file
 * and its process state. Windows are found by walking the root's children and matching the process
 * id they carry, and input goes back as client messages and faked key events. The waits are
 * polling loops with a deadline that look before they give up, so a zero timeout still gets one
 * look. The process id stays positive until WaitForExit collects the child, and the other methods
 * and the destructor go by that.
 */
#include "LoaderProcess.h"

#include "FullFolder.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace rxx4test
{

namespace
{

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string WindowTitle(Display* display, Window window)
{
    XTextProperty name;
    if (XGetWMName(display, window, &name) == 0 || name.value == nullptr)
        return std::string();
    std::string title(reinterpret_cast<const char*>(name.value));
    XFree(name.value);
    return title;
}

bool IsOnScreen(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

pid_t WindowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Stays -1 for a window without the property. That matches no program, as the callers look for
    // windows only while their process id is positive.
    pid_t pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr)
    {
        // Xlib hands out 32-bit property items as an array of unsigned long, whatever the size of
        // long, hence the cast below.
        if (items == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The viewable top-level windows of a process.
std::vector<Window> ProcessWindows(Display* display, pid_t pid)
{
    std::vector<Window> windows;
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0)
        return windows;
    for (unsigned int i = 0; i < count; ++i)
    {
        // The X server lists children from the bottom of the stack to the top, so of two windows
        // with the same title FindWindow returns the lower one.
        if (IsOnScreen(display, children[i]) && WindowPid(display, children[i]) == pid)
            windows.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return windows;
}

// The program's windows come and go while a test looks at them: a window that
// is gone between the listing and the question about it is no failure.
int IgnoreXError(Display*, XErrorEvent*)
{
    // Xlib's default handler would end the test process here. With this one the failing call just
    // reports failure, which the helpers above turn into an empty title, "not on screen" or -1.
    return 0;
}

// Whether the child has ended, without collecting its status.
bool HasEnded(pid_t pid)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // WNOWAIT leaves the child to be collected by WaitForExit, which needs its status. While the
    // child runs, waitid succeeds and si_pid stays 0; an error counts as ended, so that a wait
    // cannot hang on it.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid == pid;
}

} // namespace

LoaderProcess::LoaderProcess(const std::vector<std::string>& args, const Environment& env,
                             const std::string& fullFolder)
{
    char pattern[] = "/tmp/rxx4-loader-e2e-XXXXXX";
    const char* made = mkdtemp(pattern);
    // On this early return and the next one no child is started, m_pid stays -1 and IsRunning() is
    // false.
    if (made == nullptr)
        return;
    m_dir = made;
    XSetErrorHandler(IgnoreXError);
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr)
        return;

    std::vector<std::string> words{RXX4_LOADER_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change from here until execv.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Prepared before the fork: the child only calls setenv.
    Environment environment{{"RXX4_PORTS", ""}};
    for (const auto& variable : env)
    {
        // Replaces the empty default in place, so the variable is in the list once.
        if (variable.first == "RXX4_PORTS")
            environment[0].second = variable.second;
        else
            environment.push_back(variable);
    }

    m_pid = fork();
    if (m_pid == 0)
    {
        for (const auto& variable : environment)
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        // The child leaves with _exit, which runs none of the exit handlers and flushes none of
        // the buffers it inherited from the test. Status 126 means that the folder could not be
        // mounted, 127 that chdir or execv failed.
        if (!fullFolder.empty() && !MountFullFolder(fullFolder))
            _exit(126);
        if (chdir(m_dir.c_str()) == 0)
            execv(RXX4_LOADER_PATH, argv.data());
        _exit(127);
    }
}

LoaderProcess::~LoaderProcess()
{
    if (m_pid > 0)
    {
        // The child is killed and collected before its folder is removed, so it cannot write there
        // during the removal. After WaitForExit has collected it, m_pid is -1 and this is skipped.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_display != nullptr)
        XCloseDisplay(m_display);
    std::error_code ignored;
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir, ignored);
}

Window LoaderProcess::FindWindow(const std::string& title) const
{
    if (!IsRunning())
        return 0;
    for (Window window : ProcessWindows(m_display, m_pid))
    {
        if (WindowTitle(m_display, window) == title)
            return window;
    }
    return 0;
}

void LoaderProcess::NoteTitles()
{
    if (!IsRunning())
        return;
    for (Window window : ProcessWindows(m_display, m_pid))
    {
        const std::string title = WindowTitle(m_display, window);
        if (std::find(m_titlesSeen.begin(), m_titlesSeen.end(), title) == m_titlesSeen.end())
            m_titlesSeen.push_back(title);
    }
}

Window LoaderProcess::WaitForWindow(const std::string& title, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsRunning())
    {
        NoteTitles();
        if (Window window = FindWindow(title))
            return window;
        // IsRunning() remains true for a child that has ended but is not collected; without
        // HasEnded the loop would run on to the deadline.
        if (std::chrono::steady_clock::now() >= end || HasEnded(m_pid))
            break;
        Sleep(50);
    }
    return 0;
}

void LoaderProcess::Close(Window window) const
{
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // This only asks the window to close. The program may answer with a question, so callers wait
    // for the next window or the exit.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

void LoaderProcess::TypeKeys(Window window, const std::vector<std::string>& keys) const
{
    // Without a window manager nobody hands out the focus: take it for the window.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    // The server has to handle the focus change, and the program gets a moment to notice it,
    // before the first key is sent.
    XSync(m_display, False);
    Sleep(200);
    for (const std::string& key : keys)
    {
        // "alt+n": the modifiers held down around the last key.
        std::vector<KeyCode> codes;
        for (size_t start = 0;;)
        {
            // Splits the key at each plus sign: in "ctrl+shift+l" the signs are at 4 and 10, which
            // gives Control_L, Shift_L and "l". The last part has no sign after it and ends the
            // loop.
            const size_t plus = key.find('+', start + 1);
            std::string name = key.substr(start, plus == std::string::npos ? plus : plus - start);
            if (name == "alt")
                name = "Alt_L";
            else if (name == "ctrl")
                name = "Control_L";
            else if (name == "shift")
                name = "Shift_L";
            codes.push_back(XKeysymToKeycode(m_display, XStringToKeysym(name.c_str())));
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
        for (KeyCode code : codes)
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        // Released in reverse order, so the modifiers are still down when the last key goes up.
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            XTestFakeKeyEvent(m_display, *code, False, CurrentTime);
        XSync(m_display, False);
        Sleep(200);
    }
}

bool LoaderProcess::AcceptAgreement()
{
    const Window agreement = WaitForWindow("License Agreement");
    if (agreement == 0)
        return false;
    TypeKeys(agreement, {"Tab", "space"});
    // True means that the keys were sent, not that the window has closed.
    return true;
}

bool LoaderProcess::WaitForExit(int* status, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pid > 0)
    {
        int raw = 0;
        if (waitpid(m_pid, &raw, WNOHANG) == m_pid)
        {
            // The process id is free for reuse once collected; forgetting it keeps the destructor
            // from killing a stranger and makes IsRunning() false.
            m_pid = -1;
            if (status != nullptr)
                *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Titles are noted here too, so that windows which appear while the program is closing
        // show up in TitlesSeen().
        NoteTitles();
        Sleep(20);
    }
    return false;
}

std::vector<std::string> LoaderProcess::OpenFiles() const
{
    std::vector<std::string> files;
    const std::string folder = "/proc/" + std::to_string(m_pid) + "/fd";
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list; that is the case
    // after WaitForExit, when m_pid is -1.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        // A descriptor may be closed between the listing and this read; it is then left out.
        std::error_code ignored;
        const auto target = std::filesystem::read_symlink(entry.path(), ignored);
        if (!ignored)
            files.push_back(target.string());
    }
    return files;
}

std::vector<std::string> LoaderProcess::LogMessages() const
{
    std::vector<std::string> messages;
    std::ifstream log(m_dir + "/log.txt");
    std::string line;
    while (std::getline(log, line))
    {
        // The text starts three characters after the bracket, past "]: ". Lines without a stamp
        // are kept whole, and a missing log gives an empty list.
        const size_t stamp = line.find("]: ");
        messages.push_back(line[0] == '[' && stamp != std::string::npos ? line.substr(stamp + 3)
                                                                        : line);
    }
    return messages;
}

bool LoaderProcess::WaitForLogMessage(const std::string& message, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const std::vector<std::string> log = LogMessages();
        if (std::find(log.begin(), log.end(), message) != log.end())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        Sleep(50);
    }
}

std::string WriteTestFile(const std::string& folder, const std::string& name,
                          const std::string& content)
{
    const std::string path = folder + "/" + name;
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

bool LoaderProcess::HasLogMessage(const std::string& message) const
{
    const std::vector<std::string> log = LogMessages();
    return std::find(log.begin(), log.end(), message) != log.end();
}

std::string LoaderProcess::LogMessageStartingWith(const std::string& prefix) const
{
    for (const std::string& line : LogMessages())
    {
        if (line.rfind(prefix, 0) == 0)
            return line;
    }
    return "";
}

bool LoaderProcess::PressNextUntilLogged(Window wizard, const std::string& prefix)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // The key is pressed before the log is looked at, so a matching line from earlier still
        // costs one press and then returns true. Each attempt takes about 2.4 seconds, 400 ms in
        // TypeKeys and 20 looks 100 ms apart, so giving up takes some 12 seconds.
        TypeKeys(wizard, {"alt+n"});
        for (int waited = 0; waited < 2000; waited += 100)
        {
            if (!LogMessageStartingWith(prefix).empty())
                return true;
            Sleep(100);
        }
    }
    return false;
}

} // namespace rxx4test
