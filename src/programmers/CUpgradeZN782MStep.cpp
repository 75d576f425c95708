#include "CUpgradeZN782MStep.h"

#include "CStepLoadFeedback.h"
#include "CUpgradeSetup.h"
#include "CZN782MProgrammer.h"
#include "LoadResults.h"
#include "SimplePanel.h"
#include "wxGaugeEx.h"

#include <wx/intl.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZN782MStep, wxObject);

bool CUpgradeZN782MStep::IsActive()
{
    // Entries 3 and 4 of BoardNames: the ZN782M as HX420 and as HX450.
    return (m_setup->m_selected.m_videoBoard == 3 || m_setup->m_selected.m_videoBoard == 4) &&
           m_setup->m_loadModule[MODULE_VIDEO_MCU];
}

wxWindow* CUpgradeZN782MStep::CreatePanel(wxWindow* dialog)
{
    m_dialog = dialog;
    m_page = new SimplePanel(dialog);
    m_panel = m_page;
    m_page->m_status->SetLabel(_("Loading Video Firmware..."));
    m_page->m_status->Show();
    m_page->m_gauge->Show();
    return m_page;
}

CUpgradeStep::ExitCode CUpgradeZN782MStep::Entry()
{
    UpgradeWithRetry(_("Video"), STEP_NEXT);
    return 0;
}

bool CUpgradeZN782MStep::DoUpgrade()
{
    if (m_setup->m_port == nullptr)
    {
        m_setup->m_moduleResult[MODULE_VIDEO_MCU] = LoadResults::kError;
        return false;
    }
    CStepLoadFeedback feedback(*this, m_page);
    CZN782MProgrammer programmer(*m_setup->m_port, m_setup->m_zn782mData, feedback);
    wxString result;
    const bool loaded = programmer.Load(result);
    // After a confirmed exit the setup is no longer this worker's to change.
    if (!IsCancelled())
        m_setup->m_moduleResult[MODULE_VIDEO_MCU] = result;
    return loaded;
}
