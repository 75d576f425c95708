// The byte trace: lines formatted by the port's thread, collected in memory,
// written out by a small thread of its own, so that a load at line speed is not
// slowed by a file write per chunk.
#include "CByteTrace.h"

#include "LogText.h"
#include "PlatformFile.h"

#include <wx/datetime.h>
#include <wx/log.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{

constexpr int kBytesPerLine = 16;
constexpr auto kWriteInterval = std::chrono::milliseconds(100);
// Far above what a serial line fills in 100 ms; beyond it (a file that takes no
// more data) lines are dropped and counted rather than eating memory.
constexpr size_t kMaxBuffered = 16 * 1024 * 1024;
// A FIFO's reader that takes nothing for this long has stopped.
constexpr int kStalledReaderMs = 1000;

struct TraceState
{
    std::atomic<bool> running{false};
    // Set by the writer when the file took no more: the trace has stopped and
    // the next feed (or Stop) logs it, once.
    std::atomic<bool> failureToLog{false};
    std::mutex mutex; // guards buffer, dropped, stop and failure
    std::condition_variable wake;
    std::string buffer;
    size_t dropped = 0;
    bool stop = false;
    std::string failure; // why the file took no more
    wxString path;       // for the failure's log line
    int fd = -1;         // the writer thread's alone while it runs
    std::thread writer;

    // Ends the writer after it has written out what is buffered, and closes
    // the file. Also at the end of the process, should nobody have stopped it.
    void Stop()
    {
        if (!writer.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            running.store(false);
            stop = true;
        }
        wake.notify_one();
        writer.join();
        PlatformFile::Close(fd);
        fd = -1;
    }
    ~TraceState() { Stop(); }
};

TraceState& State()
{
    static TraceState state;
    return state;
}

// Writes all of text; false with why set when the file takes no more (a full
// disk, /dev/full, a FIFO whose reader stopped reading for a second).
bool WriteAllOf(int fd, const std::string& text, std::string& why)
{
    size_t done = 0;
    while (done < text.size())
    {
        const long n = PlatformFile::Write(fd, text.data() + done, text.size() - done);
        if (n > 0)
        {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
        {
            if (PlatformFile::WaitWritable(fd, kStalledReaderMs))
                continue;
            why = "the reader takes no more";
            return false;
        }
        why = n < 0 ? std::strerror(errno) : "nothing written";
        return false;
    }
    return true;
}

// False once the file took no more; the trace then stops.
bool WriteOut(TraceState& st, std::string& text, size_t dropped)
{
    if (dropped > 0)
    {
        char note[96];
        std::snprintf(note, sizeof note, "(trace: %zu lines dropped, the file took no more)\n",
                      dropped);
        text += note;
    }
    std::string why;
    const bool written = text.empty() || WriteAllOf(st.fd, text, why);
    text.clear();
    if (written)
        return true;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.failure = why;
        st.running.store(false);
        st.buffer.clear();
    }
    st.failureToLog.store(true);
    return false;
}

void WriterLoop(TraceState& st)
{
    std::string text;
    bool writing = true;
    for (;;)
    {
        size_t dropped = 0;
        bool stop = false;
        {
            std::unique_lock<std::mutex> lock(st.mutex);
            st.wake.wait_for(lock, kWriteInterval, [&] { return st.stop; });
            text.swap(st.buffer);
            dropped = st.dropped;
            st.dropped = 0;
            stop = st.stop;
        }
        if (writing)
            writing = WriteOut(st, text, dropped);
        text.clear();
        if (stop)
            return;
    }
}

// Logs, once, that the file took no more. Called by the feeds (on the ports'
// threads, whose log lines reach log.txt at once) and by Stop.
void ReportFailure()
{
    TraceState& st = State();
    if (!st.failureToLog.load(std::memory_order_relaxed) || !st.failureToLog.exchange(false))
        return;
    wxString path;
    std::string why;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        path = st.path;
        why = st.failure;
    }
    wxLogMessage("byte trace to %s failed: %s; the trace stops", LogText(path),
                 wxString::FromUTF8(why.c_str()));
}

void Append(const std::string& lines)
{
    TraceState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!st.running.load(std::memory_order_relaxed))
        return;
    if (st.buffer.size() + lines.size() > kMaxBuffered)
    {
        ++st.dropped;
        return;
    }
    st.buffer += lines;
}

long long MsSince(CByteTrace::Clock::time_point openedAt)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(CByteTrace::Clock::now() -
                                                                 openedAt)
        .count();
}

std::string EventLine(long long ms, const wxString& port, const char* what)
{
    char head[32];
    std::snprintf(head, sizeof head, "%8lld ", ms);
    return head + std::string(port.utf8_str()) + " " + what + "\n";
}

} // namespace

bool CByteTrace::Start(const wxString& path, wxString& why)
{
    Stop();
    // The open does not wait: a FIFO with no reader refuses it at once (ENXIO).
    const int fd = PlatformFile::OpenForAppending(path);
    if (fd < 0)
    {
        const int error = errno;
        why = error == ENXIO ? wxString(wxS("a FIFO with no reader"))
                             : wxString::FromUTF8(std::strerror(error));
        return false;
    }
    // A regular file is the usual trace; a FIFO someone reads, a terminal or
    // /dev/null are plainly meant as well. Anything else (a block device) is
    // no place for a trace.
    PlatformFile::Info st = {};
    if (PlatformFile::StatOpen(fd, st) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
    {
        PlatformFile::Close(fd);
        why = wxS("not a regular file");
        return false;
    }
    const std::string start =
        "trace start " + std::string(wxDateTime::Now().FormatISOCombined(' ').utf8_str()) + "\n";
    std::string failure;
    if (!WriteAllOf(fd, start, failure))
    {
        PlatformFile::Close(fd);
        why = wxString::FromUTF8(failure.c_str());
        return false;
    }
    TraceState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.fd = fd;
        state.path = path;
        state.failure.clear();
        state.buffer.clear();
        state.dropped = 0;
        state.stop = false;
        state.running.store(true);
    }
    state.failureToLog.store(false);
    state.writer = std::thread(WriterLoop, std::ref(state));
    return true;
}

void CByteTrace::Stop()
{
    State().Stop();
    ReportFailure();
}

bool CByteTrace::IsRunning()
{
    return State().running.load(std::memory_order_relaxed);
}

void CByteTrace::PortOpened(const wxString& port, int bitRate)
{
    if (!IsRunning())
        return ReportFailure();
    char what[48];
    std::snprintf(what, sizeof what, "open %d bit/s", bitRate);
    Append(EventLine(0, port, what));
}

void CByteTrace::PortSpeed(const wxString& port, Clock::time_point openedAt, int bitRate)
{
    if (!IsRunning())
        return ReportFailure();
    char what[48];
    std::snprintf(what, sizeof what, "speed %d bit/s", bitRate);
    Append(EventLine(MsSince(openedAt), port, what));
}

void CByteTrace::PortClosed(const wxString& port, Clock::time_point openedAt)
{
    if (!IsRunning())
        return ReportFailure();
    Append(EventLine(MsSince(openedAt), port, "close"));
}

void CByteTrace::PortBytes(const wxString& port, Clock::time_point openedAt, Direction direction,
                           const unsigned char* data, int length)
{
    if (!IsRunning())
        return ReportFailure();
    if (data == nullptr || length <= 0)
        return;
    Append(FormatBytes(MsSince(openedAt), std::string(port.utf8_str()), direction, data, length));
}

std::string CByteTrace::FormatBytes(long long ms, const std::string& port, Direction direction,
                                    const unsigned char* data, int length)
{
    static const char kHex[] = "0123456789ABCDEF";
    char head[32];
    std::snprintf(head, sizeof head, "%8lld ", ms);
    const std::string prefix = head + port + (direction == Direction::Sent ? " -> " : " <- ");
    std::string out;
    if (data == nullptr || length <= 0)
        return out;
    out.reserve(static_cast<size_t>((length + kBytesPerLine - 1) / kBytesPerLine) *
                (prefix.size() + 4 * kBytesPerLine + 3));
    for (int start = 0; start < length; start += kBytesPerLine)
    {
        const int count = std::min(kBytesPerLine, length - start);
        out += prefix;
        for (int i = 0; i < kBytesPerLine; ++i)
        {
            if (i < count)
            {
                const unsigned char b = data[start + i];
                out += kHex[b >> 4];
                out += kHex[b & 0x0F];
            }
            else
                out += "  "; // keeps the text column in place on a short line
            out += ' ';
        }
        out += ' ';
        for (int i = 0; i < count; ++i)
        {
            const unsigned char b = data[start + i];
            out += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
        }
        out += '\n';
    }
    return out;
}
