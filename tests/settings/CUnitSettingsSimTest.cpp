// The settings transfers against the simulated unit, checked from its event log.
#include "CComPort.h"
#include "CProgressSink.h"
#include "CUnitSettings.h"
#include "DefaultSettings.h"
#include "LogCapture.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rxx4test::LogCapture;
using rxx4test::SimUnit;

namespace
{
class ProgressRecorder : public CProgressSink
{
public:
    void SetProgress(int percent) override { values.push_back(percent); }
    std::vector<int> values;
};
} // namespace

TEST(SettingsWithSimUnit, RetrievedValuesAreWrittenBackInMapOrder)
{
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
    EXPECT_EQ("Tuner", settings.GetValue("Source10.VideoFormat")); // firmware before v1.37

    // The batch of group queries arrived as one command per group, in order.
    const auto commands = sim.EventsNamed("command");
    ASSERT_GE(commands.size(), kSettingGroupsCount);
    for (size_t i = 0; i < kSettingGroupsCount; ++i)
        EXPECT_EQ(wxString(kSettingGroups[i]) + "?",
                  wxString(commands[i]["text"].get<std::string>()));

    ProgressRecorder progress;
    LogCapture log;
    const size_t before = sim.EventCount();
    settings.RestoreToUnit(port, progress, true);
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
        EXPECT_EQ(static_cast<int>(++i), e["n"].get<int>());
    }
    EXPECT_EQ("Main.Amp.Back", written.front()["key"]);
    EXPECT_EQ("iPod.Shuffle", written.back()["key"]);

    // The unacknowledged setting cost its 50 ms wait, once: there is no retry.
    int unanswered = 0;
    for (size_t k = 0; k + 1 < written.size(); ++k)
    {
        if (written[k]["key"] != "Zone3.Mode")
            continue;
        ++unanswered;
        EXPECT_GE(written[k + 1]["t"].get<int64_t>() - written[k]["t"].get<int64_t>(), 49);
    }
    EXPECT_EQ(1, unanswered);
    ASSERT_GE(log.Lines().size(), 3u);
    EXPECT_EQ("restore user settings", log.Lines().front());
    EXPECT_EQ("restore user settings complete", log.Lines().back());
    EXPECT_TRUE(log.Contains("Zone3.Mode=Record"));

    ASSERT_EQ(615u, progress.values.size());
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
    EXPECT_EQ("HDMI", settings.GetValue("Source10.VideoFormat"));
    EXPECT_EQ(615u, settings.GetMap().size());
    EXPECT_EQ(0u, settings.GetMap().count("MAIN.VOLUME"));
}
