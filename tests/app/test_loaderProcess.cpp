// The real program: rxx4-loader starts on the display, writes log.txt into its
// working directory and ends with status 0 when its window is closed the way a
// window manager closes it (WM_DELETE_WINDOW).

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* const WIZARD_TITLE = "RXX4 Firmware Loader";

bool HasTitle(Display* display, Window window, const char* title)
{
    XTextProperty name;
    // A window without a name counts as not matching; the root's children include such windows.
    if (XGetWMName(display, window, &name) == 0 || name.value == nullptr)
        return false;
    const bool same = std::strcmp(reinterpret_cast<const char*>(name.value), title) == 0;
    XFree(name.value);
    return same;
}

// IsViewable also requires every ancestor to be mapped, so a window that exists but is not shown
// yet does not count.
bool IsShownOnScreen(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// The viewable top-level window of the given title owned by pid, or 0. Without
// a window manager, top-level windows are children of the root.
Window FindWindow(Display* display, const char* title, pid_t pid)
{
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0)
        return 0;
    // The process id tells this run's window from one with the same title that belongs to another
    // process.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        if (!HasTitle(display, children[i], title) || !IsShownOnScreen(display, children[i]))
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr)
        {
            // Xlib hands out items of format 32 as C longs, which have 8 bytes on 64-bit Linux, so
            // the value is read as unsigned long before it is narrowed to pid_t.
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
                found = children[i];
            XFree(data);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Asks the program to close its window, as a window manager does, so that its own close handling
// runs. Killing the client would skip that.
void SendDeleteWindow(Display* display, Window window)
{
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Xlib buffers requests; without the flush the message could stay in this process while the
    // test waits for the child.
    XFlush(display);
}

// Waits for the child to end; its wait status, or -1 after timeoutMs.
int WaitForExit(pid_t pid, int timeoutMs)
{
    wxStopWatch clock;
    while (clock.Time() < timeoutMs)
    {
        int status = 0;
        // WNOHANG makes waitpid return 0 at once while the child runs, so the loop can keep its
        // time limit. A status is returned only after the child has been reaped.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        wxMilliSleep(20);
    }
    return -1;
}
} // namespace

// Runs the program as a child process: waits for its window, asks it to close, then judges the
// exit status and the log it left in a fresh directory.
TEST(LoaderProcess, StartsLogsAndExitsWithZeroWhenItsWindowIsClosed)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test runs under xvfb-run)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    const wxString logPath = ScratchFile("log.txt");
    // Converted before the fork, so the child has only chdir and execl left to do.
    const std::string directory(logPath.BeforeLast('/').utf8_str());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        if (chdir(directory.c_str()) == 0)
            execl(RXX4_LOADER_PATH, RXX4_LOADER_PATH, static_cast<char*>(nullptr));
        // Reached only when chdir or execl fails. _exit leaves without running the exit handlers
        // or flushing the output buffers copied from the test process. No window appears then, and
        // the wait below fails the test.
        _exit(127);
    }

    Window wizard = 0;
    wxStopWatch clock;
    while (wizard == 0 && clock.Time() < 30000)
    {
        // The child needs time to start and map its window, so the search is repeated every 50 ms
        // for up to 30 seconds.
        wizard = FindWindow(display, WIZARD_TITLE, pid);
        if (wizard == 0)
            wxMilliSleep(50);
    }
    if (wizard == 0)
    {
        kill(pid, SIGKILL);
        // Reaps the killed child, so that it does not stay behind as a zombie.
        WaitForExit(pid, 5000);
        XCloseDisplay(display);
        FAIL() << "the wizard window did not appear";
    }

    // On the welcome page the wizard closes without asking.
    SendDeleteWindow(display, wizard);
    const int status = WaitForExit(pid, 30000);
    if (status == -1)
        kill(pid, SIGKILL);
    XCloseDisplay(display);

    // The checks stand after the display is closed because a failing ASSERT leaves the test
    // function at once.
    ASSERT_NE(status, -1) << "the program did not end after its window was closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const wxString log = ReadFile(logPath);
    EXPECT_TRUE(log.StartsWith("[")) << log;
    EXPECT_NE(log.Find(wxString(": program start: ") + RXX4_LOADER_PATH), wxNOT_FOUND) << log;
}
