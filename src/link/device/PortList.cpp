#include "PortList.h"

#include "NetworkPort.h"
#include "SerialDevice.h"

#include <wx/filefn.h>
#include <wx/utils.h>

namespace PortList
{

const char* const OnlyPortsVariable = "RXX4_PORTS";
const char* const ExtraPortsVariable = "RXX4_EXTRA_PORTS";

wxArrayString Split(const wxString& list)
{
    // wxPATH_SEP is the separator of the PATH variable: ":" on POSIX (device
    // paths hold no colon), ";" on Windows (COM names hold no semicolon). A
    // network port name has colons of its own ("rfc2217://host:7000"): it
    // runs to the separator after its port number.
    const wxString separator = wxPATH_SEP;
    wxArrayString entries;
    size_t pos = 0;
    while (pos <= list.length())
    {
        const wxString rest = list.Mid(pos);
        // The separator is looked for after a network name's port (0 for any
        // other entry); whatever follows the port up to it stays in the entry
        // (and makes it a malformed name the open reports).
        const size_t next = rest.find(separator, NetworkPort::LengthAtStart(rest));
        const size_t length = next == wxString::npos ? rest.length() : next;
        if (length > 0)
            entries.Add(rest.Left(length));
        pos += length + separator.length();
    }
    return entries;
}

void Enumerate(wxArrayString& ports)
{
    wxString only;
    if (wxGetEnv(OnlyPortsVariable, &only))
    {
        for (const wxString& port : Split(only))
            ports.Add(port);
        return;
    }

    wxArrayString found;
    CSerialDevice::Enumerate(found);
    wxString extra;
    if (wxGetEnv(ExtraPortsVariable, &extra))
    {
        for (const wxString& port : Split(extra))
        {
            if (found.Index(port) == wxNOT_FOUND)
                found.Add(port);
        }
    }
    for (const wxString& port : found)
        ports.Add(port);
}

} // namespace PortList
