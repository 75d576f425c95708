// How a run ends, end to end: the real program against the simulated unit.
// An Exit asked while one module loads holds the next module back until the
// answer; a run that closes by itself (-fast with module files or a settings
// file) asks nothing, ends by itself wherever it stops, and says with its
// exit status whether it did all it was asked, so that a script can trust it.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "SRecordText.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace rxx4test
{
namespace
{

const char* const HELD = "next step held: the exit question is open";
const char* const NOT_FOUND_PAGE =
    "not found page: No RXX4 was found. Please double-check the connection to the PC and the COM "
    "port selection.  Using the power switch at the back of the unit, turn off the power, wait "
    "at least 5 seconds, turn the power back on, and then wait at least another 5 seconds. Press "
    "Previous to retry.";

class ExitRoads : public E2eTest
{
protected:
    // A master DSP image of 700 words.
    std::string DspFile() const
    {
        std::string text = "DSP image,master\n";
        char line[32];
        uint32_t x = 1;
        for (int i = 0; i < 700; ++i)
        {
            x = x * 1664525u + 1013904223u;
            std::snprintf(line, sizeof line, "0x%08X,\n", x);
            text += line;
        }
        return WriteTestFile(m_folder, "master.txt", text);
    }

    // An HX450 image that differs from an erased board in one sector: a short load.
    std::string Hx450File() const
    {
        const std::vector<uint8_t> mark = {1, 2, 3, 4, 5, 6, 7, 8};
        return WriteTestFile(m_folder, "hx450.s28",
                             "S0030000FC\n" + S2Record(0x100000 + 3 * 65536 + 1000, mark) + "\n");
    }

    static size_t LoadersOf(const SimUnit& unit, const std::string& module)
    {
        const std::vector<SimUnit::Event> loaders = unit.EventsNamed("loader");
        return static_cast<size_t>(std::count_if(loaders.begin(), loaders.end(),
                                                 [&](const SimUnit::Event& e)
                                                 { return e["module"] == module; }));
    }

    // A DSP load followed by an HX450 load, from files, in a run that closes by
    // itself. Exit is pressed while the DSP board writes its flash, and the
    // question stays open past the DSP step's end: its go-to is held, and
    // nothing of the video load has reached the unit. Returns the question.
    Window ExitAskedAcrossTheDspEnd(SimUnit& unit, LoaderProcess& loader)
    {
        if (!loader.IsRunning())
        {
            ADD_FAILURE() << "the program did not start";
            return 0;
        }
        const Window wizard = loader.WaitForWindow(WIZARD);
        EXPECT_NE(wizard, 0u);
        // The image is across; the board takes four seconds before its checksum.
        if (!loader.WaitForLogMessage("download OK image 1", 60000))
        {
            ADD_FAILURE() << Joined(loader.LogMessages());
            return 0;
        }
        loader.Close(wizard);
        const Window confirm = loader.WaitForWindow(CONFIRM, 10000);
        EXPECT_NE(confirm, 0u);
        EXPECT_FALSE(loader.HasLogMessage("DSP upgrade completed successfully"))
            << "the question came after the DSP step's end: nothing shows the hold";
        // The DSP step ends behind the question and asks for the next step.
        EXPECT_TRUE(loader.WaitForLogMessage(HELD, 30000)) << Joined(loader.LogMessages());
        EXPECT_TRUE(InOrder(loader.LogMessages(), {"DSP upgrade completed successfully", HELD}));
        EXPECT_EQ(LoadersOf(unit, "ZN782M"), 0u);
        EXPECT_TRUE(unit.EventsNamed("sector").empty());
        EXPECT_FALSE(loader.HasLogMessage("start HX450 upgrade"));
        return confirm;
    }
};

TEST_F(ExitRoads, NoToTheExitQuestionHeldAcrossAModuleEndStartsTheNextModuleThen)
{
    SimUnit unit({"--dsp-burn-ms", "4000"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader(
        {"-com", unit.LinkPath(), "-fast", "-dsp", DspFile(), "-hx450", Hx450File()}, Env());
    const Window confirm = ExitAskedAcrossTheDspEnd(unit, loader);
    ASSERT_NE(confirm, 0u);
    // Still held: the held go-to waits for the answer however long it takes.
    EXPECT_EQ(LoadersOf(unit, "ZN782M"), 0u);

    loader.TypeKeys(confirm, {"Escape"}); // No
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 60000)) << "the run did not go on to its end";
    EXPECT_EQ(status, 0) << "both modules loaded";
    EXPECT_TRUE(InOrder(loader.LogMessages(),
                        {"DSP upgrade completed successfully", HELD,
                         "exit not confirmed: the next step follows", "start HX450 upgrade",
                         "HX450 upgrade completed successfully"}))
        << Joined(loader.LogMessages());
    EXPECT_EQ(LoadersOf(unit, "DSP"), 1u) << "the DSP load is not started again";
    EXPECT_EQ(LoadersOf(unit, "ZN782M"), 1u);
    EXPECT_EQ(unit.EventsNamed("sector").size(), 1u);
}

TEST_F(ExitRoads, YesToTheExitQuestionHeldAcrossAModuleEndEndsTheRunBetweenModules)
{
    SimUnit unit({"--dsp-burn-ms", "4000"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader(
        {"-com", unit.LinkPath(), "-fast", "-dsp", DspFile(), "-hx450", Hx450File()}, Env());
    const Window confirm = ExitAskedAcrossTheDspEnd(unit, loader);
    ASSERT_NE(confirm, 0u);

    loader.TypeKeys(confirm, {"alt+y"}); // Yes (during a load Return means No)
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 10000));
    EXPECT_EQ(status, 1) << "a run that closes by itself: the video was never loaded";
    EXPECT_TRUE(loader.HasLogMessage("exit before the next step"));
    // Between modules: nothing was cut off, and no video byte went out.
    EXPECT_FALSE(loader.HasLogMessage("exit while a step is still working"));
    EXPECT_FALSE(loader.HasLogMessage("start HX450 upgrade"));
    EXPECT_EQ(LoadersOf(unit, "DSP"), 1u);
    EXPECT_EQ(LoadersOf(unit, "ZN782M"), 0u);
    EXPECT_TRUE(unit.EventsNamed("sector").empty());
    EXPECT_TRUE(unit.EventsNamed("loader_received").size() == 1u) << "only the DSP's loader";
}

// A unit in its boot ROM gets its main firmware back; the DSP file named with
// it is never tried in that run, so the run did not do all it was asked.
TEST_F(ExitRoads, RevivalWithADspFileEndsNonZero)
{
    SimUnit unit({"--recovery"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-mcu", m_mcuFile, "-dsp", DspFile(), "-fast", "-com", unit.LinkPath()},
                         Env());
    ASSERT_TRUE(loader.IsRunning());
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 60000));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(InOrder(loader.LogMessages(),
                        {"start main recover", "main upgrade completed successfully"}));
    EXPECT_FALSE(loader.HasLogMessage("start DSP upgrade"));
    EXPECT_EQ(LoadersOf(unit, "DSP"), 0u);
}

// The system ends the program during a load (a logout, a shutdown, kill):
// the run ends through the wizard's own close, so the log still says why it
// ended, sums the run up and gives the exit status; the process is not killed
// by the signal. A second signal right behind the first ends it at once, and
// that end is logged too.
TEST_F(ExitRoads, ASignalDuringALoadEndsTheRunWithItsLinesInTheLog)
{
    for (int signals : {1, 2})
    {
        SCOPED_TRACE(signals);
        SimUnit unit({"--line-rate", "11520"});
        ASSERT_TRUE(unit.IsRunning());
        LoaderProcess loader({"-mcu", m_mcuFile, "-fast", "-com", unit.LinkPath()}, Env());
        ASSERT_TRUE(loader.IsRunning());
        ASSERT_TRUE(unit.WaitForEvent("block", 60000, nullptr,
                                      [](const SimUnit::Event& e) { return e["n"] == 5; }));
        for (int i = 0; i < signals; ++i)
            ::kill(loader.Pid(), SIGTERM);
        int status = -2;
        ASSERT_TRUE(loader.WaitForExit(&status, 30000));
        EXPECT_EQ(status, 1) << Joined(loader.LogMessages());
        const std::vector<std::string> log = loader.LogMessages();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "exit status 1") << Joined(log);
        const bool first = loader.HasLogMessage("exit: stopped by SIGTERM");
        const bool second = loader.HasLogMessage("second SIGTERM: ending at once");
        EXPECT_TRUE(first || second) << Joined(log);
        if (signals == 1)
        {
            EXPECT_TRUE(first) << Joined(log);
        }
    }
}

// No unit answers: a run that closes by itself ends on the not-found page,
// after its text is logged, without the exit question and with a failure
// status. A settings file to write back is such a run too, and skips the
// agreement as a module file does.
TEST_F(ExitRoads, NoUnitFoundEndsARunThatClosesByItselfNonZero)
{
    const std::string backup = WriteTestFile(m_folder, "backup.txt",
                                             "# rxx4-loader user settings backup\n"
                                             "Main.Volume=-12\n");
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"main file", {"-mcu", m_mcuFile}},
        {"settings file", {"-restore-settings", backup}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SimUnit unit({"--silent"});
        ASSERT_TRUE(unit.IsRunning());
        std::vector<std::string> args = {"-com", unit.LinkPath(), "-fast"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        LoaderProcess loader(args, Env());
        ASSERT_TRUE(loader.IsRunning());
        int status = -2;
        ASSERT_TRUE(loader.WaitForExit(&status, 60000))
            << "the run waits on a page: " << Joined(loader.LogMessages());
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(InOrder(loader.LogMessages(), {"no unit was found", NOT_FOUND_PAGE}))
            << Joined(loader.LogMessages());
        const std::vector<std::string>& titles = loader.TitlesSeen();
        EXPECT_EQ(std::find(titles.begin(), titles.end(), CONFIRM), titles.end());
    }
}

// "-restore-settings FILE -fast": no agreement, no page to confirm; the
// settings are written and the program ends by itself, with a status that
// says whether the file was written back.
TEST_F(ExitRoads, SettingsFileWithFastSkipsTheAgreementAndEndsByItself)
{
    const std::string backup = WriteTestFile(m_folder, "backup.txt",
                                             "# rxx4-loader user settings backup\n"
                                             "# model: R514\n"
                                             "Main.Volume=-12\n"
                                             "Zone2.Source=4\n");
    SimUnit unit({"--model", "R514", "--build", "R514_ZN782M_XM", "--main-version", "v1.44",
                  "--dsp-version", "v1.02c", "--video-version", "v2.10"});
    ASSERT_TRUE(unit.IsRunning());
    {
        LoaderProcess loader({"-com", unit.LinkPath(), "-restore-settings", backup, "-fast"},
                             Env());
        ASSERT_TRUE(loader.IsRunning());
        int status = -2;
        ASSERT_TRUE(loader.WaitForExit(&status, 60000))
            << "the run waits on a page: " << Joined(loader.LogMessages());
        EXPECT_EQ(status, 0) << Joined(loader.LogMessages());
        EXPECT_FALSE(loader.HasLogMessage("start main upgrade"));
        std::vector<std::string> written;
        for (const SimUnit::Event& e : unit.EventsNamed("setting"))
            written.push_back(e["key"].get<std::string>() + "=" + e["value"].get<std::string>());
        EXPECT_EQ(written, (std::vector<std::string>{"Main.Volume=-12", "Zone2.Source=4"}));
    }

    {
        // A file that cannot be read: nothing is written, and the status says so.
        LoaderProcess loader(
            {"-com", unit.LinkPath(), "-restore-settings", m_folder + "/missing.txt", "-fast"},
            Env());
        ASSERT_TRUE(loader.IsRunning());
        int status = -2;
        ASSERT_TRUE(loader.WaitForExit(&status, 60000))
            << "the run waits on a page: " << Joined(loader.LogMessages());
        EXPECT_NE(status, 0);
        EXPECT_EQ(unit.EventsNamed("setting").size(), 2u) << "only the first run's";
    }

    // A unit that confirms only the first setting: the status says so too.
    SimUnit partial({"--model", "R514", "--build", "R514_ZN782M_XM", "--main-version", "v1.44",
                     "--dsp-version", "v1.02c", "--video-version", "v2.10", "--confirm-settings",
                     "1"});
    ASSERT_TRUE(partial.IsRunning());
    LoaderProcess loader({"-com", partial.LinkPath(), "-restore-settings", backup, "-fast"}, Env());
    ASSERT_TRUE(loader.IsRunning());
    int status = -2;
    ASSERT_TRUE(loader.WaitForExit(&status, 60000))
        << "the run waits on a page: " << Joined(loader.LogMessages());
    EXPECT_NE(status, 0);
    EXPECT_TRUE(InOrder(loader.LogMessages(),
                        {"1 of 2 settings restored", "summary: Main: Settings restored: 1",
                         "summary: user settings: 1 of 2 restored"}))
        << Joined(loader.LogMessages());
}

} // namespace
} // namespace rxx4test
