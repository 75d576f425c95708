#include "CSelectHardwareStep.h"

#include <wx/panel.h>

// Stand-in registration: the real step replaces this class under the same name.
wxIMPLEMENT_DYNAMIC_CLASS(CSelectHardwareStep, wxObject);

bool CSelectHardwareStep::IsActive()
{
    return false;
}

wxWindow* CSelectHardwareStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new wxPanel(dialog);
    return m_panel;
}
