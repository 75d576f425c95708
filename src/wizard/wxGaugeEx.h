#pragma once

// A progress gauge that knows phases and can glide to a target over a time.
//
// The range is 1000 (SimplePanel sets it). The bar is split into phases whose
// weights add up to 1.0; a percent value is always meant within the current
// phase: its position is p * weight[phase] * 10 + the phase's start, computed
// in floating point and truncated toward zero (and kept inside the range).
// A negative percent given to SetValue fills the whole bar.
//
// GUI thread only, like every window; the glide timer ticks there too. A
// worker changes a gauge only through CUpgradeStep's marshalling operations.

#include <wx/gauge.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <vector>

class wxGaugeEx : public wxGauge, public wxTimer
{
public:
    // Default ticks of a glide.
    static constexpr int GLIDE_TICK_MS = 100;

    wxGaugeEx();
    wxGaugeEx(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxGA_HORIZONTAL,
              const wxValidator& validator = wxDefaultValidator,
              const wxString& name = wxASCII_STR(wxGaugeNameStr));
    ~wxGaugeEx() override;

    // Sets the phase weights (count of them) and selects phase 0. The weights
    // are copied. Ignored when weights is null or count < 1.
    void SetPhases(const double* weights, int count);
    // Selects phase i (0 .. count - 1): the bar moves to the phase's start and
    // any glide stops. An index out of range changes nothing at all.
    void SetPhase(int i);
    // Percent within the current phase; negative = full. Stops a glide.
    void SetValue(int percent) override;
    // Glides from the present position to the position of percent within the
    // current phase over durationMs (ticks every GLIDE_TICK_MS). A glide that
    // is running starts again from where the bar stands. durationMs <= 0
    // moves the bar there at once.
    void AnimateTo(int percent, int durationMs);
    // The timer's tick: moves the bar along the glide; at the end the bar
    // rests exactly on the target and the timer stops.
    void Notify() override;

    // The bar position of percent within the current phase (no special meaning
    // for negative values).
    int PositionOf(int percent) const;
    int GetPhase() const { return m_phase; }
    int GetPhaseCount() const { return m_phaseCount; }
    int GetPhaseBase() const { return m_phaseBase; }
    // Whether a glide is in progress.
    bool IsGliding() const { return wxTimer::IsRunning(); }

private:
    void SetPosition(int position);

    std::vector<double> m_weights;
    int m_phaseCount = 0;
    int m_phase = 0;
    int m_phaseBase = 0;
    wxStopWatch m_clock;
    int m_glideDuration = 0;
    int m_glideFrom = 0;
    int m_glideTo = 0;
};
