// What the real program says on its standard error stream when it cannot run
// as asked: no display, a module file it refuses, a working folder it cannot
// write. Each is one line a person at a terminal can act on.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace
{

struct Outcome
{
    int status = -1;
    std::string stderrText;
};

// Runs the program through the shell with its standard error captured (its
// standard output dropped): command is what follows "cd FOLDER &&".
Outcome RunShell(const std::string& folder, const std::string& command)
{
    const std::string line = "cd '" + folder + "' && " + command + " 2>&1 >/dev/null";
    Outcome outcome;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr)
        return outcome;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        outcome.stderrText.append(buffer, n);
    const int raw = ::pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

class ConsoleMessages : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rxx4-console-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string m_folder;
};

TEST_F(ConsoleMessages, WithoutADisplayOneLineSaysHowToRunIt)
{
    const std::string loader = RXX4_LOADER_PATH;
    const std::string expected = "; it needs a graphical display: run it on a virtual one with "
                                 "\"xvfb-run -a rxx4-loader\"\n";
    // No display named at all, and one that cannot be opened.
    const Outcome none =
        RunShell(m_folder, "env -u DISPLAY -u WAYLAND_DISPLAY " + loader + " --help");
    EXPECT_EQ(none.status, 255);
    EXPECT_EQ(none.stderrText, "rxx4-loader: no display is set (neither DISPLAY nor "
                               "WAYLAND_DISPLAY)" +
                                   expected);
    const Outcome broken =
        RunShell(m_folder, "env -u WAYLAND_DISPLAY DISPLAY=:4711 " + loader + " --help");
    EXPECT_EQ(broken.status, 255);
    EXPECT_EQ(broken.stderrText, "rxx4-loader: the display \":4711\" cannot be opened" + expected);
}

// A module file that cannot be used ends the run with 255 and says which
// file and why on standard error as in the log; started from a folder it
// cannot write (here /proc), the log goes to the state folder, and standard
// error says where.
TEST_F(ConsoleMessages, RefusedModuleFileIsNamedAndAnUnwritableFolderMovesTheLog)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test runs under xvfb-run)";
    const std::string loader = RXX4_LOADER_PATH;
    std::filesystem::create_directory(m_folder + "/main.s2");
    const Outcome refused = RunShell(m_folder, loader + " -fast -mcu main.s2");
    EXPECT_EQ(refused.status, 255);
    EXPECT_EQ(refused.stderrText,
              "rxx4-loader: module file for -mcu refused: main.s2 is a folder\n");

    const std::string state = m_folder + "/state";
    const Outcome moved = RunShell("/proc", "XDG_STATE_HOME='" + state + "' " + loader + " -mcu " +
                                                m_folder + "/none.s2");
    EXPECT_EQ(moved.status, 255);
    const std::string log = state + "/rxx4-loader/log.txt";
    EXPECT_NE(moved.stderrText.find("rxx4-loader: cannot write log.txt in /proc: "),
              std::string::npos)
        << moved.stderrText;
    EXPECT_NE(moved.stderrText.find("; the log is in " + log + "\n"), std::string::npos)
        << moved.stderrText;
    std::ifstream file(log);
    std::string first, second;
    ASSERT_TRUE(std::getline(file, first) && std::getline(file, second)) << log;
    EXPECT_NE(first.find("]: program start: "), std::string::npos) << first;
    EXPECT_NE(second.find("]: log file: " + log + " (cannot write log.txt in /proc: "),
              std::string::npos)
        << second;
}

} // namespace
