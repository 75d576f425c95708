#include "CFinishedStep.h"

#include "CUpgradeSetup.h"
#include "LoadResults.h"
#include "NameTables.h"

#include <wx/font.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CFinishedStep, wxObject);

namespace
{
wxStaticText* AddText(wxWindow* parent, wxSizer* sizer, const wxString& text)
{
    wxStaticText* label =
        new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    sizer->Add(label, 0, wxALL, 5);
    return label;
}
} // namespace

bool CFinishedStep::ClosesByItself(const CUpgradeSetup& setup)
{
    return setup.m_programFromFile && setup.m_fast;
}

bool CFinishedStep::AllSelectedLoaded(const CUpgradeSetup& setup)
{
    if (setup.m_recoveryMode)
        return setup.m_mainLoaded;
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        if (!setup.m_loadModule[kind])
            continue;
        const wxString& result = setup.m_moduleResult[kind];
        if (result != LoadResults::kProgramOk)
            return false;
    }
    return true;
}

wxWindow* CFinishedStep::CreatePanel(wxWindow* dialog)
{
    const CUpgradeSetup& setup = *m_setup;
    bool noneSelected = true;
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
        noneSelected = noneSelected && !setup.m_loadModule[kind];
    // Writing a settings file back loads no module; its count is the Main row's result.
    if (!setup.m_restoreSettingsFile.empty())
        noneSelected = false;

    wxFont bold(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL,
                wxFONTWEIGHT_BOLD);

    wxPanel* panel = new wxPanel();
    panel->Hide();
    panel->Create(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                  wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    m_panel = panel;
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(sizer);

    if (setup.m_recoveryMode)
    {
        AddText(panel, sizer,
                setup.m_mainLoaded
                    ? _("Main firmware recovered successfully.  Please restart the process to "
                        "load firmware for the other modules.")
                    : _("A problem was encountered while attempting to recover the unit."));
    }
    else if (noneSelected)
    {
        AddText(panel, sizer, _("No modules were selected to load."));
    }
    else
    {
        AddText(panel, sizer, _("Summary of results:"));
        sizer->AddSpacer(10);
        wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
        AddText(panel, grid, _("Module"))->SetFont(bold);
        AddText(panel, grid, _("Result"))->SetFont(bold);
        for (int kind = 0; kind < MODULE_COUNT; ++kind)
        {
            if (setup.m_moduleResult[kind].empty())
                continue;
            AddText(panel, grid, setup.m_selected.GetModuleName(kind));
            AddText(panel, grid, setup.m_moduleResult[kind]);
        }
        sizer->Add(grid, 0, 0, 0);
    }
    sizer->AddSpacer(10);
    AddText(panel, sizer, _("Press Previous to restart or Exit to close the program."));

    if (ClosesByItself(setup))
    {
        // Handled after the page is in place: the finished step lies outside
        // the steps during which the dialog asks before closing.
        wxCloseEvent* close = new wxCloseEvent(wxEVT_CLOSE_WINDOW, dialog->GetId());
        close->SetEventObject(dialog);
        close->SetCanVeto(true);
        wxQueueEvent(dialog, close);
    }
    return panel;
}
