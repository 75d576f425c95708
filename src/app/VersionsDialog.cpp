#include "VersionsDialog.h"

#include "VersionTables.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/html/htmlwin.h>
#include <wx/intl.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace
{
// Counts the modal windows that are open: the toolkit reports each one
// (dialogs and message boxes alike) before it is shown and after it ends.
// Registered before any other watcher, it is asked last: a watcher that
// answers a window in its place (as tests do) keeps it from being counted,
// since such a window is never shown and never reported as ended.
class ModalWindows : public wxModalDialogHook
{
public:
    ModalWindows() { Register(); }
    bool AnyOpen() const { return m_open > 0; }

protected:
    int Enter(wxDialog*) override
    {
        ++m_open;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override
    {
        if (m_open > 0)
            --m_open;
    }

private:
    int m_open = 0;
};

ModalWindows g_modalWindows;
} // namespace

wxString BuildVersionsPage()
{
    wxString page = BuildMcuVersionTable();
    page += wxS("<br><br>");
    page += BuildDspVersionTable();
    page += wxS("<br><br>");
    page += wxS("<table border=\"1\"><tr><td colspan=\"2\"><b>") + _("Video Versions") +
            wxS("</b></td></tr><tr><td><b>") + _("Video") + wxS("</b></td><td><b>") + _("Version") +
            wxS("</b></td></tr>");
    page += wxS("<tr><td>HX400</td>") + BuildZN782VersionCell() + wxS("</tr>");
    page += wxS("<tr><td>HX420/HX450</td>") + BuildZN782MVersionCell() + wxS("</tr>");
    page += wxS("</table><br><br>");
    return page;
}

wxDialog* BuildVersionsDialog(wxWindow* parent)
{
    wxDialog* dialog =
        new wxDialog(parent, wxID_ANY, _("Versions"), wxDefaultPosition, wxDefaultSize,
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxS("dialog"));

    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(dialog, wxID_ANY,
                                _("This upgrade program contains the following versions:"),
                                wxDefaultPosition, wxDefaultSize, 0, wxS("staticText")),
               0, wxALL, 5);
    wxHtmlWindow* html = new wxHtmlWindow(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxHW_SCROLLBAR_AUTO | wxSUNKEN_BORDER, wxS("htmlWindow"));
    sizer->Add(html, 1, wxALL | wxEXPAND, 5);
    // An empty label on the OK id: the toolkit shows its stock "OK". In a dialog
    // that is not modal the OK id only hides it.
    sizer->Add(new wxButton(dialog, wxID_OK, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, wxS("button")),
               0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    html->SetPage(BuildVersionsPage());

    dialog->SetSizer(sizer);
    dialog->SetClientSize(dialog->ConvertDialogToPixels(wxSize(400, 300)));
    dialog->Layout();
    dialog->Centre(wxBOTH);
    html->SetFocus();
    return dialog;
}

bool ToggleVersionsDialog(wxDialog* dialog)
{
    if (dialog->IsShown())
        dialog->Hide();
    else if (!g_modalWindows.AnyOpen())
        dialog->Show();
    return dialog->IsShown();
}
