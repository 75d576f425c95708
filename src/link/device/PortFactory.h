#pragma once

#include "SerialDevice.h"

#include <wx/string.h>

#include <memory>

// Which device serves a port name as the user wrote it. Stateless; any thread.
namespace PortFactory
{
// A closed device for the port name: a network device for rfc2217:// and
// socket:// names (NetworkPort.h), else one of this platform.
std::unique_ptr<CSerialDevice> ForPort(const wxString& name);
// The path to give the device's Open for a port name: a network name as it
// is, else CSerialDevice::PathForName.
wxString OpenPathFor(const wxString& name);
} // namespace PortFactory
