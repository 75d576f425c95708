#pragma once

// Helpers shared by the application tests.

#include <wx/modalhook.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class wxDialog;

// The scratch working directory in which the application object started.
extern wxString g_startDirectory;

// How the start-up showed the agreement (main.cpp accepts it in the user's place).
struct StartupAgreement
{
    int shown = 0;
    bool hadParent = false;
};
extern StartupAgreement g_startupAgreement;

// The whole content of a file ("" when it cannot be read).
wxString ReadFile(const wxString& path);
// A fresh path in a fresh directory inside the scratch directory (the file does not exist).
wxString ScratchFile(const wxString& name);

// Dispatches pending events until done() or timeoutMs; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Answers every message box in place of the user and records it.
class BoxRecorder : public wxModalDialogHook
{
public:
    BoxRecorder() { Register(); }
    ~BoxRecorder() override { Unregister(); }

    struct Box
    {
        wxString caption;
        wxString message;
        long style;
        bool onGuiThread;
    };
    std::vector<Box> m_boxes;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};
