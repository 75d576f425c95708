/*
 * Recognises network port names by their scheme, splits them into host and port, and finds where
 * one ends inside a longer list. All three entry points share one scheme test. Parse is the strict
 * one; the others accept malformed names, so that a bad address is still treated as a network
 * name.
 */
#include "NetworkPort.h"

namespace NetworkPort
{

namespace
{

const wxString kRfc2217 = "rfc2217://";
const wxString kSocket = "socket://";

// The length of the scheme at the start of name, 0 when there is none.
size_t SchemeLength(const wxString& name, Scheme* scheme)
{
    // Ten characters are enough for either scheme, and lowering them makes the match ignore case.
    // Without a match, *scheme is left as it was.
    const wxString lower = name.Left(kRfc2217.length()).Lower();
    if (lower.StartsWith(kRfc2217))
    {
        if (scheme)
            *scheme = Scheme::Rfc2217;
        return kRfc2217.length();
    }
    if (lower.StartsWith(kSocket))
    {
        if (scheme)
            *scheme = Scheme::Socket;
        return kSocket.length();
    }
    return 0;
}

} // namespace

bool HasScheme(const wxString& name, Scheme* scheme)
{
    return SchemeLength(name, scheme) > 0;
}

bool Parse(const wxString& name, Address& address, wxString& why)
{
    Scheme scheme = Scheme::Rfc2217;
    const size_t start = SchemeLength(name, &scheme);
    if (start == 0)
    {
        why = "not a network port name";
        return false;
    }
    const wxString rest = name.Mid(start);
    wxString host;
    wxString portText;
    if (rest.StartsWith("["))
    {
        const int close = rest.Find(']');
        if (close == wxNOT_FOUND || rest.Mid(close + 1, 1) != ":")
        {
            why = "malformed address; write rfc2217://[IPV6-ADDRESS]:PORT";
            return false;
        }
        // For "[::1]:7000" close is 4, so the host is "::1" and the port text starts at 6.
        host = rest.Mid(1, close - 1);
        portText = rest.Mid(close + 2);
    }
    else
    {
        // Searches from the end, so an unbracketed "::1:7000" leaves "::1" as the host, whose
        // colons are then rejected below.
        const int colon = rest.Find(':', true);
        if (colon == wxNOT_FOUND)
        {
            why = "no port number; write rfc2217://HOST:PORT or socket://HOST:PORT";
            return false;
        }
        host = rest.Left(colon);
        portText = rest.Mid(colon + 1);
        if (host.Find(':') != wxNOT_FOUND)
        {
            why = "an IPv6 address goes in brackets: rfc2217://[ADDRESS]:PORT";
            return false;
        }
    }
    if (host.empty() || host.find_first_of(" /?#@[]") != wxString::npos)
    {
        why = "no valid host name; write rfc2217://HOST:PORT or socket://HOST:PORT";
        return false;
    }
    unsigned long port = 0;
    // The length limit and the digit test come before the conversion, so signs, blanks and huge
    // numbers are turned away early.
    if (portText.empty() || portText.length() > 5 ||
        portText.find_first_not_of("0123456789") != wxString::npos || !portText.ToULong(&port) ||
        port < 1 || port > 65535)
    {
        why = "the port number must be 1 to 65535";
        return false;
    }
    // address is written only here, so a failed Parse leaves it untouched.
    address.scheme = scheme;
    address.host = host;
    address.port = static_cast<int>(port);
    return true;
}

size_t LengthAtStart(const wxString& text)
{
    const size_t start = SchemeLength(text, nullptr);
    if (start == 0)
        return 0;
    size_t pos = start;
    if (text.Mid(pos, 1) == "[")
    {
        // The colons of an IPv6 address lie inside the brackets, so the search for the port
        // resumes after them.
        const size_t close = text.find(']', pos);
        if (close == wxString::npos)
            return text.length();
        pos = close + 1;
    }
    else
    {
        // The host ends at the first ":" (a name or IPv4 address has none).
        const size_t colon = text.find(':', pos);
        if (colon == wxString::npos)
            return text.length();
        pos = colon;
    }
    // ":PORT", then the list's separator or the end.
    if (text.Mid(pos, 1) != ":")
        return pos;
    ++pos;
    while (pos < text.length() && text[pos] >= '0' && text[pos] <= '9')
        ++pos;
    return pos;
}

} // namespace NetworkPort
