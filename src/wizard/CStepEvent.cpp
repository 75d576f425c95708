/*
 * Carries one window change from a worker to the GUI thread: the poster fills in client data, int,
 * extra long, string or weights, and Apply reads back the fields that belong to the event type.
 * What an event carries is copied into it, but the window or gauge is a bare pointer, so the step
 * serial has to be checked before Apply uses it.
 */
#include "CStepEvent.h"

#include "wxGaugeEx.h"

#include <wx/window.h>

wxDEFINE_EVENT(wxEVT_STEP_SET_LABEL, CStepEvent);
wxDEFINE_EVENT(wxEVT_STEP_SET_GAUGE, CStepEvent);
wxDEFINE_EVENT(wxEVT_STEP_LAYOUT, CStepEvent);
wxDEFINE_EVENT(wxEVT_STEP_GOTO, CStepEvent);
wxDEFINE_EVENT(wxEVT_STEP_SET_PHASES, CStepEvent);
wxDEFINE_EVENT(wxEVT_STEP_SET_PHASE, CStepEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CStepEvent, wxCommandEvent);

CStepEvent::CStepEvent(wxEventType type, long stepSerial)
    : wxCommandEvent(type, 0), m_stepSerial(stepSerial)
{
}

CStepEvent::CStepEvent(const CStepEvent& other)
    : wxCommandEvent(other), m_stepSerial(other.m_stepSerial), m_weights(other.m_weights)
{
    // The copy may live on another thread than the original.
    SetString(other.GetString().Clone());
}

wxEvent* CStepEvent::Clone() const
{
    return new CStepEvent(*this);
}

// The weights are copied because the event is handled after the poster has moved on. A null
// pointer or a count of 0 or less leaves an empty list, which Apply passes on as count 0.
void CStepEvent::SetWeights(const double* weights, int count)
{
    if (weights != nullptr && count > 0)
        m_weights.assign(weights, weights + count);
    else
        m_weights.clear();
}

bool CStepEvent::Apply() const
{
    const wxEventType type = GetEventType();
    if (type == wxEVT_STEP_SET_LABEL || type == wxEVT_STEP_LAYOUT)
    {
        wxWindow* window = GetTarget();
        if (window == nullptr)
            return false;
        if (type == wxEVT_STEP_SET_LABEL)
            window->SetLabel(GetString());
        else
            window->Layout();
        return true;
    }
    if (type == wxEVT_STEP_SET_GAUGE || type == wxEVT_STEP_SET_PHASES ||
        type == wxEVT_STEP_SET_PHASE)
    {
        // Client data is untyped, so the event type alone tells that it holds a gauge pointer.
        wxGaugeEx* gauge = GetGauge();
        if (gauge == nullptr)
            return false;
        if (type == wxEVT_STEP_SET_GAUGE)
        {
            if (GetExtraLong() != 0)
                gauge->AnimateTo(GetInt(), static_cast<int>(GetExtraLong()));
            else
                gauge->SetValue(GetInt());
        }
        else if (type == wxEVT_STEP_SET_PHASES)
            gauge->SetPhases(m_weights.data(), static_cast<int>(m_weights.size()));
        else
            gauge->SetPhase(GetInt());
        return true;
    }
    return false;
}
