#include "CFlashLog.h"

#include "LogFile.h"

#include <wx/datetime.h>

namespace
{

// A worker's target: its lines, with its prefix, straight to the file.
class CUnitLog : public wxLog
{
public:
    CUnitLog(CFlashLog& file, const wxString& prefix) : m_file(file), m_prefix(prefix) {}

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        m_file.WriteLine(m_prefix + msg);
    }

private:
    CFlashLog& m_file;
    wxString m_prefix;
};

} // namespace

CFlashLog::CFlashLog(const wxString& named)
{
    if (named.empty())
        m_opened = LogFile::Open("log.txt", "rxx4-flash");
    else if (!LogFile::OpenNamed(named, m_opened, m_openError))
        m_openError = "--log " + named + ": cannot write it: " + m_openError;
    // (The note of the open, GetPlaceNote, stays: it is not to be logged twice.)
    m_path = m_opened.path;
    delete wxLog::SetActiveTarget(this);
}

CFlashLog::~CFlashLog()
{
    if (wxLog::GetActiveTarget() == this)
        wxLog::SetActiveTarget(nullptr);
    if (m_opened.file != nullptr)
        std::fclose(m_opened.file);
}

void CFlashLog::WriteLine(const wxString& text)
{
    // The time stamp too is made under the lock: the C library's time zone
    // state, which the local time reads, is shared by every worker.
    std::lock_guard<std::mutex> lock(m_lock);
    const wxString stamp = wxDateTime::Now().Format("[%Y-%m-%d %H:%M:%S]: ");
    // Named: the buffer may point into the text rather than own a copy.
    const wxString line = stamp + text + "\n";
    const wxScopedCharBuffer bytes = line.utf8_str();
    // -v: the line on standard error as well (unless the log is there already).
    if (m_echo && m_opened.file != nullptr)
    {
        std::fwrite(bytes.data(), 1, bytes.length(), stderr);
        std::fflush(stderr);
    }
    if (!LogFile::Write(m_opened, bytes.data(), bytes.length(), "rxx4-flash"))
        return;
    // The file took no more lines: the log goes on elsewhere and says why.
    m_path = m_opened.path;
    m_placeNote = m_opened.note;
    const wxString noteLine = stamp + m_opened.note + "\n";
    const wxScopedCharBuffer note = noteLine.utf8_str();
    LogFile::Write(m_opened, note.data(), note.length(), "rxx4-flash");
}

void CFlashLog::DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&)
{
    WriteLine(msg);
}

// wxWidgets sets up its per-thread state, shared between threads, the first
// time a thread gets a target of its own; the workers take turns at that.
std::mutex CFlashLog::s_targetLock;

void CFlashLog::AttachUnit(const wxString& prefix)
{
    std::lock_guard<std::mutex> lock(s_targetLock);
    delete wxLog::SetThreadActiveTarget(new CUnitLog(*this, prefix));
}

void CFlashLog::DetachUnit()
{
    std::lock_guard<std::mutex> lock(s_targetLock);
    delete wxLog::SetThreadActiveTarget(nullptr);
}
