// The agreement dialog: its answer is OK only for "I Agree".

#include "AgreementText.h"
#include "LicenseDialog.h"
#include "TestPump.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/iconbndl.h>

TEST(LicenseDialogTest, OnlyIAgreeGivesOk)
{
    enum Action
    {
        Agree,
        Disagree,
        CloseBox
    };
    struct Case
    {
        Action action;
        int result;
    };
    for (Case c : {Case{Agree, wxID_OK}, Case{Disagree, wxID_CANCEL}, Case{CloseBox, wxID_CANCEL}})
    {
        LicenseDialog dialog(nullptr);
        EXPECT_EQ("I Agree", dialog.m_agree->GetLabel());
        EXPECT_EQ("I Disagree", dialog.m_disagree->GetLabel());
        EXPECT_EQ(dialog.m_disagree, dialog.GetDefaultItem());
        ASSERT_TRUE(dialog.m_html->SetPage(AgreementHtml));
        // Without a window manager there is no focus to type into: click by event.
        wxTheApp->CallAfter(
            [&dialog, c]
            {
                if (c.action == CloseBox)
                {
                    dialog.Close();
                    return;
                }
                wxButton* button = c.action == Agree ? dialog.m_agree : dialog.m_disagree;
                wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
            });
        EXPECT_EQ(c.result, dialog.ShowModal()) << "action " << c.action;
    }
}

TEST(LicenseDialogTest, AgreementTextIsAPageWithACentredBoldHeading)
{
    const wxString text(AgreementHtml);
    EXPECT_TRUE(text.StartsWith("<html>"));
    EXPECT_NE(wxNOT_FOUND, text.Find("<p align=\"center\"><b>"));
    EXPECT_GT(text.length(), 3000u);
    EXPECT_LT(text.length(), 4500u);
}

// Shown before the wizard, the dialog is what the desktop's task list shows of
// the program: with the program's icon, not a blank one.
TEST(LicenseDialogTest, CarriesTheProgramsIcon)
{
    LicenseDialog dialog(nullptr);
    const wxIconBundle& icons = dialog.GetIcons();
    ASSERT_EQ(icons.GetIconCount(), 1u);
    EXPECT_TRUE(icons.GetIconByIndex(0).IsOk());
}
