#pragma once

// The status line of a step page: a static text that keeps its place in the
// page's layout when its text changes.
//
// A plain static text sizes itself to its new text where it stands, so a
// centred line that the page's sizer stretched across the page ends up short
// at the left (or wide and off centre) until somebody lays the page out
// again. This one has its parent lay out again after each new text: it gets
// the sizer's width back, the text centred in it, and its new best size, so a
// longer or multi-line text shows whole. Callers (the step events a worker
// posts among them) just set the label.
//
// GUI thread only, like every window.

#include <wx/stattext.h>

class CStatusText : public wxStaticText
{
public:
    // As wxStaticText's constructor.
    CStatusText(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0, const wxString& name = wxStaticTextNameStr);

    // Sets the text, then lays out the parent if a sizer places this line.
    void SetLabel(const wxString& label) override;
};
