/*
 * Shows the detected and the latest version of the firmware modules and lets the user tick the
 * ones to load. The constructor builds a grid with a row for every module kind from the Rows
 * table; Fill then writes versions into the rows that apply to the selected video board and hides
 * the others. The kind number ties this together, as it indexes both Rows and the arrays of
 * controls. Ticks live only in the check boxes and IsLoadTicked reads them on request, so the page
 * needs no event handlers.
 */
#include "SelectUpgradePanel.h"

#include "CUnitJob.h"
#include "CUpgradeSetup.h"
#include "CWrappedText.h"

#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

const long SelectUpgradePanel::ID_STATICTEXT1 = wxNewId();
const long SelectUpgradePanel::ID_STATICTEXT11 = wxNewId();
const long SelectUpgradePanel::ID_STATICTEXT5 = wxNewId();
const long SelectUpgradePanel::ID_STATICTEXT6 = wxNewId();
const long SelectUpgradePanel::ID_STATICTEXT7 = wxNewId();
const long SelectUpgradePanel::ID_MAIN_NAME = wxNewId();
const long SelectUpgradePanel::ID_MAIN_DETECTED = wxNewId();
const long SelectUpgradePanel::ID_MAIN_LATEST = wxNewId();
const long SelectUpgradePanel::ID_MAIN_LOAD = wxNewId();
const long SelectUpgradePanel::ID_LCD_NAME = wxNewId();
const long SelectUpgradePanel::ID_LCD_DETECTED = wxNewId();
const long SelectUpgradePanel::ID_LCD_LATEST = wxNewId();
const long SelectUpgradePanel::ID_LCD_LOAD = wxNewId();
const long SelectUpgradePanel::ID_DSP_NAME = wxNewId();
const long SelectUpgradePanel::ID_DSP_DETECTED = wxNewId();
const long SelectUpgradePanel::ID_DSP_LATEST = wxNewId();
const long SelectUpgradePanel::ID_DSP_LOAD = wxNewId();
const long SelectUpgradePanel::ID_VIDEO_NAME_1 = wxNewId();
const long SelectUpgradePanel::ID_VIDEO_DETECTED_1 = wxNewId();
const long SelectUpgradePanel::ID_VIDEO_LATEST_1 = wxNewId();
const long SelectUpgradePanel::ID_VIDEO_LOAD_1 = wxNewId();
const long SelectUpgradePanel::ID_VIDEO_NAME_2 = wxNewId();
const long SelectUpgradePanel::ID_VIDEO_DETECTED_2 = wxNewId();
const long SelectUpgradePanel::ID_STATICTEXT17 = wxNewId();
const long SelectUpgradePanel::ID_VIDEO_LOAD_2 = wxNewId();
const long SelectUpgradePanel::ID_UART_NAME = wxNewId();
const long SelectUpgradePanel::ID_UART_DETECTED = wxNewId();
const long SelectUpgradePanel::ID_UART_LATEST = wxNewId();
const long SelectUpgradePanel::ID_UART_LOAD = wxNewId();

// Empty, but needed: the class declares an event table, which has to be defined once.
wxBEGIN_EVENT_TABLE(SelectUpgradePanel, wxPanel) wxEND_EVENT_TABLE()

    namespace
{
    // One module row of the grid: ids and window names of its four cells.
    struct RowSpec
    {
        // Kept untranslated: wxTRANSLATE only marks the text for the catalogue, and BuildControls
        // looks it up with wxGetTranslation when the page is built, by which time a language can
        // be in place.
        const char* name;
        // Pointers and not values, because the ids get their numbers from wxNewId at run time
        // during start-up; an address is known before that, so the table does not depend on the
        // order of initialisation. The cells are name, detected, latest and load, in the same
        // order as windowNames.
        const long* ids[4];
        const char* windowNames[4];
    };

    // In module-kind order.
    const RowSpec Rows[MODULE_COUNT] = {
        {wxTRANSLATE("Main"),
         {&SelectUpgradePanel::ID_MAIN_NAME, &SelectUpgradePanel::ID_MAIN_DETECTED,
          &SelectUpgradePanel::ID_MAIN_LATEST, &SelectUpgradePanel::ID_MAIN_LOAD},
         {"ID_MAIN_NAME", "ID_MAIN_DETECTED", "ID_MAIN_LATEST", "ID_MAIN_LOAD"}},
        {wxTRANSLATE("LCD"),
         {&SelectUpgradePanel::ID_LCD_NAME, &SelectUpgradePanel::ID_LCD_DETECTED,
          &SelectUpgradePanel::ID_LCD_LATEST, &SelectUpgradePanel::ID_LCD_LOAD},
         {"ID_LCD_NAME", "ID_LCD_DETECTED", "ID_LCD_LATEST", "ID_LCD_LOAD"}},
        {wxTRANSLATE("DSP"),
         {&SelectUpgradePanel::ID_DSP_NAME, &SelectUpgradePanel::ID_DSP_DETECTED,
          &SelectUpgradePanel::ID_DSP_LATEST, &SelectUpgradePanel::ID_DSP_LOAD},
         {"ID_DSP_NAME", "ID_DSP_DETECTED", "ID_DSP_LATEST", "ID_DSP_LOAD"}},
        {wxTRANSLATE("Video 1"),
         {&SelectUpgradePanel::ID_VIDEO_NAME_1, &SelectUpgradePanel::ID_VIDEO_DETECTED_1,
          &SelectUpgradePanel::ID_VIDEO_LATEST_1, &SelectUpgradePanel::ID_VIDEO_LOAD_1},
         {"ID_VIDEO_NAME_1", "ID_VIDEO_DETECTED_1", "ID_VIDEO_LATEST_1", "ID_VIDEO_LOAD_1"}},
        {wxTRANSLATE("Video 2"),
         {&SelectUpgradePanel::ID_VIDEO_NAME_2, &SelectUpgradePanel::ID_VIDEO_DETECTED_2,
          &SelectUpgradePanel::ID_STATICTEXT17, &SelectUpgradePanel::ID_VIDEO_LOAD_2},
         {"ID_VIDEO_NAME_2", "ID_VIDEO_DETECTED_2", "ID_STATICTEXT17", "ID_VIDEO_LOAD_2"}},
        {wxTRANSLATE("UART"),
         {&SelectUpgradePanel::ID_UART_NAME, &SelectUpgradePanel::ID_UART_DETECTED,
          &SelectUpgradePanel::ID_UART_LATEST, &SelectUpgradePanel::ID_UART_LOAD},
         {"ID_UART_NAME", "ID_UART_DETECTED", "ID_UART_LATEST", "ID_UART_LOAD"}},
    };
} // namespace

SelectUpgradePanel::SelectUpgradePanel(wxWindow* parent, const CUpgradeSetup* setup)
    : m_setup(setup)
{
    Hide();
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "wxID_ANY");
    BuildControls();
    // Needs the controls made by BuildControls, and Layout has to follow it, because new labels
    // and hidden rows change the sizes.
    Fill();
    GetSizer()->Layout();
}

void SelectUpgradePanel::BuildControls()
{
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    m_introduction = CWrappedText::Add(
        this, sizer,
        _("Please select the firmware components you wish to load.\n\nBy default, only items "
          "which are not detected as already being the latest version are selected."),
        ID_STATICTEXT1, "ID_STATICTEXT1");
    sizer->AddStretchSpacer(1);

    // One header row and one for each module kind: with six kinds, 7 rows of 4 cells, 28 in all.
    // The grid takes cells row by row, so the order of the Add calls decides where each one lands.
    wxFlexGridSizer* grid = new wxFlexGridSizer(MODULE_COUNT + 1, 4, 0, 0);
    const wxFont bold(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                      wxFONTWEIGHT_BOLD, false);
    const long headerIds[4] = {ID_STATICTEXT11, ID_STATICTEXT5, ID_STATICTEXT6, ID_STATICTEXT7};
    const char* const headerNames[4] = {"ID_STATICTEXT11", "ID_STATICTEXT5", "ID_STATICTEXT6",
                                        "ID_STATICTEXT7"};
    const wxString headerTexts[4] = {_("Firmware"), _("Detected Version"), _("Latest Version"),
                                     _("Load?")};
    for (int column = 0; column < 4; ++column)
    {
        m_headers[column] =
            new wxStaticText(this, headerIds[column], headerTexts[column], wxDefaultPosition,
                             wxDefaultSize, 0, headerNames[column]);
        m_headers[column]->SetFont(bold);
        grid->Add(m_headers[column], 0, wxALL | wxALIGN_CENTER, 5);
    }

    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        // The same kind selects the table entry and the slot in each control array, so a change to
        // the order of Rows would put names and ids on the wrong module.
        const RowSpec& row = Rows[kind];
        m_name[kind] = new wxStaticText(this, *row.ids[0], wxGetTranslation(row.name),
                                        wxDefaultPosition, wxDefaultSize, 0, row.windowNames[0]);
        m_detected[kind] = new wxStaticText(this, *row.ids[1], _("Label"), wxDefaultPosition,
                                            wxDefaultSize, 0, row.windowNames[1]);
        m_latest[kind] = new wxStaticText(this, *row.ids[2], _("Label"), wxDefaultPosition,
                                          wxDefaultSize, 0, row.windowNames[2]);
        m_load[kind] = new wxCheckBox(this, *row.ids[3], wxEmptyString, wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator, row.windowNames[3]);
        grid->Add(m_name[kind], 0, wxALL | wxALIGN_CENTER, 5);
        grid->Add(m_detected[kind], 0, wxALL | wxALIGN_CENTER, 5);
        grid->Add(m_latest[kind], 0, wxALL | wxALIGN_CENTER, 5);
        grid->Add(m_load[kind], 0, wxALL | wxALIGN_CENTER, 5);
    }
    sizer->Add(grid, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->AddStretchSpacer(1);

    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);
}

void SelectUpgradePanel::Fill()
{
    const CBuildInfo& detected = m_setup->m_detected;
    // The selected build supplies the "latest" column and also the video board that decides which
    // video rows appear.
    const CBuildInfo& latest = m_setup->m_selected;
    // IsLoadTicked looks at the box and not at whether the row is visible, so a hidden row has to
    // be unticked or its module would count as chosen.
    for (wxCheckBox* box : m_load)
        box->SetValue(false);

    ShowVersions(MODULE_MAIN, detected.m_mainVersion, latest.m_mainVersion);
    HideRow(MODULE_LCD);
    ShowVersions(MODULE_DSP, detected.m_dspVersion, latest.m_dspVersion);

    // The HX400, HX420 and HX450 carry one video microcontroller (ZN782 or
    // ZN782M board); the HX600 a microcontroller and a video processor.
    if (CUnitJob::HasVideoLoad(latest.m_videoBoard))
    {
        // The table's "Video 1" gives way to a name without a number, as the second row is hidden.
        // The tick is still read under MODULE_VIDEO_MCU.
        m_name[MODULE_VIDEO_MCU]->SetLabel("Video");
        ShowVersions(MODULE_VIDEO_MCU, detected.m_videoVersion, latest.m_videoVersion);
        HideRow(MODULE_VIDEO_VXP);
    }
    else if (latest.m_videoBoard == VIDEO_BOARD_HX600)
    {
        // This board has a separate pair of versions for each of its two parts, so each row is
        // compared and ticked on its own.
        m_name[MODULE_VIDEO_MCU]->SetLabel("Video MCU");
        ShowVersions(MODULE_VIDEO_MCU, detected.m_videoMcuVersion, latest.m_videoMcuVersion);
        m_name[MODULE_VIDEO_VXP]->SetLabel("Video VXP");
        ShowVersions(MODULE_VIDEO_VXP, detected.m_videoVxpVersion, latest.m_videoVxpVersion);
    }
    else
    {
        HideRow(MODULE_VIDEO_MCU);
        HideRow(MODULE_VIDEO_VXP);
    }
    HideRow(MODULE_UART);
}

// TickedByDefault takes the latest version first, the reverse of the order here; exchanged
// arguments would still compile, both being strings. With 1.1 detected and 1.2 as the latest the
// box starts ticked, with 1.2 on both sides it starts clear.
void SelectUpgradePanel::ShowVersions(int kind, const wxString& detected, const wxString& latest)
{
    m_detected[kind]->SetLabel(detected);
    m_latest[kind]->SetLabel(latest);
    // Pre-selected unless already the latest: newer, or not comparable (the
    // person sees both versions).
    m_load[kind]->SetValue(CUnitJob::TickedByDefault(latest, detected));
}

// Leaves the box's value alone and relies on Fill having cleared it. Nothing in this class shows a
// row again, so another video board takes a new page.
void SelectUpgradePanel::HideRow(int kind)
{
    m_name[kind]->Hide();
    m_detected[kind]->Hide();
    m_latest[kind]->Hide();
    m_load[kind]->Hide();
}

bool SelectUpgradePanel::IsLoadTicked(int kind) const
{
    // The range is tested first, so that -1 or MODULE_COUNT gives false and never reaches the
    // array.
    return kind >= 0 && kind < MODULE_COUNT && m_load[kind]->GetValue();
}
