#include "PortList.h"

#include "SerialDevice.h"

#include <wx/filefn.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace PortList
{

const char* const OnlyPortsVariable = "RXX4_PORTS";
const char* const ExtraPortsVariable = "RXX4_EXTRA_PORTS";

wxArrayString Split(const wxString& list)
{
    // wxPATH_SEP is the separator of the PATH variable: ":" on POSIX (device
    // paths hold no colon), ";" on Windows (COM names hold no semicolon).
    return wxStringTokenize(list, wxPATH_SEP, wxTOKEN_STRTOK);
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
