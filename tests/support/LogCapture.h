#pragma once

// Collects the texts of log messages as logged (without a time stamp). LogLines
// takes them from any thread (install it where a test needs it, for example as
// a worker log's target); LogCapture is also the active log target while it
// lives, so it gets what the test's own thread logs.

#include <wx/log.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace rxx4test
{

class LogLines : public wxLog
{
public:
    // The lines so far, in order.
    std::vector<wxString> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }
    // The first and the last n lines (fewer when there are fewer).
    std::vector<wxString> First(size_t n) const
    {
        const std::vector<wxString> lines = Lines();
        return {lines.begin(), lines.begin() + static_cast<long>(std::min(n, lines.size()))};
    }
    std::vector<wxString> Last(size_t n) const
    {
        const std::vector<wxString> lines = Lines();
        return {lines.end() - static_cast<long>(std::min(n, lines.size())), lines.end()};
    }
    // Whether a line equals line.
    bool Has(const wxString& line) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    }
    // Whether a line contains fragment.
    bool Contains(const wxString& fragment) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const wxString& l) { return l.Contains(fragment); });
    }
    // Forgets the lines so far.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.clear();
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(msg);
    }

private:
    mutable std::mutex m_lock;
    std::vector<wxString> m_lines;
};

class LogCapture : public LogLines
{
public:
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    wxLog* m_previous = nullptr;
};

// The lines of a log as plain strings, for comparing them in one expectation.
inline std::vector<std::string> Texts(const std::vector<wxString>& lines)
{
    std::vector<std::string> texts;
    for (const wxString& line : lines)
        texts.push_back(line.ToStdString());
    return texts;
}

} // namespace rxx4test
