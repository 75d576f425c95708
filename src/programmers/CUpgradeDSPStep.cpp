#include "CUpgradeDSPStep.h"

#include <wx/panel.h>

// Stand-in registration: the real step replaces this class under the same name.
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeDSPStep, wxObject);

bool CUpgradeDSPStep::IsActive()
{
    return false;
}

wxWindow* CUpgradeDSPStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new wxPanel(dialog);
    return m_panel;
}
