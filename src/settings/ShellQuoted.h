#pragma once

// A path as it is typed into a command line: unchanged when it holds only
// characters no shell treats specially (letters, digits and / . _ - : + , @ =
// and, on Windows, the backslash), else quoted: between single quotes on
// POSIX (a single quote inside written as '\''), between double quotes on
// Windows. So a command shown to the user can be copied as it is.
//
// Threads: any.

#include <wx/string.h>

wxString ShellQuoted(const wxString& path);
