/*
 * Turns the outcome of a load attempt into one translated sentence, testing the port before the
 * result text.
 */
#include "RetryReasonText.h"

#include "CComPort.h"
#include "LoadResults.h"
#include "PortLostStatus.h"

#include <wx/intl.h>

wxString RetryReasonText(const wxString& result, const CComPort* port)
{
    // A failed port wins over any result text, since it names the cause more closely.
    if (port != nullptr && port->HasPortFailed())
        return PortLostStatusText(port->GetPortName());
    if (result == LoadResults::kError)
        return _("The unit did not answer as expected: it did not take the loader, or the "
                 "loader did not start.");
    if (result == LoadResults::kProgramError)
        return _("The unit stopped confirming the firmware it received.");
    if (result == LoadResults::kChecksumError)
        return _("The checksum the unit reported does not match the firmware sent.");
    // Any other result gets no sentence.
    return wxString();
}
