#pragma once

// The agreement the user must accept before the wizard starts (unless a module
// file was named on the command line).
//
// The application creates it without a parent, puts AgreementHtml
// (AgreementText.h) into m_html, gives m_html the focus and shows it modally:
// the result is wxID_OK for "I Agree", wxID_CANCEL for "I Disagree" or for
// closing the window. "I Disagree" is the default button. It carries the
// program's icon. GUI thread only.

#include <wx/dialog.h>

class wxButton;
class wxHtmlWindow;

class LicenseDialog : public wxDialog
{
public:
    // Control id of m_html, taken from the toolkit's id counter at start-up.
    static const long ID_HTMLWINDOW1;

    LicenseDialog(wxWindow* parent, wxWindowID id = wxID_ANY);

    wxButton* m_agree = nullptr;
    wxButton* m_disagree = nullptr;
    wxHtmlWindow* m_html = nullptr;
};
