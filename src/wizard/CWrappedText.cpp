#include "CWrappedText.h"

#include <wx/sizer.h>
#include <wx/textwrapper.h>

#include <algorithm>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace
{
// Counts the lines of a text wrapped at word boundaries, paragraph breaks kept.
// Every line after the first starts with OnNewLine, an empty one too (the
// blank line between two paragraphs is output by nobody, but it takes its
// height all the same).
class LineCounter : public wxTextWrapper
{
public:
    int m_lines = 1;

protected:
    void OnOutputLine(const wxString&) override {}
    void OnNewLine() override { ++m_lines; }
};

#ifdef __WXGTK__
// GTK lays a label out with its own text measure, which can differ from the
// toolkit's text extents (another resolution under a virtual display, where
// a paragraph measured to fit on one line takes two). The label's own answer
// is the one that counts: the GTK library that runs the program gives it.
using HeightForWidthFunction = void (*)(void* widget, int width, int* minimum, int* natural);
HeightForWidthFunction GtkHeightForWidth()
{
    static const HeightForWidthFunction function = reinterpret_cast<HeightForWidthFunction>(
        dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height_for_width"));
    return function;
}
#endif

// Width of the page area of the wizard dialog (400 dialog units less the
// borders), the width a paragraph is measured for before it is given one.
constexpr int DEFAULT_WIDTH_DLU = 380;
} // namespace

CWrappedText::CWrappedText(wxWindow* parent, wxWindowID id, const wxString& text,
                           const wxString& name)
    : wxStaticText(parent, id, text, wxDefaultPosition, wxDefaultSize, wxALIGN_LEFT, name)
{
    Bind(wxEVT_SIZE, &CWrappedText::OnSize, this);
}

CWrappedText* CWrappedText::Add(wxWindow* parent, wxSizer* sizer, const wxString& text,
                                wxWindowID id, const wxString& name)
{
    CWrappedText* paragraph = new CWrappedText(parent, id, text, name);
    sizer->Add(paragraph, 0, wxALL | wxEXPAND, 5);
    return paragraph;
}

void CWrappedText::SetLabel(const wxString& label)
{
    wxStaticText::SetLabel(label);
    InvalidateBestSize();
    // The base has sized the control to the text on one line per paragraph.
    wxWindow* parent = GetParent();
    if (parent != nullptr && GetContainingSizer() != nullptr)
        parent->Layout();
}

bool CWrappedText::InformFirstDirection(int direction, int size, int /*availableOtherDir*/)
{
    if (direction != wxHORIZONTAL || size <= 0)
        return false;
    TakeWidth(size);
    // Measured anew each time: the label's measure changes once it is styled.
    InvalidateBestSize();
    return true;
}

bool CWrappedText::TakeWidth(int width)
{
    if (width == m_width)
        return false;
    m_width = width;
    InvalidateBestSize();
    return true;
}

void CWrappedText::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const int width = event.GetSize().x;
    // Placed without the sizer's notice (or by hand): measure again for the
    // width it got and have the parent make room, once the sizing is over.
    // The same goes for a text whose measure changed once it was styled.
    // Asked once for each width and height: a page too small to give the
    // height stays as it is rather than being laid out again and again.
    if (width <= 0 || GetContainingSizer() == nullptr)
        return;
    const wxSize needed(width, WrappedHeight(width));
    if (event.GetSize().y < needed.y && needed != m_asked)
    {
        m_asked = needed;
        TakeWidth(width);
        InvalidateBestSize();
        CallAfter(
            [this]
            {
                if (GetParent() != nullptr)
                    GetParent()->Layout();
            });
    }
}

int CWrappedText::UnwrappedWidth() const
{
    int widest = 0;
    for (const wxString& line : wxSplit(GetLabelText(), '\n', '\0'))
    {
        int width = 0;
        GetTextExtent(line, &width, nullptr);
        widest = std::max(widest, width);
    }
    return widest;
}

int CWrappedText::WrappedHeight(int width) const
{
#ifdef __WXGTK__
    if (HeightForWidthFunction heightFor = GtkHeightForWidth(); heightFor != nullptr)
    {
        int minimum = 0;
        int natural = 0;
        heightFor(GetHandle(), std::max(width, 1), &minimum, &natural);
        if (natural > 0)
            return natural;
    }
#endif
    LineCounter counter;
    counter.Wrap(const_cast<CWrappedText*>(this), GetLabelText(), std::max(width, 1));
    const int lines = std::max(counter.m_lines, 1);
    int lineHeight = 0;
    GetTextExtent("Ag", nullptr, &lineHeight);
    return lines * lineHeight;
}

wxSize CWrappedText::DoGetBestSize() const
{
    int width = m_width;
    if (width <= 0)
        width = ConvertDialogToPixels(wxSize(DEFAULT_WIDTH_DLU, 0)).x;
    width = std::min(width, UnwrappedWidth());
    return wxSize(width, WrappedHeight(width));
}
