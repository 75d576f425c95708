// The retry loop around a module load and the throughput line of the
// programmer pages.
#include "CUpgradeStep.h"

#include "CComPort.h"
#include "CLoadFeedback.h"
#include "CModuleProgrammer.h"
#include "CUpgradeSetup.h"
#include "RunWithRetry.h"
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

// The step's DoUpgrade as one attempt of the retry loop.
class StepAttempt : public CModuleProgrammer
{
public:
    explicit StepAttempt(CUpgradeStep& step) : m_step(step) {}
    bool Load(wxString& result) override
    {
        (void)result; // each step keeps its own result in the setup
        return m_step.DoUpgrade();
    }

private:
    CUpgradeStep& m_step;
};

// The retry question and the stop of the retry loop, through the step, for a
// step without a load feedback of its own.
class StepRetryFeedback : public CLoadFeedback
{
public:
    explicit StepRetryFeedback(CUpgradeStep& step) : m_step(step) {}
    void SetProgress(int percent) override { (void)percent; } // the attempt shows its own
    RetryAnswer AskRetry(const wxString& moduleText) override
    {
        return m_step.AskRetryAnswer(moduleText);
    }
    bool MayBegin(UnitChange change) override { return m_step.MayBeginUnitChange(change); }
    bool ShouldStop() const override { return m_step.IsCancelled(); }

private:
    CUpgradeStep& m_step;
};
} // namespace

int CUpgradeStep::AskRetry(const wxString& module)
{
    // Why it failed is part of the question: the page's status line may sit
    // behind the box.
    const wxString reason = RetryReason();
    wxString text =
        reason.empty()
            ? _("An error has occurred loading the <MODULE> firmware.  Do you want to "
                "retry?\n\nPress Yes to retry.\nPress No to proceed to the next "
                "step.\nPress Cancel to terminate remaining steps.")
            : _("An error has occurred loading the <MODULE> firmware.\n\n<REASON>\n\nDo you "
                "want to retry?\n\nPress Yes to retry.\nPress No to proceed to the next "
                "step.\nPress Cancel to terminate remaining steps.");
    text.Replace(wxS("<MODULE>"), module);
    text.Replace(wxS("<REASON>"), reason);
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

RetryAnswer CUpgradeStep::AskRetryAnswer(const wxString& module)
{
    const int answer = AskRetry(module);
    if (answer == wxYES)
        return RetryAnswer::Retry;
    return answer == wxNO ? RetryAnswer::Skip : RetryAnswer::Cancel;
}

void CUpgradeStep::UpgradeWithRetry(const wxString& module, int target)
{
    StepRetryFeedback feedback(*this);
    UpgradeWithRetry(module, target, feedback);
}

void CUpgradeStep::UpgradeWithRetry(const wxString& module, int target, CLoadFeedback& feedback)
{
    StepAttempt attempt(*this);
    // Without a port nothing is left on a line to settle: a port that is not
    // open stands in for it.
    CComPort none;
    CComPort& port = m_setup != nullptr && m_setup->m_port != nullptr ? *m_setup->m_port : none;
    wxString result;
    const LoadOutcome outcome = RunWithRetry(attempt, port, feedback, module, result);
    const bool onward = outcome == LoadOutcome::Loaded || outcome == LoadOutcome::Skipped;
    RequestStep(onward ? target : STEP_FINISHED);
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
