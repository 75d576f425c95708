#include "CNotFoundStep.h"

#include "NameTables.h"
#include "SimplePanel.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CNotFoundStep, wxObject);

wxString CNotFoundStep::GetText()
{
    wxString text = _("No <MODEL> was found.\n\nPlease double check the connection to the PC and "
                      "the COM port selection.  Using the power switch at the back of the unit, "
                      "turn off the power, wait at least 5 seconds, turn the power back on, and "
                      "then wait at least another 5 seconds.\n\nPress the previous button to "
                      "retry.\n");
    text.Replace("<MODEL>", ModelFamilyName);
    return text;
}

wxWindow* CNotFoundStep::CreatePanel(wxWindow* dialog)
{
    SimplePanel* panel = new SimplePanel(dialog);
    m_panel = panel;
    panel->ShowMessage(GetText());
    return panel;
}
