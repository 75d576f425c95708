#pragma once

// Step 0: the welcome page. Skipped in automatic mode and when a module file
// was named on the command line. Next leads on; there is no way back.

#include "CUpgradeStep.h"

class CWelcomeStep : public CUpgradeStep
{
public:
    // False when m_setup->m_auto or m_setup->m_programFromFile is set, or when
    // the run ends by itself (CFinishedStep::ClosesByItself).
    bool IsActive() override;
    // A SimplePanel showing only the welcome text.
    wxWindow* CreatePanel(wxWindow* dialog) override;
    bool CanGoNext() override { return true; }

    // The page text, translated, with the family name in place of "<MODEL>".
    static wxString GetText();

private:
    wxDECLARE_DYNAMIC_CLASS(CWelcomeStep);
};
