#pragma once

// Detection (index 2): finds the unit and reads what it runs.
//
// The page is a SimplePanel with the status line "Looking for RXX4..." and the
// gauge. The worker (Entry) searches the chosen port or every port
// (SearchPorts, see CPortSearch.h), keeps the port on which the unit answered
// open as the setup's m_port, reads the unit's serial number, hardware
// configuration, build and module versions into m_detected (CUnitReader,
// the gauge following its power-on wait), and moves the wizard on by itself: to the not-found page
// (3) when no unit answered, else to the hardware page (4), or, on the second pass after a main
// firmware load with a changed build (m_buildChangeRequired), to the upgrade selection (6) without
// searching again. Previous and Next stay disabled. A unit whose port stops taking bytes while it
// is read (a write fails) counts as not found: what was read is incomplete and no load could reach
// it. The unit's texts are logged with their control bytes escaped.
//
// The worker's lines go to the log at once (the step base attaches the worker
// log). When the step is cancelled (the user confirmed Exit) the worker stops
// at its next pause and returns without touching the setup or the page again.
// Created by class name by the wizard dialog.

#include "CUpgradeStep.h"

class SimplePanel;

class CDetectStep : public CUpgradeStep
{
public:
    wxWindow* CreatePanel(wxWindow* dialog) override;
    // The detection run; ends with RequestStep(STEP_NOT_FOUND, STEP_SELECT_HARDWARE or
    // STEP_SELECT_UPGRADE) unless cancelled.
    ExitCode Entry() override;
    // A search that failed unexpectedly found no unit: the not-found page.
    int OnWorkerFailed() override;
    bool CanGoBack() override { return false; }
    bool CanGoNext() override { return false; }

private:
    // Finds the unit (CPortSearch); true when one answered.
    bool SearchPorts();
    // Sleeps ms in short slices; false as soon as the step is cancelled.
    bool Pause(int ms);

    SimplePanel* m_simplePanel = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CDetectStep);
};
