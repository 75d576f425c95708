/*
 * Does the same job for the HX400 board, drawing on its own data in the setup; m_setup must be set
 * before IsActive or RunLoad is called.
 */
#include "CUpgradeZN782Step.h"

#include "CUpgradeSetup.h"
#include "CZN782Programmer.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZN782Step, wxObject);

bool CUpgradeZN782Step::IsActive()
{
    // Entry 2 of BoardNames: the ZN782 (HX400).
    return m_setup->m_selected.m_videoBoard == VIDEO_BOARD_HX400 && m_setup->m_loadModule[MODULE_VIDEO_MCU];
}

wxString CUpgradeZN782Step::StatusText() const
{
    return _("Loading Video Firmware...");
}

wxString CUpgradeZN782Step::ModuleText() const
{
    return _("Video");
}

int CUpgradeZN782Step::ModuleKind() const
{
    // The same index that IsActive looks up in m_loadModule, so the two must change together.
    return MODULE_VIDEO_MCU;
}

bool CUpgradeZN782Step::RunLoad(CComPort& port, CModuleLoadFeedback& feedback, wxString& result)
{
    CZN782Programmer programmer(port, m_setup->m_zn782Data, feedback);
    return programmer.Load(result);
}
