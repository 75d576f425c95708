#pragma once

// The port selection page (index 1): the user picks the serial port of the unit.
//
// Stand-in until the step is built: it never applies, so the wizard passes
// over it in either direction. Created by class name by the wizard dialog.

#include "CUpgradeStep.h"

class CComPortStep : public CUpgradeStep
{
public:
    // Always false: the step does not apply yet.
    bool IsActive() override;
    // Never asked while the step does not apply; an empty page.
    wxWindow* CreatePanel(wxWindow* dialog) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CComPortStep);
};
