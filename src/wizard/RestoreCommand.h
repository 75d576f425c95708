#pragma once

#include <wx/string.h>

// The complete command that writes a settings file back to the unit, for the
// user to copy from the finished page: the program's own path and the file,
// each quoted for the system's shell (single quotes on POSIX, double quotes
// on Windows, where a file name cannot contain one). Pure; any thread.
wxString RestoreCommand(const wxString& program, const wxString& file);
