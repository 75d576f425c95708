#include "CThroughput.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>

void CThroughput::Start(Clock::time_point now)
{
    m_started = true;
    m_start = now;
    m_lastText = now;
}

bool CThroughput::Update(uint64_t done, uint64_t total, Clock::time_point now, wxString& text)
{
    if (!m_started || done == 0 || now - m_lastText < std::chrono::milliseconds(kRefreshMs))
        return false;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    if (seconds <= 0)
        return false;
    m_lastText = now;
    const double rate = std::min(static_cast<double>(done) / seconds, kLineBytesPerSecond);
    const uint64_t left = total > done ? total - done : 0;
    m_rate = rate;
    m_secondsLeft = static_cast<double>(left) / rate;
    text = Format(rate, m_secondsLeft);
    return true;
}

wxString CThroughput::Format(double bytesPerSecond, double secondsLeft)
{
    const long whole = secondsLeft > 0 ? static_cast<long>(std::ceil(secondsLeft)) : 0;
    const long hours = whole / 3600;
    const long minutes = whole / 60 % 60;
    const long seconds = whole % 60;
    const wxString time = hours > 0 ? wxString::Format("%ld:%02ld:%02ld", hours, minutes, seconds)
                                    : wxString::Format("%ld:%02ld", minutes, seconds);
    // The program leaves the C library's number format at "C" (log lines and
    // the wire keep their form), so the page's decimal mark comes from the
    // user's language, as its texts do: "11,5 kB/s" in German.
    wxString rate = wxString::Format("%.1f", bytesPerSecond / 1000.0);
    // TRANSLATORS: the decimal mark of numbers shown on the pages ("," in German).
    rate.Replace(wxS("."), wxGETTEXT_IN_CONTEXT("decimal mark", "."));
    // TRANSLATORS: the transfer rate ("11.5") and the time left ("0:12").
    return wxString::Format(_("%s kB/s, %s left"), rate, time);
}
