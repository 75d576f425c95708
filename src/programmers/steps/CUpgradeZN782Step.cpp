#include "CUpgradeZN782Step.h"

#include "CUpgradeSetup.h"
#include "CZN782Programmer.h"
#include "ModuleLoads.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZN782Step, wxObject);

bool CUpgradeZN782Step::IsActive()
{
    return ZN782LoadApplies(*m_setup);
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
    return MODULE_VIDEO_MCU;
}

bool CUpgradeZN782Step::RunLoad(CComPort& port, CLoadFeedback& feedback, wxString& result)
{
    CZN782Programmer programmer(port, m_setup->m_zn782Data, feedback);
    return programmer.Load(result);
}
