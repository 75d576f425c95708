// Which module loads apply to a run, from its setup alone.
#include "ModuleLoads.h"
#include "CUpgradeSetup.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks four yes/no functions against a table. Each row fills a fresh CUpgradeSetup and also
// holds the four answers expected from it, so a new rule needs a new row and no new test code. The
// rows are filled by position, so a field moved or added in the middle here shifts the meaning of
// every row in the table.
struct LoadsCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    // The run.
    bool main, dsp, video;
    // A VIDEO_BOARD_ value, or -1 for no board.
    int board;
    bool recovery, buildChange;
    const char* restoreFile;
    // The loads that apply.
    bool mainApplies, dspApplies, zn782Applies, zn782mApplies;
};

// In no row do both video loads apply: the board picks one of them or neither. HX420 with video
// chosen, for example, expects false for ZN782 and true for ZN782M.
const LoadsCase kLoadsCases[] = {
    {"Nothing", false, false, false, VIDEO_BOARD_HX400, false, false, "", false, false, false,
     false},
    {"MainOnly", true, false, false, -1, false, false, "", true, false, false, false},
    {"DspOnly", false, true, false, -1, false, false, "", false, true, false, false},
    {"VideoOnZN782", false, false, true, VIDEO_BOARD_HX400, false, false, "", false, false, true,
     false},
    {"VideoOnHX420", false, false, true, VIDEO_BOARD_HX420, false, false, "", false, false, false,
     true},
    {"VideoOnHX450", false, false, true, VIDEO_BOARD_HX450, false, false, "", false, false, false,
     true},
    // Boards without a loader of their own here, or none at all.
    {"VideoOnOtherBoard", false, false, true, VIDEO_BOARD_HX600, false, false, "", false, false,
     false, false},
    {"VideoWithoutBoard", false, false, true, -1, false, false, "", false, false, false, false},
    // A board without the video load chosen loads nothing.
    {"BoardWithoutVideo", true, true, false, VIDEO_BOARD_HX420, false, false, "", true, true, false,
     false},
    // The main load is needed without being chosen.
    {"Recovery", false, false, false, -1, true, false, "", true, false, false, false},
    {"BuildChange", false, true, false, -1, false, true, "", true, true, false, false},
    {"SettingsFile", false, false, false, -1, false, false, "settings.txt", true, false, false,
     false},
    {"Everything", true, true, true, VIDEO_BOARD_HX400, false, false, "", true, true, true, false},
};

class ModuleLoadsTable : public ::testing::TestWithParam<LoadsCase>
{
};

TEST_P(ModuleLoadsTable, DecideFromTheSetup)
{
    const LoadsCase& c = GetParam();
    CUpgradeSetup setup;
    setup.m_loadModule[MODULE_MAIN] = c.main;
    setup.m_loadModule[MODULE_DSP] = c.dsp;
    setup.m_loadModule[MODULE_VIDEO_MCU] = c.video;
    setup.m_selected.m_videoBoard = c.board;
    setup.m_recoveryMode = c.recovery;
    setup.m_buildChangeRequired = c.buildChange;
    setup.m_restoreSettingsFile = c.restoreFile;
    // These are EXPECT, not ASSERT, so one run of a row reports every answer that differs.
    EXPECT_EQ(MainLoadApplies(setup), c.mainApplies);
    EXPECT_EQ(DspLoadApplies(setup), c.dspApplies);
    EXPECT_EQ(ZN782LoadApplies(setup), c.zn782Applies);
    EXPECT_EQ(ZN782MLoadApplies(setup), c.zn782mApplies);
}

// Without this naming function the runs would be numbered, and a failure would not tell which row
// it came from.
INSTANTIATE_TEST_SUITE_P(Runs, ModuleLoadsTable, ::testing::ValuesIn(kLoadsCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
