/*
 * Builds the agreement window in its constructor: an HTML area above a row of two buttons, whose
 * stock ids let the base dialog end its modal loop with the matching result. The HTML area is left
 * empty here, so its text has to be set before the dialog is shown.
 */
#include "LicenseDialog.h"

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "aaaa.xpm"

const long LicenseDialog::ID_HTMLWINDOW1 = wxNewId();

LicenseDialog::LicenseDialog(wxWindow* parent, wxWindowID id)
{
    Create(parent, id, _("License Agreement"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "id");
    // Shown before the wizard, it is the first window of the program that the
    // desktop lists: it carries the program's icon as the wizard does.
    SetIcon(wxICON(aaaa));

    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    m_html = new wxHtmlWindow(this, ID_HTMLWINDOW1, wxDefaultPosition,
                              ConvertDialogToPixels(wxSize(320, 200)),
                              wxHW_SCROLLBAR_AUTO | wxBORDER_SUNKEN, "ID_HTMLWINDOW1");
    // Proportion 1 gives the text all the height gained by resizing; the button row, added with 0,
    // keeps its own.
    sizer->Add(m_html, 1, wxALL | wxEXPAND, 5);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_agree = new wxButton(this, wxID_OK, _("I Agree"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, "wxID_OK");
    buttons->Add(m_agree, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_disagree = new wxButton(this, wxID_CANCEL, _("I Disagree"), wxDefaultPosition, wxDefaultSize,
                              0, wxDefaultValidator, "wxID_CANCEL");
    m_disagree->SetDefault();
    buttons->Add(m_disagree, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    sizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    SetSizer(sizer);
    // The fitted size also becomes the minimum, so dragging the border cannot cut off the buttons.
    sizer->Fit(this);
    sizer->SetSizeHints(this);
    Centre(wxBOTH);
}
