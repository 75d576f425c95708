#pragma once

// What the system knows about the USB adapter behind a serial port: its
// vendor and product ids, product name, maker and serial number, for the
// port listing (so that a technician can tell two adapters apart).
//
// On Linux it is read from sysfs without opening the port (no modem line of
// a connected unit moves): /sys/class/tty/<name>/device links to the port's
// device; the USB device is the first folder on the way up from there that
// holds idVendor (for a USB-serial converter the interface and then the
// device; for a CDC-ACM modem the interface's parent). A port that is no
// USB device (a built-in UART, a pseudo-terminal, a network port) has none.
// On Windows nothing is read: the port enumeration gives names only.
//
// Window-free; any thread.

#include <wx/string.h>

struct UsbPortInfo
{
    bool known = false;    // a USB device was found behind the port
    wxString vendorId;     // idVendor as the system gives it ("0403")
    wxString productId;    // idProduct ("6001")
    wxString manufacturer; // "" when the device names none
    wxString product;      // "" when the device names none
    wxString serial;       // "" when the device has none
};

namespace UsbPortDetails
{

// The USB device behind port (a device path such as /dev/ttyUSB0, or a link
// to one such as /dev/serial/by-id/...; the link is followed to its tty
// name). sysRoot: where sysfs is ("/sys"; a test passes a folder of its own).
// Nothing known for a name that is no local device (rfc2217://...).
UsbPortInfo Read(const wxString& port, const wxString& sysRoot = wxS("/sys"));

} // namespace UsbPortDetails
