#include "CUpgradeZN782MStep.h"

#include "CUpgradeSetup.h"
#include "CZN782MProgrammer.h"
#include "ModuleLoads.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZN782MStep, wxObject);

bool CUpgradeZN782MStep::IsActive()
{
    return ZN782MLoadApplies(*m_setup);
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

bool CUpgradeZN782MStep::RunLoad(CComPort& port, CLoadFeedback& feedback, wxString& result)
{
    CZN782MProgrammer programmer(port, m_setup->m_zn782mData, feedback);
    return programmer.Load(result);
}
