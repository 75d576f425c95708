#include "CUnitSettings.h"
#include "CComPort.h"
#include "CProgressSink.h"
#include "DefaultSettings.h"
#include "LogCapture.h"
#include "PtyPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using rxx4test::LogCapture;
using rxx4test::PtyPeer;

namespace
{

const std::string kQueryOnWire = "\rMain?\rZone2?\rZone3?\rZone4?\rSource1?\rSource2?\rSource3?\r"
                                 "Source4?\rSource5?\rSource6?\rSource7?\rSource8?\rSource9?\r"
                                 "Source10?\rPreset1?\rPreset2?\rPreset3?\rPreset4?\rPreset5?\r"
                                 "Tuner?\riPod?\rTerminal?\r\r";

class SettingsPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        ASSERT_TRUE(port.Open(peer.Path(), 115200)) << port.GetLastErrorText();
    }

    // Runs one retrieval against a unit that answers the batched query with
    // reply (raw bytes) and then stays silent. Returns the query as received.
    // With secondQuery, the unit also takes the second ask of the groups that
    // sent nothing (stored there) and answers it with secondReply.
    std::string Retrieve(CUnitSettings& settings, const std::string& reply,
                         const wxString& mainVersion, bool logSettings,
                         std::string* secondQuery = nullptr, const std::string& secondReply = "")
    {
        std::string query;
        std::thread unit(
            [&]
            {
                query = peer.ReceiveUntil("Terminal?\r\r");
                peer.Send(reply);
                if (secondQuery == nullptr)
                    return;
                *secondQuery = peer.ReceiveUntil("?\r\r", 3000);
                peer.Send(secondReply);
            });
        settings.RetrieveFromUnit(port, mainVersion, logSettings);
        unit.join();
        return query;
    }

    // Every setting of the table as a unit reports it, with some values changed.
    static std::string EveryKey(const std::map<std::string, std::string>& changed)
    {
        std::string reply;
        for (size_t i = 0; i < kDefaultSettingsCount; ++i)
        {
            const std::string key = wxString(kDefaultSettings[i].key).ToStdString();
            const auto it = changed.find(key);
            reply += key + "=" +
                     (it != changed.end() ? it->second
                                          : wxString(kDefaultSettings[i].value).ToStdString()) +
                     "\r\n";
        }
        return reply;
    }

    PtyPeer peer;
    CComPort port;
};

} // namespace

TEST_F(SettingsPty, RetrievalMergesRepliesByTheLineRules)
{
    CUnitSettings settings;
    const CUnitSettings::Map defaults = settings.GetMap();
    const std::string reply = "Main.Volume=-35\r\n"         // changed: stored, logged
                              "Main.Mute=Off\r\n"           // same as stored: nothing
                              "Main?\r\n"                   // no "=": logged only
                              "Bogus.Key=1\r\n"             // unknown key: logged only
                              "ZONE3.MUTE=On\r\n"           // key in another case: the table's key
                              "Source1.Name=A=B\r\n"        // value after the first "="
                              "=Main.Volume=0\r\n"          // starts with "=": skipped silently
                              "iPod.Repeat=off\r\n"         // differs in case only: stored
                              "Zone2.Volume=\r\n"           // empty value is a value
                              "Source10.VideoFormat=HDMI\n" // kept from v1.37 on
                              "\r\n\r\n"
                              "Tuner.AMStep=9\r";
    LogCapture log;
    std::string second;
    EXPECT_EQ(kQueryOnWire, Retrieve(settings, reply, "v1.41", true, &second));
    // The groups that sent nothing or only some of their keys are asked once
    // more, in one batch (Tuner's one key came).
    EXPECT_EQ("\rMain?\rZone2?\rZone3?\rZone4?\rSource1?\rSource2?\rSource3?\rSource4?\r"
              "Source5?\rSource6?\rSource7?\rSource8?\rSource9?\rSource10?\rPreset1?\r"
              "Preset2?\rPreset3?\rPreset4?\rPreset5?\riPod?\rTerminal?\r\r",
              second);

    EXPECT_EQ("-35", settings.GetValue("Main.Volume"));
    EXPECT_EQ("Off", settings.GetValue("Main.Mute"));
    EXPECT_EQ("A=B", settings.GetValue("Source1.Name"));
    EXPECT_EQ("off", settings.GetValue("iPod.Repeat"));
    EXPECT_EQ("", settings.GetValue("Zone2.Volume"));
    EXPECT_EQ("HDMI", settings.GetValue("Source10.VideoFormat"));
    EXPECT_EQ("9", settings.GetValue("Tuner.AMStep"));
    EXPECT_EQ("On", settings.GetValue("Zone3.Mute"));
    EXPECT_EQ(615u, settings.GetMap().size());
    EXPECT_EQ(0u, settings.GetMap().count("Bogus.Key"));
    // Everything not reported keeps its value.
    int changed = 0;
    for (const auto& kv : settings.GetMap())
        changed += kv.second != defaults.at(kv.first);
    EXPECT_EQ(7, changed);

    const std::vector<wxString> expectedLog = {
        "retrieve current user settings",
        "Main.Volume=-35",
        "Main?",
        "Bogus.Key=1",
        "ZONE3.MUTE=On",
        "Source1.Name=A=B",
        "iPod.Repeat=off",
        "Zone2.Volume=",
        "Source10.VideoFormat=HDMI",
        "Tuner.AMStep=9",
        "settings asked again: Main, Zone2, Zone3, Zone4, Source1, Source2, Source3, Source4, "
        "Source5, Source6, Source7, Source8, Source9, Source10, Preset1, Preset2, Preset3, "
        "Preset4, Preset5, iPod, Terminal",
        // Reported: also Main.Mute, whose value was the stored one.
        "settings read: 8 of 615",
    };
    // Then one line for each of the 21 groups still missing keys, in query order.
    ASSERT_EQ(expectedLog.size() + 21, log.Lines().size());
    EXPECT_EQ(expectedLog, log.First(expectedLog.size()));
    EXPECT_TRUE(
        log.Lines()[expectedLog.size()].StartsWith("settings missing from Main: Amp.Back, "));
    EXPECT_EQ("settings missing from Zone2: Mute, Source, VolumeControl, VolumeFixed",
              log.Lines()[expectedLog.size() + 1]);
    EXPECT_EQ("settings group not answering: Zone4", log.Lines()[expectedLog.size() + 3]);
    EXPECT_EQ("settings missing from Source10: Preset, TriggerOut, VideoInput",
              log.Lines()[expectedLog.size() + 13]);
    EXPECT_EQ("settings group not answering: Terminal", log.Lines().back());
    EXPECT_TRUE(settings.IsReported("Main.Mute"));
    EXPECT_TRUE(settings.IsReported("Zone3.Mute"));
    EXPECT_FALSE(settings.IsReported("Zone3.Mode"));

    settings.ResetToDefaults();
    EXPECT_EQ(defaults, settings.GetMap());
    EXPECT_EQ(0u, settings.GetReportedCount());
}

TEST_F(SettingsPty, RetrievalLogsNoReplyLineWithoutLogSettings)
{
    CUnitSettings settings;
    LogCapture log;
    Retrieve(settings, EveryKey({{"Main.Volume", "-35"}}) + "Bogus=1\rNoEquals\r%s%d%n=\r", "v1.41",
             false);
    EXPECT_EQ("-35", settings.GetValue("Main.Volume"));
    EXPECT_EQ(
        (std::vector<wxString>{"retrieve current user settings", "settings read: 615 of 615"}),
        log.Lines());
}

TEST_F(SettingsPty, ReceivedTextIsNeverAFormat)
{
    CUnitSettings settings;
    LogCapture log;
    Retrieve(settings, "Main.Volume=%s%n%d\r%x%s\r", "v1.41", true);
    EXPECT_EQ("%s%n%d", settings.GetValue("Main.Volume"));
    ASSERT_GE(log.Lines().size(), 3u);
    EXPECT_EQ("Main.Volume=%s%n%d", log.Lines()[1]);
    EXPECT_EQ("%x%s", log.Lines()[2]);
}

TEST_F(SettingsPty, SecondRetrievalMergesOverTheFirstAndOldFirmwareGetsTuner)
{
    CUnitSettings settings;
    std::string second;
    Retrieve(settings, "Main.Volume=-35\rZone2.Volume=-40\r", "v1.41", false, &second);
    // An empty detected version counts as older than v1.37.
    Retrieve(settings, "Zone2.Volume=-50\rSource10.VideoFormat=HDMI\r", "", false);
    EXPECT_EQ("-35", settings.GetValue("Main.Volume"));
    EXPECT_EQ("-50", settings.GetValue("Zone2.Volume"));
    EXPECT_EQ("Tuner", settings.GetValue("Source10.VideoFormat"));
    // What the first run reported still goes back.
    EXPECT_TRUE(settings.IsReported("Main.Volume"));
    EXPECT_EQ(3u, settings.GetReportedCount());
}

TEST_F(SettingsPty, SilentUnitLeavesEveryValueAndNothingIsWrittenBack)
{
    CUnitSettings settings;
    const CUnitSettings::Map before = settings.GetMap();
    std::string second;
    LogCapture log;
    Retrieve(settings, "", "v1.41", true, &second);
    EXPECT_EQ(kQueryOnWire, second); // every group asked once more
    EXPECT_EQ(before, settings.GetMap());
    EXPECT_EQ(0u, settings.GetReportedCount());
    EXPECT_TRUE(log.Contains("settings read: 0 of 615"));
    EXPECT_TRUE(log.Contains("settings group not answering: Main"));
    EXPECT_TRUE(log.Contains("settings group not answering: Terminal"));

    // No factory default goes over settings that could not be read.
    struct : CProgressSink
    {
        void SetProgress(int) override { ++calls; }
        int calls = 0;
    } progress;
    settings.RestoreToUnit(port, progress, true);
    EXPECT_EQ("", peer.Receive(1, 200));
    EXPECT_EQ(0, progress.calls);
}

TEST_F(SettingsPty, RetrievalStopsAtItsLineBound)
{
    CUnitSettings settings;
    settings.SetRetrieveLineLimit(100);
    std::atomic<bool> stop{false};
    std::thread unit(
        [&]
        {
            peer.ReceiveUntil("Terminal?\r\r");
            peer.Flood("Main.Volume=-21\r\n", stop);
        });
    LogCapture log;
    settings.RetrieveFromUnit(port, "v1.41", false);
    stop = true;
    unit.join();
    EXPECT_EQ("-21", settings.GetValue("Main.Volume"));
    // A flooding unit is not asked again; what it did not send is named.
    ASSERT_EQ(25u, log.Lines().size());
    EXPECT_EQ((std::vector<wxString>{"retrieve current user settings",
                                     "settings retrieval stopped after 100 lines",
                                     "settings read: 1 of 615"}),
              log.First(3));
    EXPECT_TRUE(log.Lines()[3].StartsWith("settings missing from Main: Amp.Back, "));
    EXPECT_EQ("settings group not answering: Zone2", log.Lines()[4]);
}

TEST(UnitSettingsAdjust, TunerSourceVideoFormatFollowsTheMainVersion)
{
    const struct
    {
        const char* line;
        const char* version;
        const char* expected;
    } cases[] = {
        {"Source10.VideoFormat=HDMI", "v1.11", "Source10.VideoFormat=Tuner"},
        {"Source10.VideoFormat=HDMI", "v1.36", "Source10.VideoFormat=Tuner"},
        {"Source10.VideoFormat=HDMI", "", "Source10.VideoFormat=Tuner"},
        {"Source10.VideoFormat=", "v1.11", "Source10.VideoFormat=Tuner"},
        {"Source10.VideoFormat=HDMI", "v1.37", "Source10.VideoFormat=HDMI"},
        {"Source10.VideoFormat=HDMI", "v1.41", "Source10.VideoFormat=HDMI"},
        {"Source10.VideoFormat=HDMI", "v2.00", "Source10.VideoFormat=HDMI"},
        {"Source1.VideoFormat=HDMI", "v1.11", "Source1.VideoFormat=HDMI"},
        {"Source10.VideoInput=2", "v1.11", "Source10.VideoInput=2"},
        {"SOURCE10.VIDEOFORMAT=HDMI", "v1.11", "Source10.VideoFormat=Tuner"},
        {"Source10.VideoFormat.X=1", "v1.11", "Source10.VideoFormat.X=1"},
        {"Source10.VideoFormat", "v1.11", "Source10.VideoFormat"},
        {"=Source10.VideoFormat", "v1.11", "=Source10.VideoFormat"},
    };
    for (const auto& c : cases)
    {
        wxString line = c.line;
        CUnitSettings::AdjustRetrievedLine(line, c.version);
        EXPECT_EQ(wxString(c.expected), line) << c.line << " / " << c.version;
    }
}

namespace
{

// Records every progress value together with how many commands the unit had
// received when it came.
class RecordingSink : public CProgressSink
{
public:
    explicit RecordingSink(const std::atomic<int>& commands) : m_commands(commands) {}
    void SetProgress(int percent) override
    {
        values.push_back(percent);
        commandsBefore.push_back(m_commands.load());
    }
    std::vector<int> values;
    std::vector<int> commandsBefore;

private:
    const std::atomic<int>& m_commands;
};

} // namespace

TEST_F(SettingsPty, RestoreWritesEverySettingInMapOrderWithProgressBeforeEach)
{
    CUnitSettings settings;
    Retrieve(settings, EveryKey({{"Main.Volume", "-35"}}), "v1.41", false);
    ASSERT_EQ(615u, settings.GetReportedCount());

    // The unit acknowledges each setting with a line naming its key (in any
    // case), except two that it ignores.
    const std::set<std::string> ignored = {"Main.Volume", "Zone3.Mode"};
    std::vector<std::string> commands;
    std::atomic<int> received{0};
    std::thread unit(
        [&]
        {
            while (commands.size() < 615)
            {
                // Commands arrive framed as CR, text, CR: split the stream at CRs.
                std::string piece = peer.ReceiveUntil("\r", 10000);
                if (piece.empty())
                    break;
                piece.pop_back();
                if (piece.empty())
                    continue;
                const std::string command = piece;
                commands.push_back(command);
                ++received;
                const std::string key = command.substr(0, command.find('='));
                if (ignored.count(key))
                    continue;
                std::string ack = key == "Tuner.AMStep" ? "TUNER.AMSTEP=10" : command;
                peer.Send("\n" + ack + "\r\n");
            }
        });
    RecordingSink sink(received);
    LogCapture log;
    settings.RestoreToUnit(port, sink, true);
    unit.join();

    ASSERT_EQ(615u, commands.size());
    size_t i = 0;
    for (const auto& kv : settings.GetMap())
        EXPECT_EQ((kv.first + "=" + kv.second).ToStdString(), commands[i++]);
    EXPECT_EQ("Main.Amp.Back=Back", commands.front());
    EXPECT_EQ("iPod.Shuffle=Off", commands.back());
    EXPECT_EQ(1, std::count(commands.begin(), commands.end(), "Main.Volume=-35"));
    EXPECT_EQ(1, std::count(commands.begin(), commands.end(), "Zone2.Volume=-20"));

    ASSERT_EQ(615u, sink.values.size());
    for (int k = 1; k <= 615; ++k)
    {
        EXPECT_EQ(100 * k / 615, sink.values[k - 1]) << k;
        // Posted before anything was sent for this entry.
        EXPECT_LE(sink.commandsBefore[k - 1], k - 1) << k;
    }
    EXPECT_EQ(0, sink.values[5]);
    EXPECT_EQ(1, sink.values[6]);
    EXPECT_EQ(100, sink.values.back());

    // The unacknowledged commands are logged (a machine so loaded that an
    // acknowledgement misses its 50 ms would log that command too), counted
    // and named; the restore is not complete.
    ASSERT_GE(log.Lines().size(), 6u);
    EXPECT_EQ("restore user settings", log.Lines().front());
    EXPECT_TRUE(log.Contains("Main.Volume=-35"));
    EXPECT_TRUE(log.Contains("Zone3.Mode=Record"));
    const std::vector<wxString> end = log.Last(3);
    EXPECT_EQ(
        (std::vector<wxString>{"613 of 615 settings restored", "settings not restored: Main.Volume",
                               "settings not restored: Zone3.Mode"}),
        end);
    EXPECT_FALSE(log.Contains("restore user settings complete"));
    EXPECT_LT(log.Lines().size(), 20u);
}

TEST_F(SettingsPty, RestoreWritesOnlyReportedKeysWithTheUnitsOwnBytes)
{
    CUnitSettings settings;
    // A name typed on the unit with an accented letter (Latin-1 0xE9) and a byte
    // 0xFF; every other group stays silent.
    std::string second;
    Retrieve(settings, "Main.Volume=-35\r\nSource8.Name=Caf\xe9 \xff\r\n", "v1.41", false, &second);
    EXPECT_EQ(2u, settings.GetReportedCount());
    EXPECT_EQ(0xE9u, settings.GetValue("Source8.Name")[3].GetValue());

    std::string wire;
    std::thread unit(
        [&]
        {
            for (const char* key : {"Main.Volume", "Source8.Name"})
            {
                wire += peer.ReceiveUntil(std::string(key) + "=", 3000);
                wire += peer.ReceiveUntil("\r", 3000);
                peer.Send(std::string(key) + "=ok\r\n");
            }
        });
    std::atomic<int> none{0};
    RecordingSink progress(none);
    LogCapture log;
    settings.RestoreToUnit(port, progress, true);
    unit.join();
    EXPECT_EQ("\rMain.Volume=-35\r\rSource8.Name=Caf\xe9 \xff\r", wire);
    EXPECT_EQ("", peer.Receive(1, 200)); // nothing else: no default for any other key
    EXPECT_EQ((std::vector<int>{50, 100}), progress.values);
    EXPECT_EQ((std::vector<wxString>{"restore user settings", "2 of 2 settings restored",
                                     "restore user settings complete"}),
              log.Lines());
}

TEST_F(SettingsPty, AConfirmationCutByTheEndOfItsWaitStillCounts)
{
    // Over a network a line arrives in pieces: the first half of Main.Volume's
    // confirmation comes within its wait, the rest after it.
    CUnitSettings settings;
    std::string second;
    Retrieve(settings, "Main.Volume=-35\r\nSource8.Name=x\r\n", "v1.41", false, &second);
    ASSERT_EQ(2u, settings.GetReportedCount());
    std::thread unit(
        [&]
        {
            peer.ReceiveUntil("Main.Volume=-35\r", 3000);
            peer.Send("Main.Vol");
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            peer.Send("ume=-35\r\n");
            peer.ReceiveUntil("Source8.Name=x\r", 3000);
            peer.Send("Source8.Name=x\r\n");
        });
    std::atomic<int> none{0};
    RecordingSink progress(none);
    LogCapture log;
    EXPECT_EQ(2, settings.RestoreToUnit(port, progress, false));
    unit.join();
    EXPECT_TRUE(log.Contains("settings confirmed late (after their wait of 50 ms)"));
    EXPECT_TRUE(log.Contains("2 of 2 settings restored"));
    EXPECT_TRUE(log.Contains("restore user settings complete"));
}
