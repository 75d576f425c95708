// Bad input from outside, end to end: module files that are no image files
// (a folder, a FIFO, a file far too large, text without line ends) end the run
// at start-up with a log line that names the file and why, and never hang it;
// the unit's texts and the command line reach the log with their control
// bytes escaped.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rxx4test
{
namespace
{

struct RefusalCase
{
    const char* name;
    const char* option;
    const char* kind; // "folder", "fifo", "huge", "endless"
    const char* why;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

const RefusalCase kRefusals[] = {
    {"McuFolder", "-mcu", "folder", "is a folder"},
    {"McuFifo", "-mcu", "fifo", "is not a regular file"},
    {"McuHuge", "-mcu", "huge", "is larger than 67108864 bytes"},
    {"McuEndlessLine", "-mcu", "endless", "line 1 is longer than 4096 bytes"},
    {"DspFolder", "-dsp", "folder", "is a folder"},
    {"DspFifo", "-dsp", "fifo", "is not a regular file"},
    {"DspHuge", "-dsp", "huge", "is larger than 67108864 bytes"},
    {"Hx400Folder", "-hx400", "folder", "is a folder"},
    {"Hx400Fifo", "-hx400", "fifo", "is not a regular file"},
    {"Hx400Huge", "-hx400", "huge", "is larger than 524288 bytes"},
    {"Hx450Folder", "-hx450", "folder", "is a folder"},
    {"Hx450Fifo", "-hx450", "fifo", "is not a regular file"},
    {"Hx450Huge", "-hx450", "huge", "is larger than 67108864 bytes"},
};

class ModuleFileRefusal : public E2eTest, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(ModuleFileRefusal, EndsTheRunAtStartUpWithTheFileAndWhy)
{
    const RefusalCase& c = GetParam();
    const std::string kind = c.kind;
    std::string path = m_folder + "/module-" + kind;
    if (kind == "folder")
        ASSERT_TRUE(std::filesystem::create_directory(path));
    else if (kind == "fifo")
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); // nobody ever writes to it
    else if (kind == "huge")
    {
        // Sparse: the size alone refuses it, nothing is read.
        std::ofstream(path) << "S0";
        ASSERT_EQ(::truncate(path.c_str(), 80ll * 1024 * 1024), 0);
    }
    else
        std::ofstream(path) << std::string(1 << 20, 'S'); // 1 MiB, no line end

    LoaderProcess loader({"-fast", c.option, path});
    ASSERT_TRUE(loader.IsRunning());
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 30000)) << "the run hangs";
    EXPECT_EQ(status, REFUSED);
    EXPECT_TRUE(loader.TitlesSeen().empty()) << "no window at all";
    const std::string line =
        std::string("module file for ") + c.option + " refused: " + path + " " + c.why;
    EXPECT_TRUE(loader.HasLogMessage(line)) << line << "\n" << Joined(loader.LogMessages());
}

INSTANTIATE_TEST_SUITE_P(Options, ModuleFileRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

class BadText : public E2eTest
{
};

// A serial number with an ESC sequence, a port name with a line end: the log
// shows each control byte as \xHH, so no line splits and no terminal obeys.
TEST_F(BadText, UnitTextsAndArgumentsAreLoggedWithTheirControlBytesEscaped)
{
    SimUnit unit({"--model", "R514", "--serial", "SN\x1b[31m42\x07"});
    ASSERT_TRUE(unit.IsRunning());
    const std::string port = m_folder + "/unit\nlink";
    std::filesystem::create_symlink(unit.LinkPath(), port);
    const std::string escaped = m_folder + "/unit\\x0Alink";

    LoaderProcess loader({"-auto", "-com", port});
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(loader.AcceptAgreement());
    ASSERT_TRUE(loader.WaitForLogMessage("serial number: SN\\x1B[31m42\\x07", 40000))
        << Joined(loader.LogMessages());

    EXPECT_EQ(loader.LogMessageStartingWith("command line: "),
              std::string("command line: ") + RXX4_LOADER_PATH + " -auto -com " + escaped);
    EXPECT_TRUE(InOrder(loader.LogMessages(),
                        {escaped + " selected", escaped + " opened", "found R514 on " + escaped}))
        << Joined(loader.LogMessages());
    // Not one control byte in the file but the line ends.
    std::ifstream in(loader.Dir() + "/log.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char c : text)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
}

// A trace to a FIFO that nobody reads neither holds the start (the open would
// wait for a reader) nor stops the run.
TEST_F(BadText, TraceToAFifoWithoutReaderIsRefusedAtOnce)
{
    const std::string fifo = m_folder + "/trace-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string image = WriteTestFile(m_folder, "main.s2", "S2060D00007788ED\r\n");
    LoaderProcess loader({"-fast", "-trace", fifo, "-mcu", image, "-com", m_folder + "/none"});
    ASSERT_TRUE(loader.IsRunning());
    EXPECT_TRUE(loader.WaitForLogMessage(
        "no byte trace: cannot open " + fifo + ": a FIFO with no reader", 30000))
        << Joined(loader.LogMessages());
    EXPECT_NE(loader.WaitForWindow("RXX4 Firmware Loader"), 0u);
}

} // namespace
} // namespace rxx4test
