#include "TranslatedMessageBox.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

int TranslatedMessageBox(const wxString& message, const wxString& caption, long style,
                         wxWindow* parent)
{
    // The icon wxMessageBox gives a box that names none.
    if (!(style & wxICON_NONE) && !(style & wxICON_MASK))
        style |= (style & wxYES) ? wxICON_QUESTION : wxICON_INFORMATION;

    wxMessageDialog dialog(parent, message, caption, style);
    // Labels of buttons the style does not show are simply not used.
    dialog.SetYesNoCancelLabels(_("&Yes"), _("&No"), _("&Cancel"));
    dialog.SetOKCancelLabels(_("&OK"), _("&Cancel"));

    switch (dialog.ShowModal())
    {
    case wxID_OK:
        return wxOK;
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_HELP:
        return wxHELP;
    default:
        // Escape or the close box on a box without Cancel ends it as Cancel too.
        return wxCANCEL;
    }
}
