#include "wxMyLog.h"

#include "TranslatedMessageBox.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <cstdio>

namespace
{
const wxChar* const TIMESTAMP_PATTERN = wxT("[%Y-%m-%d %H:%M:%S]");

// The log file as the toolkit's file object (null when there is none).
wxFFile* AsFFile(std::FILE* file)
{
    return file != nullptr ? new wxFFile(file) : nullptr;
}
} // namespace

wxMyLog::wxMyLog(wxWindow* parent, const wxString& path)
    : wxMyLog(parent, LogFile::Open(path, "rxx4-loader"))
{
}

wxMyLog::wxMyLog(wxWindow* parent, const LogFile::Opened& opened)
    : wxLogStderr(opened.file), m_parent(std::make_shared<wxWeakRef<wxWindow>>(parent)),
      m_file(AsFFile(opened.file)), m_path(opened.path), m_placeNote(opened.note)
{
    wxLog::SetTimestamp(TIMESTAMP_PATTERN);
}

wxMyLog::~wxMyLog()
{
    delete m_file;
}

wxString wxMyLog::StateFolder()
{
    return LogFile::StateFolder();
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
