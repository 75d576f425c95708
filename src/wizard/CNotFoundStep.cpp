#include "CNotFoundStep.h"

#include "CFinishedStep.h"
#include "CUpgradeSetup.h"
#include "NameTables.h"
#include "SimplePanel.h"

#include <wx/event.h>
#include <wx/intl.h>
#include <wx/log.h>

wxIMPLEMENT_DYNAMIC_CLASS(CNotFoundStep, wxObject);

namespace
{
const char* const kNotFoundText =
    wxTRANSLATE("No <MODEL> was found.\n\nPlease double-check the connection to the PC and the "
                "COM port selection.  Using the power switch at the back of the unit, turn off "
                "the power, wait at least 5 seconds, turn the power back on, and then wait at "
                "least another 5 seconds.\n\nPress Previous to retry.\n");
} // namespace

wxString CNotFoundStep::GetText()
{
    wxString text = wxGetTranslation(kNotFoundText);
    text.Replace("<MODEL>", ModelFamilyName);
    return text;
}

wxString CNotFoundStep::GetLogText()
{
    wxString text(kNotFoundText);
    text.Replace("<MODEL>", ModelFamilyName);
    text.Trim();
    text.Replace("\n\n", " ");
    text.Replace("\n", " ");
    return text;
}

wxWindow* CNotFoundStep::CreatePanel(wxWindow* dialog)
{
    SimplePanel* panel = new SimplePanel(dialog);
    m_panel = panel;
    panel->ShowMessage(GetText() + GetPortFailureText(*m_setup));
    wxLogMessage("not found page: %s", GetLogText());

    if (CFinishedStep::ClosesByItself(*m_setup))
    {
        // No one is there to read the page: the run ends here, as on the
        // finished page, once the page is in place. The close cannot be
        // vetoed, so the dialog does not ask whether to exit.
        wxCloseEvent* close = new wxCloseEvent(wxEVT_CLOSE_WINDOW, dialog->GetId());
        close->SetEventObject(dialog);
        close->SetCanVeto(false);
        wxQueueEvent(dialog, close);
    }
    return panel;
}

wxString CNotFoundStep::GetPortFailureText(const CUpgradeSetup& setup)
{
    const auto& failures = setup.m_portOpenFailures;
    if (failures.empty())
        return wxString();
    wxString text = "\n";
    for (size_t i = 0; i < failures.size() && i < MaxFailuresShown; ++i)
    {
        // The reason is the port layer's own short text: why, and what to do,
        // in the user's language.
        const auto& failure = failures[i];
        const wxString reason =
            failure.advice.IsEmpty() ? failure.reason : failure.advice.UserText();
        wxString line = _("<PORT> could not be opened: <REASON>.");
        line.Replace("<PORT>", failure.port);
        line.Replace("<REASON>", reason);
        text += line + "\n";
    }
    if (failures.size() > MaxFailuresShown)
    {
        const int more = static_cast<int>(failures.size() - MaxFailuresShown);
        text += wxString::Format(wxPLURAL("%d more port could not be opened (see the log).",
                                          "%d more ports could not be opened (see the log).", more),
                                 more) +
                "\n";
    }
    if (!setup.m_logPath.empty())
    {
        // The whole path: a log that could not go to the working folder is elsewhere.
        wxString line = _("The log is in <LOG>.");
        line.Replace("<LOG>", setup.m_logPath);
        text += line + "\n";
    }
    return text;
}
