#pragma once

// The hardware page (index 4): after detection the user confirms the DSP board,
// the video board and the digital tuner of the unit; for a unit found in
// recovery mode, the model, the video board and the tuner (SelectHardwarePanel).
//
// Next stores the choices into the setup's selected build (m_selected) and logs
// them. When the selected build name then differs from the detected one, the
// main firmware has to be replaced first: the step logs so and sets
// m_buildChangeRequired. It never clears that flag (the port page and
// detection do), even when a later visit restores the detected choices.
// Previous leads back to the port page (index 1), past detection, and stores
// nothing.
//
// No worker work: everything runs on the GUI thread. Created by class name by
// the wizard dialog.

#include "CUpgradeStep.h"

class CSelectHardwareStep : public CUpgradeStep
{
public:
    // True unless a module is loaded from a file named on the command line, or
    // a run that ends by itself writes a settings file back to a unit that is
    // not in its boot ROM.
    bool IsActive() override;
    // A SelectHardwarePanel for m_setup, also kept in m_panel.
    wxWindow* CreatePanel(wxWindow* dialog) override;
    // Stores the choices into m_selected (see above); STEP_NEXT.
    int GetNextStep() override;
    // 1: the port page.
    int GetPrevStep() override { return 1; }
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }

private:
    wxDECLARE_DYNAMIC_CLASS(CSelectHardwareStep);
};
