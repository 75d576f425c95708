/*
 * Turns a signal, which can interrupt code at an arbitrary point, into ordinary callbacks by
 * passing it through a pipe as one byte. Start makes the pipe, then the detached reader thread,
 * then the handlers, so a caught signal finds the pipe open. The reader counts arrivals to choose
 * the callback.
 */
#include "SignalWatch.h"

#include <wx/app.h>

#ifndef _WIN32
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#endif

#ifdef _WIN32

void SignalWatch::Start(std::function<void(const wxString&)>, std::function<void(const wxString&)>)
{
}

#else

namespace
{
// The handler only writes the signal's number into a pipe (all it may do);
// the watcher thread reads it there.
int g_pipe[2] = {-1, -1};

extern "C" void OnSignal(int signo)
{
    // write may change errno while the interrupted code has yet to read its own value.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

wxString SignalName(int signo)
{
    switch (signo)
    {
    case SIGTERM:
        return wxT("SIGTERM");
    case SIGINT:
        return wxT("SIGINT");
    case SIGHUP:
        return wxT("SIGHUP");
    default:
        return wxString::Format(wxT("signal %d"), signo);
    }
}
} // namespace

void SignalWatch::Start(std::function<void(const wxString&)> onFirst,
                        std::function<void(const wxString&)> onSecond)
{
    // A repeated call stops here, as the read end is already open; if pipe fails, the signals keep
    // their earlier action.
    if (g_pipe[0] >= 0 || ::pipe(g_pipe) != 0)
        return;
    ::fcntl(g_pipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(g_pipe[1], F_SETFD, FD_CLOEXEC);
    std::thread(
        [onFirst, onSecond]
        {
            int count = 0;
            for (;;)
            {
                unsigned char byte = 0;
                const ssize_t n = ::read(g_pipe[0], &byte, 1);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n != 1)
                    return;
                const wxString name = SignalName(byte);
                // Without an application object even the first signal goes to onSecond, on this
                // thread.
                if (++count == 1 && wxTheApp != nullptr)
                    wxTheApp->CallAfter([onFirst, name] { onFirst(name); });
                else
                    onSecond(name);
            }
        })
        .detach();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Lets many system calls resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signo, &action, nullptr);
}

#endif
