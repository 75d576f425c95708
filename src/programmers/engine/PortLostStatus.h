#pragma once

// The status line of a programmer page after a load attempt that failed
// because the port itself went away (CComPort::HasPortFailed: a USB adapter
// pulled out, a device that hung up), shown with the retry question so that
// the user looks at the cable rather than at the unit. Translated. A port on
// a serial server on the network (network: CComPort::IsNetwork) names the
// server and the network instead.

#include <wx/intl.h>
#include <wx/string.h>

inline wxString PortLostStatusText(const wxString& port, bool network = false)
{
    wxString text =
        network
            ? _("The serial server at <PORT> closed the connection: check the network and "
                "the server.")
            : _("The connection to <PORT> was lost: check the cable and the USB serial adapter.");
    text.Replace(wxS("<PORT>"), port);
    return text;
}
