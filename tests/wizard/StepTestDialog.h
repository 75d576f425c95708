#pragma once

// A stand-in for the wizard dialog in tests of the step base and the simple
// steps: it carries out the posted step events of the current step as the
// dialog does (CStepEvent::Apply) and records each one, with the gauge
// position right after it and whether it ran on the GUI thread. Close requests
// are counted, not acted upon.

#include "CStepEvent.h"

#include <wx/dialog.h>

#include <vector>

class CUpgradeStep;

class StepTestDialog : public wxDialog
{
public:
    struct Handled
    {
        wxEventType type;
        int value;         // the event's int
        long extra;        // the event's extra long
        wxString text;     // the event's string
        int gaugePosition; // the event's gauge position after it, or -1
        int requested;     // for a go-to: the step's GetRequestedStep
        bool onGuiThread;
    };

    StepTestDialog();

    // Events whose step serial is not this step's are ignored (as the dialog
    // does for a step that is gone). Null: every event is ignored.
    void SetCurrentStep(CUpgradeStep* step) { m_step = step; }

    std::vector<Handled> m_handled;
    int m_ignored = 0;
    int m_closeRequests = 0;
    bool m_lastCloseCouldVeto = true; // whether the last close request could be vetoed

private:
    void OnStepEvent(CStepEvent& event);
    void OnClose(wxCloseEvent& event);

    CUpgradeStep* m_step = nullptr;
};
