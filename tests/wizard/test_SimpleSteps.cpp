// The welcome, not-found and finished pages, created by class name as the
// dialog creates them, in a stand-in dialog.

#include "CFinishedStep.h"
#include "CUpgradeSetup.h"
#include "LogCapture.h"
#include "RestoreCommand.h"
#include "SimplePanel.h"
#include "StepTestDialog.h"
#include "TempDir.h"
#include "TestPump.h"
#include "wxGaugeEx.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

#include <fstream>
#include <memory>
#include <string>

namespace
{
// Checks the wizard's plain pages through what they show and what they ask of the dialog. A test
// fills the shared m_setup, gets a step from Create, which points the step at that setup, and has
// it build its page on m_dialog. The page's static texts are then compared with the expected list,
// or the events are pumped to see whether the page asked the dialog to close. The setup has to be
// filled before CreatePanel, because the texts are read right after it. Rules that need no page
// are asked of CFinishedStep's static functions with the same setup.
class SimpleSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialog = new StepTestDialog;
        // Finished pages write a service record while they are being built. The path lies in the
        // test's own folder, so a test can read the record back from there.
        m_setup.m_recordFile = wxString::FromUTF8((m_folder.Path() + "/record.jsonl").c_str());
    }
    void TearDown() override
    {
        // wxWidgets deletes a top-level window only when the event loop gets round to it, so the
        // events are pumped afterwards to let that happen before the fixture's members go away.
        m_dialog->Destroy();
        PumpEvents();
    }

    // Creates the step by name, as the dialog does; null if not registered.
    std::unique_ptr<CUpgradeStep> Create(const wxString& name)
    {
        CUpgradeStep* step = dynamic_cast<CUpgradeStep*>(wxCreateDynamicObject(name));
        // The step keeps a pointer to the fixture's setup, so a test may change m_setup after this
        // and the step sees it. The setup must outlive the step, which it does because the steps
        // are locals of the tests.
        if (step != nullptr)
            step->m_setup = &m_setup;
        // The caller owns the step but not its page: the page is a child window of the dialog, so
        // tests end it with Destroy().
        return std::unique_ptr<CUpgradeStep>(step);
    }
    // The labels of the page's static texts that are meant to be seen, in creation order.
    static std::vector<wxString> Texts(wxWindow* page)
    {
        std::vector<wxString> texts;
        for (wxWindow* child : page->GetChildren())
        {
            wxStaticText* text = dynamic_cast<wxStaticText*>(child);
            // "staticText" is the name wxWidgets gives a static text by default. Such a label
            // counts even while hidden, whereas one that was given its own name counts only when
            // shown. IsShown() asks for the label's own flag, so a page that is not shown yet does
            // not matter.
            if (text != nullptr && (text->IsShown() || text->GetName() == "staticText"))
                texts.push_back(text->GetLabel());
        }
        return texts;
    }
    // Builds a new finished page from the current m_setup and returns its texts, so a test can
    // change the setup and call this again. The labels are collected before Destroy(), which
    // deletes the child window and its labels.
    std::vector<wxString> FinishedTexts()
    {
        std::unique_ptr<CUpgradeStep> step = Create("CFinishedStep");
        EXPECT_TRUE(step != nullptr);
        EXPECT_TRUE(step->IsActive());
        wxWindow* page = step->CreatePanel(m_dialog);
        EXPECT_EQ(page, step->m_panel);
        EXPECT_EQ("panel", page->GetName());
        EXPECT_FALSE(page->IsShown()); // the dialog shows it
        std::vector<wxString> texts = Texts(page);
        page->Destroy();
        return texts;
    }
    // Selects the main module even when the list does not name it, then selects each listed module
    // and stores its result. It only adds: earlier selections and results stay, so a test that
    // needs a clean start has to clear them first.
    void SelectWithResults(std::initializer_list<std::pair<int, const char*>> results)
    {
        m_setup.m_loadModule[MODULE_MAIN] = true;
        for (const auto& r : results)
        {
            m_setup.m_loadModule[r.first] = true;
            m_setup.m_moduleResult[r.first] = r.second;
        }
    }

    rxx4test::TempDir m_folder{"finished"};
    CUpgradeSetup m_setup;
    // A raw pointer, because wxWidgets deletes windows itself after Destroy().
    StepTestDialog* m_dialog = nullptr;
};

// The closing line of the finished page. The exact lists below expect it last in the recovery, the
// nothing selected and the summary form alike.
const wxString kRestart = "Press Previous to restart or Exit to close the program.";
} // namespace

TEST_F(SimpleSteps, WelcomeAppliesOnlyWithoutAutoOrModuleFileOrARunThatEndsByItself)
{
    struct Case
    {
        bool autoMode;
        bool fromFile;
        const char* restoreFile;
        bool fast;
        bool active;
    };
    // Auto mode or a module file hides the page on its own, while fast alone does not. A settings
    // file hides it only together with fast: {false, false, "backup.txt", true, false} is
    // inactive, and the same row without fast is active.
    for (Case c : {Case{false, false, "", false, true}, Case{true, false, "", false, false},
                   Case{false, true, "", false, false}, Case{true, true, "", false, false},
                   Case{false, false, "", true, true},
                   // Writing a settings file back: only a run that ends by itself skips it.
                   Case{false, false, "backup.txt", false, true},
                   Case{false, false, "backup.txt", true, false}})
    {
        // All four fields are set for each row, since the rows share one setup and a value left
        // from the row before would change the answer.
        m_setup.m_auto = c.autoMode;
        m_setup.m_programFromFile = c.fromFile;
        m_setup.m_restoreSettingsFile = c.restoreFile;
        m_setup.m_fast = c.fast;
        EXPECT_EQ(c.active, Create("CWelcomeStep")->IsActive())
            << "auto " << c.autoMode << " file " << c.fromFile << " restore '" << c.restoreFile
            << "' fast " << c.fast;
    }
}

TEST_F(SimpleSteps, WelcomeAndNotFoundPagesShowOnlyTheirMessage)
{
    struct Case
    {
        const char* name;
        const char* start;
        bool back;
        bool next;
        int prev;
    };
    // The two pages mirror each other: welcome leads only forward and not-found only back. For
    // going back, welcome gives the general STEP_PREV, while not-found names step 1 outright.
    for (Case c : {Case{"CWelcomeStep", "Welcome to the RXX4 firmware loader application.\n\n",
                        false, true, STEP_PREV},
                   Case{"CNotFoundStep", "No RXX4 was found.\n\n", true, false, 1}})
    {
        std::unique_ptr<CUpgradeStep> step = Create(c.name);
        ASSERT_TRUE(step != nullptr) << c.name;
        SimplePanel* page = dynamic_cast<SimplePanel*>(step->CreatePanel(m_dialog));
        ASSERT_TRUE(page != nullptr);
        EXPECT_EQ(page, step->m_panel);
        EXPECT_EQ(nullptr, step->m_dialog); // never posts
        EXPECT_TRUE(page->m_message->IsShown());
        // Both pages use the same panel class, which also has a status line and a gauge; these
        // must stay hidden where there is only a message to read.
        EXPECT_FALSE(page->m_status->IsShown());
        EXPECT_FALSE(page->m_gauge->IsShown());
        const wxString text = page->m_message->GetLabel();
        EXPECT_TRUE(text.StartsWith(c.start)) << text;
        // A "<MODEL>" left in the text would be a placeholder that was not filled in.
        EXPECT_EQ(wxNOT_FOUND, text.Find("<MODEL>"));
        EXPECT_EQ(c.back, step->CanGoBack());
        EXPECT_EQ(c.next, step->CanGoNext());
        EXPECT_EQ(c.prev, step->GetPrevStep());
        // Both give STEP_NEXT, even not-found, which cannot go forward: whether the step may be
        // left that way is CanGoNext's answer alone.
        EXPECT_EQ(STEP_NEXT, step->GetNextStep());
        page->Destroy();
    }
}

TEST_F(SimpleSteps, FinishedRecoveryTextsWinOverResults)
{
    // The failed DSP is there to show that it is not mentioned: in recovery mode the page has no
    // table of results.
    SelectWithResults({{MODULE_MAIN, "Program OK"}, {MODULE_DSP, "Error"}});
    m_setup.m_recoveryMode = true;
    m_setup.m_mainLoaded = true;
    // A unit in recovery mode was found: its job is in the service record.
    const wxString recorded = "This job is recorded in the service record:";
    EXPECT_EQ((std::vector<wxString>{"Main firmware recovered successfully.  Please restart the "
                                     "process to load firmware for the other modules.",
                                     recorded, m_setup.m_recordFile, kRestart}),
              FinishedTexts());
    // Only this flag changes. Main's stored result is still "Program OK", yet the page now reports
    // a problem, so in recovery mode m_mainLoaded decides and not the result text.
    m_setup.m_mainLoaded = false;
    EXPECT_EQ(
        (std::vector<wxString>{"A problem was encountered while attempting to recover the unit.",
                               recorded, m_setup.m_recordFile, kRestart}),
        FinishedTexts());
}

TEST_F(SimpleSteps, FinishedWithNothingSelected)
{
    m_setup.m_moduleResult[MODULE_DSP] = "Error"; // a result alone does not count as selected
    EXPECT_EQ((std::vector<wxString>{"No modules were selected to load.", kRestart}),
              FinishedTexts());
}

TEST_F(SimpleSteps, FinishedSummaryListsOnlyModulesWithAResult)
{
    SelectWithResults({{MODULE_MAIN, "Program OK"},
                       {MODULE_DSP, "Checksum Error"},
                       {MODULE_VIDEO_MCU, "Program Error"}});
    m_setup.m_loadModule[MODULE_LCD] = true; // selected, no result: no row
    // The table is read row by row, so each module gives its name and then its result, below the
    // two column headings. This setup names no detected model and is not in recovery mode, and the
    // page has no lines about a service record.
    EXPECT_EQ((std::vector<wxString>{"Summary of results:", "Module", "Result",
                                     m_setup.m_selected.GetModuleName(MODULE_MAIN), "Program OK",
                                     m_setup.m_selected.GetModuleName(MODULE_DSP), "Checksum Error",
                                     m_setup.m_selected.GetModuleName(MODULE_VIDEO_MCU),
                                     "Program Error", kRestart}),
              FinishedTexts());

    // The selections stay and only the results go. The page then keeps its heading and an empty
    // table instead of saying that no modules were selected.
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
        m_setup.m_moduleResult[kind].clear();
    EXPECT_EQ((std::vector<wxString>{"Summary of results:", "Module", "Result", kRestart}),
              FinishedTexts());
}

TEST_F(SimpleSteps, FinishedNamesTheServiceRecordOrWhyItWasNotWritten)
{
    SelectWithResults({{MODULE_MAIN, "Program OK"}});
    m_setup.m_detected.SetModel("R514");
    m_setup.m_serialNumber = "SN0042";
    std::vector<wxString> texts = FinishedTexts();
    // The texts are looked up from the end, where the record's two lines stand just before the
    // closing line. With fewer than three texts the unsigned subtraction would wrap round, so the
    // test has to stop here.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 3], "This job is recorded in the service record:");
    EXPECT_EQ(texts[texts.size() - 2], m_setup.m_recordFile);
    // The record exists by now because the page writes it while it is being built, inside
    // FinishedTexts().
    std::ifstream record(m_folder.Path() + "/record.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(record, line));
    // The search text ends after the space and not at a closing quote, so what follows the
    // program's name may vary.
    EXPECT_NE(line.find("\"program\":\"rxx4-loader "), std::string::npos) << line;
    EXPECT_NE(line.find("\"serial\":\"SN0042\""), std::string::npos) << line;
    EXPECT_FALSE(std::getline(record, line)) << "one line per job";

    // A new job whose record cannot be written: the page says why.
    m_setup.Reset();
    SelectWithResults({{MODULE_MAIN, "Program OK"}});
    m_setup.m_detected.SetModel("R514");
    // The path is now the folder itself. A directory cannot be opened as a file for writing, so
    // the write fails without any change to access rights.
    m_setup.m_recordFile = wxString::FromUTF8(m_folder.Path().c_str());
    texts = FinishedTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 3], "The service record could not be written:");
    // Only the path and the colon are compared, since the reason after them comes from the failure
    // and is not fixed here.
    EXPECT_TRUE(texts[texts.size() - 2].StartsWith(m_setup.m_recordFile + ": "))
        << texts[texts.size() - 2];
}

TEST_F(SimpleSteps, FinishedClosesByItselfOnlyForModuleOrSettingsFilesWithFast)
{
    struct Case
    {
        bool fromFile;
        const char* restoreFile;
        bool fast;
        int closes;
    };
    // A close needs fast and a file, either of modules or of settings. Fast alone, as in {false,
    // "", true, 0}, leaves the page open, and so does either file without fast.
    for (Case c : {Case{true, "", true, 1}, Case{true, "", false, 0}, Case{false, "", true, 0},
                   Case{false, "backup.txt", true, 1}, Case{false, "backup.txt", false, 0}})
    {
        m_setup.m_programFromFile = c.fromFile;
        m_setup.m_restoreSettingsFile = c.restoreFile;
        m_setup.m_fast = c.fast;
        m_dialog->m_closeRequests = 0;
        std::unique_ptr<CUpgradeStep> step = Create("CFinishedStep");
        wxWindow* page = step->CreatePanel(m_dialog);
        EXPECT_EQ(0, m_dialog->m_closeRequests); // posted, not sent during CreatePanel
        // Delivers the posted request. The rows that expect 0 need this too, because a close
        // posted by mistake would be counted only now.
        PumpEvents(50);
        EXPECT_EQ(c.closes, m_dialog->m_closeRequests)
            << "file " << c.fromFile << " restore '" << c.restoreFile << "' fast " << c.fast;
        // The static function has to give the same answer as the page's behaviour, so that code
        // which asks it beforehand and the page itself do not disagree.
        EXPECT_EQ(c.closes == 1, CFinishedStep::ClosesByItself(m_setup));
        page->Destroy();
    }
    // No page is built for this step: its answers about going back and forward do not depend on
    // one.
    std::unique_ptr<CUpgradeStep> step = Create("CFinishedStep");
    EXPECT_TRUE(step->CanGoBack());
    EXPECT_EQ(0, step->GetPrevStep());
    EXPECT_FALSE(step->CanGoNext());
}

TEST_F(SimpleSteps, AllSelectedLoadedOnlyWhenEverySelectedModuleSaysProgramOk)
{
    EXPECT_TRUE(CFinishedStep::AllSelectedLoaded(m_setup)); // none selected
    SelectWithResults({{MODULE_MAIN, "Program OK"}, {MODULE_DSP, "Program OK"}});
    EXPECT_TRUE(CFinishedStep::AllSelectedLoaded(m_setup));
    // A selected module with an empty result counts as not loaded, just as one with an error text
    // does.
    m_setup.m_loadModule[MODULE_VIDEO_MCU] = true; // selected but never loaded
    EXPECT_FALSE(CFinishedStep::AllSelectedLoaded(m_setup));
    m_setup.m_moduleResult[MODULE_VIDEO_MCU] = "Checksum Error";
    EXPECT_FALSE(CFinishedStep::AllSelectedLoaded(m_setup));

    // A revival through the boot ROM loads only the main firmware: a DSP
    // file named with it was never tried, and counts as not loaded.
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        // SelectWithResults() only adds, so without this the video module would stay selected with
        // its "Checksum Error" and the next check would be false for the wrong reason.
        m_setup.m_loadModule[kind] = false;
        m_setup.m_moduleResult[kind].clear();
    }
    m_setup.m_recoveryMode = true;
    m_setup.m_mainLoaded = true;
    SelectWithResults({{MODULE_MAIN, "Program OK"}});
    EXPECT_TRUE(CFinishedStep::AllSelectedLoaded(m_setup));
    m_setup.m_loadModule[MODULE_DSP] = true;
    EXPECT_FALSE(CFinishedStep::AllSelectedLoaded(m_setup));
    // The run fails as well, although m_mainLoaded is set and Main says "Program OK": in recovery
    // mode, too, each selected module has to be loaded.
    EXPECT_FALSE(CFinishedStep::RunSucceeded(m_setup));
}

// A settings file written back: the run succeeded only when the file was read
// and written outside the boot ROM and the unit confirmed every setting. The
// counts stay -1 where the restore did not count.
TEST_F(SimpleSteps, SettingsFileRestoredOnlyWhenReadWrittenAndConfirmed)
{
    struct Case
    {
        const char* what;
        const char* restoreFile;
        bool recovery;
        const char* mainResult;
        int toRestore;
        int confirmed;
        bool restored;
    };
    // The result text and the counts both matter. With -1 for both counts, "Settings restored: 2"
    // passes but "Error" and an empty result fail. With real counts the numbers must agree: 615 of
    // 615 passes, 100 of 615 does not.
    const Case cases[] = {
        {"no file named", "", false, "", -1, -1, true},
        {"written in full", "backup.txt", false, "Settings restored: 615", 615, 615, true},
        {"written, not counted", "backup.txt", false, "Settings restored: 2", -1, -1, true},
        {"some not confirmed", "backup.txt", false, "Settings restored: 100", 615, 100, false},
        {"none confirmed", "backup.txt", false, "Settings restored: 0", 615, 0, false},
        {"file unreadable", "backup.txt", false, "Error", -1, -1, false},
        {"run ended before the restore", "backup.txt", false, "", -1, -1, false},
        {"unit in its boot ROM: main revived, file not read", "backup.txt", true, "Program OK", -1,
         -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_setup.m_restoreSettingsFile = c.restoreFile;
        m_setup.m_recoveryMode = c.recovery;
        m_setup.m_moduleResult[MODULE_MAIN] = c.mainResult;
        m_setup.m_settingsToRestore = c.toRestore;
        m_setup.m_settingsConfirmed = c.confirmed;
        EXPECT_EQ(c.restored, CFinishedStep::SettingsFileRestored(m_setup));
        // The same column fits RunSucceeded() because no module is selected in these rows, so the
        // settings file alone decides the run.
        EXPECT_EQ(c.restored, CFinishedStep::RunSucceeded(m_setup));
    }

    // After a main load: every module "Program OK", but settings the unit did
    // not take back make the run a failure too.
    m_setup.m_restoreSettingsFile.clear();
    // The last row of the table left recovery mode on, and this part is about an ordinary main
    // load.
    m_setup.m_recoveryMode = false;
    SelectWithResults({{MODULE_MAIN, "Program OK"}});
    // One setting short, 614 of 615, is enough to fail the run, while AllSelectedLoaded() stays
    // true because it looks at the modules only.
    m_setup.m_settingsToRestore = 615;
    m_setup.m_settingsConfirmed = 614;
    EXPECT_TRUE(CFinishedStep::AllSelectedLoaded(m_setup));
    EXPECT_FALSE(CFinishedStep::AllSettingsConfirmed(m_setup));
    EXPECT_FALSE(CFinishedStep::RunSucceeded(m_setup));
    m_setup.m_settingsConfirmed = 615;
    EXPECT_TRUE(CFinishedStep::RunSucceeded(m_setup));
}

// Settings the unit did not confirm: the summary keeps Main's "Program OK" for
// the firmware and says below how many settings came back, where the user's
// settings are and how to write them later.
TEST_F(SimpleSteps, FinishedSaysSoWhenSettingsWereNotConfirmed)
{
    const wxString run = "To write them to the unit later, run this command:";
    const wxString file = "/home/ann/R544_SN1_20261216-010000.txt";
    SelectWithResults({{MODULE_MAIN, "Program OK"}});
    const std::vector<wxString> summary = {"Summary of results:", "Module", "Result",
                                           m_setup.m_selected.GetModuleName(MODULE_MAIN),
                                           "Program OK"};
    // Puts the extra lines where the page shows them, after the table and before the closing line,
    // so each check below names only what differs. An empty list gives the plain summary.
    auto with = [&](std::vector<wxString> more)
    {
        std::vector<wxString> texts = summary;
        texts.insert(texts.end(), more.begin(), more.end());
        texts.push_back(kRestart);
        return texts;
    };

    m_setup.m_settingsToRestore = 615;
    m_setup.m_settingsConfirmed = 615;
    m_setup.m_settingsBackupFile = "/home/ann/R544_SN1_20261216-010000.txt";
    EXPECT_EQ(with({}), FinishedTexts()) << "every setting confirmed: nothing to say";

    // Only the confirmed count changes, from 615 to 100. That alone brings up the note, the place
    // of the backup and the hint about the command.
    m_setup.m_settingsConfirmed = 100;
    EXPECT_EQ(
        with({"User settings: 100 of 615 restored.", "The settings are saved in:", file, run}),
        FinishedTexts());

    {
        // Below the note, the whole command, selectable for copying.
        std::unique_ptr<CUpgradeStep> step = Create("CFinishedStep");
        wxWindow* page = step->CreatePanel(m_dialog);
        // The command stands in a text control and not in a static text, so FinishedTexts() does
        // not return it. It is found by its window name, and the cast gives null if it is missing
        // or of another class.
        auto* command = dynamic_cast<wxTextCtrl*>(page->FindWindow("restoreCommand"));
        ASSERT_NE(command, nullptr);
        EXPECT_FALSE(command->IsEditable());
        EXPECT_EQ(command->GetValue(), RestoreCommand(wxStandardPaths::Get().GetExecutablePath(),
                                                      "/home/ann/R544_SN1_20261216-010000.txt"));
        // The check above builds its expected value with RestoreCommand() too, so it would not
        // notice a mistake there. This one compares the end with fixed text; the path has nothing
        // to quote and appears as it is.
        EXPECT_TRUE(command->GetValue().EndsWith(
            " -restore-settings /home/ann/R544_SN1_20261216-010000.txt"));
        page->Destroy();
    }

    m_setup.m_settingsBackupFile.clear(); // the backup could not be written
    // Without a backup file the hint to run a command goes as well, as there is no file to name in
    // it.
    EXPECT_EQ(
        with({"User settings: 100 of 615 restored.", "No backup of the settings could be saved."}),
        FinishedTexts());

    // Writing a file back: that file holds them.
    m_setup.m_loadModule[MODULE_MAIN] = false;
    // Main is not selected now, yet its row is listed, because a settings file is being written
    // back. The 615 to restore is left from above, hence "0 of 615".
    m_setup.m_moduleResult[MODULE_MAIN] = "Settings restored: 0";
    m_setup.m_restoreSettingsFile = "old.txt";
    m_setup.m_settingsConfirmed = 0;
    EXPECT_EQ((std::vector<wxString>{"Summary of results:", "Module", "Result",
                                     m_setup.m_selected.GetModuleName(MODULE_MAIN),
                                     "Settings restored: 0", "User settings: 0 of 615 restored.",
                                     "The settings are saved in:", "old.txt", run, kRestart}),
              FinishedTexts());
}

// The command is one the shell takes whole, whatever the paths hold.
TEST(RestoreCommandTest, QuotesWhatTheShellWouldSplitOrExpand)
{
    // A plain path stays bare, and one with a space goes into single quotes, which also keep $HOME
    // from being expanded. An apostrophe cannot stand inside single quotes, so the quotes are
    // closed, an escaped one is written and they are opened again: ann's becomes ann'\''s.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/R544_SN1.txt", "/usr/bin/rxx4-loader -restore-settings /home/ann/R544_SN1.txt"},
        {"/home/ann/My Settings.txt",
         "/usr/bin/rxx4-loader -restore-settings '/home/ann/My Settings.txt'"},
        {"/tmp/ann's $HOME.txt",
         "/usr/bin/rxx4-loader -restore-settings '/tmp/ann'\\''s $HOME.txt'"},
    };
    for (const auto& [file, command] : cases)
        EXPECT_EQ(RestoreCommand("/usr/bin/rxx4-loader", file), command);
}

// The not-found page logs its text. In a run that ends by itself it also asks
// the dialog to close, in a way that cannot be vetoed (no exit question).
TEST_F(SimpleSteps, NotFoundLogsItsTextAndEndsARunThatEndsByItself)
{
    struct Case
    {
        bool fromFile;
        const char* restoreFile;
        bool fast;
        int closes;
    };
    for (Case c : {Case{true, "", true, 1}, Case{false, "backup.txt", true, 1},
                   Case{true, "", false, 0}, Case{false, "", true, 0}})
    {
        m_setup.m_programFromFile = c.fromFile;
        m_setup.m_restoreSettingsFile = c.restoreFile;
        m_setup.m_fast = c.fast;
        m_dialog->m_closeRequests = 0;
        // Set to the opposite of what is expected, so that only a close that really came and could
        // not be vetoed turns it to false.
        m_dialog->m_lastCloseCouldVeto = true;
        // Has to exist before CreatePanel(), so that it is there when the page logs its text. A
        // new one for each row keeps the lines of earlier rows out of the comparison.
        rxx4test::LogCapture log;
        std::unique_ptr<CUpgradeStep> step = Create("CNotFoundStep");
        wxWindow* page = step->CreatePanel(m_dialog);
        EXPECT_EQ(0, m_dialog->m_closeRequests); // after the page is in place
        PumpEvents(50);
        EXPECT_EQ(c.closes, m_dialog->m_closeRequests)
            << "file " << c.fromFile << " restore '" << c.restoreFile << "' fast " << c.fast;
        // In the rows without a close the flag still holds the true set above and says nothing.
        if (c.closes > 0)
        {
            EXPECT_FALSE(m_dialog->m_lastCloseCouldVeto);
        }
        // Exactly one line is expected in every row, whether or not the run ends by itself. The
        // blank line that the page shows after "No RXX4 was found." is a single space here, so the
        // message stays on one log line.
        EXPECT_EQ(
            log.Lines(),
            std::vector<wxString>{
                "not found page: No RXX4 was found. Please double-check the connection "
                "to the PC and the COM port selection.  Using the power switch at the back "
                "of the unit, turn off the power, wait at least 5 seconds, turn the power "
                "back on, and then wait at least another 5 seconds. Press Previous to retry."});
        page->Destroy();
    }
}
