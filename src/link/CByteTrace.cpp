// The byte trace: lines formatted by the port's thread, collected in memory,
// written out by a small thread of its own, so that a load at line speed is not
// slowed by a file write per chunk.
#include "CByteTrace.h"

#include <wx/datetime.h>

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

// The one trace of the process. Port threads add to buffer under the mutex; the writer swaps it
// out and does its file work without the lock, so a slow disk does not hold up a port.
struct TraceState
{
    // Changed under the mutex, yet atomic so that ports can test it without locking.
    std::atomic<bool> running{false};
    std::mutex mutex; // guards buffer, dropped and stop
    // Signalled only to stop; new lines wait for the writer's next timed pass.
    std::condition_variable wake;
    std::string buffer;
    size_t dropped = 0;
    bool stop = false;
    std::FILE* file = nullptr; // the writer thread's alone while it runs
    // Joinable from Start until Stop, which is how Stop knows there is something to end.
    std::thread writer;

    // Ends the writer after it has written out what is buffered, and closes
    // the file. Also at the end of the process, should nobody have stopped it.
    void Stop()
    {
        if (!writer.joinable())
            return;
        {
            // Clearing running under the lock draws a clear line: an Append either got its text in
            // before the writer's last swap, or sees false and adds nothing.
            std::lock_guard<std::mutex> lock(mutex);
            running.store(false);
            stop = true;
        }
        wake.notify_one();
        // Must come before the close, because the writer's last pass still uses file.
        writer.join();
        std::fclose(file);
        file = nullptr;
    }
    ~TraceState() { Stop(); }
};

TraceState& State()
{
    static TraceState state;
    return state;
}

void WriteOut(TraceState& st, std::string& text, size_t dropped)
{
    if (dropped > 0)
    {
        char note[96];
        std::snprintf(note, sizeof note, "(trace: %zu lines dropped, the file took no more)\n",
                      dropped);
        text += note;
    }
    if (!text.empty())
    {
        std::fwrite(text.data(), 1, text.size(), st.file);
        std::fflush(st.file);
    }
    text.clear();
}

void WriterLoop(TraceState& st)
{
    std::string text;
    for (;;)
    {
        size_t dropped = 0;
        bool stop = false;
        {
            std::unique_lock<std::mutex> lock(st.mutex);
            // Only stop ends the wait early; otherwise it lasts kWriteInterval.
            st.wake.wait_for(lock, kWriteInterval, [&] { return st.stop; });
            // WriteOut left text empty, so the swap empties buffer without copying and the lock is
            // held only briefly.
            text.swap(st.buffer);
            dropped = st.dropped;
            st.dropped = 0;
            // Read under the same lock as the swap. Since running is already false when stop is
            // set, the pass that sees stop also holds the last lines.
            stop = st.stop;
        }
        WriteOut(st, text, dropped);
        if (stop)
            return;
    }
}

void Append(const std::string& lines)
{
    TraceState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    // Tested again under the lock, since Stop may have run after the caller's own IsRunning check.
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
    // Ends an earlier trace first, since assigning to a joinable std::thread would terminate the
    // program. That trace stays ended even if the new file cannot be opened.
    Stop();
    std::FILE* file = std::fopen(path.fn_str(), "a");
    if (file == nullptr)
    {
        why = wxString::FromUTF8(std::strerror(errno));
        return false;
    }
    TraceState& st = State();
    const std::string start =
        "trace start " + std::string(wxDateTime::Now().FormatISOCombined(' ').utf8_str()) + "\n";
    // Written before the writer thread exists, so it comes ahead of the lines the ports add.
    std::fwrite(start.data(), 1, start.size(), file);
    std::fflush(file);
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.file = file;
        st.buffer.clear();
        st.dropped = 0;
        st.stop = false;
        st.running.store(true);
    }
    // Ports may append as soon as running is set; their lines wait in buffer until this thread
    // takes them.
    st.writer = std::thread(WriterLoop, std::ref(st));
    return true;
}

void CByteTrace::Stop()
{
    State().Stop();
}

bool CByteTrace::IsRunning()
{
    return State().running.load(std::memory_order_relaxed);
}

void CByteTrace::PortOpened(const wxString& port, int bitRate)
{
    // Spares the formatting while no trace runs; Append makes the check that counts.
    if (!IsRunning())
        return;
    char what[48];
    std::snprintf(what, sizeof what, "open %d bit/s", bitRate);
    Append(EventLine(0, port, what));
}

void CByteTrace::PortSpeed(const wxString& port, Clock::time_point openedAt, int bitRate)
{
    if (!IsRunning())
        return;
    char what[48];
    std::snprintf(what, sizeof what, "speed %d bit/s", bitRate);
    Append(EventLine(MsSince(openedAt), port, what));
}

void CByteTrace::PortClosed(const wxString& port, Clock::time_point openedAt)
{
    if (!IsRunning())
        return;
    Append(EventLine(MsSince(openedAt), port, "close"));
}

void CByteTrace::PortBytes(const wxString& port, Clock::time_point openedAt, Direction direction,
                           const unsigned char* data, int length)
{
    if (!IsRunning() || data == nullptr || length <= 0)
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
    // Rounds the line count up: 20 bytes give (20 + 15) / 16 = 2 lines. Each needs the prefix, 48
    // characters of hex, a space, up to 16 of text and a line feed, which this covers.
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
                // For 0x4F the high half gives '4' and the low half 'F'.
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
            // Control bytes become dots, so a line feed in the data cannot split a trace line.
            out += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
        }
        out += '\n';
    }
    return out;
}
