// The byte trace: its line format, and a query against the simulated unit
// with the trace on.

#include "CByteTrace.h"
#include "CComPort.h"
#include "LogCapture.h"
#include "SimUnit.h"
#include "TempDir.h"
#include "TraceText.h"
#include "UnitProtocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using rxx4test::FileLines;
using rxx4test::SimUnit;
using rxx4test::TracedBytes;

namespace
{

bool HasLineEndingWith(const std::vector<std::string>& lines, const std::string& tail)
{
    for (const std::string& line : lines)
        if (line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    return false;
}

} // namespace

TEST(ByteTraceFormat, SixteenBytesALineHexAndPrintableText)
{
    std::string data = "\rMain.Model?\r";
    data += std::string("\x00\x7F\xFF OK", 6);
    data += "0123456789";
    const std::string text = CByteTrace::FormatBytes(
        1234, "/dev/ttyUSB0", CByteTrace::Direction::Sent,
        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    // A short line keeps the text column where the full lines have it.
    EXPECT_EQ(text, "    1234 /dev/ttyUSB0 -> 0D 4D 61 69 6E 2E 4D 6F 64 65 6C 3F 0D 00 7F FF "
                    " .Main.Model?....\n"
                    "    1234 /dev/ttyUSB0 -> 20 4F 4B 30 31 32 33 34 35 36 37 38 39 " +
                        std::string(3 * 3, ' ') + "  OK0123456789\n");
    const unsigned char ok[] = {'O', 'K'};
    EXPECT_EQ(CByteTrace::FormatBytes(7, "p", CByteTrace::Direction::Received, ok, 2),
              "       7 p <- 4F 4B " + std::string(14 * 3, ' ') + " OK\n");
    EXPECT_EQ(CByteTrace::FormatBytes(7, "p", CByteTrace::Direction::Received, ok, 0), "");
}

TEST(ByteTrace, QueryAndAnswerAreWrittenInBothDirections)
{
    SimUnit unit({"--model", "R544", "--unsolicited", "Zone2.Volume=-30"});
    ASSERT_TRUE(unit.IsRunning());
    const std::string path = unit.Dir() + "/trace.txt";
    wxString why;
    ASSERT_TRUE(CByteTrace::Start(path, why)) << why;
    {
        CComPort port;
        ASSERT_TRUE(port.Open(unit.LinkPath(), 115200));
        EXPECT_EQ(UnitProtocol::QueryValue(port, "Main.Model", 500), "R544");
    }
    CByteTrace::Stop();
    EXPECT_FALSE(CByteTrace::IsRunning());

    const std::vector<std::string> lines = FileLines(path);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("trace start ", 0), 0u);
    const std::string port = unit.LinkPath();
    EXPECT_TRUE(HasLineEndingWith(lines, "       0 " + port + " open 115200 bit/s"));
    EXPECT_TRUE(HasLineEndingWith(lines, " " + port + " close"));
    EXPECT_EQ(TracedBytes(lines, port, "->"), "\rMain.Model?\r");
    // Everything the unit sent, the line the query skipped included.
    EXPECT_EQ(TracedBytes(lines, port, "<-"), "Zone2.Volume=-30\r\nMain.Model=R544\r\n");
    // Feeds after Stop write nothing.
    const unsigned char late[] = {'x'};
    CByteTrace::PortBytes(port, CByteTrace::Clock::now(), CByteTrace::Direction::Sent, late, 1);
    EXPECT_EQ(FileLines(path).size(), lines.size());
}

TEST(ByteTrace, FileThatCannotBeOpenedSaysWhy)
{
    wxString why;
    EXPECT_FALSE(CByteTrace::Start("/nonexistent-folder/trace.txt", why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(CByteTrace::IsRunning());
}

// Where a trace may go: a FIFO nobody reads is refused at once (the open must
// not wait for a reader), a folder is no file; /dev/null is plainly meant.
TEST(ByteTrace, OpenNeverWaitsAndTakesOnlyWhatATraceIsMeantFor)
{
    const rxx4test::TempDir dir("trace");
    ASSERT_FALSE(dir.Path().empty());
    const std::string folder = dir.Path();
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    wxString why;
    EXPECT_FALSE(CByteTrace::Start(fifo, why));
    EXPECT_EQ(why, "a FIFO with no reader");
    EXPECT_FALSE(CByteTrace::Start(folder, why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(CByteTrace::IsRunning());
    EXPECT_TRUE(CByteTrace::Start("/dev/null", why));
    CByteTrace::Stop();
}

// A file that takes no more (here a FIFO whose reader stopped reading) stops
// the trace with one log line, not one per chunk of bytes.
TEST(ByteTrace, FileThatStopsTakingLinesIsLoggedOnce)
{
    const rxx4test::TempDir dir("trace");
    ASSERT_FALSE(dir.Path().empty());
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    rxx4test::LogCapture log;
    wxString why;
    ASSERT_TRUE(CByteTrace::Start(fifo, why)) << why;
    const unsigned char bytes[256] = {};
    const auto openedAt = CByteTrace::Clock::now();
    // Far more than the pipe holds; the writer gives up a second after it is full.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CByteTrace::IsRunning() && std::chrono::steady_clock::now() < end)
    {
        CByteTrace::PortBytes("/dev/ttyS0", openedAt, CByteTrace::Direction::Sent, bytes,
                              sizeof bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(CByteTrace::IsRunning());
    for (int i = 0; i < 10; ++i)
        CByteTrace::PortBytes("/dev/ttyS0", openedAt, CByteTrace::Direction::Received, bytes,
                              sizeof bytes);
    CByteTrace::Stop();
    int failures = 0;
    for (const wxString& line : log.Lines())
        failures += line.StartsWith("byte trace to " + fifo + " failed: ") ? 1 : 0;
    EXPECT_EQ(failures, 1);
    ::close(reader);
}
