// The HTML version tables of the versions dialog.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/regex.h>

#include "VersionTables.h"

// Checks the table from several sides: its frame, the order and height of the spanning cells, some
// typical rows and at last the full text. The narrower checks come first so that a failure points
// to the part that changed. A change to the table's contents has to be carried into the span list,
// the sample rows and the full text alike.
TEST(VersionTables, McuTableSpansModelAndVideoRuns)
{
    const wxString html = BuildMcuVersionTable();
    // The title spans 4 columns, one for each heading in the row below it.
    const wxString header = wxS("<table border=\"1\"><tr><td colspan=\"4\"><b>MCU Versions</b>"
                                "</td></tr><tr><td><b>Model</b></td><td><b>Video</b></td><td>"
                                "<b>Digital Tuner</b></td><td><b>Version</b></td></tr>");
    ASSERT_TRUE(html.StartsWith(header));
    EXPECT_TRUE(html.EndsWith(wxS("</table>")));

    // The spanning cells in document order: models R224 (2 rows), R514 (4), R516 (2),
    // R534 (2), R544 (2); video runs HX450 (2), HX400 (2), HX420/HX450 (4), HX450 (4).
    const std::vector<wxString> expected = {wxS("2 R224"),  wxS("2 HX450"),       wxS("4 R514"),
                                            wxS("2 HX400"), wxS("4 HX420/HX450"), wxS("2 R516"),
                                            wxS("2 R534"),  wxS("4 HX450"),       wxS("2 R544")};
    // Spans count neighbouring rows, not distinct names: HX450 appears twice because other video
    // runs lie between. Model and video heights each add up to the 12 rows of the table. The
    // HX420/HX450 run covers the last two rows of R514 and both of R516, so a video run may cross
    // a model boundary.
    std::vector<wxString> spans;
    // Only cells with a rowspan match, so the colspan title and the plain cells are passed over.
    // The text stops at the next tag.
    wxRegEx cell(wxS("<td rowspan=\"([0-9]+)\">([^<]*)</td>"), wxRE_EXTENDED);
    ASSERT_TRUE(cell.IsValid());
    // The loop eats up this copy; html stays whole for the checks further down.
    wxString rest = html;
    while (cell.Matches(rest))
    {
        // A cell with rowspan 2 and the text R224 becomes "2 R224".
        spans.push_back(cell.GetMatch(rest, 1) + wxS(" ") + cell.GetMatch(rest, 2));
        size_t start = 0, length = 0;
        // Group 0 is the whole match, and its start counts from the beginning of rest. Cutting
        // behind it moves on to the next cell; without the cut the same cell would match forever.
        cell.GetMatch(&start, &length, 0);
        rest = rest.Mid(start + length);
    }
    EXPECT_EQ(spans, expected);

    // Whole rows: one that opens both runs, one inside both, one that opens a model run
    // inside a video run, and the last.
    const wxString rows[] = {
        wxS("<tr><td rowspan=\"2\">R224</td><td rowspan=\"2\">HX450</td><td>DAB</td>"
            "<td>v1.41</td></tr><tr><td>XM</td><td>v1.41</td></tr>"),
        wxS("<tr><td rowspan=\"4\">R514</td><td rowspan=\"2\">HX400</td><td>DAB</td>"
            "<td>v1.41</td></tr>"),
        wxS("<tr><td rowspan=\"2\">R516</td><td>DAB</td><td>v1.44</td></tr>"
            "<tr><td>NONE</td><td>v1.44</td></tr>"),
        wxS("<tr><td>XM</td><td>v1.41</td></tr></table>"),
    };
    // A row inside both runs has just two cells, since a repeated model or video cell would push
    // the others to the right.
    for (const wxString& row : rows)
        EXPECT_NE(html.Find(row), wxNOT_FOUND) << row;
    EXPECT_EQ(html.Freq('\n'), 0u);

    // The whole table, text for text, as the versions dialog shows it.
    EXPECT_EQ(html,
              header + wxS("<tr><td rowspan=\"2\">R224</td><td rowspan=\"2\">HX450</td>"
                           "<td>DAB</td><td>v1.41</td></tr>"
                           "<tr><td>XM</td><td>v1.41</td></tr>"
                           "<tr><td rowspan=\"4\">R514</td><td rowspan=\"2\">HX400</td>"
                           "<td>DAB</td><td>v1.41</td></tr>"
                           "<tr><td>XM</td><td>v1.41</td></tr>"
                           "<tr><td rowspan=\"4\">HX420/HX450</td><td>DAB</td><td>v1.44</td></tr>"
                           "<tr><td>XM</td><td>v1.44</td></tr>"
                           "<tr><td rowspan=\"2\">R516</td><td>DAB</td><td>v1.44</td></tr>"
                           "<tr><td>NONE</td><td>v1.44</td></tr>"
                           "<tr><td rowspan=\"2\">R534</td><td rowspan=\"4\">HX450</td>"
                           "<td>DAB</td><td>v1.41</td></tr>"
                           "<tr><td>XM</td><td>v1.41</td></tr>"
                           "<tr><td rowspan=\"2\">R544</td><td>DAB</td><td>v1.41</td></tr>"
                           "<tr><td>XM</td><td>v1.41</td></tr>"
                           "</table>"));
}

TEST(VersionTables, DspTableAndVideoCells)
{
    EXPECT_EQ(BuildDspVersionTable(),
              wxS("<table border=\"1\"><tr><td colspan=\"2\"><b>DSP Versions</b></td></tr>"
                  "<tr><td><b>DSP</b></td><td><b>Version</b></td></tr>"
                  "<tr><td>KD300</td><td>v1.02c</td></tr>"
                  "<tr><td>KD300nz</td><td>v1.02e</td></tr>"
                  "<tr><td>KD600</td><td>v1.05b</td></tr>"
                  "<tr><td>KD600nz</td><td>v1.05d</td></tr></table>"));
    // These are bare cells without a row or table around them, so the caller has to supply both.
    // The versions are the ones the built-in images report in the video catalogue tests and must
    // change together with them.
    EXPECT_EQ(BuildZN782VersionCell(), wxS("<td>v1.02</td>"));
    EXPECT_EQ(BuildZN782MVersionCell(), wxS("<td>v1.11</td>"));
}
