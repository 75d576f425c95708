/*
 * Stands in for the user and the running event loop: PumpUntil dispatches events by hand while a
 * test waits, and BoxRecorder answers message boxes before they show.
 */
#include "AppTestSupport.h"

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>

wxString ReadFile(const wxString& path)
{
    wxFFile file(path, "rb");
    wxString content;
    if (file.IsOpened())
        file.ReadAll(&content);
    return content;
}

wxString ScratchFile(const wxString& name)
{
    // Inside the run's scratch directory, which main removes at the end.
    std::string pattern(wxString(g_startDirectory + "/log-test-XXXXXX").utf8_str());
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (mkdtemp(&pattern[0]) == nullptr)
        return wxString();
    return wxString::FromUTF8(pattern.c_str()) + "/" + name;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    wxStopWatch clock;
    for (;;)
    {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        if (done())
            return true;
        // Asked once more at the deadline, so a condition that has just come true still counts.
        if (clock.Time() >= timeoutMs)
            return done();
        wxMilliSleep(2);
    }
}

int BoxRecorder::Enter(wxDialog* dialog)
{
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    // wxID_NONE lets a dialog of another kind open normally.
    if (box == nullptr)
        return wxID_NONE;
    m_boxes.push_back(
        {box->GetCaption(), box->GetMessage(), box->GetMessageDialogStyle(), wxThread::IsMain()});
    return wxID_OK;
}
