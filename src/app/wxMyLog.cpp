#include "wxMyLog.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

namespace
{
const wxChar* const TIMESTAMP_PATTERN = wxT("[%Y-%m-%d %H:%M:%S]");
}

wxMyLog::wxMyLog(wxWindow* parent, const wxString& path) : wxMyLog(parent, OpenLogFile(path)) {}

wxMyLog::wxMyLog(wxWindow* parent, wxFFile* file)
    : wxLogStderr(file != nullptr ? file->fp() : nullptr),
      m_parent(std::make_shared<wxWeakRef<wxWindow>>(parent)), m_file(file)
{
    wxLog::SetTimestamp(TIMESTAMP_PATTERN);
}

wxMyLog::~wxMyLog()
{
    delete m_file;
}

wxFFile* wxMyLog::OpenLogFile(const wxString& path)
{
    wxFFile* file = new wxFFile(path, wxT("a"));
    if (!file->IsOpened())
    {
        delete file;
        return nullptr;
    }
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
        wxMessageBox(msg, _("Error"), wxOK | wxICON_ERROR, m_parent->get());
        return;
    }
    // Windows belong to the GUI thread: the worker's line is written, the box
    // follows there.
    if (wxTheApp == nullptr)
        return;
    const wxString text = msg.Clone();
    std::shared_ptr<wxWeakRef<wxWindow>> parent = m_parent;
    wxTheApp->CallAfter([parent, text]
                        { wxMessageBox(text, _("Error"), wxOK | wxICON_ERROR, parent->get()); });
}
