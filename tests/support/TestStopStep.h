#pragma once

// A stand-in page for the wizard's step table ("CTestStopStep"): it always
// applies and does nothing, so a test's walk stops there or passes through.

#include "CUpgradeStep.h"

class CTestStopStep : public CUpgradeStep
{
public:
    wxWindow* CreatePanel(wxWindow* dialog) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CTestStopStep);
};
