#pragma once

// Step 3: shown when detection found no unit. Previous leads back to the port
// selection (step 1); Next is disabled.

#include "CUpgradeStep.h"

class CNotFoundStep : public CUpgradeStep
{
public:
    // A SimplePanel showing only the not-found text.
    wxWindow* CreatePanel(wxWindow* dialog) override;
    bool CanGoBack() override { return true; }
    int GetPrevStep() override { return 1; }

    // The page text, translated, with the family name in place of "<MODEL>".
    static wxString GetText();

private:
    wxDECLARE_DYNAMIC_CLASS(CNotFoundStep);
};
