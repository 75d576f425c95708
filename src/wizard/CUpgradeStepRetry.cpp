// The retry loop around a module load and the throughput line of the
// programmer pages.
#include "CUpgradeStep.h"

#include "CUpgradeSetup.h"
#include "SimplePanel.h"

#include <wx/defs.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

namespace
{
// The throughput line of the step's page, when it is a common page.
wxWindow* ThroughputLine(wxWindow* page)
{
    SimplePanel* simple = dynamic_cast<SimplePanel*>(page);
    return simple != nullptr ? simple->m_throughput : nullptr;
}
} // namespace

int CUpgradeStep::AskRetry(const wxString& module)
{
    wxString text = _("An error has occured loading the <MODULE> firmware.  Do you want to "
                      "retry?\n\nPress Yes to retry.\nPress No to proceed to the next "
                      "step.\nPress Cancel to terminate remaining steps.");
    text.Replace(wxS("<MODULE>"), module);
    const int answer =
        ShowMessageBox(text, _("Firmware Load Error - Retry?"), wxYES_NO | wxCANCEL | wxICON_ERROR);
    // After a confirmed exit nobody was asked.
    if (IsCancelled())
        return wxCANCEL;
    if (answer == wxNO)
        wxLogMessage(wxS("skip step selected"));
    else if (answer == wxYES)
        wxLogMessage(wxS("retry selected"));
    else
        wxLogMessage(wxS("terminate selected"));
    return answer;
}

void CUpgradeStep::UpgradeWithRetry(const wxString& module, int target)
{
    for (;;)
    {
        const bool loaded = DoUpgrade();
        // Whatever happened, the unit leaves the loader and its main firmware
        // restarts before anyone talks to it again.
        if (m_setup != nullptr && m_setup->m_port != nullptr)
            BreakAndSettle();
        if (loaded)
        {
            RequestStep(target);
            return;
        }
        const int answer = AskRetry(module);
        if (answer == wxYES && !IsCancelled())
            continue;
        RequestStep(answer == wxNO ? target : STEP_FINISHED);
        return;
    }
}

void CUpgradeStep::StartTransfer()
{
    m_throughput.Start(CThroughput::Clock::now());
    SetLabelText(ThroughputLine(m_panel), wxEmptyString);
}

void CUpgradeStep::ReportTransfer(uint64_t done, uint64_t total)
{
    wxString text;
    if (m_throughput.Update(done, total, CThroughput::Clock::now(), text))
        SetLabelText(ThroughputLine(m_panel), text);
}

void CUpgradeStep::EndTransfer()
{
    m_throughput = CThroughput();
    SetLabelText(ThroughputLine(m_panel), wxEmptyString);
}
