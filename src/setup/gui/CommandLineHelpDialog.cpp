#include "CommandLineHelpDialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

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
};

CommandLineHelpDialog::CommandLineHelpDialog()
    : wxDialog(nullptr, wxID_ANY, _("Command Line Options"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(this, wxID_ANY, _("The valid command line options are as follows:")),
             0, wxALL, 5);

    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
    for (const Row& row : Rows)
    {
        grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(row.option)), 0, wxALL, 5);
        grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(row.description)), 0, wxALL, 5);
    }
    box->Add(grid, 0, wxALL, 5);

    box->Add(new wxButton(this, wxID_OK), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizerAndFit(box);
}
