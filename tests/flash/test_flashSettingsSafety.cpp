// The owner's settings and the log through rxx4-flash, against the simulated
// unit: no main load without a backup that is on the disk (or the loss
// accepted), a summary that says where the settings are when the unit lacks
// them, backups saved by any editor, and a log that never vanishes.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "FullFolder.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace rxx4test;

namespace
{

} // namespace

// The same load runs twice against a full backup folder. Without the option it must stop with
// status 4 before the unit is asked to upgrade; with it the load goes ahead.
TEST(FlashSettingsSafety, ABackupThatCannotBeWrittenStopsUnlessTheLossIsAccepted)
{
    // The full folder needs a mount namespace of its own, which some systems deny to ordinary
    // users; there the test is skipped and not failed.
    if (!FullFoldersPossible())
        GTEST_SKIP() << "no unprivileged mount namespaces here: no full folder to test with";
    for (const bool accept : {false, true})
    {
        SCOPED_TRACE(accept ? "--accept-settings-loss" : "no option");
        // A new unit for each round, so the upgrade requests counted below come from this round
        // only.
        SimUnit unit;
        ASSERT_TRUE(unit.IsRunning());
        std::vector<std::string> args = {"--port", unit.LinkPath(), "--mcu",
                                         Image("R514_ZN782M_XM.s28")};
        if (accept)
            args.push_back("--accept-settings-loss");
        // The backups' folder ($XDG_DATA_HOME, the scratch folder's data/) is full.
        FlashProcess flash(args, {}, false, 120, false, {"data", false});
        const int status = flash.Wait();
        // Only the data folder is full, so the log can still be written and read here.
        const std::string log = flash.Log();
        // The message is checked in two pieces because the text between them is left open.
        EXPECT_NE(log.find("]: settings backup not written: "), std::string::npos) << log;
        EXPECT_NE(log.find(": No space left on device\n"), std::string::npos) << log;
        if (!accept)
        {
            EXPECT_EQ(status, 4) << flash.Output();
            EXPECT_TRUE(unit.EventsNamed("upgrade_request").empty()) << "nothing sent to load";
            EXPECT_NE(flash.Output().find("backup could not be saved in "), std::string::npos)
                << flash.Output();
            EXPECT_NE(flash.Output().find("No space left on device"), std::string::npos);
        }
        else
        {
            EXPECT_EQ(status, 0) << flash.Output() << log;
            EXPECT_EQ(unit.EventsNamed("upgrade_request").size(), 1u);
            // The settings come back although no backup file could be written, so the restore does
            // not depend on that file.
            EXPECT_NE(log.find("restore user settings complete"), std::string::npos);
        }
    }
}

// The load breaks off after the backup was saved and before anything was written back. The summary
// must then name the backup file and give the full command that restores it.
TEST(FlashSettingsSafety, AMainLoadThatFailedAfterTheImageSaysWhereTheSettingsAre)
{
    // The loader stops acknowledging at its sixth block; no power cycle comes.
    SimUnit unit({"--drop-ack", "MCU:5"});
    ASSERT_TRUE(unit.IsRunning());
    // The short power cycle wait lets the run end soon, since no one will switch the simulated
    // unit off and on.
    FlashProcess flash({"--json", "--port", unit.LinkPath(), "--mcu", Image("R514_ZN782M_XM.s28"),
                        "--power-cycle-wait", "1"});
    EXPECT_EQ(flash.Wait(), 1) << flash.Output();
    const auto lines = JsonLines(flash.Output());
    ASSERT_FALSE(lines.empty());
    const auto& summary = lines.back();
    ASSERT_EQ(summary["event"], "summary") << flash.Output();
    const auto& row = summary["units"][0];
    // Has to be a string before the next line converts it: converting a null would throw and hide
    // the row from the report.
    ASSERT_TRUE(row["settings_backup"].is_string()) << row;
    const std::string backup = row["settings_backup"];
    EXPECT_TRUE(std::filesystem::exists(backup)) << backup;
    // Compared in full, since an owner is meant to copy the command: both the port and the backup
    // path must be the real ones. No setting was restored, hence 0 of 615.
    EXPECT_EQ(row["settings"], "0 of 615 user settings restored; saved in " + backup +
                                   "; write them back with: rxx4-flash --port " + unit.LinkPath() +
                                   " --restore-settings " + backup);
    EXPECT_EQ(row["left"], "main firmware not fully loaded: if only its boot ROM answers, revive "
                           "it with --mcu or --build");
    // And the log's last summary line says the same.
    const std::string log = flash.Log();
    // The newline right after the path shows that the command closes the line, with nothing behind
    // it that could be copied along.
    EXPECT_NE(log.find("--restore-settings " + backup + "\n"), std::string::npos) << log;
}

TEST(FlashSettingsSafety, AUnitAtFactoryValuesIsPointedToItsNewestBackup)
{
    // Two earlier backups of this unit (R514, serial 0012345) and one of another.
    const std::string data =
        (std::filesystem::path(testing::TempDir()) / "factory-data").lexically_normal().string();
    // The program finds these files because XDG_DATA_HOME is pointed at the data folder when it is
    // started below.
    const std::string folder = data + "/rxx4-loader/settings";
    std::filesystem::create_directories(folder);
    // Makes a backup that is age hours old and returns its path. The age also goes into the
    // volume, as + binds tighter than <<: ages 48, 24 and 1 give -78, -54 and -31.
    const auto write = [&](const std::string& name, int age)
    {
        const std::string path = folder + "/" + name;
        // The temporary stream is closed when this statement ends. It has to be, since a later
        // write to the file would replace the time that the next statement sets.
        std::ofstream(path) << "Main.Volume=-" << 30 + age << "\n"; // not the factory -20
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::hours(age));
        return path;
    };
    // Name and file time agree on which backup is older, so the expected choice is the same by
    // either. The third file is the newest of all but has another serial number and must not be
    // offered.
    write("R514_0012345_20240101-100000.txt", 48);
    const std::string newest = write("R514_0012345_20240301-100000.txt", 24);
    write("R514_0099999_20240401-100000.txt", 1);

    SimUnit unit; // every setting at its factory value
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash({"--json", "--port", unit.LinkPath(), "--mcu", Image("R514_ZN782M_XM.s28")},
                       {{"XDG_DATA_HOME", data}});
    EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();
    const auto lines = JsonLines(flash.Output());
    ASSERT_FALSE(lines.empty());
    const auto& row = lines.back()["units"][0];
    // The exact path of the 24-hour-old backup is expected; an older one, or that of the other
    // unit, would make the text differ.
    EXPECT_EQ(row["settings"],
              "the unit's settings were at their factory values; its newest backup is " + newest +
                  "; write it back with: rxx4-flash --port " + unit.LinkPath() +
                  " --restore-settings " + newest);
    std::filesystem::remove_all(data);
}

TEST(FlashSettingsSafety, ABackupSavedWithCarriageReturnsAloneIsRestored)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    const std::string dir = testing::TempDir();
    const std::string file = dir + "/cr-only.txt";
    // Binary mode keeps the bare carriage returns as they are. A reader that splits at newlines
    // only would take all this for one line starting with # and find no setting in it.
    std::ofstream(file, std::ios::binary)
        << "# rxx4-loader user settings backup\r# model: R514\rMain.Volume=-21\rZone2.Volume=-30\r";
    FlashProcess flash({"--json", "--port", unit.LinkPath(), "--restore-settings", file});
    EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();
    std::map<std::string, std::string> written;
    // A key written twice would keep its last value here; the order of writing does not matter.
    for (const auto& e : unit.EventsNamed("setting"))
        written[e["key"]] = e["value"];
    // The whole map is compared, so a setting written beyond the two in the file fails the test as
    // well.
    EXPECT_EQ(written, (std::map<std::string, std::string>{{"Main.Volume", "-21"},
                                                           {"Zone2.Volume", "-30"}}));
    std::filesystem::remove(file);
}

TEST(FlashSettingsSafety, ALogOnAFullFolderMovesToTheStateFolderAndSaysSo)
{
    if (!FullFoldersPossible())
        GTEST_SKIP() << "no unprivileged mount namespaces here: no full folder to test with";
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    // Started in a full folder: log.txt can be made there, but takes no line.
    FlashProcess flash({"--detect", "--port", unit.LinkPath()}, {}, false, 120, false,
                       {"work", true});
    // A log that has to move must not fail the job: the status is still 0.
    EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Errors();
    const std::string moved = flash.Dir() + "/state/rxx4-loader/log.txt";
    std::ifstream in(moved);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // The first line of the run must be in the new file too, so what was logged before the move is
    // not lost.
    EXPECT_NE(log.find("]: program start: "), std::string::npos) << log;
    EXPECT_NE(log.find("]: log file: " + moved + " (cannot write " + flash.Dir() +
                       "/work/log.txt: no space left on device)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("]: exit status 0\n"), std::string::npos) << log;
    // One line on the standard error stream says where the log went.
    EXPECT_EQ(Count(flash.Errors(), "\n"), 1u) << flash.Errors();
    // The message names the new path in full, so the user can find the log without knowing the
    // state folder.
    EXPECT_NE(flash.Errors().find("the log is in " + moved), std::string::npos) << flash.Errors();
}
