// The system's reasons for failed calls, worded once for every caller.
#include "SystemErrorText.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

wxString ErrnoText(int err)
{
    return wxString::FromUTF8(std::strerror(err)).Lower();
}

#ifdef _WIN32
wxString SystemText(unsigned long err)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast; LocalFree
    // below releases it.
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(err), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    wxString result = n > 0 ? wxString(text, n) : wxString::Format("error %lu", err);
    if (text)
        ::LocalFree(text);
    // The line break at the end must go first, or the full stop is not found: "Access is
    // denied.\r\n" becomes "access is denied".
    result.Trim().Trim(false);
    if (result.EndsWith("."))
        result.RemoveLast();
    return result.Lower();
}
#endif
