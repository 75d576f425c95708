/*
 * Turns a percent within the current phase into a position on the bar, which SetValue sets at once
 * and AnimateTo approaches in timer ticks. Both, like Notify, move the bar through SetPosition,
 * which keeps it inside the range. A glide's progress comes from the stop watch and not from
 * counting ticks, so a late tick catches up.
 */
#include "wxGaugeEx.h"

#include <algorithm>

namespace
{
const double kSinglePhase[] = {1.0};
}

wxGaugeEx::wxGaugeEx()
{
    SetPhases(kSinglePhase, 1);
}

wxGaugeEx::wxGaugeEx(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos,
                     const wxSize& size, long style, const wxValidator& validator,
                     const wxString& name)
    : wxGauge(parent, id, range, pos, size, style, validator, name)
{
    SetPhases(kSinglePhase, 1);
}

wxGaugeEx::~wxGaugeEx()
{
    wxTimer::Stop();
}

void wxGaugeEx::SetPhases(const double* weights, int count)
{
    if (weights == nullptr || count < 1)
        return;
    m_weights.assign(weights, weights + count);
    m_phaseCount = count;
    m_phase = -1; // SetPhase(0) below always applies
    SetPhase(0);
}

void wxGaugeEx::SetPhase(int i)
{
    if (i < 0 || i >= m_phaseCount)
        return;
    double start = 0.0;
    for (int k = 0; k < i; ++k)
        start += m_weights[k];
    // With weights 0.25 and 0.75, phase 1 starts at 1000 * 0.25 = 250, and 50 percent in it is 50
    // * 0.75 * 10 + 250 = 625.
    m_phaseBase = static_cast<int>(1000.0 * start);
    m_phase = i;
    // Base and phase must be set before this: SetValue computes the bar's position from them.
    SetValue(0);
}

int wxGaugeEx::PositionOf(int percent) const
{
    const double weight = (m_phase >= 0 && m_phase < m_phaseCount) ? m_weights[m_phase] : 1.0;
    return static_cast<int>(percent * weight * 10.0 + m_phaseBase);
}

void wxGaugeEx::SetPosition(int position)
{
    if (GetHandle() == nullptr)
        return; // not created yet (two-step creation)
    // The gauge refuses values outside its range; weights that add up to a
    // hair over 1.0, or a percent above 100, must not trip it.
    wxGauge::SetValue(std::clamp(position, 0, GetRange()));
}

void wxGaugeEx::SetValue(int percent)
{
    if (wxTimer::IsRunning())
        wxTimer::Stop();
    m_glideDuration = 0;
    SetPosition(percent < 0 ? 1000 : PositionOf(percent));
}

void wxGaugeEx::AnimateTo(int percent, int durationMs)
{
    if (wxTimer::IsRunning())
        wxTimer::Stop();
    if (durationMs <= 0)
    {
        m_glideDuration = 0;
        SetPosition(PositionOf(percent));
        return;
    }
    m_glideDuration = durationMs;
    m_glideFrom = wxGauge::GetValue();
    m_glideTo = PositionOf(percent);
    m_clock.Start(0);
    wxTimer::Start(GLIDE_TICK_MS, wxTIMER_CONTINUOUS);
}

void wxGaugeEx::Notify()
{
    // Zero means no glide is set up; it would also be the divisor below.
    if (m_glideDuration == 0)
        return;
    long long t = m_clock.Time();
    if (t >= m_glideDuration)
    {
        wxTimer::Stop();
        t = m_glideDuration;
    }
    // From 200 to 700 over 2000 ms, a tick at 500 ms gives 200 + 500 * 500 / 2000 = 325. The
    // product needs 64 bits in long glides.
    const long long span = static_cast<long long>(m_glideTo) - m_glideFrom;
    SetPosition(static_cast<int>(m_glideFrom + t * span / m_glideDuration));
}
