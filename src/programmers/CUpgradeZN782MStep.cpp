#include "CUpgradeZN782MStep.h"

#include <wx/panel.h>

// Stand-in registration: the real step replaces this class under the same name.
wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZN782MStep, wxObject);

bool CUpgradeZN782MStep::IsActive()
{
    return false;
}

wxWindow* CUpgradeZN782MStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new wxPanel(dialog);
    return m_panel;
}
