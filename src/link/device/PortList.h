#pragma once

// The list of ports the loader offers and searches ("Auto Detect").
//
// By default it is the serial devices the system has (CSerialDevice::Enumerate).
// Two environment variables change it, each a list of port names (device paths
// on POSIX) separated by the system's path-list separator (":" on POSIX, ";" on
// Windows), empty entries ignored; a network port name such as
// rfc2217://192.168.1.20:7000 (NetworkPort.h) keeps its own colons:
//
//   RXX4_EXTRA_PORTS  ports added after the system's own, for devices that no
//                     scan finds: serial servers on the network, for example. A name already listed
//                     is not added twice.
//   RXX4_PORTS        the ONLY ports: the system is not asked and
//                     RXX4_EXTRA_PORTS is ignored. Set but empty, there are no
//                     ports at all. Tests set it so that a search never sends a
//                     byte to a real port of the machine.
//
// Window-free; reads the environment on every call. Any thread.
#include <wx/arrstr.h>
#include <wx/string.h>

namespace PortList
{

// Names of the two variables.
extern const char* const OnlyPortsVariable;  // "RXX4_PORTS"
extern const char* const ExtraPortsVariable; // "RXX4_EXTRA_PORTS"

// The entries of a separated list, in order, without empty ones.
wxArrayString Split(const wxString& list);

// Appends the ports as described above to ports, in this order: the system's
// (sorted), then the extra ones as given; or only those of RXX4_PORTS, as given.
void Enumerate(wxArrayString& ports);

} // namespace PortList
