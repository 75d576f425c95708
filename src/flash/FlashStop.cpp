#include "FlashStop.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace
{
std::atomic<int> g_stops{0};
std::mutex g_actionLock;
std::function<void()> g_hardStopAction;

constexpr int kHardStopStatus = 5;
// How often the second stop is looked for: often enough for "at once", and
// rarely enough that a shift that only watches its ports costs next to no CPU.
constexpr auto kWatchSlice = std::chrono::milliseconds(50);

const char kNote[] = "\nrxx4-flash: stopping: a main firmware image under way and its settings "
                     "restore finish, nothing new begins (Ctrl+C again ends at once)\n";

// A second stop: the log gets why and what each unit was doing, then the
// process ends where it stands. Signal handlers cannot log; this thread can.
void WatchForHardStop()
{
    while (g_stops.load() < 2)
        std::this_thread::sleep_for(kWatchSlice);
    {
        std::lock_guard<std::mutex> lock(g_actionLock);
        if (g_hardStopAction)
            g_hardStopAction();
    }
    std::fflush(nullptr);
    std::_Exit(kHardStopStatus);
}

#ifdef _WIN32
// Ctrl+C and Ctrl+Break reach a console program as control events, on a
// thread of their own; closing the console window ends it in any case.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (g_stops.fetch_add(1) == 0)
        std::fputs(kNote, stderr);
    return TRUE;
}
} // namespace

void InstallFlashStopHandlers()
{
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    std::thread(WatchForHardStop).detach();
}
#else

void OnStopSignal(int)
{
    if (g_stops.fetch_add(1) != 0)
        return; // the watcher ends the process
    const ssize_t written = write(STDERR_FILENO, kNote, sizeof kNote - 1);
    (void)written;
}
} // namespace

void InstallFlashStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::thread(WatchForHardStop).detach();
}
#endif

bool FlashStopRequested()
{
    return g_stops.load() > 0;
}

void SetFlashHardStopAction(std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(g_actionLock);
    g_hardStopAction = std::move(action);
}
