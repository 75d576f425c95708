#pragma once

// A real wizard dialog whose step table holds the hardware, video options and
// upgrade selection steps at their indexes 4, 5 and 6, and stand-ins
// everywhere else: each stand-in applies, enables both buttons and shows an
// empty page named "stand-in N" (N its index), so navigation away from the
// three pages can be seen without starting a port search or a programmer.
// Log lines are captured for the test's life.

#include "LogCapture.h"
#include "upgradeDialog.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <vector>

class wxChoice;

class SelectPagesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh dialog with a fresh setup and no step shown, for each case of a
    // table: the dialog searches backwards for a target below its current index.
    void NewDialog();

    CUpgradeSetup& State() { return m_dialog->m_setup; }
    int Index() const { return m_dialog->GetStepIndex(); }
    // The page in the dialog's page slot.
    wxWindow* Page() const;

    // The page's window of that name and type; FindWindowByName falls back to
    // labels, so a window of another name counts as missing (a test failure).
    template <typename T> T* Find(const wxString& name) const
    {
        wxWindow* window = wxWindow::FindWindowByName(name, Page());
        if (window == nullptr || window->GetName() != name)
        {
            ADD_FAILURE() << "no window named " << name;
            return nullptr;
        }
        T* typed = dynamic_cast<T*>(window);
        if (typed == nullptr)
            ADD_FAILURE() << name << " has another type";
        return typed;
    }

    // Presses Previous or Next as the user would: only while enabled.
    void PressNext() { Press(upgradeDialog::ID_NEXT); }
    void PressPrev() { Press(upgradeDialog::ID_PREV); }

    // The texts of a choice, in order, and the text of its selected item.
    static std::vector<wxString> Entries(const wxChoice* choice);
    static wxString Selected(const wxChoice* choice);
    // Selects the item with that text and sends the selection event as the
    // user's pick does.
    static void Choose(wxChoice* choice, const wxString& text);

    // The captured log lines, and how many equal text.
    std::vector<wxString> Log() const { return m_log->Lines(); }
    int Logged(const wxString& text) const;
    // Forgets the lines captured so far (each case of a table starts afresh).
    void ClearLog() { m_log->Clear(); }
    // The captured lines that start with prefix.
    std::vector<wxString> LoggedWith(const wxString& prefix) const;

    upgradeDialog* m_dialog = nullptr;

private:
    void Press(long id);

    rxx4test::LogLines* m_log = nullptr;
    wxLog* m_previousLog = nullptr;
};
