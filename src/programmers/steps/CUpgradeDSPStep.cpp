#include "CUpgradeDSPStep.h"

#include "CDspProgrammer.h"
#include "CUpgradeSetup.h"
#include "ModuleLoads.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeDSPStep, wxObject);

bool CUpgradeDSPStep::IsActive()
{
    return DspLoadApplies(*m_setup);
}

wxString CUpgradeDSPStep::StatusText() const
{
    return _("Loading DSP Firmware...");
}

wxString CUpgradeDSPStep::ModuleText() const
{
    return _("DSP");
}

int CUpgradeDSPStep::ModuleKind() const
{
    return MODULE_DSP;
}

bool CUpgradeDSPStep::RunLoad(CComPort& port, CLoadFeedback& feedback, wxString& result)
{
    CDspProgrammer programmer(port, m_setup->m_dspData, feedback);
    return programmer.Load(result);
}
