// Finding the unit, end to end: the real program searches pseudo-terminals on
// which simulated units answer (or do not), and its log and the units' event
// logs tell what it found and what it sent. Tests that search every port name
// their ports in RXX4_PORTS, so nothing reaches a real port of the machine.
//
// A detection that reads every version pauses ten seconds after switching the
// unit on; most tests name a main MCU file ("-mcu", with "-fast") instead, so
// that only the main version is read and the program closes by itself.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace rxx4test
{
namespace
{

const char* const NOT_FOUND = "no unit was found";

class Detection : public E2eTest
{
protected:
    // A port name in the scratch folder that leads to unit's cable.
    std::string PortFor(const SimUnit& unit, const std::string& name) const
    {
        const std::string path = m_folder + "/" + name;
        std::filesystem::create_symlink(unit.LinkPath(), path);
        return path;
    }

    // Starts the program with module files, which need neither the agreement
    // nor the welcome page, on the given ports, and takes "Auto Detect" on the
    // port page as a user does: Return presses Next, the default button.
    static void AutoDetect(LoaderProcess& loader)
    {
        const Window wizard = loader.WaitForWindow("RXX4 Firmware Loader");
        ASSERT_NE(wizard, 0u);
        loader.TypeKeys(wizard, {"Return"});
    }

    // The commands the unit's main firmware received, in order.
    static std::vector<std::string> Commands(const SimUnit& unit)
    {
        std::vector<std::string> texts;
        for (const SimUnit::Event& event : unit.EventsNamed("command"))
            texts.push_back(event.value("text", ""));
        return texts;
    }

    static bool WaitForCommand(const SimUnit& unit, const std::string& text)
    {
        return unit.WaitForEvent("command", 10000, nullptr,
                                 [&](const SimUnit::Event& event)
                                 { return event.value("text", "") == text; });
    }

    // The log from the line `first` on (empty when it is not there).
    static std::vector<std::string> LogFrom(const LoaderProcess& loader, const std::string& first)
    {
        const std::vector<std::string> log = loader.LogMessages();
        const auto start = std::find(log.begin(), log.end(), first);
        return std::vector<std::string>(start, log.end());
    }
};

TEST_F(Detection, NamedPortFindsTheUnitAndReadsEveryVersionAfterPowerOn)
{
    SimUnit unit({"--model", "R514", "--serial", "SN0042", "--config", "10000000", "--build",
                  "R514_ZN782M_XM", "--main-version", "v1.40", "--dsp-version", "v1.02c",
                  "--video-version", "v2.10"});
    ASSERT_TRUE(unit.IsRunning());
    const std::string port = unit.LinkPath();
    LoaderProcess loader({"-auto", "-com", port});
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(loader.AcceptAgreement());
    ASSERT_TRUE(loader.WaitForLogMessage("video version: v2.10", 40000));

    const std::vector<std::string> expected{
        port + " selected",
        port + " opened",
        "no units found in recovery mode",
        "found R514 on " + port,
        "serial number: SN0042",
        "hardware config: 10000000",
        "build string: R514_ZN782M_XM",
        "main version: v1.40",
        "DSP version: v1.02c",
        "video version: v2.10",
    };
    EXPECT_EQ(LogFrom(loader, port + " selected"), expected);

    const std::vector<std::string> commands{
        "Main.Model?",   "Main.Serial?",  "Video.Config?", "Main.Build?",
        "Main.Version?", "Main.Power=On", "DSP.Version?",  "Video.Version?",
    };
    EXPECT_EQ(Commands(unit), commands);
    // The boards are asked only after the 101 steps of 100 ms that follow the power-on.
    const std::vector<SimUnit::Event> events = unit.EventsNamed("command");
    ASSERT_EQ(events.size(), commands.size());
    EXPECT_GE(events[6]["t"].get<long>() - events[5]["t"].get<long>(), 10000);
}

TEST_F(Detection, MissingBuildNameIsComposedAndTheForcedModelKeepsIt)
{
    // An R514 that does not answer "Main.Build?" and reports a DAB tuner's AM step.
    SimUnit unit({"--model", "R514", "--no-answer", "Main.Build", "--answer", "Tuner.AMStep=9"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-auto", "-model", "R516", "-com", unit.LinkPath()});
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(loader.AcceptAgreement());
    ASSERT_TRUE(loader.WaitForLogMessage("forcing model R516", 40000));

    std::vector<std::string> builds;
    for (const std::string& line : loader.LogMessages())
    {
        if (line.rfind("build string:", 0) == 0)
            builds.push_back(line);
    }
    EXPECT_EQ(builds, std::vector<std::string>{"build string: R514_ZN782_DAB"});
    const std::vector<std::string> commands = Commands(unit);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "Tuner.AMStep?");
}

TEST_F(Detection, AutoDetectTriesPortsInCharacterOrderAndTakesTheFirstUnit)
{
    SimUnit first({"--model", "R544"});
    SimUnit second({"--model", "R516"});
    ASSERT_TRUE(first.IsRunning());
    ASSERT_TRUE(second.IsRunning());
    const std::string com10 = PortFor(first, "COM10");
    const std::string com2 = PortFor(second, "COM2");

    LoaderProcess loader({"-fast", "-mcu", m_mcuFile}, {{"RXX4_PORTS", com2 + ":" + com10}});
    ASSERT_TRUE(loader.IsRunning());
    AutoDetect(loader);
    ASSERT_TRUE(loader.WaitForLogMessage("found R544 on " + com10));
    const std::vector<std::string> expected{
        "Auto Detect selected",   com10 + " opened",
        com2 + " opened",         "no units found in recovery mode",
        "found R544 on " + com10,
    };
    // (The main MCU step that follows detection logs on.)
    std::vector<std::string> found = LogFrom(loader, "Auto Detect selected");
    found.resize(std::min(found.size(), expected.size()));
    EXPECT_EQ(found, expected);

    // Both were asked; only the one that was taken is read (and then loaded:
    // the main MCU step follows detection).
    ASSERT_TRUE(WaitForCommand(first, "Main.Version?"));
    std::vector<std::string> read = Commands(first);
    read.resize(std::min<size_t>(read.size(), 2));
    EXPECT_EQ(read, (std::vector<std::string>{"Main.Model?", "Main.Version?"}));
    EXPECT_EQ(Commands(second), std::vector<std::string>{"Main.Model?"});
}

TEST_F(Detection, LateUnknownOrMissingAnswersFindNoUnit)
{
    SimUnit late({"--model", "R514", "--late", "Main.Model=400"});
    SimUnit unknown({"--model", "R999"});
    SimUnit silent({"--silent"});
    ASSERT_TRUE(late.IsRunning() && unknown.IsRunning() && silent.IsRunning());
    const std::string ports =
        PortFor(late, "A") + ":" + PortFor(unknown, "B") + ":" + PortFor(silent, "C");

    LoaderProcess loader({"-fast", "-mcu", m_mcuFile}, {{"RXX4_PORTS", ports}});
    ASSERT_TRUE(loader.IsRunning());
    AutoDetect(loader);
    ASSERT_TRUE(loader.WaitForLogMessage(NOT_FOUND));
    for (const std::string& line : loader.LogMessages())
        EXPECT_NE(line.rfind("found R", 0), 0u) << line;

    // Each unit was asked, and the two that answer did answer: too late, or a
    // model that is not in the table.
    for (const SimUnit* unit : {&late, &unknown, &silent})
        EXPECT_EQ(Commands(*unit), std::vector<std::string>{"Main.Model?"});
    SimUnit::Event reply;
    ASSERT_TRUE(late.WaitForEvent("reply", 5000, &reply));
    const long asked = late.EventsNamed("command").at(0)["t"].get<long>();
    EXPECT_GE(reply["due"].get<long>() - asked, 400);
    EXPECT_TRUE(unknown.WaitForEvent("reply", 5000));
}

TEST_F(Detection, RecoveryCountsOnlyATwoByteStatusWithItsTopBitSet)
{
    struct Case
    {
        const char* status; // the boot ROM's answer to 0x70; null: a real one (0x80 0x00)
        bool recovery;
    };
    for (Case c :
         {Case{nullptr, true}, Case{"80", false}, Case{"80 0C 00", false}, Case{"40 00", false}})
    {
        SCOPED_TRACE(c.status ? c.status : "80 00");
        std::vector<std::string> options{"--recovery"};
        if (c.status)
            options.insert(options.end(), {"--rom-status", c.status});
        SimUnit unit(options);
        ASSERT_TRUE(unit.IsRunning());
        const std::string port = unit.LinkPath();
        LoaderProcess loader({"-fast", "-mcu", m_mcuFile, "-com", port});
        ASSERT_TRUE(loader.IsRunning());
        if (c.recovery)
        {
            EXPECT_TRUE(loader.WaitForLogMessage("found unit in recovery mode on " + port));
            EXPECT_FALSE(loader.HasLogMessage("no units found in recovery mode"));
        }
        else
        {
            EXPECT_TRUE(loader.WaitForLogMessage(NOT_FOUND));
            EXPECT_TRUE(loader.HasLogMessage("no units found in recovery mode"));
        }
        EXPECT_TRUE(unit.WaitForEvent(c.status ? "fault" : "rom_status", 1000))
            << "the status was asked";
    }
}

TEST_F(Detection, FilesForOtherModulesOnlySkipTheRecoveryProbe)
{
    SimUnit unit({"--recovery"});
    ASSERT_TRUE(unit.IsRunning());
    const std::string slave = WriteTestFile(m_folder, "slave.dsp", "header,1\n7,\n8,\n9,\n");
    LoaderProcess loader({"-dsp", "NULL", slave, "-com", unit.LinkPath()});
    ASSERT_TRUE(loader.IsRunning());
    ASSERT_TRUE(loader.WaitForLogMessage(NOT_FOUND));
    EXPECT_TRUE(loader.HasLogMessage("no units found in recovery mode"));
    EXPECT_TRUE(unit.EventsNamed("rom_sync").empty()) << "the boot ROM was not addressed";
    EXPECT_TRUE(unit.EventsNamed("rom_echo").empty());
}

TEST_F(Detection, PortsThatCannotBeOpenedAreLoggedWithWhyAndTheSearchGoesOn)
{
    const std::string missing = m_folder + "/ttyUSB9";
    const std::string plain = WriteTestFile(m_folder, "plain", "not a port");
    // A port another program holds.
    SimUnit held;
    ASSERT_TRUE(held.IsRunning());
    const std::string busy = PortFor(held, "busy");
    const int holder = open(busy.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    SimUnit unit({"--model", "R534"});
    ASSERT_TRUE(unit.IsRunning());
    const std::string good = PortFor(unit, "ttyZ");

    LoaderProcess loader({"-fast", "-mcu", m_mcuFile},
                         {{"RXX4_PORTS", missing + ":" + plain + ":" + busy + ":" + good}});
    ASSERT_TRUE(loader.IsRunning());
    AutoDetect(loader);
    EXPECT_TRUE(loader.WaitForLogMessage("found R534 on " + good));
    EXPECT_TRUE(loader.HasLogMessage("error opening " + busy + ": in use by another program"));
    EXPECT_TRUE(loader.HasLogMessage("error opening " + plain + ": not a serial device"));
    EXPECT_TRUE(loader.HasLogMessage("error opening " + missing +
                                     ": no such file or directory; the adapter was unplugged or "
                                     "the port name is wrong"));
    close(holder);
}

TEST_F(Detection, NoPortAtAllFindsNoUnit)
{
    LoaderProcess loader({"-fast", "-mcu", m_mcuFile}, {{"RXX4_PORTS", ""}});
    ASSERT_TRUE(loader.IsRunning());
    AutoDetect(loader);
    ASSERT_TRUE(loader.WaitForLogMessage(NOT_FOUND));
    // The run closes by itself on the not-found page, once its text is logged,
    // and its end is logged last.
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 10000));
    EXPECT_EQ(status, 1);
    const std::vector<std::string> expected{
        "Auto Detect selected",
        "no units found in recovery mode",
        NOT_FOUND,
        "not found page: No RXX4 was found. Please double-check the connection to the PC and the "
        "COM port selection.  Using the power switch at the back of the unit, turn off the "
        "power, wait at least 5 seconds, turn the power back on, and then wait at least another "
        "5 seconds. Press Previous to retry.",
        "exit: the wizard was closed",
        "exit status 1"};
    EXPECT_EQ(LogFrom(loader, "Auto Detect selected"), expected);
}

} // namespace
} // namespace rxx4test
