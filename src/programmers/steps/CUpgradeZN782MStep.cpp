/*
 * Selects BoardLoad::ZN782M for the shared module-load step; its texts are the same as the ZN782
 * step's.
 */
#include "CUpgradeZN782MStep.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZN782MStep, wxObject);

wxString CUpgradeZN782MStep::StatusText() const
{
    return _("Loading Video Firmware...");
}

wxString CUpgradeZN782MStep::ModuleText() const
{
    return _("Video");
}

BoardLoad CUpgradeZN782MStep::Load() const
{
    return BoardLoad::ZN782M;
}
