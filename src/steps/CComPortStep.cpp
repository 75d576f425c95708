#include "CComPortStep.h"

#include <wx/panel.h>

// Stand-in registration: the real step replaces this class under the same name.
wxIMPLEMENT_DYNAMIC_CLASS(CComPortStep, wxObject);

bool CComPortStep::IsActive()
{
    return false;
}

wxWindow* CComPortStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new wxPanel(dialog);
    return m_panel;
}
