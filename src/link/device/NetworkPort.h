#pragma once

// Names of serial ports that sit behind a serial server on the network:
//
//   rfc2217://HOST:PORT   telnet with the com-port option: the server sets
//                         the bit rate, line settings, break and purge as the
//                         program asks
//   socket://HOST:PORT    a raw TCP byte stream: the server's own line
//                         settings hold; no speed change, no break
//
// HOST is a name, an IPv4 address or an IPv6 address in brackets
// ("rfc2217://[::1]:7000"); PORT is 1 to 65535. The scheme may be written in
// any case. Nothing else may follow the port.
//
// Window-free, no state; any thread.
#include <wx/string.h>

#include <cstddef>

namespace NetworkPort
{

enum class Scheme
{
    Rfc2217,
    Socket,
};

struct Address
{
    Scheme scheme = Scheme::Rfc2217;
    wxString host; // without the brackets of an IPv6 address
    int port = 0;
};

// Whether name starts with one of the schemes above (whether or not the rest
// is well formed), and which one in *scheme: such a name is never a device path.
bool HasScheme(const wxString& name, Scheme* scheme = nullptr);

// Splits a network port name. False, with a short lower-case reason in why,
// when name has no scheme or its host or port is missing or malformed.
bool Parse(const wxString& name, Address& address, wxString& why);

// For lists that use ":" as their separator: the length of the network port
// name at the start of text up to the separator after its port (or the end),
// 0 when text does not start with a scheme.
size_t LengthAtStart(const wxString& text);

} // namespace NetworkPort
