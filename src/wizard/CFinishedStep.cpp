#include "CFinishedStep.h"

#include "CUnitJob.h"
#include "CUpgradeSetup.h"
#include "CWrappedText.h"
#include "NameTables.h"
#include "RestoreCommand.h"

#include <wx/font.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CFinishedStep, wxObject);

namespace
{
// A paragraph of the page, shown whole at the page's width.
wxStaticText* AddText(wxWindow* parent, wxSizer* sizer, const wxString& text)
{
    return CWrappedText::Add(parent, sizer, text, wxID_ANY, "staticText");
}

// A cell of the summary's table.
wxStaticText* AddCell(wxWindow* parent, wxSizer* grid, const wxString& text)
{
    wxStaticText* label =
        new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    grid->Add(label, 0, wxALL, 5);
    return label;
}

// Below the summary, when the unit did not confirm every setting written back:
// how many it took, and where the user's settings wait to be written later.
void AddSettingsNote(wxWindow* parent, wxSizer* sizer, const CUpgradeSetup& setup)
{
    sizer->AddSpacer(10);
    AddText(parent, sizer,
            wxString::Format(_("User settings: %d of %d restored."), setup.m_settingsConfirmed,
                             setup.m_settingsToRestore));
    // The backup this run saved before the load; in a run that writes a file
    // back, that file.
    const wxString& file = !setup.m_settingsBackupFile.empty() ? setup.m_settingsBackupFile
                                                               : setup.m_restoreSettingsFile;
    if (file.empty())
        return;
    AddText(parent, sizer, _("The settings are saved in:"));
    AddText(parent, sizer, file);
    AddText(parent, sizer, _("To write them to the unit later, run this command:"));
    // Read-only but selectable, so that the user can copy it whole.
    sizer->Add(new wxTextCtrl(parent, wxID_ANY,
                              RestoreCommand(wxStandardPaths::Get().GetExecutablePath(), file),
                              wxDefaultPosition, wxDefaultSize, wxTE_READONLY, wxDefaultValidator,
                              "restoreCommand"),
               0, wxALL | wxEXPAND, 5);
}
} // namespace

bool CFinishedStep::ClosesByItself(const CUpgradeSetup& setup)
{
    return setup.m_fast && (setup.m_programFromFile || !setup.m_restoreSettingsFile.empty());
}

bool CFinishedStep::AllSelectedLoaded(const CUpgradeSetup& setup)
{
    return CUnitJob::AllSelectedLoaded(setup);
}

bool CFinishedStep::AllSettingsConfirmed(const CUpgradeSetup& setup)
{
    return CUnitJob::AllSettingsConfirmed(setup);
}

bool CFinishedStep::SettingsFileRestored(const CUpgradeSetup& setup)
{
    return CUnitJob::SettingsFileRestored(setup);
}

bool CFinishedStep::RunSucceeded(const CUpgradeSetup& setup)
{
    return CUnitJob::Status(setup) == ExitStatus::Done;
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

    // The summary goes to the log as well (in English, as every log line), so
    // that a technician reading it later, or a script, sees how the run ended.
    if (setup.m_recoveryMode)
    {
        wxLogMessage(setup.m_mainLoaded ? "summary: main firmware recovered"
                                        : "summary: main firmware not recovered");
        AddText(panel, sizer,
                setup.m_mainLoaded
                    ? _("Main firmware recovered successfully.  Please restart the process to "
                        "load firmware for the other modules.")
                    : _("A problem was encountered while attempting to recover the unit."));
    }
    else if (noneSelected)
    {
        wxLogMessage("summary: no modules were selected");
        AddText(panel, sizer, _("No modules were selected to load."));
    }
    else
    {
        AddText(panel, sizer, _("Summary of results:"));
        sizer->AddSpacer(10);
        wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
        AddCell(panel, grid, _("Module"))->SetFont(bold);
        AddCell(panel, grid, _("Result"))->SetFont(bold);
        for (int kind = 0; kind < MODULE_COUNT; ++kind)
        {
            if (setup.m_moduleResult[kind].empty())
                continue;
            wxLogMessage("summary: %s: %s", setup.m_selected.GetModuleName(kind),
                         setup.m_moduleResult[kind]);
            AddCell(panel, grid, wxGetTranslation(setup.m_selected.GetModuleName(kind)));
            AddCell(panel, grid, setup.m_moduleResult[kind]);
        }
        sizer->Add(grid, 0, 0, 0);
        if (!AllSettingsConfirmed(setup))
        {
            wxLogMessage("summary: user settings: %d of %d restored", setup.m_settingsConfirmed,
                         setup.m_settingsToRestore);
            AddSettingsNote(panel, sizer, setup);
        }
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
