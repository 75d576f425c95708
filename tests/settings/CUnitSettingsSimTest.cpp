// The settings transfers against the simulated unit, checked from its event log.
#include "CComPort.h"
#include "CProgressSink.h"
#include "CUnitSettings.h"
#include "DefaultSettings.h"
#include "LogCapture.h"
#include "SettingsBackup.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using rxx4test::LogCapture;
using rxx4test::SimUnit;

namespace
{
// Reads all settings from the simulated unit, writes them back, and compares the unit's event log
// with the settings map and the progress values collected here. The unit runs beside the test, so
// each restore is followed by a wait for the event carrying the number of the last expected
// setting. An event count taken before a restore marks where its events begin, which keeps earlier
// ones out of the comparison. The table has 615 settings; a restore sends the ones that the unit
// has reported, with one progress value for each.
class ProgressRecorder : public CProgressSink
{
public:
    void SetProgress(int percent) override { values.push_back(percent); }
    std::vector<int> values;
};
} // namespace

TEST(SettingsWithSimUnit, RetrievedValuesAreWrittenBackInMapOrder)
{
    // Zone3.Mode is silent only when it is written: its value still arrives with the reply to the
    // Zone3 group, so it is among the 615 sent back.
    SimUnit sim({"--main-version", "v1.11", "--set", "Main.Volume=-35", "--set",
                 "Source10.VideoFormat=HDMI", "--set", "Zone2.Mute=On", "--no-answer",
                 "Zone3.Mode"});
    ASSERT_TRUE(sim.IsRunning());
    CComPort port;
    ASSERT_TRUE(port.Open(sim.LinkPath(), 115200)) << port.GetLastErrorText();

    CUnitSettings settings;
    settings.RetrieveFromUnit(port, "v1.11", false);
    EXPECT_EQ("-35", settings.GetValue("Main.Volume"));
    EXPECT_EQ("On", settings.GetValue("Zone2.Mute"));
    // The unit was started with HDMI here, so Tuner shows that the retrieval replaced the value
    // for this version and did not just store the reply.
    EXPECT_EQ("Tuner", settings.GetValue("Source10.VideoFormat")); // firmware before v1.37

    // The batch of group queries arrived as one command per group, in order.
    const auto commands = sim.EventsNamed("command");
    // Must be an ASSERT, as the loop below indexes this many commands.
    ASSERT_GE(commands.size(), kSettingGroupsCount);
    for (size_t i = 0; i < kSettingGroupsCount; ++i)
        EXPECT_EQ(wxString(kSettingGroups[i]) + "?",
                  wxString(commands[i]["text"].get<std::string>()));

    ProgressRecorder progress;
    LogCapture log;
    const size_t before = sim.EventCount();
    settings.RestoreToUnit(port, progress, true);
    // Event n counts the settings written. Reading the log without this wait could miss the last
    // ones.
    ASSERT_TRUE(sim.WaitForEvent(
        "setting", 10000, nullptr, [](const SimUnit::Event& e) { return e["n"] == 615; }, before));

    const auto written = sim.EventsNamed("setting");
    ASSERT_EQ(615u, written.size());
    size_t i = 0;
    for (const auto& kv : settings.GetMap())
    {
        const auto& e = written[i];
        EXPECT_EQ(kv.first.ToStdString(), e["key"].get<std::string>());
        EXPECT_EQ(kv.second.ToStdString(), e["value"].get<std::string>());
        // Also moves i on to the next entry. Indexes start at 0 and n at 1, so after the increment
        // i equals the number of the entry just checked.
        EXPECT_EQ(static_cast<int>(++i), e["n"].get<int>());
    }
    // The order is by character code, with capitals before small letters, which is why iPod comes
    // last.
    EXPECT_EQ("Main.Amp.Back", written.front()["key"]);
    EXPECT_EQ("iPod.Shuffle", written.back()["key"]);

    // The unacknowledged setting cost its 50 ms wait, once: there is no retry.
    int unanswered = 0;
    // Stops one short of the end, because each gap is measured to the entry that follows.
    for (size_t k = 0; k + 1 < written.size(); ++k)
    {
        if (written[k]["key"] != "Zone3.Mode")
            continue;
        ++unanswered;
        // One millisecond under the wait of 50, which leaves room for time stamps in whole
        // milliseconds.
        EXPECT_GE(written[k + 1]["t"].get<int64_t>() - written[k]["t"].get<int64_t>(), 49);
    }
    EXPECT_EQ(1, unanswered);
    ASSERT_GE(log.Lines().size(), 4u);
    EXPECT_EQ("restore user settings", log.Lines().front());
    EXPECT_TRUE(log.Contains("Zone3.Mode=Record"));
    // 614 is 615 less the one setting that was never confirmed. That setting is named, and no
    // completion line follows.
    EXPECT_EQ((std::vector<wxString>{"614 of 615 settings restored",
                                     "settings not restored: Zone3.Mode"}),
              log.Last(2));

    ASSERT_EQ(615u, progress.values.size());
    // The division drops the fraction: entry 6 gives 600 / 615 = 0, entry 7 gives 700 / 615 = 1,
    // and entry 615 gives 100.
    for (size_t k = 1; k <= 615; ++k)
        EXPECT_EQ(static_cast<int>(100 * k / 615), progress.values[k - 1]);
}

TEST(SettingsWithSimUnit, UnitAnsweringInUpperCaseAtLineRateKeepsItsSettings)
{
    SimUnit sim({"--reply-case", "upper", "--line-rate", "11520", "--main-version", "v1.41",
                 "--set", "Main.Volume=-35", "--set", "Source10.VideoFormat=HDMI"});
    ASSERT_TRUE(sim.IsRunning());
    CComPort port;
    ASSERT_TRUE(port.Open(sim.LinkPath(), 115200)) << port.GetLastErrorText();
    CUnitSettings settings;
    settings.RetrieveFromUnit(port, "v1.41", false);
    EXPECT_EQ("-35", settings.GetValue("Main.Volume"));
    // Kept this time, as v1.41 is not older than v1.37.
    EXPECT_EQ("HDMI", settings.GetValue("Source10.VideoFormat"));
    // Replies in capitals must find the existing keys. If they were stored as they came, the map
    // would grow beyond 615 and hold MAIN.VOLUME as a second entry.
    EXPECT_EQ(615u, settings.GetMap().size());
    EXPECT_EQ(0u, settings.GetMap().count("MAIN.VOLUME"));
}

namespace
{
// The keys of the "setting" events from index from on, in order.
std::vector<std::string> KeysWritten(const SimUnit& sim, size_t from)
{
    std::vector<std::string> keys;
    // One copy of the log serves both the bound and the reads, so events arriving meanwhile cannot
    // disturb the loop.
    const auto events = sim.Events();
    // The start index counts events of every kind, as EventCount does, not just settings.
    for (size_t i = from; i < events.size(); ++i)
        if (events[i]["event"] == "setting")
            keys.push_back(events[i]["key"].get<std::string>());
    return keys;
}
} // namespace

TEST(SettingsWithSimUnit, SilentGroupIsAskedAgainNamedAndLeftAloneByTheRestore)
{
    // Zone2 never answers its group query; Preset3 only the second time.
    SimUnit sim({"--set", "Zone2.Volume=-50", "--set", "Preset3.Name=Movie", "--no-answer", "Zone2",
                 "--no-answer-times", "Preset3=1"});
    ASSERT_TRUE(sim.IsRunning());
    CComPort port;
    ASSERT_TRUE(port.Open(sim.LinkPath(), 115200)) << port.GetLastErrorText();

    CUnitSettings settings;
    LogCapture log;
    settings.RetrieveFromUnit(port, "v1.40", false);
    // Compares the whole log, so an extra line fails too. Preset3 answers the second ask and is no
    // longer named; the 5 keys of Zone2 stay unread, and 615 - 5 = 610.
    EXPECT_EQ((std::vector<wxString>{
                  "retrieve current user settings", "settings asked again: Zone2, Preset3",
                  "settings read: 610 of 615", "settings group not answering: Zone2"}),
              log.Lines());
    EXPECT_EQ("Movie", settings.GetValue("Preset3.Name"));
    EXPECT_TRUE(settings.IsReported("Preset3.Setup.Video"));
    // GetValue would still return the table's default for this key, so only IsReported tells a
    // value read from the unit from one that was not.
    EXPECT_FALSE(settings.IsReported("Zone2.Volume"));

    // The second ask is its own batch of just the silent groups.
    const auto commands = sim.EventsNamed("command");
    // The full first batch plus the two groups asked again.
    ASSERT_EQ(kSettingGroupsCount + 2, commands.size());
    EXPECT_EQ("Zone2?", commands[kSettingGroupsCount]["text"]);
    EXPECT_EQ("Preset3?", commands[kSettingGroupsCount + 1]["text"]);

    ProgressRecorder progress;
    const size_t before = sim.EventCount();
    settings.RestoreToUnit(port, progress, false);
    // Waits for 610, not 615: the unread Zone2 keys are not sent, so number 615 would never come.
    ASSERT_TRUE(sim.WaitForEvent(
        "setting", 10000, nullptr, [](const SimUnit::Event& e) { return e["n"] == 610; }, before));
    const std::vector<std::string> written = KeysWritten(sim, before);
    ASSERT_EQ(610u, written.size());
    // rfind from position 0 can match only at the start, so a result of 0 means the key begins
    // with "Zone2.".
    for (const std::string& key : written)
        EXPECT_NE(0u, key.rfind("Zone2.", 0)) << key;
    ASSERT_EQ(610u, progress.values.size());
    // Progress is scaled to the settings actually sent: 100 * 610 / 610 = 100. Measured against
    // 615 it would end at 99.
    EXPECT_EQ(100, progress.values.back());

    // The owner's Zone2 volume is still on the unit.
    wxString line;
    // Only the group query of Zone2 is silenced; a query for a single key is still answered. Had
    // the restore sent the default, it would show here.
    ASSERT_TRUE(port.WriteCommand("Zone2.Volume?"));
    ASSERT_TRUE(port.WaitForLine(line, "^Zone2\\.Volume=", false, 2000));
    EXPECT_EQ("Zone2.Volume=-50", line);
}

TEST(SettingsWithSimUnit, AccentedNameGoesBackAsTheSameBytesAlsoThroughTheBackupFile)
{
    // The space after \xe9 also ends the escape, which would otherwise take in any hexadecimal
    // digits that follow, such as a B.
    SimUnit sim({"--set", "Source8.Name=Caf\xe9 Bar", "--set", "Main.Volume=-35"});
    ASSERT_TRUE(sim.IsRunning());
    CComPort port;
    ASSERT_TRUE(port.Open(sim.LinkPath(), 115200)) << port.GetLastErrorText();
    CUnitSettings settings;
    settings.RetrieveFromUnit(port, "v1.40", false);
    ASSERT_EQ(615u, settings.GetReportedCount());

    // The name as the event log shows it: its bytes in hexadecimal.
    const auto nameWritten = [&](size_t from)
    {
        // Stays empty if the name was not written from that index on; if it was written more than
        // once, the last one counts.
        std::string hex;
        const auto events = sim.Events();
        for (size_t i = from; i < events.size(); ++i)
            if (events[i]["event"] == "setting" && events[i]["key"] == "Source8.Name")
                hex = events[i].value("value_hex", "");
        return hex;
    };
    ProgressRecorder progress;
    size_t before = sim.EventCount();
    settings.RestoreToUnit(port, progress, false);
    ASSERT_TRUE(sim.WaitForEvent(
        "setting", 10000, nullptr, [](const SimUnit::Event& e) { return e["n"] == 615; }, before));
    // The accented letter must go out as the single byte E9. Sent as UTF-8 it would be the two
    // bytes C3 A9.
    EXPECT_EQ("436166E920426172", nameWritten(before)); // "Caf\xe9 Bar"

    // Saved to a backup, read back and restored: the same bytes again.
    const std::string data = sim.Dir() + "/data";
    // Directs the backup into the simulated unit's own directory, away from the data of the user
    // who runs the tests. It is needed only while the file is written.
    ASSERT_EQ(0, ::setenv("XDG_DATA_HOME", data.c_str(), 1));
    const wxString path = SettingsBackup::Write(settings, {"R514", "0012345", "v1.40"});
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_FALSE(path.empty());
    // Starts empty of reports, so whatever the next restore sends must have come from the file.
    CUnitSettings fromFile;
    int count = 0;
    ASSERT_TRUE(SettingsBackup::Read(path, fromFile, count));
    EXPECT_EQ(615, count);
    // Moved past the first restore. With the old index, the name written then could satisfy the
    // last check by itself.
    before = sim.EventCount();
    fromFile.RestoreToUnit(port, progress, false);
    // The unit's count runs on across restores: 615 + 615 = 1230.
    ASSERT_TRUE(sim.WaitForEvent(
        "setting", 10000, nullptr, [](const SimUnit::Event& e) { return e["n"] == 1230; }, before));
    EXPECT_EQ("436166E920426172", nameWritten(before));
}

TEST(SettingsWithSimUnit, AConfirmationThatComesLateStillCounts)
{
    // The unit confirms Main.Volume 150 ms late; every later confirmation
    // queues behind it, so several keys miss their 50 ms.
    SimUnit sim({"--late", "Main.Volume=150"});
    ASSERT_TRUE(sim.IsRunning());
    CComPort port;
    ASSERT_TRUE(port.Open(sim.LinkPath(), 115200)) << port.GetLastErrorText();
    CUnitSettings settings;
    settings.RetrieveFromUnit(port, "v1.40", false);
    ASSERT_EQ(615u, settings.GetReportedCount());

    ProgressRecorder progress;
    LogCapture log;
    // The return value counts confirmed settings, including those whose confirmation came after
    // their own wait had ended.
    EXPECT_EQ(615, settings.RestoreToUnit(port, progress, true));
    // The unit was started without a volume, so -20 is its default. The line shows that the 50 ms
    // wait really was missed, without which this test would prove nothing about late
    // confirmations.
    EXPECT_TRUE(log.Contains("Main.Volume=-20")) << "logged: not confirmed within its wait";
    // A key that missed its wait but was confirmed later is not listed as unrestored, and the
    // completion line appears because the count is full.
    EXPECT_EQ(
        (std::vector<wxString>{"615 of 615 settings restored", "restore user settings complete"}),
        log.Last(2));
}
