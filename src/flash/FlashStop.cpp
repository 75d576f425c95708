#include "FlashStop.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace
{
std::atomic<bool> g_stop{false};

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

bool FlashStopRequested()
{
    return g_stop.load();
}
