/*
 * Gives the step an empty, hidden panel as its page.
 */
#include "TestStopStep.h"

#include <wx/panel.h>

wxIMPLEMENT_DYNAMIC_CLASS(CTestStopStep, wxObject);

wxWindow* CTestStopStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new wxPanel(dialog);
    m_panel->Hide();
    return m_panel;
}
