#pragma once

// Every message box of the program: wxMessageBox's texts, style and result
// (wxYES, wxNO, wxOK, wxCANCEL), with button labels in the user's language.
//
// GTK labels the stock Yes, No, Cancel and OK buttons from the C library's
// locale, which the program leaves at "C" (numbers in the log and on the wire
// keep their form), so a German question would get English buttons. The
// labels here come from the program's own catalogue, with the same mnemonics
// as the stock ones (Alt+Y, Alt+N, Alt+C, Alt+O in English).
//
// Threads: GUI thread only (a worker asks through CUpgradeStep::ShowMessageBox).

#include <wx/string.h>

class wxWindow;

int TranslatedMessageBox(const wxString& message, const wxString& caption, long style,
                         wxWindow* parent);
