#pragma once

// Collects the texts of wxLog messages logged on the test's thread while it lives.

#include <wx/log.h>

#include <string>
#include <vector>

namespace rxx4test
{

class LogCapture : public wxLog
{
public:
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }

    const std::vector<wxString>& Lines() const { return m_lines; }
    bool Contains(const wxString& fragment) const
    {
        for (const wxString& l : m_lines)
            if (l.Contains(fragment))
                return true;
        return false;
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        m_lines.push_back(msg);
    }

private:
    wxLog* m_previous = nullptr;
    std::vector<wxString> m_lines;
};

} // namespace rxx4test
