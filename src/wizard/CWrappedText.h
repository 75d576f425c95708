#pragma once

// A paragraph of a page: a static text that the page lays out at the height
// its text needs once it is wrapped to the width the page gives it.
//
// A plain static text asks for the size of its text on one line per
// paragraph; the page's sizer hands it the page's width, the toolkit wraps
// the text to that width and draws only the lines that fit in the height
// asked for, so the end of a long paragraph (or a whole translated one) is
// lost. This text asks for no more width than the page has: when a sizer
// tells it its width (before it places the items) it measures how many lines
// its words take at that width and asks for that height. A new text, or a
// new width that came without the sizer's notice, lays the parent out again.
// The label keeps the text as it was given (no line breaks are inserted).
//
// Every page adds its paragraphs through Add. GUI thread only, like every window.

#include <wx/stattext.h>

class wxSizer;

class CWrappedText : public wxStaticText
{
public:
    CWrappedText(wxWindow* parent, wxWindowID id, const wxString& text,
                 const wxString& name = wxStaticTextNameStr);

    // A new paragraph of parent, added to sizer across its whole width with
    // a border of 5 on every side.
    static CWrappedText* Add(wxWindow* parent, wxSizer* sizer, const wxString& text,
                             wxWindowID id = wxID_ANY, const wxString& name = wxStaticTextNameStr);

    // Sets the text and lays the parent out again when a sizer places this text.
    void SetLabel(const wxString& label) override;
    // A sizer's notice of the width it gives: the height follows from it.
    bool InformFirstDirection(int direction, int size, int availableOtherDir) override;

    // The height that the text takes wrapped to width (at least one line).
    int WrappedHeight(int width) const;

protected:
    // The width given (or, before any, the width of a wizard page, or the text's
    // own when narrower) and the wrapped height at that width.
    wxSize DoGetBestSize() const override;
    // None of its own: the toolkit asks the client size first where the
    // native control measures itself (Windows), and that measure knows
    // nothing of the width given, so DoGetBestSize answers on every platform.
    wxSize DoGetBestClientSize() const override { return wxDefaultSize; }

private:
    void OnSize(wxSizeEvent& event);
    // The width the text is measured for; false when it was that already.
    bool TakeWidth(int width);
    // The width of the widest line of the text unwrapped.
    int UnwrappedWidth() const;

    int m_width = 0; // 0: no width given yet
    wxSize m_asked;  // the size last asked of the parent from a size event
};
