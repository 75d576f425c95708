// The rules of a unit's job, once for both front ends, as tables: what is
// loaded by default, which video boards have a load and what their
// configuration word becomes, which builds a unit in recovery mode may be
// given, and when a run may end with status 0.
#include "CUnitJob.h"

#include "CUpgradeSetup.h"
#include "LoadResults.h"
#include "NameTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace
{

// Each row puts one pair of versions to both DefaultLoad and TickedByDefault. UpToDate is the one
// choice that leaves the box unticked; a pair that cannot be ordered is ticked just like a newer
// image.
TEST(UnitJobDefaultLoad, NewerLoadsOlderStaysAndIncomparableIsTold)
{
    using Choice = CUnitJob::DefaultChoice;
    struct Case
    {
        const char* latest;
        const char* detected;
        Choice choice;
        bool ticked; // a page with a person
    };
    // A beta ranks below the release of the same number, so v1.44 is loaded over v1.44 beta 3. A
    // letter after the number prevents ordering: v1.05b matches itself, but v1.44 against v1.40b
    // is Incomparable although 44 is above 40.
    const Case cases[] = {
        {"v1.44", "v1.41", Choice::Load, true},
        {"v1.41", "v1.44", Choice::UpToDate, false},
        {"v1.44", "v1.44", Choice::UpToDate, false},
        {"v1.44", "v1.44 beta 3", Choice::Load, true},
        {"v1.05b", "v1.05b", Choice::UpToDate, false},
        {"V1.05B", "v1.05b", Choice::Incomparable, true}, // letters differ in case
        {"v1.10", "v1.05b", Choice::Incomparable, true},
        {"v1.44", "v1.40b", Choice::Incomparable, true},
        {"v1.44", "", Choice::Incomparable, true}, // nothing read
        {"v1.44", "unknown", Choice::Incomparable, true},
        {"", "v1.44", Choice::Incomparable, true}, // no built-in image
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CUnitJob::DefaultLoad(c.latest, c.detected), c.choice)
            << c.latest << " vs " << c.detected;
        EXPECT_EQ(CUnitJob::TickedByDefault(c.latest, c.detected), c.ticked)
            << c.latest << " vs " << c.detected;
    }
}

// In the R514 and R516 rows the low byte of the word survives normalising and the upper bytes are
// replaced to suit the board: 0x010100AB on an HX420 becomes 0x100000AB, 0x110100AB on an HX400
// becomes 0x000000AB. Where there are options, or no load at all, the word comes back unchanged.
TEST(UnitJobVideoBoards, LoadsOptionsAndConfigurationWord)
{
    struct Case
    {
        const char* model;
        int board;
        bool load;
        // Depends on the board as well as the model: the R544 has options on an HX450 but not on
        // an HX600, which has no load.
        bool options;
        uint32_t word;       // as found
        uint32_t normalised; // NormaliseVideoConfig
    };
    const Case cases[] = {
        {"R514", VIDEO_BOARD_HX400, true, false, 0x110100AB, 0x000000AB},
        {"R514", VIDEO_BOARD_HX420, true, false, 0x010100AB, 0x100000AB},
        {"R514", VIDEO_BOARD_HX450, true, false, 0x010101AB, 0x000000AB},
        {"R516", VIDEO_BOARD_HX450, true, false, 0x01000100, 0x00000000},
        {"R544", VIDEO_BOARD_HX450, true, true, 0x01010100, 0x01010100}, // the page's
        {"r224", VIDEO_BOARD_HX450, true, true, 0x00000100, 0x00000100},
        {"R544", VIDEO_BOARD_HX600, false, false, 0x12345678, 0x12345678},
        {"R544", VIDEO_BOARD_RXX9, false, false, 0, 0},
        {"R544", -1, false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.model) + " board " + std::to_string(c.board));
        EXPECT_EQ(CUnitJob::HasVideoLoad(c.board), c.load);
        EXPECT_EQ(CUnitJob::HasVideoOptions(c.model, c.board), c.options);
        EXPECT_EQ(CUnitJob::NormaliseVideoConfig(c.model, c.board, c.word), c.normalised);
    }
    // The low byte is kept and the upper two bytes are cleared. The result has 0x100 for the R544,
    // which has options, and not for the R516.
    EXPECT_EQ(CUnitJob::DefaultVideoOptions("R544", 0x010101AB), 0x000001ABu);
    EXPECT_EQ(CUnitJob::DefaultVideoOptions("R516", 0x010101AB), 0x000000ABu);
}

// RecoveryBuild fills a CBuildInfo from a build name and an optional configuration word, or
// refuses with a reason. The word can decide the board: R514_ZN782M_XM with 10000000 is an HX420,
// while R514_ZN782M_DAB without a word is an HX450.
TEST(UnitJobRecoveryBuild, OnlyBuildsWithABuiltInImageAndTheirWord)
{
    struct Case
    {
        const char* name;
        const char* config; // null: none given
        bool ok;
        // This and the two fields below are compared in accepted rows only; in refused rows they
        // are fillers.
        const char* build;
        int board;
        uint32_t word;
    };
    // Without a word the R544 gets 0x00000100 and the R514 gets 0. A name in small letters is
    // accepted and comes back in capitals; a word of only four digits is refused.
    const Case cases[] = {
        {"R544_ZN782M_XM", nullptr, true, "R544_ZN782M_XM", VIDEO_BOARD_HX450, 0x00000100},
        {"r514_zn782m_dab", nullptr, true, "R514_ZN782M_DAB", VIDEO_BOARD_HX450, 0},
        {"R514_ZN782M_XM", "10000000", true, "R514_ZN782M_XM", VIDEO_BOARD_HX420, 0x10000000},
        {"R544_ZN782M_XM", "01010100", true, "R544_ZN782M_XM", VIDEO_BOARD_HX450, 0x01010100},
        {"R514_ZN782_XM", nullptr, true, "R514_ZN782_XM", VIDEO_BOARD_HX400, 0},
        {"R516_ZN782M_XM", nullptr, false, "", -1, 0},   // the R516 has no XM tuner
        {"R544_ZN782_XM", nullptr, false, "", -1, 0},    // nor the R544 an HX400
        {"R534_ZN782M_NONE", nullptr, false, "", -1, 0}, // no built-in image
        {"R999_ZN782M_XM", nullptr, false, "", -1, 0},
        {"R544", nullptr, false, "", -1, 0},
        {"R544_ZN782M_XM", "0101", false, "", -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBuildInfo build;
        wxString why;
        // A local, so that the pointer passed below stays valid during the call. A null pointer,
        // not an empty string, stands for "no word given".
        const wxString config = c.config != nullptr ? wxString(c.config) : wxString();
        const bool ok =
            CUnitJob::RecoveryBuild(c.name, c.config != nullptr ? &config : nullptr, build, why);
        EXPECT_EQ(ok, c.ok) << why;
        if (!ok)
        {
            // A refusal has to open with the option it concerns; the space in each prefix keeps a
            // longer option name from matching.
            EXPECT_TRUE(why.StartsWith("--build ") || why.StartsWith("--video-config ")) << why;
            continue;
        }
        EXPECT_EQ(build.m_build, c.build);
        EXPECT_EQ(build.m_videoBoard, c.board);
        EXPECT_EQ(build.m_hardwareConfig, c.word);
    }
    EXPECT_TRUE(CUnitJob::RecoveryBuildNames().Contains("R516_ZN782M_NONE"));
}

// Status compares what the setup asks for (load flags, settings counts, a settings file) with the
// results left in it. A selected module without a result fails just like one with an error text.
TEST(UnitJobStatus, DoneOnlyWhenEverythingAskedForWasDone)
{
    struct Case
    {
        const char* name;
        std::function<void(CUpgradeSetup&)> run;
        ExitStatus status;
    };
    const Case cases[] = {
        {"nothing selected", [](CUpgradeSetup&) {}, ExitStatus::Done},
        {"main and dsp loaded",
         [](CUpgradeSetup& s)
         {
             s.m_loadModule[MODULE_MAIN] = s.m_loadModule[MODULE_DSP] = true;
             s.m_moduleResult[MODULE_MAIN] = s.m_moduleResult[MODULE_DSP] = LoadResults::kProgramOk;
         },
         ExitStatus::Done},
        {"dsp never tried (a unit revived through its boot ROM)",
         [](CUpgradeSetup& s)
         {
             s.m_recoveryMode = true;
             s.m_loadModule[MODULE_MAIN] = s.m_loadModule[MODULE_DSP] = true;
             s.m_moduleResult[MODULE_MAIN] = LoadResults::kProgramOk;
         },
         ExitStatus::Failed},
        {"video checksum error",
         [](CUpgradeSetup& s)
         {
             s.m_loadModule[MODULE_VIDEO_MCU] = true;
             s.m_moduleResult[MODULE_VIDEO_MCU] = LoadResults::kChecksumError;
         },
         ExitStatus::Failed},
        {"settings not all confirmed",
         [](CUpgradeSetup& s)
         {
             // One setting short is enough to fail, even with no module selected.
             s.m_settingsToRestore = 615;
             s.m_settingsConfirmed = 614;
         },
         ExitStatus::Failed},
        {"settings file restored",
         [](CUpgradeSetup& s)
         {
             s.m_restoreSettingsFile = "backup.txt";
             // A restore reports in the main module's slot although no main load is selected, and
             // its text is not kProgramOk. Status has to accept it all the same.
             s.m_moduleResult[MODULE_MAIN] = "Settings restored: 3";
             s.m_settingsToRestore = s.m_settingsConfirmed = 3;
         },
         ExitStatus::Done},
        {"settings file on a unit in recovery mode",
         [](CUpgradeSetup& s)
         {
             s.m_restoreSettingsFile = "backup.txt";
             s.m_recoveryMode = true;
         },
         ExitStatus::Failed},
        {"settings file not read",
         [](CUpgradeSetup& s)
         {
             s.m_restoreSettingsFile = "backup.txt";
             // The counts keep their defaults here, so there is no shortfall to show that the
             // restore went wrong; the run must still fail.
             s.m_moduleResult[MODULE_MAIN] = LoadResults::kError;
         },
         ExitStatus::Failed},
    };
    for (const Case& c : cases)
    {
        CUpgradeSetup setup;
        c.run(setup);
        EXPECT_EQ(CUnitJob::Status(setup), c.status) << c.name;
    }
}

// The DSP load applies to all four boards, including the HX600, which has no video load. ZN782
// belongs to the HX400, ZN782M to the HX420 and HX450.
TEST(UnitJobProgrammers, EachBoardLoadAppliesToItsBoardOnly)
{
    struct Case
    {
        int board;
        bool dsp, zn782, zn782m;
    };
    const Case cases[] = {
        {VIDEO_BOARD_HX400, true, true, false},
        {VIDEO_BOARD_HX420, true, false, true},
        {VIDEO_BOARD_HX450, true, false, true},
        {VIDEO_BOARD_HX600, true, false, false},
    };
    for (const Case& c : cases)
    {
        CUpgradeSetup setup;
        setup.m_selected.m_videoBoard = c.board;
        // Both modules are selected in every row, so the board alone decides the answers.
        setup.m_loadModule[MODULE_DSP] = setup.m_loadModule[MODULE_VIDEO_MCU] = true;
        EXPECT_EQ(CUnitJob::Applies(BoardLoad::Dsp, setup), c.dsp) << c.board;
        EXPECT_EQ(CUnitJob::Applies(BoardLoad::ZN782, setup), c.zn782) << c.board;
        EXPECT_EQ(CUnitJob::Applies(BoardLoad::ZN782M, setup), c.zn782m) << c.board;
    }
    EXPECT_EQ(CUnitJob::ModuleKind(BoardLoad::Dsp), MODULE_DSP);
    EXPECT_EQ(CUnitJob::ModuleKind(BoardLoad::ZN782M), MODULE_VIDEO_MCU);
}

} // namespace
