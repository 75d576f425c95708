/*
 * Caps width and height separately at the display's client area: a 1200 x 700 window on a 1024 x
 * 728 area becomes 1024 x 700.
 */
#include "FitToScreen.h"

#include <wx/display.h>
#include <wx/toplevel.h>

void FitToScreen(wxTopLevelWindow* window)
{
    const int index = wxDisplay::GetFromWindow(window);
    const wxRect area =
        wxDisplay(index != wxNOT_FOUND ? static_cast<unsigned>(index) : 0u).GetClientArea();
    wxSize size = window->GetSize();
    if (size.x <= area.width && size.y <= area.height)
        return;
    size.DecTo(area.GetSize());
    // An unset minimum (-1) is below the area's size and stays unset.
    wxSize minimum = window->GetMinSize();
    minimum.DecTo(area.GetSize());
    window->SetMinSize(minimum);
    window->SetSize(size);
    window->Layout();
    window->CentreOnScreen(wxBOTH);
}
