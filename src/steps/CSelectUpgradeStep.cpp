#include "CSelectUpgradeStep.h"

#include <wx/panel.h>

// Stand-in registration: the real step replaces this class under the same name.
wxIMPLEMENT_DYNAMIC_CLASS(CSelectUpgradeStep, wxObject);

bool CSelectUpgradeStep::IsActive()
{
    return false;
}

wxWindow* CSelectUpgradeStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new wxPanel(dialog);
    return m_panel;
}
