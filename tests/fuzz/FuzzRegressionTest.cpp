// Each fuzz target's entry point over the inputs that once made it fail and over
// its seed corpus. An entry point returns false when an invariant broke; a crash
// ends the test executable, as it would end the loader.
#include "FuzzEntries.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using Entry = bool (*)(const uint8_t*, size_t);

struct Target
{
    const char* name; // folder name under regressions/ and fuzz/corpus/
    Entry entry;
};

const Target kTargets[] = {
    {"srecord", rxx4fuzz::SRecord},
    {"dsp_words", rxx4fuzz::DspWordList},
    {"versions", rxx4fuzz::Versions},
    {"hw_config", rxx4fuzz::HardwareConfig},
    {"command_line", rxx4fuzz::CommandLine},
    {"settings_backup", rxx4fuzz::SettingsBackupFile},
    {"settings_reply", rxx4fuzz::SettingsReplyLines},
    {"backup_name", rxx4fuzz::BackupFileNamePart},
    {"serial_lines", rxx4fuzz::SerialLines},
    {"unit_replies", rxx4fuzz::UnitReplies},
    {"loader_replies", rxx4fuzz::LoaderReplies},
    {"telnet_stream", rxx4fuzz::TelnetServerBytes},
};

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "README")
                files.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzInputs : public ::testing::TestWithParam<Target>
{
protected:
    static void SetUpTestSuite() { rxx4fuzz::Initialize(); }

    // Feeds every file of folder; returns how many there were.
    size_t Feed(const std::string& folder)
    {
        const std::vector<std::string> files = FilesIn(folder);
        for (const std::string& file : files)
        {
            const std::string bytes = Contents(file);
            EXPECT_TRUE(
                GetParam().entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
                << file;
        }
        return files.size();
    }
};

TEST_P(FuzzInputs, SeedCorpusHolds)
{
    EXPECT_GT(Feed(std::string(RXX4_FUZZ_CORPUS) + "/" + GetParam().name), 0u);
}

// Every target keeps at least one input of its own here (a former finding, or
// an edge case put in by hand): an empty or misnamed folder would otherwise
// pass without feeding anything.
TEST_P(FuzzInputs, FormerFindingsHold)
{
    EXPECT_GT(Feed(std::string(RXX4_FUZZ_REGRESSIONS) + "/" + GetParam().name), 0u);
}

TEST_P(FuzzInputs, EmptyInputHolds)
{
    EXPECT_TRUE(GetParam().entry(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info)
                         { return std::string(info.param.name); });

} // namespace
