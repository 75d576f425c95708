#include "CommandLineHelpDialog.h"

#include "FitToScreen.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <vector>

// "-h" has no handling of its own: like any argument the program does not know,
// it brings up this dialog.
const CommandLineHelpDialog::Row CommandLineHelpDialog::Rows[ROW_COUNT] = {
    {wxTRANSLATE("-h"), wxTRANSLATE("Show this help screen.")},
    {wxTRANSLATE("-auto"), wxTRANSLATE("Attempt to perform steps automatically.")},
    {wxTRANSLATE("-model <model>"), wxTRANSLATE("Force specific model bypassing auto detect.")},
    {wxTRANSLATE("-com <port>"), wxTRANSLATE("Specify COM port to use.")},
    {wxTRANSLATE("-mcu <file> [video config]"), wxTRANSLATE("Program MCU from file.")},
    {wxTRANSLATE("-dsp <master file> [slave file]"),
     wxTRANSLATE("Program DSP board from file(s).\n<master file> can be \"NULL\" to only program "
                 "slave DSP.")},
    {wxTRANSLATE("-hx400 <file>"), wxTRANSLATE("Program HX400 from file.")},
    {wxTRANSLATE("-hx450 <file>"), wxTRANSLATE("Program HX450 from file.")},
    {wxTRANSLATE("-log-settings"),
     wxTRANSLATE("Perform additional logging when transferring user settings.")},
    {wxTRANSLATE("-fast"), wxTRANSLATE("Skip save/restore of user settings and automatically exit "
                                       "after program from file.")},
    {wxTRANSLATE("-trace <file>"), wxTRANSLATE("Write every byte sent and received to <file>.")},
    {wxTRANSLATE("-restore-settings <file>"),
     wxTRANSLATE(
         "Write the user settings saved in <file> to the unit instead of loading firmware.")},
    {wxTRANSLATE("-record <file>"),
     wxTRANSLATE("Append the record of the unit's job to <file> instead of the service record "
                 "in the user's data folder.")},
};

CommandLineHelpDialog::CommandLineHelpDialog()
    : wxDialog(nullptr, wxID_ANY, _("Command Line Options"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(this, wxID_ANY, _("The valid command line options are as follows:")),
             0, wxALL, 5);

    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
    std::vector<wxStaticText*> options, descriptions;
    for (const Row& row : Rows)
    {
        options.push_back(new wxStaticText(this, wxID_ANY, wxGetTranslation(row.option)));
        grid->Add(options.back(), 0, wxALL, 5);
        descriptions.push_back(new wxStaticText(this, wxID_ANY, wxGetTranslation(row.description)));
        grid->Add(descriptions.back(), 0, wxALL, 5);
    }
    box->Add(grid, 0, wxALL, 5);

    box->Add(new wxButton(this, wxID_OK), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(box);

    // The descriptions wrap at a readable measure, and narrower where the
    // screen is (a small screen, a large font): the option column keeps its
    // width, the descriptions take what is left.
    const int index = wxDisplay::GetFromWindow(this);
    const wxRect area =
        wxDisplay(index != wxNOT_FOUND ? static_cast<unsigned>(index) : 0u).GetClientArea();
    int optionColumn = 0;
    for (wxStaticText* text : options)
        optionColumn = std::max(optionColumn, text->GetBestSize().x);
    // Margins of the grid, its cells and the window's frame.
    const int margins = 60;
    const int widest = area.width - optionColumn - margins;
    const int measure = std::min(GetCharWidth() * kMeasureChars, widest);
    for (wxStaticText* text : descriptions)
        text->Wrap(std::max(measure, GetCharWidth() * 20));
    Fit();
    // Too tall for the screen (many options, a long language, a large font):
    // the descriptions take the whole width left, which saves lines.
    if (GetSize().y > area.height && widest > measure)
    {
        for (size_t i = 0; i < descriptions.size(); ++i)
        {
            descriptions[i]->SetLabel(wxGetTranslation(Rows[i].description)); // unwrapped
            descriptions[i]->Wrap(widest);
        }
        Fit();
    }
    FitToScreen(this);
}
