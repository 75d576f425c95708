#include "SelectPagesFixture.h"

#include "CUpgradeStep.h"
#include "TestPump.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace
{
class CSelectPagesStandIn : public CUpgradeStep
{
public:
    explicit CSelectPagesStandIn(int index) : m_index(index) {}
    wxWindow* CreatePanel(wxWindow* dialog) override
    {
        m_panel = new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                              wxString::Format("stand-in %d", m_index));
        m_panel->Hide();
        return m_panel;
    }
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }

private:
    const int m_index;
};

#define SELECT_PAGES_STAND_IN(i)                                                                   \
    class CSelectPagesStandIn##i : public CSelectPagesStandIn                                      \
    {                                                                                              \
    public:                                                                                        \
        CSelectPagesStandIn##i() : CSelectPagesStandIn(i) {}                                       \
                                                                                                   \
    private:                                                                                       \
        wxDECLARE_DYNAMIC_CLASS(CSelectPagesStandIn##i);                                           \
    };                                                                                             \
    wxIMPLEMENT_DYNAMIC_CLASS(CSelectPagesStandIn##i, wxObject)

SELECT_PAGES_STAND_IN(0);
SELECT_PAGES_STAND_IN(1);
SELECT_PAGES_STAND_IN(2);
SELECT_PAGES_STAND_IN(3);
SELECT_PAGES_STAND_IN(7);
SELECT_PAGES_STAND_IN(8);
SELECT_PAGES_STAND_IN(9);
SELECT_PAGES_STAND_IN(10);
SELECT_PAGES_STAND_IN(11);

// The position is the step index. The names are plain text, so a misspelt one still compiles; so
// does a short list, whose last entries would be null.
const wxChar* const StepTable[upgradeDialog::STEP_COUNT] = {
    wxT("CSelectPagesStandIn0"), wxT("CSelectPagesStandIn1"),  wxT("CSelectPagesStandIn2"),
    wxT("CSelectPagesStandIn3"), wxT("CSelectHardwareStep"),   wxT("CSelectZN782MConfigStep"),
    wxT("CSelectUpgradeStep"),   wxT("CSelectPagesStandIn7"),  wxT("CSelectPagesStandIn8"),
    wxT("CSelectPagesStandIn9"), wxT("CSelectPagesStandIn10"), wxT("CSelectPagesStandIn11"),
};
} // namespace

void SelectPagesTest::SetUp()
{
    m_log = new rxx4test::LogLines;
    m_previousLog = wxLog::SetActiveTarget(m_log);
    m_dialog = new upgradeDialog(nullptr, StepTable);
}

void SelectPagesTest::NewDialog()
{
    delete m_dialog;
    PumpEvents();
    m_dialog = new upgradeDialog(nullptr, StepTable);
}

void SelectPagesTest::TearDown()
{
    delete m_dialog;
    PumpEvents();
    // Restored before the delete, so that wxLog is not left pointing at a destroyed target.
    wxLog::SetActiveTarget(m_previousLog);
    delete m_log;
}

wxWindow* SelectPagesTest::Page() const
{
    // Index 2 counts from 0, so the dialog must keep its page as the third sizer item.
    return m_dialog->GetSizer()->GetItem(size_t(2))->GetWindow();
}

void SelectPagesTest::Press(long id)
{
    wxButton* button = dynamic_cast<wxButton*>(m_dialog->FindWindow(id));
    ASSERT_NE(button, nullptr);
    // The event below goes straight to the handler, which would run for a disabled button too.
    ASSERT_TRUE(button->IsEnabled()) << "the button is disabled";
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

std::vector<wxString> SelectPagesTest::Entries(const wxChoice* choice)
{
    std::vector<wxString> entries;
    if (choice != nullptr)
    {
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            entries.push_back(choice->GetString(i));
    }
    return entries;
}

wxString SelectPagesTest::Selected(const wxChoice* choice)
{
    return choice != nullptr ? choice->GetStringSelection() : wxString("(no choice)");
}

void SelectPagesTest::Choose(wxChoice* choice, const wxString& text)
{
    ASSERT_NE(choice, nullptr);
    // FindString ignores case unless told otherwise.
    const int item = choice->FindString(text);
    ASSERT_NE(item, wxNOT_FOUND) << text << " is not offered";
    // SetSelection sends no event, so one is built by hand, after the selection so that a handler
    // reading the control finds the new item.
    choice->SetSelection(item);
    wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
    pick.SetEventObject(choice);
    pick.SetInt(item);
    pick.SetString(text);
    choice->GetEventHandler()->ProcessEvent(pick);
}

// Counts whole-line matches; a line that merely begins with the text or contains it does not
// count.
int SelectPagesTest::Logged(const wxString& text) const
{
    int count = 0;
    for (const wxString& line : Log())
        count += line == text ? 1 : 0;
    return count;
}

std::vector<wxString> SelectPagesTest::LoggedWith(const wxString& prefix) const
{
    std::vector<wxString> lines;
    for (const wxString& line : Log())
    {
        if (line.StartsWith(prefix))
            lines.push_back(line);
    }
    return lines;
}
