// One question at a time, and nothing irreversible behind one, end to end:
// the real program against the simulated unit, whose event log says what
// reached the unit and when. While the exit question is open the load goes
// on only with what it has begun; the next thing that would change the unit
// (a loader's hand-over, a first block, a retry, the restore) waits for the
// answer, and another question waits until the exit question is answered.
// Before a main load the settings backup must be on the disk, or the user
// decides; after a load that lost the settings the page says where they are.

#include "E2eTest.h"
#include "FullFolder.h"
#include "LoaderProcess.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace rxx4test
{
namespace
{

const char* const NO_BACKUP = "Settings Backup Not Saved - Load Anyway?";
const char* const RETRY = "Firmware Load Error - Retry?";
const char* const HAND_OVER_HELD = "loader hand-over held: a question is open";

class QuestionHolds : public E2eTest
{
protected:
    // A master DSP image of 700 words.
    std::string DspFile() const
    {
        std::string text = "DSP image,master\n";
        char line[32];
        uint32_t x = 7;
        for (int i = 0; i < 700; ++i)
        {
            x = x * 1664525u + 1013904223u;
            std::snprintf(line, sizeof line, "0x%08X,\n", x);
            text += line;
        }
        return WriteTestFile(m_folder, "master.txt", text);
    }

    // Nothing of a main load reached the unit: no hand-over asked, no loader, no block.
    static void ExpectMainUntouched(const SimUnit& unit)
    {
        EXPECT_TRUE(unit.EventsNamed("upgrade_request").empty());
        EXPECT_TRUE(unit.EventsNamed("loader_received").empty());
        EXPECT_TRUE(unit.EventsNamed("block").empty());
        EXPECT_TRUE(unit.EventsNamed("settings_reset").empty());
    }

    // A unit whose settings take a few seconds to read: three groups pause
    // just under the retrieval's gap bound.
    static std::vector<std::string> SlowSettings(std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {"--model",       "R544",          "--group-pause",
                                         "Preset1=900",   "--group-pause", "Preset2=900",
                                         "--group-pause", "Preset3=900"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // Starts a main load from a file and presses Exit while the settings are
    // read; returns the exit question (0 on failure, reported).
    Window ExitDuringTheSettingsRead(LoaderProcess& loader)
    {
        const Window wizard = loader.WaitForWindow(WIZARD);
        if (wizard == 0 || !loader.WaitForLogMessage("retrieve current user settings", 30000))
        {
            ADD_FAILURE() << Joined(loader.LogMessages());
            return 0;
        }
        loader.Close(wizard);
        const Window confirm = loader.WaitForWindow(CONFIRM, 10000);
        EXPECT_NE(confirm, 0u);
        return confirm;
    }
};

TEST_F(QuestionHolds, ExitDuringTheSettingsReadHoldsTheHandOverUntilTheAnswer)
{
    const struct
    {
        const char* answer;
        const char* key; // Return: the default, No, during a load
        bool exits;
    } cases[] = {{"No (the default button)", "Return", false}, {"Yes", "alt+y", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        SimUnit unit(SlowSettings());
        ASSERT_TRUE(unit.IsRunning());
        LoaderProcess loader({"-mcu", m_mcuFile, "-com", unit.LinkPath()}, Env());
        const Window confirm = ExitDuringTheSettingsRead(loader);
        ASSERT_NE(confirm, 0u);
        // The read goes on and the backup is written; the hand-over waits.
        ASSERT_TRUE(loader.WaitForLogMessage(HAND_OVER_HELD, 30000))
            << Joined(loader.LogMessages());
        EXPECT_TRUE(InOrder(loader.LogMessages(), {"retrieve current user settings",
                                                   "settings backup: *", HAND_OVER_HELD}));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ExpectMainUntouched(unit);

        loader.TypeKeys(confirm, {c.key});
        int status = -2;
        if (c.exits)
        {
            ASSERT_TRUE(loader.WaitForExit(&status, 10000));
            EXPECT_EQ(status, 0);
            ExpectMainUntouched(unit);
            EXPECT_FALSE(loader.HasLogMessage("exit while a step is still working"));
            EXPECT_TRUE(
                InOrder(loader.LogMessages(),
                        {HAND_OVER_HELD, "exit: exit confirmed by the user", "exit status 0"}))
                << Joined(loader.LogMessages());
            continue;
        }
        ASSERT_TRUE(loader.WaitForLogMessage("summary: Main: Program OK", 60000))
            << Joined(loader.LogMessages());
        EXPECT_TRUE(InOrder(loader.LogMessages(),
                            {HAND_OVER_HELD, "exit not confirmed", "loader hand-over goes ahead",
                             "download boot loader OK", "main upgrade completed successfully",
                             "615 of 615 settings restored"}))
            << Joined(loader.LogMessages());
        EXPECT_TRUE(CloseFinishedPage(loader, loader.WaitForWindow(WIZARD), &status));
        EXPECT_EQ(unit.EventsNamed("upgrade_request").size(), 1u);
    }
}

TEST_F(QuestionHolds, MissingSettingsQuestionWaitsForTheExitQuestion)
{
    const struct
    {
        const char* answer;
        const char* key;
        bool exits;
    } cases[] = {{"No", "Escape", false}, {"Yes", "alt+y", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        SimUnit unit(SlowSettings({"--no-answer", "Preset5"}));
        ASSERT_TRUE(unit.IsRunning());
        LoaderProcess loader({"-mcu", m_mcuFile, "-com", unit.LinkPath()}, Env());
        const Window confirm = ExitDuringTheSettingsRead(loader);
        ASSERT_NE(confirm, 0u);
        // The read ends with a group missing: its question waits.
        ASSERT_TRUE(loader.WaitForLogMessage("settings group not answering: Preset5", 30000))
            << Joined(loader.LogMessages());
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_EQ(loader.FindWindow(MISSING), 0u) << "a second question opened over the first";
        EXPECT_NE(loader.FindWindow(CONFIRM), 0u);

        loader.TypeKeys(confirm, {c.key});
        int status = -2;
        if (c.exits)
        {
            ASSERT_TRUE(loader.WaitForExit(&status, 10000));
            EXPECT_EQ(status, 0);
            const std::vector<std::string>& titles = loader.TitlesSeen();
            EXPECT_EQ(std::find(titles.begin(), titles.end(), MISSING), titles.end());
        }
        else
        {
            // Now the missing settings are asked about; No leaves the unit as it is.
            const Window missing = loader.WaitForWindow(MISSING, 10000);
            ASSERT_NE(missing, 0u) << Joined(loader.LogMessages());
            loader.TypeKeys(missing, {"Escape"});
            ASSERT_TRUE(
                loader.WaitForLogMessage("settings missing: main firmware not loaded", 10000));
            EXPECT_TRUE(CloseFinishedPage(loader, loader.WaitForWindow(WIZARD), &status));
        }
        ExpectMainUntouched(unit);
    }
}

TEST_F(QuestionHolds, RetryQuestionWaitsForTheExitQuestionAndNoRetryBeginsBehindIt)
{
    const struct
    {
        const char* answer;
        const char* key;
        bool exits;
    } cases[] = {{"No", "Escape", false}, {"Yes", "alt+y", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        SimUnit unit({"--wrong-checksum", "DSP", "--dsp-burn-ms", "1500"});
        ASSERT_TRUE(unit.IsRunning());
        LoaderProcess loader({"-com", unit.LinkPath(), "-fast", "-dsp", DspFile()}, Env());
        const Window wizard = loader.WaitForWindow(WIZARD);
        ASSERT_NE(wizard, 0u);
        ASSERT_TRUE(loader.WaitForLogMessage("download OK image 1", 60000))
            << Joined(loader.LogMessages());
        loader.Close(wizard);
        const Window confirm = loader.WaitForWindow(CONFIRM, 10000);
        ASSERT_NE(confirm, 0u);
        // The attempt fails behind the question; its retry question waits.
        ASSERT_TRUE(loader.WaitForLogMessage("checksum error image 1", 30000))
            << Joined(loader.LogMessages());
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        EXPECT_EQ(loader.FindWindow(RETRY), 0u)
            << "the retry question opened over the exit question";

        loader.TypeKeys(confirm, {c.key});
        int status = -2;
        if (c.exits)
        {
            ASSERT_TRUE(loader.WaitForExit(&status, 10000));
            EXPECT_EQ(status, 1) << "a run that closes by itself, the DSP not loaded";
        }
        else
        {
            const Window retry = loader.WaitForWindow(RETRY, 10000);
            ASSERT_NE(retry, 0u) << Joined(loader.LogMessages());
            loader.TypeKeys(retry, {"Escape"}); // Cancel
            ASSERT_TRUE(loader.WaitForExit(&status, 30000));
            EXPECT_EQ(status, 1);
        }
        EXPECT_EQ(unit.EventsNamed("dsp_mask").size(), 1u) << "one attempt only";
    }
}

TEST_F(QuestionHolds, ABackupThatCannotBeWrittenIsTheUsersDecisionBeforeAnyFirmwareByte)
{
    if (!FullFoldersPossible())
        GTEST_SKIP() << "no unprivileged mount namespaces here: no full folder to test with";
    const std::string full = m_folder + "/full";
    const struct
    {
        const char* answer;
        const char* key; // Return: No, the default
        bool loads;
    } cases[] = {{"No (the default button)", "Return", false}, {"Yes", "alt+y", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        SimUnit unit({"--model", "R544"});
        ASSERT_TRUE(unit.IsRunning());
        LoaderProcess loader({"-mcu", m_mcuFile, "-com", unit.LinkPath()},
                             {{"XDG_DATA_HOME", full}}, full);
        const Window question = loader.WaitForWindow(NO_BACKUP, 30000);
        ASSERT_NE(question, 0u) << Joined(loader.LogMessages());
        const std::string why = loader.LogMessageStartingWith("settings backup not written: ");
        EXPECT_NE(why.find(": No space left on device"), std::string::npos) << why;
        ExpectMainUntouched(unit);

        loader.TypeKeys(question, {c.key});
        int status = -2;
        if (!c.loads)
        {
            ASSERT_TRUE(loader.WaitForLogMessage(
                "settings backup missing: main firmware not loaded", 10000));
            EXPECT_TRUE(CloseFinishedPage(loader, loader.WaitForWindow(WIZARD), &status));
            EXPECT_TRUE(loader.HasLogMessage("summary: Main: Not loaded"));
            ExpectMainUntouched(unit);
            continue;
        }
        ASSERT_TRUE(loader.WaitForLogMessage("summary: Main: Program OK", 60000))
            << Joined(loader.LogMessages());
        EXPECT_TRUE(InOrder(loader.LogMessages(), {"settings backup missing: load anyway selected",
                                                   "download boot loader OK"}));
        EXPECT_TRUE(CloseFinishedPage(loader, loader.WaitForWindow(WIZARD), &status));
    }
}

TEST_F(QuestionHolds, AMainLoadThatFailedAfterTheImageNamesTheBackupAndTheCommand)
{
    // The loader stops acknowledging at its sixth block: the unit took part of
    // the image (its settings are at factory values now); Cancel at the
    // power-cycle question.
    SimUnit unit({"--model", "R544", "--drop-ack", "MCU:5"});
    ASSERT_TRUE(unit.IsRunning());
    LoaderProcess loader({"-mcu", m_mcuFile, "-com", unit.LinkPath()}, Env());
    const Window retry = loader.WaitForWindow(RETRY, 60000);
    ASSERT_NE(retry, 0u) << Joined(loader.LogMessages());
    loader.TypeKeys(retry, {"Escape"});
    int status = -2;
    ASSERT_TRUE(CloseFinishedPage(loader, loader.WaitForWindow(WIZARD), &status));
    const std::string backup = loader.LogMessageStartingWith("settings backup: ").substr(17);
    ASSERT_FALSE(backup.empty());
    EXPECT_TRUE(std::filesystem::exists(backup)) << backup;
    EXPECT_TRUE(loader.HasLogMessage("summary: Main: Program Error"));
    EXPECT_TRUE(loader.HasLogMessage("summary: user settings: 0 of 615 restored"))
        << Joined(loader.LogMessages());
    // The command names the loader by its own path, which the test does not know.
    const std::string saved = loader.LogMessageStartingWith("summary: settings saved in " + backup +
                                                            "; write them back with: ");
    const std::string tail = "rxx4-loader -restore-settings " + backup;
    EXPECT_TRUE(saved.size() > tail.size() &&
                saved.compare(saved.size() - tail.size(), tail.size(), tail) == 0)
        << Joined(loader.LogMessages());
    EXPECT_TRUE(
        InOrder(loader.LogMessages(), {"summary: user settings: *", "exit: *", "exit status 0"}));
}

} // namespace
} // namespace rxx4test
