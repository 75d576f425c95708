// A page's paragraph measured without GTK's help (as on Windows): the height
// it asks for must hold every line the control draws, the blank line between
// two paragraphs included, or the end of the text is cut off.
#include "CWrappedText.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

bool ToolkitStarted();

namespace
{

TEST(WrappedText, HeightCountsWrappedAndBlankLines)
{
    if (!ToolkitStarted())
        GTEST_SKIP() << "no display";
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "paragraphs");
    const CWrappedText* two = new CWrappedText(frame, wxID_ANY, "First one.\nSecond one.");
    const CWrappedText* spaced = new CWrappedText(frame, wxID_ANY, "First one.\n\nSecond one.");
    const CWrappedText* words = new CWrappedText(
        frame, wxID_ANY, "a few words that cannot stand on one line of a narrow page");

    const int line = two->WrappedHeight(2000) / 2;
    ASSERT_GT(line, 0);
    EXPECT_EQ(spaced->WrappedHeight(2000), 3 * line);
    EXPECT_EQ(words->WrappedHeight(2000), line);
    const int narrow = words->GetTextExtent("a few words").x;
    EXPECT_GE(words->WrappedHeight(narrow), 4 * line);

    // The size a sizer asks for is that height at the width it gives.
    CWrappedText* given = new CWrappedText(frame, wxID_ANY, words->GetLabel());
    given->InformFirstDirection(wxHORIZONTAL, narrow, -1);
    EXPECT_EQ(given->GetBestSize().y, given->WrappedHeight(narrow));
    frame->Destroy();
}

} // namespace
