#pragma once

// The file logger: appends every log message of the run to "log.txt" in the
// working directory, one line each, "[YYYY-MM-DD hh:mm:ss]: message", flushed
// at once; runs in a non-empty file are separated by one empty line. Messages
// of the error level are also shown in an error box.
//
// Threads: a record may come from any thread (the GUI thread through the log
// window chain, workers through CWorkerLog); each line is written and flushed
// on the calling thread, one line at a time. Error boxes are shown on the GUI
// thread: at once there, and handed over to it from a worker.

#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>

class wxMyLog : public wxLogStderr
{
public:
    // parent: parent of the error boxes (the wizard dialog), or null. Opens
    // path for appending (when it cannot be opened, the toolkit reports it and
    // the lines go to the standard error stream), writes the run separator if
    // the file holds data, and sets the process-wide timestamp pattern. GUI thread.
    explicit wxMyLog(wxWindow* parent, const wxString& path = wxT("log.txt"));
    // Closes the file.
    ~wxMyLog() override;

    // Whether the log file is open.
    bool IsFileOpen() const { return m_file != nullptr && m_file->IsOpened(); }

protected:
    // Writes the line (base logger), then shows an error box for the error level.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxMyLog(wxWindow* parent, wxFFile* file);
    // Opens path in append mode and writes the separator; null if it fails.
    static wxFFile* OpenLogFile(const wxString& path);
    void ShowErrorBox(const wxString& msg);

    // Tracks the dialog (GUI thread only), so that a box handed over late finds
    // it gone rather than dangling; shared with the hand-overs.
    std::shared_ptr<wxWeakRef<wxWindow>> m_parent;
    wxFFile* m_file;
    wxCriticalSection m_lineLock; // one line at a time on the stream
};
