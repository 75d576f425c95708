// The welcome, not-found and finished pages, created by class name as the
// dialog creates them, in a stand-in dialog.

#include "CFinishedStep.h"
#include "CUpgradeSetup.h"
#include "SimplePanel.h"
#include "StepTestDialog.h"
#include "TestPump.h"
#include "wxGaugeEx.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>

#include <memory>

namespace
{
class SimpleSteps : public ::testing::Test
{
protected:
    void SetUp() override { m_dialog = new StepTestDialog; }
    void TearDown() override
    {
        m_dialog->Destroy();
        PumpEvents();
    }

    // Creates the step by name, as the dialog does; null if not registered.
    std::unique_ptr<CUpgradeStep> Create(const wxString& name)
    {
        CUpgradeStep* step = dynamic_cast<CUpgradeStep*>(wxCreateDynamicObject(name));
        if (step != nullptr)
            step->m_setup = &m_setup;
        return std::unique_ptr<CUpgradeStep>(step);
    }
    // The labels of the page's static texts that are meant to be seen, in creation order.
    static std::vector<wxString> Texts(wxWindow* page)
    {
        std::vector<wxString> texts;
        for (wxWindow* child : page->GetChildren())
        {
            wxStaticText* text = dynamic_cast<wxStaticText*>(child);
            if (text != nullptr && (text->IsShown() || text->GetName() == "staticText"))
                texts.push_back(text->GetLabel());
        }
        return texts;
    }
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
    void SelectWithResults(std::initializer_list<std::pair<int, const char*>> results)
    {
        m_setup.m_loadModule[MODULE_MAIN] = true;
        for (const auto& r : results)
        {
            m_setup.m_loadModule[r.first] = true;
            m_setup.m_moduleResult[r.first] = r.second;
        }
    }

    CUpgradeSetup m_setup;
    StepTestDialog* m_dialog = nullptr;
};

const wxString kRestart = "Press Previous to restart or Exit to close the program.";
} // namespace

TEST_F(SimpleSteps, WelcomeAppliesOnlyWithoutAutoOrModuleFile)
{
    struct Case
    {
        bool autoMode;
        bool fromFile;
        bool active;
    };
    for (Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false},
                   Case{true, true, false}})
    {
        m_setup.m_auto = c.autoMode;
        m_setup.m_programFromFile = c.fromFile;
        EXPECT_EQ(c.active, Create("CWelcomeStep")->IsActive())
            << "auto " << c.autoMode << " file " << c.fromFile;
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
        EXPECT_FALSE(page->m_status->IsShown());
        EXPECT_FALSE(page->m_gauge->IsShown());
        const wxString text = page->m_message->GetLabel();
        EXPECT_TRUE(text.StartsWith(c.start)) << text;
        EXPECT_EQ(wxNOT_FOUND, text.Find("<MODEL>"));
        EXPECT_EQ(c.back, step->CanGoBack());
        EXPECT_EQ(c.next, step->CanGoNext());
        EXPECT_EQ(c.prev, step->GetPrevStep());
        EXPECT_EQ(STEP_NEXT, step->GetNextStep());
        page->Destroy();
    }
}

TEST_F(SimpleSteps, FinishedRecoveryTextsWinOverResults)
{
    SelectWithResults({{MODULE_MAIN, "Program OK"}, {MODULE_DSP, "Error"}});
    m_setup.m_recoveryMode = true;
    m_setup.m_mainLoaded = true;
    EXPECT_EQ((std::vector<wxString>{"Main firmware recovered successfully.  Please restart the "
                                     "process to load firmware for the other modules.",
                                     kRestart}),
              FinishedTexts());
    m_setup.m_mainLoaded = false;
    EXPECT_EQ((std::vector<wxString>{
                  "A problem was encountered while attempting to recover the unit.", kRestart}),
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
    EXPECT_EQ((std::vector<wxString>{"Summary of results:", "Module", "Result",
                                     m_setup.m_selected.GetModuleName(MODULE_MAIN), "Program OK",
                                     m_setup.m_selected.GetModuleName(MODULE_DSP), "Checksum Error",
                                     m_setup.m_selected.GetModuleName(MODULE_VIDEO_MCU),
                                     "Program Error", kRestart}),
              FinishedTexts());

    for (int kind = 0; kind < MODULE_COUNT; ++kind)
        m_setup.m_moduleResult[kind].clear();
    EXPECT_EQ((std::vector<wxString>{"Summary of results:", "Module", "Result", kRestart}),
              FinishedTexts());
}

TEST_F(SimpleSteps, FinishedClosesByItselfOnlyForModuleFilesWithFast)
{
    struct Case
    {
        bool fromFile;
        bool fast;
        int closes;
    };
    for (Case c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}})
    {
        m_setup.m_programFromFile = c.fromFile;
        m_setup.m_fast = c.fast;
        m_dialog->m_closeRequests = 0;
        std::unique_ptr<CUpgradeStep> step = Create("CFinishedStep");
        wxWindow* page = step->CreatePanel(m_dialog);
        EXPECT_EQ(0, m_dialog->m_closeRequests); // posted, not sent during CreatePanel
        PumpEvents(50);
        EXPECT_EQ(c.closes, m_dialog->m_closeRequests)
            << "file " << c.fromFile << " fast " << c.fast;
        EXPECT_EQ(c.fromFile && c.fast, CFinishedStep::ClosesByItself(m_setup));
        page->Destroy();
    }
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
    m_setup.m_loadModule[MODULE_VIDEO_MCU] = true; // selected but never loaded
    EXPECT_FALSE(CFinishedStep::AllSelectedLoaded(m_setup));
    m_setup.m_moduleResult[MODULE_VIDEO_MCU] = "Checksum Error";
    EXPECT_FALSE(CFinishedStep::AllSelectedLoaded(m_setup));

    // A revival counts only whether the main firmware came back.
    m_setup.m_recoveryMode = true;
    EXPECT_FALSE(CFinishedStep::AllSelectedLoaded(m_setup));
    m_setup.m_mainLoaded = true;
    EXPECT_TRUE(CFinishedStep::AllSelectedLoaded(m_setup));
}
