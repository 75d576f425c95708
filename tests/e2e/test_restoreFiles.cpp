// Writing a settings file back (-restore-settings FILE), end to end, when FILE
// is no settings backup at all: a folder, a FIFO, or a file far larger than a
// backup. The real program against the simulated unit: the file is refused
// with a log line, nothing is written to the unit, and the run reaches the
// finished page (its Main row "Error") instead of hanging or dying in the
// worker.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace rxx4test
{
namespace
{

const char* const WIZARD = "RXX4 Firmware Loader";
const char* const AGREEMENT = "License Agreement";
const char* const CONFIRM = "Confirm Exit";

struct BadFile
{
    const char* name;
    const char* why; // the refusal's reason in the log, after the path
};

void PrintTo(const BadFile& file, std::ostream* os)
{
    *os << file.name;
}

class RestoreFiles : public E2eTest, public testing::WithParamInterface<BadFile>
{
protected:
    // Makes the bad file of this run; "" when that failed.
    std::string MakeBadFile() const
    {
        const std::string path = m_folder + "/" + GetParam().name;
        const std::string name = GetParam().name;
        std::error_code error;
        if (name == "folder")
            std::filesystem::create_directory(path, error);
        else if (name == "fifo")
            error.assign(::mkfifo(path.c_str(), 0600) == 0 ? 0 : errno, std::generic_category());
        else
        {
            // Settings lines, then far more than any backup holds (a sparse file).
            WriteTestFile(m_folder, name, "Main.Volume=-30\n");
            std::filesystem::resize_file(path, 100 * 1024 * 1024, error);
        }
        return error ? std::string() : path;
    }

    // Accepts the agreement if the program shows one, until detection has
    // read the unit's versions; then the wizard (0 if that never came).
    static Window WizardAfterDetection(LoaderProcess& loader)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool accepted = false;
        while (std::chrono::steady_clock::now() < end)
        {
            if (!loader.LogMessageStartingWith("video version: ").empty())
                return loader.WaitForWindow(WIZARD);
            if (!accepted && loader.FindWindow(AGREEMENT) != 0)
                accepted = loader.AcceptAgreement();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }
};

TEST_P(RestoreFiles, AreRefusedAndTheRunEndsOnTheFinishedPage)
{
    const std::string path = MakeBadFile();
    ASSERT_FALSE(path.empty());
    SimUnit unit({"--model", "R514", "--set", "Main.Volume=-35"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-auto", "-com", unit.LinkPath(), "-restore-settings", path}, Env());
    ASSERT_TRUE(loader.IsRunning());
    const Window wizard = WizardAfterDetection(loader);
    ASSERT_NE(wizard, 0u) << Joined(loader.LogMessages());
    // The hardware page as detected; the settings file is read next.
    ASSERT_TRUE(loader.PressNextUntilLogged(wizard, "user selection: DSP="))
        << Joined(loader.LogMessages());
    ASSERT_TRUE(loader.WaitForLogMessage("cannot read settings file " + path, 30000))
        << Joined(loader.LogMessages());

    const std::vector<std::string> log = loader.LogMessages();
    EXPECT_TRUE(InOrder(log, {"restore settings from " + path,
                              "settings file refused: " + path + " " + GetParam().why,
                              "cannot read settings file " + path}))
        << Joined(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "restore user settings"), 0) << Joined(log);
    EXPECT_TRUE(unit.EventsNamed("setting").empty());

    // The finished page (put up right after that line) lies outside the steps
    // that ask before closing: the close box ends the program at once.
    int status = -2;
    ASSERT_TRUE(CloseFinishedPage(loader, wizard, &status)) << "the program hung";
    EXPECT_TRUE(loader.HasLogMessage("summary: Main: Error")) << Joined(loader.LogMessages());
    EXPECT_EQ(status, 0);
    const std::vector<std::string>& titles = loader.TitlesSeen();
    EXPECT_EQ(std::find(titles.begin(), titles.end(), CONFIRM), titles.end())
        << "the run was still in a step, not on the finished page";
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, RestoreFiles,
    testing::Values(BadFile{"folder", "is a folder"},
                    BadFile{"fifo", "is not a regular file (a FIFO)"},
                    BadFile{"oversized", "is larger than a settings backup can be (104857600 "
                                         "bytes, at most 1048576)"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

} // namespace
} // namespace rxx4test
