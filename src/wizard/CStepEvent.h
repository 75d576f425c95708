#pragma once

// The events by which a step changes windows from its worker thread.
//
// A worker never touches a window: it asks its step's marshalling operations
// (CUpgradeStep::SetLabelText and friends), which post one of these events to
// the wizard dialog. The dialog's handlers carry them out on the GUI thread,
// in the order in which they were posted.
//
// CStepEvent is a command event (id 0; client data, int, extra long, string)
// of the thread category, so a YieldFor() that filters out thread events, such
// as the toolkit runs inside some of its own modal waits, cannot run one early
// and out of order. Clone() copies the string deeply, so a copy made on one
// thread shares no buffer with the original on another.
//
// Each event carries the serial number of the step that posted it
// (CUpgradeStep::GetSerial). Contract for the dialog's handlers:
//   - ignore an event whose GetStepSerial() is not that of the current step:
//     its windows may belong to a page that is gone, its step may be deleted;
//   - wxEVT_STEP_SET_LABEL:  GetTarget() is the label window, GetString() the
//                            new text: label->SetLabel(text);
//   - wxEVT_STEP_SET_GAUGE:  GetGauge() is the wxGaugeEx, GetInt() the percent,
//                            GetExtraLong() the glide duration in ms: not 0 ->
//                            AnimateTo(percent, duration), 0 -> SetValue(percent);
//   - wxEVT_STEP_LAYOUT:     GetTarget() is the window to Layout();
//   - wxEVT_STEP_SET_PHASES: GetGauge() is the wxGaugeEx, SetWeights gave the
//                            phase weights: SetPhases(weights, count);
//   - wxEVT_STEP_SET_PHASE:  GetGauge() is the wxGaugeEx, GetInt() the phase:
//                            SetPhase(phase);
//   - wxEVT_STEP_GOTO:       ShowStep(current step's GetRequestedStep()); the
//                            target is also in GetInt().
// Apply() does the work of the five window events (all but the go-to), so a
// handler may simply check the serial and call it.

#include <wx/event.h>

#include <vector>

class wxGaugeEx;
class wxWindow;

class CStepEvent : public wxCommandEvent
{
public:
    // type: one of the wxEVT_STEP_* types; stepSerial: the posting step's serial.
    explicit CStepEvent(wxEventType type = wxEVT_NULL, long stepSerial = 0);
    CStepEvent(const CStepEvent& other);

    // A deep copy (string not shared); the caller owns it.
    wxEvent* Clone() const override;
    // Thread category: see above.
    wxEventCategory GetEventCategory() const override { return wxEVT_CATEGORY_THREAD; }

    long GetStepSerial() const { return m_stepSerial; }
    // The window of a label or layout event (client data), or null.
    wxWindow* GetTarget() const { return static_cast<wxWindow*>(GetClientData()); }
    void SetTarget(wxWindow* window) { SetClientData(window); }
    // The gauge of a gauge or phase event (client data: the wxGaugeEx pointer
    // itself), or null.
    wxGaugeEx* GetGauge() const { return static_cast<wxGaugeEx*>(GetClientData()); }
    void SetGauge(wxGaugeEx* gauge) { SetClientData(gauge); }

    // Phase weights of a wxEVT_STEP_SET_PHASES event (a copy, owned by the event).
    void SetWeights(const double* weights, int count);

    // GUI thread only. Carries out a label, gauge, layout or phase event on its
    // target window; does nothing for a go-to event or a null target. Returns
    // whether it did something.
    bool Apply() const;

private:
    long m_stepSerial;
    std::vector<double> m_weights;

    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(CStepEvent);
};

typedef void (wxEvtHandler::*CStepEventFunction)(CStepEvent&);
#define CStepEventHandler(func) wxEVENT_HANDLER_CAST(CStepEventFunction, func)

// The event types, created once at start-up and process-wide.
wxDECLARE_EVENT(wxEVT_STEP_SET_LABEL, CStepEvent);
wxDECLARE_EVENT(wxEVT_STEP_SET_GAUGE, CStepEvent);
wxDECLARE_EVENT(wxEVT_STEP_LAYOUT, CStepEvent);
wxDECLARE_EVENT(wxEVT_STEP_GOTO, CStepEvent);
// Gauge phase changes, posted in order with the gauge events around them.
wxDECLARE_EVENT(wxEVT_STEP_SET_PHASES, CStepEvent);
wxDECLARE_EVENT(wxEVT_STEP_SET_PHASE, CStepEvent);

// Static event table entries: EVT_STEP_SET_LABEL(wxID_ANY, upgradeDialog::OnSetLabel)
// with a handler taking CStepEvent&.
#define EVT_STEP_SET_LABEL(id, func)                                                               \
    wx__DECLARE_EVT1(wxEVT_STEP_SET_LABEL, id, CStepEventHandler(func))
#define EVT_STEP_SET_GAUGE(id, func)                                                               \
    wx__DECLARE_EVT1(wxEVT_STEP_SET_GAUGE, id, CStepEventHandler(func))
#define EVT_STEP_LAYOUT(id, func) wx__DECLARE_EVT1(wxEVT_STEP_LAYOUT, id, CStepEventHandler(func))
#define EVT_STEP_GOTO(id, func) wx__DECLARE_EVT1(wxEVT_STEP_GOTO, id, CStepEventHandler(func))
#define EVT_STEP_SET_PHASES(id, func)                                                              \
    wx__DECLARE_EVT1(wxEVT_STEP_SET_PHASES, id, CStepEventHandler(func))
#define EVT_STEP_SET_PHASE(id, func)                                                               \
    wx__DECLARE_EVT1(wxEVT_STEP_SET_PHASE, id, CStepEventHandler(func))
