#include "CModuleLoadStep.h"

#include "CComPort.h"
#include "CModuleProgrammer.h"
#include "CStepLoadFeedback.h"
#include "CUpgradeSetup.h"
#include "LoadResults.h"
#include "PortLostStatus.h"
#include "RetryReasonText.h"
#include "SimplePanel.h"
#include "wxGaugeEx.h"

#include <wx/stattext.h>

wxWindow* CModuleLoadStep::CreatePanel(wxWindow* dialog)
{
    m_dialog = dialog;
    m_page = new SimplePanel(dialog);
    m_panel = m_page;
    m_page->m_status->SetLabel(StatusText());
    m_page->m_status->Show();
    m_page->m_gauge->Show();
    return m_page;
}

bool CModuleLoadStep::IsActive()
{
    return CUnitJob::Applies(Load(), *m_setup);
}

CUpgradeStep::ExitCode CModuleLoadStep::Entry()
{
    CStepLoadFeedback feedback(*this, m_page);
    m_feedback = &feedback;
    UpgradeWithRetry(ModuleText(), STEP_NEXT, feedback);
    m_feedback = nullptr;
    return 0;
}

int CModuleLoadStep::OnWorkerFailed()
{
    // Called only while the step is not cancelled: the setup is still ours.
    m_setup->m_moduleResult[ModuleKind()] = LoadResults::kError;
    return CUpgradeStep::OnWorkerFailed();
}

wxString CModuleLoadStep::RetryReason()
{
    if (IsCancelled())
        return wxString();
    return RetryReasonText(m_setup->m_moduleResult[ModuleKind()], m_setup->m_port);
}

bool CModuleLoadStep::DoUpgrade()
{
    if (m_setup->m_port == nullptr)
    {
        m_setup->m_moduleResult[ModuleKind()] = LoadResults::kError;
        return false;
    }
    CComPort& port = *m_setup->m_port;
    // A retry after a lost port starts with the page's own status again.
    if (m_portLostShown)
    {
        SetLabelText(m_page->m_status, StatusText());
        m_portLostShown = false;
    }
    // Called from Entry's retry loop, which holds the feedback.
    CStepLoadFeedback fallback(*this, m_page);
    CLoadFeedback& feedback = m_feedback != nullptr ? *m_feedback : fallback;
    wxString result;
    const bool loaded = CUnitJob::MakeProgrammer(Load(), *m_setup, port, feedback)->Load(result);
    // After a confirmed exit the setup is no longer this worker's to change.
    if (IsCancelled())
        return loaded;
    m_setup->m_moduleResult[ModuleKind()] = result;
    if (!loaded && port.HasPortFailed())
    {
        SetLabelText(m_page->m_status, PortLostStatusText(port.GetPortName(), port.IsNetwork()));
        RelayoutWindow(m_page);
        m_portLostShown = true;
    }
    return loaded;
}
