// Writing a settings file back (-restore-settings FILE), end to end, when FILE
// is no settings backup at all: a folder, a FIFO, a file far larger than a
// backup, or text from which no setting is taken. The real program against
// the simulated unit: the file is refused at start-up, as a module file that
// cannot be used is, before any window and before the unit is touched.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rxx4test
{
namespace
{

// The status of a run that its command line ended.

struct BadFile
{
    const char* name;
    const char* why; // the refusal's reason, after the path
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
        else if (name == "notes")
            WriteTestFile(m_folder, name, "call the shop on Monday\n");
        else
        {
            // Settings lines, then far more than any backup holds (a sparse file).
            WriteTestFile(m_folder, name, "Main.Volume=-30\n");
            std::filesystem::resize_file(path, 100 * 1024 * 1024, error);
        }
        return error ? std::string() : path;
    }
};

TEST_P(RestoreFiles, AreRefusedAtStartUp)
{
    const std::string path = MakeBadFile();
    ASSERT_FALSE(path.empty());
    SimUnit unit({"--model", "R514", "--set", "Main.Volume=-35"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-auto", "-com", unit.LinkPath(), "-restore-settings", path}, Env());
    int status = 0;
    ASSERT_TRUE(loader.WaitForExit(&status)) << Joined(loader.LogMessages());
    EXPECT_EQ(status, REFUSED);
    EXPECT_TRUE(loader.TitlesSeen().empty()) << "no window at all";
    const std::vector<std::string> log = loader.LogMessages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(),
              "settings file for -restore-settings refused: " + path + " " + GetParam().why)
        << Joined(log);
    EXPECT_TRUE(unit.EventsNamed("command").empty()) << "the unit was not touched";
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, RestoreFiles,
    testing::Values(BadFile{"folder", "is a folder"}, BadFile{"fifo", "is not a regular file"},
                    BadFile{"oversized", "is larger than a settings backup can be"},
                    BadFile{"notes", "holds no setting"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

} // namespace
} // namespace rxx4test
