/*
 * Builds the port page: instructions above a list that holds "Auto Detect" followed by the ports
 * found on this machine. The list is filled once, in the constructor, and
 * CComPortStep::GetNextStep later reads the choice straight from m_portCombo.
 */
#include "ComPortPanel.h"

#include "CComPort.h"
#include "CWrappedText.h"
#include "NameTables.h"

#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

const long ComPortPanel::ID_STATICTEXT2 = wxNewId();
const long ComPortPanel::ID_STATICTEXT1 = wxNewId();
const long ComPortPanel::ID_COMPORT = wxNewId();

wxString ComPortPanel::GetText()
{
    wxString text = _("Please make sure the <MODEL> is plugged into an AC outlet and the power "
                      "switch at the back of the unit is turned on.\n\nConnect the PC to the "
                      "RS232 port of the <MODEL> using a straight-through serial cable. Select "
                      "the corresponding COM port below and press Next to continue.");
    // The model name goes in after translation and replaces both placeholders, so a translation
    // must keep <MODEL> exactly as written.
    text.Replace("<MODEL>", ModelFamilyName);
    return text;
}

ComPortPanel::ComPortPanel(wxWindow* parent)
{
    // Hiding before Create makes the native window start out hidden, so it does not flash up half
    // built.
    Hide();
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "wxID_ANY");

    // Windows users know their ports as COM ports; elsewhere they are serial ports.
#ifdef __WINDOWS__
    const wxString portLabel = _("COM Port");
#else
    const wxString portLabel = _("Serial Port");
#endif
    m_portLabel = new wxStaticText(this, ID_STATICTEXT2, portLabel, wxDefaultPosition,
                                   wxDefaultSize, 0, "ID_STATICTEXT2");
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    m_message = CWrappedText::Add(this, sizer, GetText(), ID_STATICTEXT1, "ID_STATICTEXT1");
    // Without wxCB_READONLY the user can also type a port name that is not in the list.
    m_portCombo = new wxComboBox(this, ID_COMPORT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 0, nullptr, wxCB_DROPDOWN, wxDefaultValidator, "ID_COMPORT");
    sizer->AddStretchSpacer(1);
    wxBoxSizer* portRow = new wxBoxSizer(wxHORIZONTAL);
    // In a horizontal box only the vertical centring applies.
    portRow->Add(m_portLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    portRow->Add(m_portCombo, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    sizer->Add(portRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->Add(0, 0, 1, wxALL | wxEXPAND, 5);

    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);

    wxArrayString ports;
    CComPort::EnumeratePorts(ports);
    // Character order puts "COM10" before "COM2".
    ports.Sort(); // by character codes
    // Added after the sort so that it stays entry 0, the position CComPortStep::GetNextStep takes
    // as a search of every port. With no ports found it is the sole entry.
    m_portCombo->Append(_("Auto Detect"));
    m_portCombo->Append(ports);
    m_portCombo->SetSelection(0);
}
