/*
 * Lets the user set the option bits of the selected build's hardware configuration word through
 * two lists. IsActive decides whether there is anything to ask, and normalises the word for boards
 * without options. CreatePanel decodes the word into the lists and GetNextStep encodes them back,
 * so the word in m_setup changes on Next, not while the user is choosing.
 */
#include "CSelectZN782MConfigStep.h"

#include "CUnitJob.h"
#include "CUpgradeSetup.h"
#include "CWrappedText.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CSelectZN782MConfigStep, wxObject);

namespace
{
// Selects entry `value` of a mezzanine choice when it has one, else "None".
void SelectOption(wxChoice* choice, uint32_t value)
{
    // "None" is set first so that an out-of-range value leaves it in place: with two entries, 1
    // selects the second, while 2 or 16 stays at "None".
    choice->SetSelection(0);
    if (value < choice->GetCount())
        choice->SetSelection(static_cast<int>(value));
}

bool IsR514OrR516(const wxString& model)
{
    return model == "R514" || model == "R516";
}
} // namespace

bool CSelectZN782MConfigStep::IsActive()
{
    CBuildInfo& selected = m_setup->m_selected;
    if (selected.m_videoBoard == VIDEO_BOARD_HX420 || IsR514OrR516(selected.m_model))
    {
        // No options to ask for: the word carries only the board variant. A
        // module file keeps the word that the command line gave it.
        if (!m_setup->m_programFromFile)
            selected.m_hardwareConfig = CUnitJob::NormaliseVideoConfig(
                selected.m_model, selected.m_videoBoard, selected.m_hardwareConfig);
        return false;
    }
    return CUnitJob::HasVideoOptions(selected.m_model, selected.m_videoBoard) &&
           !m_setup->m_programFromFile;
}

wxWindow* CSelectZN782MConfigStep::CreatePanel(wxWindow* dialog)
{
    wxPanel* panel = new wxPanel();
    panel->Hide();
    panel->Create(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                  wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);

    CWrappedText::Add(panel, sizer,
                      _("Please make sure the correct hardware options for the HX450 are "
                        "selected below and then press Next to continue.\n\nIf you are only "
                        "performing a software update, the correct values should already be "
                        "selected by default."));
    sizer->AddStretchSpacer(1);

    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
    grid->Add(new wxStaticText(panel, wxID_ANY, _("Mezzanine 1")), 0,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The options are board names; only "None" is translated.
    const wxString options1[] = {_("None"), "HX450X"};
    // An entry's position is the value stored in the word's byte (0 or 1). SelectOption and
    // GetNextStep both rely on that, so reordering the entries would change the meaning of the
    // word.
    m_mezzanine1 = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, options1);
    grid->Add(m_mezzanine1, 0, wxALL | wxEXPAND, 5);
    grid->Add(new wxStaticText(panel, wxID_ANY, _("Mezzanine 2")), 0,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    const wxString options2[] = {_("None"), "JT600"};
    m_mezzanine2 = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, options2);
    grid->Add(m_mezzanine2, 0, wxALL | wxEXPAND, 5);
    sizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
    sizer->AddStretchSpacer(1);

    panel->SetSizer(sizer);
    sizer->Fit(panel);
    sizer->SetSizeHints(panel);

    // A value the page does not know (2 and above) shows as "None".
    const uint32_t word = m_setup->m_selected.m_hardwareConfig;
    // For example, 0x01000100 gives 1 here and 0 below: "HX450X" and "None".
    SelectOption(m_mezzanine1, (word >> 24) & 0xFF);
    SelectOption(m_mezzanine2, (word >> 16) & 0xFF);
    return panel;
}

int CSelectZN782MConfigStep::GetNextStep()
{
    CBuildInfo& selected = m_setup->m_selected;
    // Starting from the low byte alone drops options that are no longer chosen. For example,
    // 0x01000105 with the lists now at "None" and "JT600" becomes 0x05, then 0x105, then
    // 0x00010105, logged as "HX450AV,JT600".
    uint32_t word = selected.m_hardwareConfig & ~OPTION_BITS;
    wxString text;
    // IsActive turns these two models away, so on a page that was shown this bit is set whatever
    // the lists say.
    if (!IsR514OrR516(selected.m_model))
    {
        text += "HX450AV,";
        word |= HX450AV_BIT;
    }
    // A list that was never created counts as "None" and leaves its bit clear.
    if (m_mezzanine1 != nullptr && m_mezzanine1->GetSelection() == 1)
    {
        text += "HX450X,";
        word |= HX450X_BIT;
    }
    if (m_mezzanine2 != nullptr && m_mezzanine2->GetSelection() == 1)
    {
        text += "JT600,";
        word |= JT600_BIT;
    }
    selected.m_hardwareConfig = word;
    // Each name added above ends in a comma, so the last character is dropped only when there is a
    // name.
    if (text.empty())
        text = "none";
    else
        text.RemoveLast();
    wxLogMessage("user selection: Video Config = %s", text);
    return STEP_NEXT;
}
