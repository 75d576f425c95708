#include "VersionTables.h"

#include "FirmwareImages.h"

#include <wx/translation.h>

namespace
{
struct McuRow
{
    wxString model;
    wxString video;
    wxString tuner;
    wxString version;
};

// The name of a video board as the user knows it.
wxString VideoDisplayText(const wxString& video)
{
    if (video == wxS("ZN14"))
        return wxS("R231/R531/R541");
    if (video == wxS("RXX9"))
        return wxS("R511/R521");
    if (video == wxS("ZN782"))
        return wxS("HX400");
    if (video == wxS("ZN782M"))
        return wxS("HX450");
    if (video == wxS("VXP"))
        return wxS("HX600");
    return video;
}

McuRow SplitBuildName(const McuImageEntry& entry)
{
    McuRow row;
    const wxString name(entry.name);
    row.model = name.BeforeFirst('_');
    const wxString rest = name.AfterFirst('_');
    row.video = rest.BeforeFirst('_');
    row.tuner = rest.AfterFirst('_');
    row.version = entry.version;
    // The R514 and R516 take either ZN782M variant (HX420 or HX450); the others only the
    // HX450.
    if (row.video == wxS("ZN782M") && (row.model == wxS("R514") || row.model == wxS("R516")))
        row.video = wxS("HX420/HX450");
    return row;
}

// A column or table heading in the user's language. Names of models, boards
// and versions stay as the images give them.
wxString Heading(const wxString& text)
{
    return wxS("<b>") + text + wxS("</b>");
}

wxString SpanningCell(unsigned rows, const wxString& text)
{
    return wxString::Format(wxS("<td rowspan=\"%u\">"), rows) + text + wxS("</td>");
}

// Number of consecutive rows from `first` on whose field equals that of row `first`; 0
// when row `first` continues a run that began earlier.
template <typename Field> unsigned RunLength(const McuRow* rows, int count, int first, Field field)
{
    if (first > 0 && rows[first - 1].*field == rows[first].*field)
        return 0;
    unsigned length = 1;
    while (first + static_cast<int>(length) < count &&
           rows[first + length].*field == rows[first].*field)
        ++length;
    return length;
}
} // namespace

wxString BuildMcuVersionTable()
{
    McuRow rows[McuImageCount];
    for (int j = 0; j < McuImageCount; ++j)
        rows[j] = SplitBuildName(McuImageTable[j]);

    wxString html = wxS("<table border=\"1\"><tr><td colspan=\"4\">") + Heading(_("MCU Versions")) +
                    wxS("</td></tr><tr><td>") + Heading(_("Model")) + wxS("</td><td>") +
                    Heading(_("Video")) + wxS("</td><td>") + Heading(_("Digital Tuner")) +
                    wxS("</td><td>") + Heading(_("Version")) + wxS("</td></tr>");
    for (int j = 0; j < McuImageCount; ++j)
    {
        html += wxS("<tr>");
        if (const unsigned run = RunLength(rows, McuImageCount, j, &McuRow::model))
            html += SpanningCell(run, rows[j].model);
        if (const unsigned run = RunLength(rows, McuImageCount, j, &McuRow::video))
            html += SpanningCell(run, VideoDisplayText(rows[j].video));
        html +=
            wxS("<td>") + rows[j].tuner + wxS("</td><td>") + rows[j].version + wxS("</td></tr>");
    }
    html += wxS("</table>");
    return html;
}

wxString BuildDspVersionTable()
{
    wxString html = wxS("<table border=\"1\"><tr><td colspan=\"2\">") + Heading(_("DSP Versions")) +
                    wxS("</td></tr><tr><td>") + Heading(_("DSP")) + wxS("</td><td>") +
                    Heading(_("Version")) + wxS("</td></tr>");
    for (const DspImageEntry& entry : DspImageTable)
        html += wxS("<tr><td>") + wxString(entry.name) + wxS("</td><td>") +
                wxString(entry.version) + wxS("</td></tr>");
    html += wxS("</table>");
    return html;
}

wxString BuildZN782VersionCell()
{
    return wxS("<td>") + wxString(ZN782Version) + wxS("</td>");
}

wxString BuildZN782MVersionCell()
{
    return wxS("<td>") + wxString(ZN782MVersion) + wxS("</td>");
}
