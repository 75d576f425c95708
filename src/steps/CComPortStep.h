#pragma once

// The port selection page (index 1): the user picks the serial port of the
// unit, or "Auto Detect" to search every port, or types a port name.
//
// With a port on the command line ("-com") the page never shows: IsActive
// copies that port into the setup's m_portName and says no, in either
// direction of travel. Everything runs on the GUI thread; no worker body.
// Created by class name by the wizard dialog.

#include "CUpgradeStep.h"

class ComPortPanel;

class CComPortStep : public CUpgradeStep
{
public:
    // True when m_commandLinePort is empty. Otherwise m_portName =
    // m_commandLinePort and false.
    bool IsActive() override;
    // A ComPortPanel.
    wxWindow* CreatePanel(wxWindow* dialog) override;
    // Stores the choice: m_portName = "" for "Auto Detect" (entry 0 selected),
    // else the list's text exactly as shown or typed. Clears
    // m_buildChangeRequired. STEP_NEXT.
    int GetNextStep() override;
    int GetPrevStep() override { return STEP_PREV; }
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }

private:
    ComPortPanel* m_portPanel = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CComPortStep);
};
