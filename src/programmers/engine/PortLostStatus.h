#pragma once

// The status line of a programmer page after a load attempt that failed
// because the port itself went away (CComPort::HasPortFailed: a USB adapter
// pulled out, a device that hung up), shown with the retry question so that
// the user looks at the cable rather than at the unit. Translated.

#include <wx/intl.h>
#include <wx/string.h>

inline wxString PortLostStatusText(const wxString& port)
{
    wxString text =
        _("The connection to <PORT> was lost: check the cable and the USB serial adapter.");
    text.Replace(wxS("<PORT>"), port);
    return text;
}
