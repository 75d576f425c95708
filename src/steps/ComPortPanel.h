#pragma once

// The page of the port step: an instruction text, and below it "Serial Port" with
// an editable drop-down list of the ports, "Auto Detect" first.
//
// Built by CComPortStep::CreatePanel on the GUI thread as a child of the wizard
// dialog, which owns and destroys it. Each control's window name is its id's
// name.

#include <wx/panel.h>

class wxComboBox;
class wxStaticText;

class ComPortPanel : public wxPanel
{
public:
    // Control ids, taken from the toolkit's id counter once at start-up.
    static const long ID_STATICTEXT2; // m_portLabel
    static const long ID_STATICTEXT1; // m_message
    static const long ID_COMPORT;     // m_portCombo

    // Builds the page, hidden (the dialog shows it), with the instruction text
    // and the list: the translated "Auto Detect", then CComPort::EnumeratePorts
    // sorted by character codes (COM10 before COM2); entry 0 selected.
    explicit ComPortPanel(wxWindow* parent);

    // The instruction text, translated, with the family name for "<MODEL>".
    static wxString GetText();

    wxStaticText* m_portLabel = nullptr; // "Serial Port" ("COM Port" on Windows)
    wxStaticText* m_message = nullptr;   // the instruction text
    wxComboBox* m_portCombo = nullptr;   // editable: the user may type a port name
};
