#pragma once

// The versions dialog: every firmware version the program carries, for a
// service technician. Built once at start-up, hidden; Ctrl+Shift+V shows and
// hides it, and its OK button or close box only hide it. It lives as a child
// of the wizard dialog until the program ends. GUI thread only.

#include <wx/string.h>

class wxDialog;
class wxWindow;

// The HTML page of the dialog: the main-MCU table, the DSP table and the table
// of the two video boards, built from the firmware catalogue's built-in versions.
wxString BuildVersionsPage();

// Builds the dialog as a child of parent (the wizard dialog), with the page set
// and laid out, and returns it hidden. The parent owns it.
wxDialog* BuildVersionsDialog(wxWindow* parent);

// Ctrl+Shift+V: hides the dialog when it is shown, else shows it, unless a
// modal window is open (the agreement, a question): that window blocks every
// other, so the dialog's OK button would do nothing, and it stays hidden.
// Returns whether the dialog is shown now.
bool ToggleVersionsDialog(wxDialog* dialog);
