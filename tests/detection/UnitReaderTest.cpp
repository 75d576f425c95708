// Reading a found unit: the build-name rule as a table, and whole reads
// against simulated units (each about ten seconds for the boards to power up:
// the units of one table are read at the same time, one thread each).

#include "CBuildInfo.h"
#include "CComPort.h"
#include "CProgressSink.h"
#include "CUnitReader.h"
#include "CUpgradeSetup.h"
#include "LogCapture.h"
#include "PtyPeer.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using rxx4test::SimUnit;
using rxx4test::Texts;

std::vector<std::string> Commands(const SimUnit& unit)
{
    std::vector<std::string> texts;
    for (const SimUnit::Event& event : unit.EventsNamed("command"))
        texts.push_back(event.value("text", ""));
    return texts;
}

class ProgressLog : public CProgressSink
{
public:
    void SetProgress(int percent) override { values.push_back(percent); }
    std::vector<int> values;
};

// A unit without a usable "Main.Build": its model, board and tuner, and a name
// the model allows (so the hardware page can show it).
TEST(UnitReader, ComposedBuildNameFollowsModelAndAMStep)
{
    struct Case
    {
        const char* model;
        const char* amStep; // the answer to "Tuner.AMStep?" ("" none)
        const char* build;
    };
    for (const Case& c : {
             Case{"R514", "9", "R514_ZN782_DAB"}, Case{"R514", "10", "R514_ZN782_XM"},
             Case{"R514", "", "R514_ZN782_XM"}, Case{"R516", "9", "R516_ZN782M_DAB"},
             Case{"R516", "", "R516_ZN782M_NONE"},
             Case{"R516", "09", "R516_ZN782M_NONE"}, // exactly "9" only
             Case{"R544", "9 ", "R544_ZN782M_XM"}, Case{"R534", "", "R534_ZN782M_XM"},
             Case{"R224", "9", "R224_ZN782M_DAB"},
             Case{"r514", "9", "r514_ZN782M_DAB"}, // the R514's own board only by its exact name
         })
    {
        SCOPED_TRACE(std::string(c.model) + " / \"" + c.amStep + "\"");
        const wxString build = CUnitReader::ComposeBuildName(c.model, c.amStep);
        EXPECT_EQ(build.ToStdString(), c.build);
        CBuildInfo info;
        ASSERT_TRUE(info.SetModel(c.model));
        EXPECT_TRUE(info.SetBuild(build));
        EXPECT_EQ(info.m_build.ToStdString(), build.Upper().ToStdString());
    }
}

// One unit read on its own thread, with its own setup, port and log.
struct Reading
{
    explicit Reading(const std::vector<std::string>& options) : unit(options) {}

    void Start(const wxString& model, const wxString& forcedModel = "")
    {
        thread = std::thread(
            [this, model, forcedModel]
            {
                wxLog::SetThreadActiveTarget(&log);
                if (!port.Open(unit.LinkPath(), 115200))
                    return;
                setup.m_detected.SetModel(model);
                setup.m_forcedModel = forcedModel;
                CUnitReader reader(setup, port, &progress, nullptr);
                result = reader.Read();
                wxLog::SetThreadActiveTarget(nullptr);
            });
    }

    SimUnit unit;
    CComPort port;
    CUpgradeSetup setup;
    ProgressLog progress;
    rxx4test::LogLines log;
    CUnitReader::Result result = CUnitReader::Result::Stopped;
    std::thread thread;
};

TEST(UnitReader, ReadsEveryVersionAfterPowerOnAndComposesAMissingBuildName)
{
    // A unit that reports its build; one that does not answer "Main.Build?"
    // and has the DAB tuner's AM step (and is taken for another model); one
    // whose build name is not one its model allows, with no tuner answer.
    Reading whole({"--model", "R514", "--serial", "SN0042", "--config", "10000000", "--build",
                   "R514_ZN782M_XM", "--main-version", "v1.40", "--dsp-version", "v1.02c",
                   "--video-version", "v2.10"});
    Reading dab({"--model", "R514", "--no-answer", "Main.Build", "--answer", "Tuner.AMStep=9",
                 "--dsp-version", "v1.05d"});
    Reading unusable(
        {"--model", "R516", "--build", "R516_ZN782_XM", "--no-answer", "Tuner.AMStep"});
    for (Reading* r : {&whole, &dab, &unusable})
        ASSERT_TRUE(r->unit.IsRunning());
    whole.Start("R514");
    dab.Start("R514", "R516");
    unusable.Start("R516");
    for (Reading* r : {&whole, &dab, &unusable})
    {
        r->thread.join();
        EXPECT_EQ(r->result, CUnitReader::Result::Read);
    }

    // Everything, in the unit's order, the boards only once they are awake.
    const CBuildInfo& found = whole.setup.m_detected;
    EXPECT_EQ(whole.setup.m_serialNumber, "SN0042");
    EXPECT_EQ(found.m_hardwareConfig, 0x10000000u);
    EXPECT_EQ(whole.setup.m_selected.m_hardwareConfig, 0x10000000u);
    EXPECT_EQ(found.m_build, "R514_ZN782M_XM");
    EXPECT_EQ(found.m_videoBoard, 3) << "ZN782M with the configuration word's 1: the HX420";
    EXPECT_EQ(found.m_mainVersion, "v1.40");
    EXPECT_EQ(found.m_dspVersion, "v1.02c");
    EXPECT_EQ(found.m_dspBoard, 0) << "KD300";
    EXPECT_EQ(found.m_videoVersion, "v2.10");
    EXPECT_EQ(Texts(whole.log.Lines()),
              (std::vector<std::string>{"serial number: SN0042", "hardware config: 10000000",
                                        "build string: R514_ZN782M_XM", "main version: v1.40",
                                        "DSP version: v1.02c", "video version: v2.10"}));
    const std::vector<std::string> commands{
        "Main.Serial?",  "Video.Config?", "Main.Build?",    "Main.Version?",
        "Main.Power=On", "DSP.Version?",  "Video.Version?",
    };
    EXPECT_EQ(Commands(whole.unit), commands);
    const std::vector<SimUnit::Event> events = whole.unit.EventsNamed("command");
    ASSERT_EQ(events.size(), commands.size());
    EXPECT_GE(events[5]["t"].get<long>() - events[4]["t"].get<long>(), 10000);
    // The power-on wait: 0 to 100, one step at a time.
    ASSERT_EQ(whole.progress.values.size(), 101u);
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(whole.progress.values[static_cast<size_t>(i)], i);

    // No "Main.Build": composed from the tuner's answer, logged once, at the
    // end; the forced model replaces the model only.
    EXPECT_EQ(dab.setup.m_detected.m_build, "R514_ZN782_DAB");
    EXPECT_EQ(dab.setup.m_detected.m_model, "R516");
    EXPECT_EQ(dab.setup.m_detected.m_dspBoard, 3) << "KD600nz";
    ASSERT_FALSE(Commands(dab.unit).empty());
    EXPECT_EQ(Commands(dab.unit).back(), "Tuner.AMStep?");
    EXPECT_EQ(Texts(dab.log.Last(2)),
              (std::vector<std::string>{"build string: R514_ZN782_DAB", "forcing model R516"}));
    EXPECT_EQ(whole.setup.m_detected.m_model, "R514");

    // A build name the model does not allow counts as none.
    EXPECT_EQ(unusable.setup.m_detected.m_build, "R516_ZN782M_NONE");
    EXPECT_TRUE(unusable.log.Has("build string: R516_ZN782M_NONE"));
    const std::vector<std::string> asked = Commands(unusable.unit);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Tuner.AMStep?"), 1);
    // A unit with a usable name is not asked for its tuner.
    const std::vector<std::string> wholeAsked = Commands(whole.unit);
    EXPECT_EQ(std::count(wholeAsked.begin(), wholeAsked.end(), "Tuner.AMStep?"), 0);
}

// A stop during the power-on wait ends the read there: the boards are not
// asked, nothing more is written into the setup.
TEST(UnitReader, StopDuringThePowerOnWaitEndsTheRead)
{
    SimUnit unit({"--model", "R544", "--dsp-version", "v1.00"});
    ASSERT_TRUE(unit.IsRunning());
    CComPort port;
    ASSERT_TRUE(port.Open(unit.LinkPath(), 115200));
    CUpgradeSetup setup;
    setup.m_detected.SetModel("R544");
    std::atomic<bool> stop{false};
    struct StopAt : CProgressSink
    {
        explicit StopAt(std::atomic<bool>& s) : stop(s) {}
        void SetProgress(int percent) override { stop = stop || percent >= 3; }
        std::atomic<bool>& stop;
    } sink(stop);
    rxx4test::LogCapture log;
    CUnitReader reader(setup, port, &sink, [&] { return stop.load(); });
    EXPECT_EQ(reader.Read(), CUnitReader::Result::Stopped);
    EXPECT_TRUE(setup.m_detected.m_dspVersion.empty());
    EXPECT_EQ(setup.m_selected.m_hardwareConfig, 0u);
    ASSERT_FALSE(Commands(unit).empty());
    EXPECT_EQ(Commands(unit).back(), "Main.Power=On");
    EXPECT_FALSE(log.Contains("build string"));
}

// A port that stops taking bytes (the far end hung up) loses the unit: no
// ten-second wait for boards that were never woken, and the model stays.
TEST(UnitReader, PortThatStopsTakingBytesIsLost)
{
    auto peer = std::make_unique<rxx4test::PtyPeer>();
    ASSERT_TRUE(peer->Ok());
    CComPort port;
    ASSERT_TRUE(port.Open(peer->Path(), 115200));
    peer.reset();
    CUpgradeSetup setup;
    setup.m_detected.SetModel("R514");
    setup.m_forcedModel = "R516";
    ProgressLog progress;
    rxx4test::LogCapture log;
    CUnitReader reader(setup, port, &progress, nullptr);
    EXPECT_EQ(reader.Read(), CUnitReader::Result::PortLost);
    EXPECT_TRUE(progress.values.empty());
    EXPECT_EQ(setup.m_detected.m_model.ToStdString(), "R514");
    EXPECT_FALSE(log.Contains("forcing model"));
}

// What a run reads depends on the run: a unit in recovery mode is not asked
// (its boot ROM knows no queries); a run that loads module files asks for the
// main version only.
TEST(UnitReader, RecoveryAndFileRunsReadLess)
{
    struct Case
    {
        const char* what;
        bool recovery;
        std::vector<std::string> commands;
    };
    for (const Case& c :
         {Case{"module files", false, {"Main.Version?"}}, Case{"recovery mode", true, {}}})
    {
        SCOPED_TRACE(c.what);
        SimUnit unit({"--model", "R544", "--main-version", "v1.23"});
        ASSERT_TRUE(unit.IsRunning());
        CComPort port;
        ASSERT_TRUE(port.Open(unit.LinkPath(), 115200));
        CUpgradeSetup setup;
        setup.m_programFromFile = true;
        setup.m_recoveryMode = c.recovery;
        setup.m_detected.SetModel("R544");
        CUnitReader reader(setup, port, nullptr, nullptr);
        EXPECT_EQ(reader.Read(), CUnitReader::Result::Read);
        EXPECT_EQ(setup.m_detected.m_mainVersion, c.recovery ? "" : "v1.23");
        // Anything the program sent has arrived by the time the unit answers a
        // question of the test's own.
        ASSERT_TRUE(port.WriteCommand("Main.Model?"));
        ASSERT_TRUE(port.WaitFor("^Main\\.Model=", true, 2000));
        std::vector<std::string> expected = c.commands;
        expected.push_back("Main.Model?");
        EXPECT_EQ(Commands(unit), expected);
    }
}

} // namespace
