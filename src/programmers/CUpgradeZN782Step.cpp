#include "CUpgradeZN782Step.h"

#include <wx/panel.h>

// Stand-in registration: the real step replaces this class under the same name.
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZN782Step, wxObject);

bool CUpgradeZN782Step::IsActive()
{
    return false;
}

wxWindow* CUpgradeZN782Step::CreatePanel(wxWindow* dialog)
{
    m_panel = new wxPanel(dialog);
    return m_panel;
}
