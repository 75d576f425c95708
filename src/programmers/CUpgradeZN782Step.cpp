#include "CUpgradeZN782Step.h"

#include "CStepLoadFeedback.h"
#include "CUpgradeSetup.h"
#include "CZN782Programmer.h"
#include "LoadResults.h"
#include "SimplePanel.h"
#include "wxGaugeEx.h"

#include <wx/intl.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZN782Step, wxObject);

bool CUpgradeZN782Step::IsActive()
{
    // Entry 2 of BoardNames: the ZN782 (HX400).
    return m_setup->m_selected.m_videoBoard == 2 && m_setup->m_loadModule[MODULE_VIDEO_MCU];
}

wxWindow* CUpgradeZN782Step::CreatePanel(wxWindow* dialog)
{
    m_dialog = dialog;
    m_page = new SimplePanel(dialog);
    m_panel = m_page;
    m_page->m_status->SetLabel(_("Loading Video Firmware..."));
    m_page->m_status->Show();
    m_page->m_gauge->Show();
    return m_page;
}

CUpgradeStep::ExitCode CUpgradeZN782Step::Entry()
{
    UpgradeWithRetry(_("Video"), STEP_NEXT);
    return 0;
}

bool CUpgradeZN782Step::DoUpgrade()
{
    if (m_setup->m_port == nullptr)
    {
        m_setup->m_moduleResult[MODULE_VIDEO_MCU] = LoadResults::kError;
        return false;
    }
    CStepLoadFeedback feedback(*this, m_page);
    CZN782Programmer programmer(*m_setup->m_port, m_setup->m_zn782Data, feedback);
    wxString result;
    const bool loaded = programmer.Load(result);
    // After a confirmed exit the setup is no longer this worker's to change.
    if (!IsCancelled())
        m_setup->m_moduleResult[MODULE_VIDEO_MCU] = result;
    return loaded;
}
