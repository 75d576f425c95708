#include "CStatusText.h"

#include <wx/sizer.h>

CStatusText::CStatusText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long style, const wxString& name)
    : wxStaticText(parent, id, label, pos, size, style, name)
{
}

void CStatusText::SetLabel(const wxString& label)
{
    wxStaticText::SetLabel(label);
    // The base has just sized the control to the text at its old position.
    wxWindow* parent = GetParent();
    if (parent != nullptr && GetContainingSizer() != nullptr)
        parent->Layout();
}
