#pragma once

// Text from outside the program (the unit's replies, file and port names,
// command-line arguments) made safe for one log line.
//
// The log is read in terminals and editors: an ESC byte in a unit's serial
// number would reach the reader's terminal as a control sequence, and a line
// end inside a path would split one log line in two. Every control character
// (0x00-0x1F, 0x7F and the C1 range 0x80-0x9F, which some terminals also obey)
// is written as "\x" and two upper-case hexadecimal digits. Everything else
// stays as it is: printable ASCII, the unit's Latin-1 letters (0xA0-0xFF, so a
// source named with an accent stays readable), any other Unicode character of
// a path, and the backslash (a Windows path stays as the user wrote it, at the
// price that "\x1B" in the log may also have been those four characters).
//
// Window-free; may be called from any thread.

#include <wx/string.h>

wxString LogText(const wxString& text);
