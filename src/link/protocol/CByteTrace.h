#pragma once

// The byte trace: every byte that any serial port of the process sends or
// receives, written to a text file for field diagnosis ("-trace FILE").
//
// One trace per process. The application starts it once, before any port is
// opened, and stops it at the end; every CComPort feeds it: a line when it is
// opened (with its bit rate), changes speed or is closed, and the bytes it
// writes and the bytes it receives as they come from the device (not as its
// callers take them from its read-ahead buffer).
//
// Line format (one event per line, at most 16 bytes per line; the hexadecimal
// column is padded to 16 bytes, so the text column stays in place):
//        0 /dev/ttyUSB0 open 115200 bit/s
//      112 /dev/ttyUSB0 -> 0D 4D 61 69 6E 2E 4D 6F 64 65 6C 3F 0D           .Main.Model?.
//      131 /dev/ttyUSB0 <- 4D 61 69 6E 2E 4D 6F 64 65 6C 3D 52 35 31 34 0D  Main.Model=R514.
//     5120 /dev/ttyUSB0 speed 9600 bit/s
//     9034 /dev/ttyUSB0 close
// where the first column counts the milliseconds since that port was opened, "->" is sent
// and "<-" received, and the text column shows printable ASCII as it is and
// every other byte as ".". The file is appended to; each trace begins with a
// line "trace start <local date and time>".
//
// Cost: when no trace runs, a feed is one atomic load. When one runs, a feed
// formats its lines and appends them to a memory buffer under a mutex; a
// background thread writes the buffer out at least every 100 ms and on Stop,
// so the port's threads make no system call for the trace.
//
// Threads: the feeds may be called from any thread; Start and Stop from one
// thread at a time (the GUI thread), not while another Start or Stop runs.

#include <wx/string.h>

#include <chrono>
#include <string>

class CByteTrace
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Direction
    {
        Sent,
        Received
    };

    // Starts the trace into path (appending; created when missing). A running
    // trace is stopped first. The open never waits: a FIFO with no reader is
    // refused ("a FIFO with no reader"). Taken are a regular file and what a
    // trace to it is plainly meant for: a FIFO that someone reads, a terminal,
    // /dev/null; anything else is refused ("not a regular file"). False when
    // the file is refused or cannot be opened; why then holds the reason and no
    // trace runs.
    //
    // When the file later takes no more (a full disk, a FIFO's reader that
    // stopped reading for a second), the trace stops and the next feed or Stop
    // logs "byte trace to <path> failed: <reason>; the trace stops", once.
    static bool Start(const wxString& path, wxString& why);
    // Writes out everything buffered, ends the background thread and closes the
    // file. No effect when no trace runs.
    static void Stop();
    static bool IsRunning();

    // Feeds. openedAt is when the port was opened (the time base of its lines).
    static void PortOpened(const wxString& port, int bitRate);
    static void PortSpeed(const wxString& port, Clock::time_point openedAt, int bitRate);
    static void PortClosed(const wxString& port, Clock::time_point openedAt);
    static void PortBytes(const wxString& port, Clock::time_point openedAt, Direction direction,
                          const unsigned char* data, int length);

    // The lines PortBytes makes (for tests and the feed itself): one per 16
    // bytes, each ended by "\n".
    static std::string FormatBytes(long long ms, const std::string& port, Direction direction,
                                   const unsigned char* data, int length);
};
