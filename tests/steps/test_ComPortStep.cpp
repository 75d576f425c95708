// The port page on the real wizard dialog: what the list offers, what Next
// stores, and the "-com" option that keeps the page away in both directions.
// The port list is set through RXX4_PORTS to names that do not exist, so the
// detection that follows Next can never reach a real port.

#include "CUpgradeStep.h"
#include "ComPortPanel.h"
#include "TestPump.h"
#include "upgradeDialog.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

const char* const kPorts = "/nonexistent/COM2:/nonexistent/COM10:/nonexistent/COM1";

class PortPage : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("RXX4_PORTS", kPorts, 1);
        m_dialog = std::make_unique<upgradeDialog>(nullptr);
    }
    void TearDown() override
    {
        m_dialog.reset();
        ::unsetenv("RXX4_PORTS");
    }

    // The page's control with this window name (not the dialog's namesake).
    template <typename T> T* Control(const char* name) const
    {
        wxWindow* page = m_dialog->GetStep()->m_panel;
        wxWindow* window = wxWindow::FindWindowByName(name, page);
        if (window == nullptr || window->GetName() != name)
            return nullptr;
        return dynamic_cast<T*>(window);
    }
    wxComboBox* Combo() const { return Control<wxComboBox>("ID_COMPORT"); }

    void Click(long id)
    {
        wxButton* button = dynamic_cast<wxButton*>(m_dialog->FindWindow(id));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsEnabled());
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    CUpgradeSetup& Run() { return m_dialog->m_setup; }

    std::unique_ptr<upgradeDialog> m_dialog;
};

TEST_F(PortPage, OffersAutoDetectThenThePortsInCharacterOrder)
{
    m_dialog->ShowStep(1);
    ASSERT_EQ(m_dialog->GetStepIndex(), 1);

    wxComboBox* combo = Combo();
    ASSERT_NE(combo, nullptr);
    const std::vector<wxString> expected{"Auto Detect", "/nonexistent/COM1", "/nonexistent/COM10",
                                         "/nonexistent/COM2"};
    std::vector<wxString> entries;
    for (unsigned i = 0; i < combo->GetCount(); ++i)
        entries.push_back(combo->GetString(i));
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(combo->GetSelection(), 0);
    EXPECT_FALSE(combo->HasFlag(wxCB_READONLY)) << "a port name may be typed";

    wxStaticText* label = Control<wxStaticText>("ID_STATICTEXT2");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Serial Port");
    wxStaticText* message = Control<wxStaticText>("ID_STATICTEXT1");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetLabel(), ComPortPanel::GetText());
    EXPECT_TRUE(
        message->GetLabel().StartsWith("Please make sure the RXX4 is plugged into an AC outlet"));
    EXPECT_EQ(wxNOT_FOUND, message->GetLabel().Find("<MODEL>"));

    EXPECT_TRUE(m_dialog->FindWindow(upgradeDialog::ID_PREV)->IsEnabled());
    EXPECT_TRUE(m_dialog->FindWindow(upgradeDialog::ID_NEXT)->IsEnabled());

    // Auto Detect: no port name; a pending build change is forgotten.
    Run().m_portName = "stale";
    Run().m_buildChangeRequired = true;
    Click(upgradeDialog::ID_NEXT);
    EXPECT_EQ(Run().m_portName, "");
    EXPECT_FALSE(Run().m_buildChangeRequired);
    EXPECT_EQ(m_dialog->GetStepIndex(), 2);
}

TEST_F(PortPage, ChosenOrTypedPortIsTakenAsItStands)
{
    struct Case
    {
        int entry;         // entry to select, or -1 to type
        const char* typed; // text typed into the list
        const char* port;  // m_portName after Next
    };
    for (Case c : {Case{2, nullptr, "/nonexistent/COM10"}, Case{-1, "COM7", "COM7"},
                   Case{-1, "/nonexistent/Unit-com3", "/nonexistent/Unit-com3"}})
    {
        SCOPED_TRACE(c.port);
        m_dialog->ShowStep(1);
        ASSERT_EQ(m_dialog->GetStepIndex(), 1);
        wxComboBox* combo = Combo();
        ASSERT_NE(combo, nullptr);
        if (c.entry >= 0)
            combo->SetSelection(c.entry);
        else
            combo->SetValue(c.typed);
        Click(upgradeDialog::ID_NEXT);
        EXPECT_EQ(Run().m_portName, c.port);
    }
}

TEST_F(PortPage, PortOnTheCommandLineKeepsThePageAwayInBothDirections)
{
    Run().m_commandLinePort = "/nonexistent/ttyS7";
    m_dialog->ShowStep(0);
    ASSERT_EQ(m_dialog->GetStepIndex(), 0);
    Click(upgradeDialog::ID_NEXT);
    EXPECT_EQ(m_dialog->GetStepIndex(), 2) << "forward: from the welcome page to detection";
    EXPECT_EQ(Run().m_portName, "/nonexistent/ttyS7");

    // The port does not exist: detection ends on the not-found page, whose
    // Previous leads to the port page, which is passed over backwards.
    ASSERT_TRUE(PumpEventsUntil([&] { return m_dialog->GetStepIndex() == 3; }, 10000));
    Click(upgradeDialog::ID_PREV);
    EXPECT_EQ(m_dialog->GetStepIndex(), 0);
}

} // namespace
