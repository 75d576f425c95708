// The detection step on the real wizard dialog, against simulated units: its
// page, the not-found page it leads to when a port cannot be opened, the
// second pass after a main firmware load, and a stop in the middle. The step
// table has the real first four steps and a plain page everywhere after, so
// the index the wizard lands on is the target detection asked for.

#include "CComPort.h"
#include "CNotFoundStep.h"
#include "CUpgradeStep.h"
#include "CWorkerLog.h"
#include "LogCapture.h"
#include "SimUnit.h"
#include "SimplePanel.h"
#include "TempDir.h"
#include "TestPump.h"
#include "TestStopStep.h"
#include "upgradeDialog.h"
#include "wxGaugeEx.h"

#include <gtest/gtest.h>

#include <wx/panel.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

const wxChar* const kDetectTable[upgradeDialog::STEP_COUNT] = {
    wxT("CWelcomeStep"),  wxT("CComPortStep"),  wxT("CDetectStep"),   wxT("CNotFoundStep"),
    wxT("CTestStopStep"), wxT("CTestStopStep"), wxT("CTestStopStep"), wxT("CTestStopStep"),
    wxT("CTestStopStep"), wxT("CTestStopStep"), wxT("CTestStopStep"), wxT("CTestStopStep"),
};

class DetectStep : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("RXX4_PORTS", "", 1); // never a real port
        m_folder = m_temp.Path();
        ASSERT_FALSE(m_folder.empty());
        CWorkerLog::Install(&m_workerLog);
        m_dialog = std::make_unique<upgradeDialog>(nullptr, kDetectTable);
    }
    void TearDown() override
    {
        m_dialog.reset();
        CWorkerLog::Install(nullptr);
        ::unsetenv("RXX4_PORTS");
    }

    CUpgradeSetup& Run() { return m_dialog->m_setup; }
    int Index() const { return m_dialog->GetStepIndex(); }
    SimplePanel* Page() const { return dynamic_cast<SimplePanel*>(m_dialog->GetStep()->m_panel); }
    bool WaitForIndex(int index, int timeoutMs)
    {
        return PumpEventsUntil([&] { return Index() == index; }, timeoutMs);
    }

    // A unit whose main firmware was just loaded: the port is open at 115200
    // bit/s, the model known, the rest to be read again.
    void SecondPassOn(const rxx4test::SimUnit& unit)
    {
        m_port = new CComPort;
        ASSERT_TRUE(m_port->Open(unit.LinkPath(), 115200)) << m_port->GetLastErrorText();
        Run().m_port = m_port;
        Run().m_portName = unit.LinkPath();
        ASSERT_TRUE(Run().m_detected.SetModel("R514"));
        Run().m_detected.m_build = "R514_ZN782M_XM";
        Run().m_detected.m_mainVersion = "v1.40";
        Run().m_buildChangeRequired = true;
    }

    rxx4test::LogLines m_lines; // what the workers log
    CWorkerLog m_workerLog{&m_lines, nullptr};
    const rxx4test::TempDir m_temp{"detect-step"};
    std::string m_folder;
    std::unique_ptr<upgradeDialog> m_dialog;
    CComPort* m_port = nullptr; // owned by the setup
};

TEST_F(DetectStep, NotFoundPageSaysWhichPortsCouldNotBeOpenedAndWhy)
{
    const std::string missing = m_folder + "/ttyUSB9";
    Run().m_portName = missing;
    Run().m_logPath = "/home/user/.local/state/rxx4-loader/log.txt";
    m_dialog->ShowStep(2);
    ASSERT_EQ(Index(), 2);
    SimplePanel* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_status->GetLabel(), "Looking for RXX4...");
    EXPECT_TRUE(page->m_status->IsShown());
    EXPECT_TRUE(page->m_gauge->IsShown());
    EXPECT_FALSE(m_dialog->FindWindow(upgradeDialog::ID_PREV)->IsEnabled());
    EXPECT_FALSE(m_dialog->FindWindow(upgradeDialog::ID_NEXT)->IsEnabled());

    ASSERT_TRUE(WaitForIndex(3, 10000));
    const wxString reason =
        "no such file or directory; the adapter was unplugged or the port name is wrong";
    EXPECT_EQ(Page()->m_message->GetLabel(),
              CNotFoundStep::GetText() + "\n" + missing + " could not be opened: " + reason +
                  ".\nThe log is in /home/user/.local/state/rxx4-loader/log.txt.\n");
    EXPECT_TRUE(m_lines.Has(missing + " selected"));
    EXPECT_TRUE(m_lines.Has("error opening " + missing + ": " + reason.ToStdString()));
    EXPECT_TRUE(m_lines.Has("no unit was found"));

    // Every port opened (the unit just says nothing): the page's text alone.
    Run().m_logPath.clear();
    rxx4test::SimUnit silent({"--silent"});
    ASSERT_TRUE(silent.IsRunning());
    Run().m_portName = silent.LinkPath();
    m_dialog->ShowStep(2);
    ASSERT_TRUE(WaitForIndex(3, 10000));
    EXPECT_EQ(Page()->m_message->GetLabel(), CNotFoundStep::GetText());
    EXPECT_TRUE(Run().m_portOpenFailures.empty());

    // Many ports that fail: the first five, and how many more.
    std::string ports;
    for (int i = 0; i < 7; ++i)
        ports += m_folder + "/tty" + std::to_string(i) + ":";
    ::setenv("RXX4_PORTS", ports.c_str(), 1);
    Run().m_portName.clear();
    m_dialog->ShowStep(2);
    ASSERT_TRUE(WaitForIndex(3, 10000));
    const wxString text = Page()->m_message->GetLabel();
    EXPECT_TRUE(text.Contains(m_folder + "/tty4 could not be opened"));
    EXPECT_FALSE(text.Contains(m_folder + "/tty5 could not be opened"));
    EXPECT_TRUE(text.EndsWith("\n2 more ports could not be opened (see the log).\n")) << text;
}

TEST_F(DetectStep, SecondPassReadsTheSameUnitAgainAndGoesToTheUpgradeSelection)
{
    rxx4test::SimUnit unit({"--model", "R514", "--build", "R514_ZN782_DAB", "--config", "20000000",
                            "--main-version", "v1.44", "--dsp-version", "v1.05d", "--video-version",
                            "v3.00", "--serial", "SN7"});
    ASSERT_TRUE(unit.IsRunning());
    SecondPassOn(unit);
    m_dialog->ShowStep(2);
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return Index() == 2 && Page()->m_status->GetLabel() != "Looking for RXX4..."; },
        5000));
    EXPECT_EQ(Page()->m_status->GetLabel(), "Checking current versions...");
    // The gauge follows the ten seconds the boards take to power up: half
    // full while the step still waits.
    const wxGaugeEx* gauge = Page()->m_gauge;
    EXPECT_TRUE(PumpEventsUntil([&] { return Index() != 2 || gauge->GetValue() >= 500; }, 20000));
    EXPECT_EQ(Index(), 2) << "the gauge moved before the step went on";
    ASSERT_TRUE(PumpEventsUntil([&] { return Index() != 2; }, 20000));

    EXPECT_EQ(Index(), 6);
    EXPECT_FALSE(Run().m_buildChangeRequired);
    EXPECT_EQ(Run().m_port, m_port) << "the same open port";
    const CBuildInfo& found = Run().m_detected;
    EXPECT_EQ(found.m_model, "R514");
    EXPECT_EQ(found.m_build, "R514_ZN782_DAB");
    EXPECT_EQ(found.m_mainVersion, "v1.44");
    EXPECT_EQ(found.m_dspVersion, "v1.05d");
    EXPECT_EQ(found.m_dspBoard, 3);
    EXPECT_EQ(found.m_videoVersion, "v3.00");
    EXPECT_EQ(found.m_hardwareConfig, 0x20000000u);
    EXPECT_EQ(Run().m_selected.m_hardwareConfig, 0x20000000u);
    EXPECT_EQ(Run().m_serialNumber, "SN7"); // names the settings backup

    // No search: the unit is not asked for its model, and no port is opened.
    const std::vector<rxx4test::SimUnit::Event> commands = unit.EventsNamed("command");
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].value("text", ""), "Main.Serial?");
    for (const wxString& line : m_lines.Lines())
        EXPECT_EQ(line.find("selected"), std::string::npos) << line;
    EXPECT_TRUE(m_lines.Has("build string: R514_ZN782_DAB"));
}

TEST_F(DetectStep, StoppedWhileTheUnitPowersUpItReturnsAtOnceAndLeavesTheSetup)
{
    rxx4test::SimUnit unit({"--model", "R514"});
    ASSERT_TRUE(unit.IsRunning());
    SecondPassOn(unit);
    m_dialog->ShowStep(2);
    ASSERT_TRUE(unit.WaitForEvent("power", 5000)) << "inside the ten seconds after power-on";
    PumpEvents(300);

    CUpgradeStep* step = m_dialog->GetStep();
    step->CancelWorker();
    // The unit takes ten seconds to power up and the worker is at most a third
    // of a second into them: ending within five shows the wait was cut short,
    // however busy the machine.
    EXPECT_TRUE(step->WaitForWorker(5000));
    PumpEvents(200);

    EXPECT_EQ(Index(), 2) << "no step was requested";
    EXPECT_TRUE(Run().m_buildChangeRequired);
    EXPECT_TRUE(Run().m_detected.m_dspVersion.empty());
    for (const rxx4test::SimUnit::Event& command : unit.EventsNamed("command"))
        EXPECT_NE(command.value("text", ""), "DSP.Version?");
}

} // namespace
