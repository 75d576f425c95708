#include "CFinishedStep.h"

#include "CUnitJob.h"
#include "CUpgradeSetup.h"
#include "CWrappedText.h"
#include "LogText.h"
#include "NameTables.h"
#include "RestoreCommand.h"
#include "ServiceRecord.h"
#include "SettingsWhereabouts.h"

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

// The command that writes file back to the unit, read-only but selectable so
// that the user can copy it whole.
void AddRestoreCommand(wxWindow* parent, wxSizer* sizer, const wxString& file)
{
    AddText(parent, sizer, _("To write them to the unit later, run this command:"));
    sizer->Add(new wxTextCtrl(parent, wxID_ANY, CFinishedStep::RestoreCommand(file),
                              wxDefaultPosition, wxDefaultSize, wxTE_READONLY, wxDefaultValidator,
                              "restoreCommand"),
               0, wxALL | wxEXPAND, 5);
}

// Below the summary, when the unit holds fewer of its owner's settings than
// were read: how many it took, and where the others wait to be written back.
void AddSettingsNote(wxWindow* parent, wxSizer* sizer, const SettingsWhereabouts& where)
{
    sizer->AddSpacer(10);
    AddText(parent, sizer,
            wxString::Format(_("User settings: %d of %d restored."), where.restored, where.total));
    const wxString& file = where.file;
    if (file.empty())
    {
        AddText(parent, sizer, _("No backup of the settings could be saved."));
        return;
    }
    AddText(parent, sizer, _("The settings are saved in:"));
    AddText(parent, sizer, file);
    AddRestoreCommand(parent, sizer, file);
}
// Where the job's line of the service record went, or why it did not.
void AddRecordNote(wxWindow* parent, wxSizer* sizer, bool written, const wxString& path,
                   const wxString& why)
{
    if (written && path.empty())
        return; // no unit, nothing recorded
    sizer->AddSpacer(10);
    if (written)
    {
        AddText(parent, sizer, _("This job is recorded in the service record:"));
        AddText(parent, sizer, path)->SetName("recordPath");
        return;
    }
    AddText(parent, sizer, _("The service record could not be written:"));
    AddText(parent, sizer, path.empty() ? why : path + ": " + why)->SetName("recordPath");
}
// The unit read at factory values, and an earlier backup of it exists: its
// owner's settings may be there.
void AddEarlierBackupNote(wxWindow* parent, wxSizer* sizer, const wxString& file)
{
    sizer->AddSpacer(10);
    AddText(parent, sizer,
            _("The unit's user settings were at their factory values when they were read. "
              "Its newest settings backup is:"));
    AddText(parent, sizer, file);
    AddRestoreCommand(parent, sizer, file);
}
} // namespace

wxString CFinishedStep::RestoreCommand(const wxString& file)
{
    return ::RestoreCommand(wxStandardPaths::Get().GetExecutablePath(), file);
}

void CFinishedStep::LogSummary(const CUpgradeSetup& setup)
{
    // In English, as every log line, so that a technician reading it later,
    // or a script, sees how the run ended.
    if (setup.m_recoveryMode)
    {
        wxLogMessage(setup.m_mainLoaded ? "summary: main firmware recovered"
                                        : "summary: main firmware not recovered");
        return;
    }
    bool any = !setup.m_restoreSettingsFile.empty();
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        any = any || setup.m_loadModule[kind];
        if (setup.m_moduleResult[kind].empty())
            continue;
        wxLogMessage("summary: %s: %s", setup.m_selected.GetModuleName(kind),
                     setup.m_moduleResult[kind]);
    }
    if (!any)
        wxLogMessage("summary: no modules were selected");
    const SettingsWhereabouts where = FindSettingsWhereabouts(setup);
    if (!where.earlierBackup.empty())
        wxLogMessage("summary: the unit's settings were at their factory values; its newest "
                     "backup is %s; write it back with: %s",
                     LogText(where.earlierBackup), LogText(RestoreCommand(where.earlierBackup)));
    if (!where.notAllBack)
        return;
    wxLogMessage("summary: user settings: %d of %d restored", where.restored, where.total);
    const wxString& file = where.file;
    if (file.empty())
        wxLogMessage("summary: no settings backup was saved");
    else
        wxLogMessage("summary: settings saved in %s; write them back with: %s", LogText(file),
                     LogText(RestoreCommand(file)));
}

bool CFinishedStep::RecordJob(CUpgradeSetup& setup, ExitStatus status, wxString& path,
                              wxString& why)
{
    ServiceRecord::JobEnd end;
    end.program = "rxx4-loader";
    end.status = status;
    return ServiceRecord::Write(setup, end, path, why);
}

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

    // The summary goes to the log as well.
    LogSummary(setup);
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
        AddCell(panel, grid, _("Module"))->SetFont(bold);
        AddCell(panel, grid, _("Result"))->SetFont(bold);
        for (int kind = 0; kind < MODULE_COUNT; ++kind)
        {
            if (setup.m_moduleResult[kind].empty())
                continue;
            AddCell(panel, grid, wxGetTranslation(setup.m_selected.GetModuleName(kind)));
            AddCell(panel, grid, setup.m_moduleResult[kind]);
        }
        sizer->Add(grid, 0, 0, 0);
        const SettingsWhereabouts where = FindSettingsWhereabouts(setup);
        if (where.notAllBack)
            AddSettingsNote(panel, sizer, where);
        if (!where.earlierBackup.empty())
            AddEarlierBackupNote(panel, sizer, where.earlierBackup);
    }
    wxString recordPath, recordWhy;
    const bool recorded = RecordJob(*m_setup, CUnitJob::Status(setup), recordPath, recordWhy);
    AddRecordNote(panel, sizer, recorded, recordPath, recordWhy);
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
