/*
 * Runs the video firmware load for HX420 and HX450 boards: IsActive gates the step on the setup's
 * choices, and RunLoad passes the setup's data to a programmer working over the caller's port.
 */
#include "CUpgradeZN782MStep.h"

#include "CUpgradeSetup.h"
#include "CZN782MProgrammer.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZN782MStep, wxObject);

bool CUpgradeZN782MStep::IsActive()
{
    // Entries 3 and 4 of BoardNames: the ZN782M as HX420 and as HX450.
    return (m_setup->m_selected.m_videoBoard == VIDEO_BOARD_HX420 || m_setup->m_selected.m_videoBoard == VIDEO_BOARD_HX450) &&
           m_setup->m_loadModule[MODULE_VIDEO_MCU];
}

wxString CUpgradeZN782MStep::StatusText() const
{
    return _("Loading Video Firmware...");
}

wxString CUpgradeZN782MStep::ModuleText() const
{
    return _("Video");
}

int CUpgradeZN782MStep::ModuleKind() const
{
    return MODULE_VIDEO_MCU;
}

bool CUpgradeZN782MStep::RunLoad(CComPort& port, CModuleLoadFeedback& feedback, wxString& result)
{
    // Built anew on each call, so a repeated attempt inherits no programmer state from the last.
    CZN782MProgrammer programmer(port, m_setup->m_zn782mData, feedback);
    return programmer.Load(result);
}
