#pragma once

// The operating system's reason for a failed call, as one short lower-case
// phrase for a log line or a message ("no such file or directory"). Any
// thread.

#include <wx/string.h>

// The C library's text for an errno value.
wxString ErrnoText(int err);

#ifdef _WIN32
// Windows' text for a GetLastError or WSAGetLastError value, without its
// trailing full stop; "error N" when the system has none.
wxString SystemText(unsigned long err);
#endif
