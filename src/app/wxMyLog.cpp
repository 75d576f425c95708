#include "wxMyLog.h"

#include "TranslatedMessageBox.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
const wxChar* const TIMESTAMP_PATTERN = wxT("[%Y-%m-%d %H:%M:%S]");

wxString ErrnoText(int err)
{
    return wxString::FromUTF8(std::strerror(err)).Lower();
}

wxString AbsolutePath(const wxString& path)
{
    wxFileName name(path);
    name.MakeAbsolute();
    return name.GetFullPath();
}
} // namespace

wxMyLog::wxMyLog(wxWindow* parent, const wxString& path) : wxMyLog(parent, OpenSomewhere(path)) {}

wxMyLog::wxMyLog(wxWindow* parent, const Opened& opened)
    : wxLogStderr(opened.file != nullptr ? opened.file->fp() : nullptr),
      m_parent(std::make_shared<wxWeakRef<wxWindow>>(parent)), m_file(opened.file),
      m_path(opened.path), m_placeNote(opened.note)
{
    wxLog::SetTimestamp(TIMESTAMP_PATTERN);
}

wxMyLog::~wxMyLog()
{
    delete m_file;
}

wxString wxMyLog::StateFolder()
{
    wxString base;
    // Only an absolute XDG_STATE_HOME counts; a relative one is to be ignored.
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

wxMyLog::Opened wxMyLog::OpenSomewhere(const wxString& path)
{
    Opened opened;
    wxString why;
    opened.file = OpenLogFile(path, why);
    if (opened.file != nullptr)
    {
        opened.path = AbsolutePath(path);
        return opened;
    }

    const wxFileName wanted(AbsolutePath(path));
    const wxString refused = wxString::Format("cannot write %s in %s: %s", wanted.GetFullName(),
                                              wanted.GetPath(wxPATH_GET_VOLUME), why);
    const wxString folder = StateFolder();
    wxString fallbackWhy = "neither XDG_STATE_HOME nor HOME is set";
    if (!folder.empty())
    {
        bool made = false;
        {
            // A folder that cannot be made shows as the file's open failing.
            wxLogNull quiet;
            made = wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        }
        const wxString fallback = wxFileName(folder, wanted.GetFullName()).GetFullPath();
        opened.file = made ? OpenLogFile(fallback, fallbackWhy) : nullptr;
        if (opened.file != nullptr)
        {
            opened.path = fallback;
            opened.note = wxString::Format("log file: %s (%s)", fallback, refused);
            std::fprintf(stderr, "rxx4-loader: %s; the log is in %s\n",
                         static_cast<const char*>(refused.utf8_str()),
                         static_cast<const char*>(fallback.utf8_str()));
            return opened;
        }
        fallbackWhy = made ? wxString::Format("%s: %s", fallback, fallbackWhy)
                           : wxString::Format("cannot make %s", folder);
    }
    opened.note = wxString::Format("no log file (%s, nor %s): the log goes to standard error",
                                   refused, fallbackWhy);
    std::fprintf(stderr, "rxx4-loader: %s\n", static_cast<const char*>(opened.note.utf8_str()));
    return opened;
}

wxFFile* wxMyLog::OpenLogFile(const wxString& path, wxString& why)
{
    // Opened here rather than by wxFFile, whose failure would reach the user as
    // the toolkit's raw message box.
    std::FILE* fp = std::fopen(path.fn_str(), "a");
    if (fp == nullptr)
    {
        why = ErrnoText(errno);
        return nullptr;
    }
    wxFFile* file = new wxFFile(fp);
    // An empty line between the previous run and this one.
    if (file->Length() > 0)
    {
        file->Write(wxT("\n"));
        file->Flush();
    }
    return file;
}

void wxMyLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    {
        wxCriticalSectionLocker lock(m_lineLock);
        wxLogStderr::DoLogRecord(level, msg, info);
    }
    if (level == wxLOG_Error)
        ShowErrorBox(msg);
}

void wxMyLog::ShowErrorBox(const wxString& msg)
{
    if (wxThread::IsMain())
    {
        TranslatedMessageBox(msg, _("Error"), wxOK | wxICON_ERROR, m_parent->get());
        return;
    }
    // Windows belong to the GUI thread: the worker's line is written, the box
    // follows there.
    if (wxTheApp == nullptr)
        return;
    const wxString text = msg.Clone();
    std::shared_ptr<wxWeakRef<wxWindow>> parent = m_parent;
    wxTheApp->CallAfter(
        [parent, text]
        { TranslatedMessageBox(text, _("Error"), wxOK | wxICON_ERROR, parent->get()); });
}
