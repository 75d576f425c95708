#include "wxMyLog.h"

#include "TranslatedMessageBox.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/msgdlg.h>

#include <cstdio>

namespace
{
const wxChar* const TIMESTAMP_PATTERN = wxT("[%Y-%m-%d %H:%M:%S]");
} // namespace

wxMyLog::wxMyLog(wxWindow* parent, const wxString& path)
    : wxMyLog(parent, LogFile::Open(path, "rxx4-loader"))
{
}

wxMyLog::wxMyLog(wxWindow* parent, const LogFile::Opened& opened)
    : wxLogStderr(opened.file), m_parent(std::make_shared<wxWeakRef<wxWindow>>(parent)),
      m_opened(opened), m_path(opened.path), m_placeNote(opened.note)
{
    wxLog::SetTimestamp(TIMESTAMP_PATTERN);
}

wxMyLog::~wxMyLog()
{
    if (m_opened.file != nullptr)
        std::fclose(m_opened.file);
}

void wxMyLog::DoLogText(const wxString& msg)
{
    // Narrow text, as the standard error logger writes it.
    // Named: the buffer may point into the text rather than own a copy.
    const wxString text = msg + wxT("\n");
    const wxScopedCharBuffer line = text.mb_str(wxConvWhateverWorks);
    if (!LogFile::Write(m_opened, line.data(), line.length(), "rxx4-loader"))
        return;
    // The file took no more lines: the log goes on elsewhere and says why.
    // (The note of the open, GetPlaceNote, stays: it is not to be logged twice.)
    m_path = m_opened.path;
    const wxString noteText =
        wxDateTime::Now().Format(TIMESTAMP_PATTERN) + wxT(": ") + m_opened.note + wxT("\n");
    const wxScopedCharBuffer note = noteText.mb_str(wxConvWhateverWorks);
    LogFile::Write(m_opened, note.data(), note.length(), "rxx4-loader");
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
