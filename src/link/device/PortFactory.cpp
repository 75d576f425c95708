// Which device serves a port name: the platform's own, or a network one.
#include "PortFactory.h"

#include "NetworkPort.h"
#include "SerialDeviceRfc2217.h"
#include "SerialDeviceSocket.h"

std::unique_ptr<CSerialDevice> PortFactory::ForPort(const wxString& name)
{
    // A malformed network name still gets the device of its scheme, whose
    // Open says what is wrong with it.
    NetworkPort::Scheme scheme = NetworkPort::Scheme::Rfc2217;
    if (!NetworkPort::HasScheme(name, &scheme))
        return CSerialDevice::Create();
    if (scheme == NetworkPort::Scheme::Socket)
        return std::make_unique<CSerialDeviceSocket>();
    return std::make_unique<CSerialDeviceRfc2217>();
}

wxString PortFactory::OpenPathFor(const wxString& name)
{
    return NetworkPort::HasScheme(name) ? name : CSerialDevice::PathForName(name);
}
