/*
 * Names the DSP load for CModuleLoadStep, whose worker builds the programmer from the value Load()
 * returns.
 */
#include "CUpgradeDSPStep.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeDSPStep, wxObject);

wxString CUpgradeDSPStep::StatusText() const
{
    return _("Loading DSP Firmware...");
}

wxString CUpgradeDSPStep::ModuleText() const
{
    return _("DSP");
}

BoardLoad CUpgradeDSPStep::Load() const
{
    return BoardLoad::Dsp;
}
