#include "FlashStop.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#else
#include <unistd.h>
#endif

namespace
{
std::atomic<bool> g_stop{false};

#ifdef _WIN32
// Ctrl+C and Ctrl+Break reach a console program as control events, on a
// thread of their own; closing the console window ends it in any case.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (g_stop.exchange(true))
        std::_Exit(5);
    std::fputs(
        "\nrxx4-flash: stopping every unit after its current block (Ctrl+C again ends at once)\n",
        stderr);
    return TRUE;
}
} // namespace

void InstallFlashStopHandlers()
{
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}
#else

void OnStopSignal(int)
{
    if (g_stop.exchange(true))
        _exit(5);
    static const char note[] =
        "\nrxx4-flash: stopping every unit after its current block (Ctrl+C again ends at once)\n";
    const ssize_t written = write(STDERR_FILENO, note, sizeof note - 1);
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
}
#endif

bool FlashStopRequested()
{
    return g_stop.load();
}
