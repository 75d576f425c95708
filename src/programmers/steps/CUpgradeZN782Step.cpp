/*
 * Selects BoardLoad::ZN782, by which the shared module-load step decides whether it applies,
 * builds the programmer and files the result.
 */
#include "CUpgradeZN782Step.h"

#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CUpgradeZN782Step, wxObject);

wxString CUpgradeZN782Step::StatusText() const
{
    return _("Loading Video Firmware...");
}

wxString CUpgradeZN782Step::ModuleText() const
{
    return _("Video");
}

BoardLoad CUpgradeZN782Step::Load() const
{
    return BoardLoad::ZN782;
}
