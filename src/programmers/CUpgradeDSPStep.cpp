/*
 * Shows the DSP load as a wizard page and runs it on a worker: Entry hands over to the step base's
 * retry loop, and DoUpgrade is one attempt in it.
 */
#include "CUpgradeDSPStep.h"

#include "CDspProgrammer.h"
#include "CStepLoadFeedback.h"
#include "CUpgradeSetup.h"
#include "LoadResults.h"
#include "SimplePanel.h"
#include "wxGaugeEx.h"

#include <wx/intl.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeDSPStep, wxObject);

bool CUpgradeDSPStep::IsActive()
{
    return m_setup->m_loadModule[MODULE_DSP];
}

wxWindow* CUpgradeDSPStep::CreatePanel(wxWindow* dialog)
{
    m_dialog = dialog;
    m_page = new SimplePanel(dialog);
    m_panel = m_page;
    m_page->m_status->SetLabel(_("Loading DSP Firmware..."));
    m_page->m_status->Show();
    m_page->m_gauge->Show();
    return m_page;
}

CUpgradeStep::ExitCode CUpgradeDSPStep::Entry()
{
    UpgradeWithRetry(_("DSP"), STEP_NEXT);
    return 0;
}

bool CUpgradeDSPStep::DoUpgrade()
{
    // Without a port the attempt fails before a programmer is built, and the result still gets its
    // error text.
    if (m_setup->m_port == nullptr)
    {
        m_setup->m_moduleResult[MODULE_DSP] = LoadResults::kError;
        return false;
    }
    // Feedback and programmer live for one attempt, so a retry starts with a fresh pacer.
    CStepLoadFeedback feedback(*this, m_page);
    CDspProgrammer programmer(*m_setup->m_port, m_setup->m_dspData, feedback);
    wxString result;
    const bool loaded = programmer.Load(result);
    // After a confirmed exit the setup is no longer this worker's to change.
    if (!IsCancelled())
        m_setup->m_moduleResult[MODULE_DSP] = result;
    return loaded;
}
