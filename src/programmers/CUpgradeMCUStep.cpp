#include "CUpgradeMCUStep.h"

#include <wx/panel.h>

// Stand-in registration: the real step replaces this class under the same name.
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeMCUStep, wxObject);

bool CUpgradeMCUStep::IsActive()
{
    return false;
}

wxWindow* CUpgradeMCUStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new wxPanel(dialog);
    return m_panel;
}
