// The main MCU step on the real wizard dialog against the simulated unit:
// its page, where it leads in each mode, the retry question, and the
// finished page it leaves behind. The step table has the real main MCU and
// finished steps and a plain page everywhere else, so the index the wizard
// lands on is the target the step asked for.

#include "CComPort.h"
#include "CUpgradeStep.h"
#include "CWorkerLog.h"
#include "SimUnit.h"
#include "SimplePanel.h"
#include "TestPump.h"
#include "TestStopStep.h"
#include "upgradeDialog.h"
#include "wxGaugeEx.h"

#include <gtest/gtest.h>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

const wxChar* const kMcuTable[upgradeDialog::STEP_COUNT] = {
    wxT("CTestStopStep"), wxT("CTestStopStep"), wxT("CTestStopStep"), wxT("CTestStopStep"),
    wxT("CTestStopStep"), wxT("CTestStopStep"), wxT("CTestStopStep"), wxT("CUpgradeMCUStep"),
    wxT("CTestStopStep"), wxT("CTestStopStep"), wxT("CTestStopStep"), wxT("CFinishedStep"),
};

class UpgradeMCUStep : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("RXX4_PORTS", "", 1); // never a real port
        m_dialog = std::make_unique<upgradeDialog>(nullptr, kMcuTable);
    }
    void TearDown() override
    {
        m_dialog.reset();
        m_unit.reset();
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("RXX4_PORTS");
    }

    CUpgradeSetup& Run() { return m_dialog->m_setup; }
    int Index() const { return m_dialog->GetStepIndex(); }

    // The unit and the setup as detection and the selection pages leave them.
    void Start(const std::vector<std::string>& args)
    {
        m_unit = std::make_unique<rxx4test::SimUnit>(args);
        ASSERT_TRUE(m_unit->IsRunning());
        ::setenv("XDG_DATA_HOME", m_unit->Dir().c_str(), 1);
        CComPort* port = new CComPort;
        Run().m_port = port;
        ASSERT_TRUE(port->Open(m_unit->LinkPath(), 115200)) << port->GetLastErrorText();
        ASSERT_TRUE(Run().m_mcuData.SelectBuild("R544_ZN782M_XM"));
        ASSERT_TRUE(Run().m_detected.SetModel("R544"));
        Run().m_fast = true; // the settings transfers are tested elsewhere
        if (std::find(args.begin(), args.end(), "--recovery") != args.end())
        {
            ASSERT_TRUE(port->SetBaudRate(9600));
            for (int i = 0; i < 16; ++i)
                port->WriteByte(0x00);
            port->WriteByte(0xB0);
            ASSERT_TRUE(port->ExpectByte(0xB0, 2000));
            Run().m_recoveryMode = true;
        }
    }

    // The texts of the page's static texts, in order.
    std::vector<wxString> PageTexts() const
    {
        std::vector<wxString> texts;
        for (wxWindow* child : m_dialog->GetStep()->m_panel->GetChildren())
            if (wxStaticText* text = dynamic_cast<wxStaticText*>(child))
                texts.push_back(text->GetLabel());
        return texts;
    }
    bool PageHas(const wxString& text) const
    {
        const std::vector<wxString> texts = PageTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::unique_ptr<upgradeDialog> m_dialog;
    std::unique_ptr<rxx4test::SimUnit> m_unit;
};

TEST_F(UpgradeMCUStep, AfterTheLoadTheWizardGoesWhereTheRunNeedsIt)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        bool load, buildChange;
        int target;
    };
    for (const Case& c : {Case{"chosen", {"--model", "R544"}, true, false, 8},
                          Case{"build change", {"--model", "R544"}, false, true, 2},
                          Case{"recovery", {"--recovery"}, false, false, 11}})
    {
        SCOPED_TRACE(c.what);
        m_dialog = std::make_unique<upgradeDialog>(nullptr, kMcuTable);
        Start(c.args);
        Run().m_loadModule[MODULE_MAIN] = c.load;
        Run().m_buildChangeRequired = c.buildChange;
        m_dialog->ShowStep(7);
        ASSERT_EQ(Index(), 7) << "the step applies";
        SimplePanel* page = dynamic_cast<SimplePanel*>(m_dialog->GetStep()->m_panel);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_status->GetLabel(), "Loading Main Firmware...");
        EXPECT_TRUE(page->m_gauge->IsShown());
        ASSERT_TRUE(PumpEventsUntil([&] { return Index() != 7; }, 30000));
        EXPECT_EQ(Index(), c.target);
        EXPECT_EQ(Run().m_moduleResult[MODULE_MAIN], "Program OK");
        EXPECT_TRUE(Run().m_mainLoaded);
        if (c.target == 11)
        {
            EXPECT_TRUE(PageHas("Main firmware recovered successfully.  Please restart the "
                                "process to load firmware for the other modules."));
        }
        m_dialog.reset();
        m_unit.reset();
    }

    // Nothing to do: the step does not apply.
    m_dialog = std::make_unique<upgradeDialog>(nullptr, kMcuTable);
    m_dialog->ShowStep(7);
    EXPECT_EQ(Index(), 8);
}

TEST_F(UpgradeMCUStep, CancelInTheRetryQuestionEndsAtTheFinishedPage)
{
    struct Case
    {
        std::vector<std::string> args;
        wxString shown; // on the finished page
    };
    for (const Case& c : {Case{{"--model", "R544", "--refuse-upgrade"}, "Error"},
                          Case{{"--recovery", "--rom-ignore", "B4"},
                               "A problem was encountered while attempting to recover the unit."}})
    {
        SCOPED_TRACE(c.args[0]);
        m_dialog = std::make_unique<upgradeDialog>(nullptr, kMcuTable);
        Start(c.args);
        Run().m_loadModule[MODULE_MAIN] = true;
        wxTEST_DIALOG(
            {
                m_dialog->ShowStep(7);
                ASSERT_TRUE(PumpEventsUntil([&] { return Index() != 7; }, 30000));
            },
            wxExpectModal<wxMessageDialog>(wxID_CANCEL));
        EXPECT_EQ(Index(), 11);
        EXPECT_FALSE(Run().m_mainLoaded);
        EXPECT_TRUE(PageHas(c.shown));
        m_dialog.reset();
        m_unit.reset();
    }
}

} // namespace
