#include "CFlashLog.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstring>

namespace
{

wxString ErrnoText(int err)
{
    return wxString::FromUTF8(std::strerror(err)).Lower();
}

// Opens path for appending, with an empty line after an earlier run's lines.
std::FILE* OpenLogFile(const wxString& path, wxString& why)
{
    std::FILE* file = std::fopen(path.fn_str(), "a");
    if (file == nullptr)
    {
        why = ErrnoText(errno);
        return nullptr;
    }
    if (std::ftell(file) > 0 || (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) > 0))
    {
        std::fputs("\n", file);
        std::fflush(file);
    }
    return file;
}

// The folder for the log when the working directory cannot take it.
wxString StateFolder()
{
    wxString base;
    if (!wxGetEnv("XDG_STATE_HOME", &base) || base.empty() || !wxIsAbsolutePath(base))
    {
        wxString home;
        if (!wxGetEnv("HOME", &home) || home.empty())
            return wxString();
        base = wxFileName(home, "").GetPathWithSep() + ".local/state";
    }
    wxFileName folder(base, "");
    folder.AppendDir("rxx4-loader");
    return folder.GetPath();
}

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

CFlashLog::CFlashLog()
{
    const wxString name = "log.txt";
    wxFileName wanted(name);
    wanted.MakeAbsolute();
    wxString why;
    m_file = OpenLogFile(name, why);
    if (m_file != nullptr)
        m_path = wanted.GetFullPath();
    else
    {
        const wxString refused = wxString::Format("cannot write %s in %s: %s", wanted.GetFullName(),
                                                  wanted.GetPath(), why);
        const wxString folder = StateFolder();
        wxString fallbackWhy = "neither XDG_STATE_HOME nor HOME is set";
        if (!folder.empty())
        {
            bool made = false;
            {
                wxLogNull quiet;
                made = wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
            }
            const wxString fallback = wxFileName(folder, name).GetFullPath();
            m_file = made ? OpenLogFile(fallback, fallbackWhy) : nullptr;
            if (m_file != nullptr)
            {
                m_path = fallback;
                m_placeNote = wxString::Format("log file: %s (%s)", fallback, refused);
                std::fprintf(stderr, "rxx4-flash: %s; the log is in %s\n",
                             static_cast<const char*>(refused.utf8_str()),
                             static_cast<const char*>(fallback.utf8_str()));
            }
            else
                fallbackWhy = made ? wxString::Format("%s: %s", fallback, fallbackWhy)
                                   : wxString::Format("cannot make %s", folder);
        }
        if (m_file == nullptr)
        {
            m_placeNote = wxString::Format(
                "no log file (%s, nor %s): the log goes to standard error", refused, fallbackWhy);
            std::fprintf(stderr, "rxx4-flash: %s\n",
                         static_cast<const char*>(m_placeNote.utf8_str()));
        }
    }
    delete wxLog::SetActiveTarget(this);
}

CFlashLog::~CFlashLog()
{
    if (wxLog::GetActiveTarget() == this)
        wxLog::SetActiveTarget(nullptr);
    if (m_file != nullptr)
        std::fclose(m_file);
}

void CFlashLog::WriteLine(const wxString& text)
{
    // The time stamp too is made under the lock: the C library's time zone
    // state, which the local time reads, is shared by every worker.
    std::lock_guard<std::mutex> lock(m_lock);
    const wxString line = wxDateTime::Now().Format("[%Y-%m-%d %H:%M:%S]: ") + text + "\n";
    const wxScopedCharBuffer bytes = line.utf8_str();
    std::FILE* out = m_file != nullptr ? m_file : stderr;
    std::fwrite(bytes.data(), 1, bytes.length(), out);
    std::fflush(out);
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
