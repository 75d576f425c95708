#pragma once

// The wizard's answer when the system asks it to end (SIGTERM, SIGINT,
// SIGHUP: a logout, a shutdown, kill, Ctrl+C in the terminal it was started
// from). Without it the process would vanish mid-run with no line in its log.
//
// The first signal is handed to the GUI thread (onFirst, through the
// application's CallAfter), which closes the wizard as a confirmed exit does:
// the log says why, sums up the run and gives the exit status. A second
// signal, when the GUI thread has not managed to end the run by then, is
// handled on the watcher thread (onSecond), which must only log and end the
// process.
//
// POSIX only; on Windows Start does nothing (a console close reaches the
// wizard as a close of its window).
//
// Threads: Start on the GUI thread, once, after the log targets exist.

#include <wx/string.h>

#include <functional>

namespace SignalWatch
{
// Installs the handlers and starts the watcher thread (it lives until the
// process ends). Each callback gets the signal's name ("SIGTERM").
void Start(std::function<void(const wxString&)> onFirst,
           std::function<void(const wxString&)> onSecond);
} // namespace SignalWatch
