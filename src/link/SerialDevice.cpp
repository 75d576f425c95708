// Which device serves a port name: the platform's own, or a network one.
#include "SerialDevice.h"

#include "NetworkPort.h"
#include "SerialDeviceRfc2217.h"
#include "SerialDeviceSocket.h"

std::unique_ptr<CSerialDevice> CSerialDevice::ForPort(const wxString& name)
{
    // A malformed network name still gets the device of its scheme, whose
    // Open says what is wrong with it.
    NetworkPort::Scheme scheme = NetworkPort::Scheme::Rfc2217;
    if (!NetworkPort::HasScheme(name, &scheme))
        return Create();
    if (scheme == NetworkPort::Scheme::Socket)
        return std::make_unique<CSerialDeviceSocket>();
    return std::make_unique<CSerialDeviceRfc2217>();
}

wxString CSerialDevice::OpenPathFor(const wxString& name)
{
    return NetworkPort::HasScheme(name) ? name : PathForName(name);
}
