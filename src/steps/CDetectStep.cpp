#include "CDetectStep.h"

#include <wx/panel.h>

// Stand-in registration: the real step replaces this class under the same name.
wxIMPLEMENT_DYNAMIC_CLASS(CDetectStep, wxObject);

bool CDetectStep::IsActive()
{
    return false;
}

wxWindow* CDetectStep::CreatePanel(wxWindow* dialog)
{
    m_panel = new wxPanel(dialog);
    return m_panel;
}
