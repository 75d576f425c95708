#pragma once

// Why a load attempt failed, in words for the retry questions: the cause is
// part of the question's text, where the user looks. Translated.
//
// Threads: any (texts only).

#include <wx/string.h>

class CComPort;

// port (may be null) went away: the connection was lost (the cable, the
// adapter). Else by the attempt's result text: "Error" (the unit did not
// take or start the loader), "Program Error" (it stopped confirming blocks),
// "Checksum Error" (the checksum differs). Empty when nothing is known.
wxString RetryReasonText(const wxString& result, const CComPort* port);
