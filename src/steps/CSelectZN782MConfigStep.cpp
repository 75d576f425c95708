#include "CSelectZN782MConfigStep.h"

#include <wx/panel.h>

// Stand-in registration: the real step replaces this class under the same name.
wxIMPLEMENT_DYNAMIC_CLASS(CSelectZN782MConfigStep, wxObject);

bool CSelectZN782MConfigStep::IsActive()
{
    return false;
}

wxWindow* CSelectZN782MConfigStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new wxPanel(dialog);
    return m_panel;
}
