#pragma once

// Step 3: shown when detection found no unit. Previous leads back to the port
// selection (step 1); Next is disabled. When the last search could not open a
// port (the setup's m_portOpenFailures), the page names each such port below
// its fixed text, with the reason and what to do about it. The page's text
// is logged. A run that ends by itself (CFinishedStep::ClosesByItself) ends
// here too: CreatePanel posts a close request to the dialog that cannot be
// vetoed; the run's exit status then says that nothing was loaded.

#include "CUpgradeStep.h"

class CNotFoundStep : public CUpgradeStep
{
public:
    // A SimplePanel showing only the not-found text (and the ports that failed).
    // Logs the text; may post a wxEVT_CLOSE_WINDOW event to dialog (see above).
    wxWindow* CreatePanel(wxWindow* dialog) override;
    bool CanGoBack() override { return true; }
    int GetPrevStep() override { return 1; }

    // The page text, translated, with the family name in place of "<MODEL>".
    static wxString GetText();
    // The same text untranslated, on one line, for the log.
    static wxString GetLogText();
    // What follows the fixed text: empty when every port opened; else a line
    // per port that did not (at most MaxFailuresShown, then a line saying how
    // many more), each with the port's name and the reason from CComPort.
    static wxString GetPortFailureText(const CUpgradeSetup& setup);
    static constexpr size_t MaxFailuresShown = 5;

private:
    wxDECLARE_DYNAMIC_CLASS(CNotFoundStep);
};
