// The unit's command protocol: text queries, the boot-loader hand-over and the
// byte exchanges of the module loaders.
#include "UnitProtocol.h"

#include "CComPort.h"
#include "CProgressSink.h"

#include <wx/log.h>

#include <zlib.h>

namespace UnitProtocol
{

wxString QueryValue(CComPort& port, const wxString& key, int timeoutMs)
{
    port.WriteCommand(key + wxS("?"));
    // "Main.Version" answers "Main.Version=...": the dots are literal.
    wxString pattern = key;
    pattern.Replace(wxS("."), wxS("\\."));
    pattern = wxS("^") + pattern + wxS("=");
    wxString line;
    port.WaitForLine(line, pattern, true, timeoutMs);
    // After a failed wait the line holds only the unfinished text of the last
    // read: normally empty, and without "=" it gives no value.
    const int equals = line.Find(wxS('='));
    return equals == wxNOT_FOUND ? wxString() : line.Mid(equals + 1);
}

bool DownloadBootLoader(CComPort&, const unsigned char*, int, const wxString&)
{
    return false; // TODO(protocol)
}

void BreakAndSettle(CComPort&)
{
    // TODO(protocol)
}

bool SendBlocks(CComPort&, const unsigned char*, unsigned, unsigned, unsigned, int, CProgressSink*)
{
    return false; // TODO(protocol)
}

bool ReadUInt32(CComPort&, uint32_t&, int)
{
    return false; // TODO(protocol)
}

bool VerifyChecksum(CComPort&, uint32_t, int)
{
    return false; // TODO(protocol)
}

} // namespace UnitProtocol

uint32_t Crc32(const unsigned char* data, int length)
{
    if (data == nullptr || length <= 0)
        return 0;
    return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(length)));
}
