// The program's entry point: the toolkit creates the application object and runs it.

#include "upgradeApp.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

wxIMPLEMENT_APP_NO_MAIN(upgradeApp);

namespace
{

#ifndef __WXMSW__
bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The program is a window on a graphical display and nothing else: without
// one, a single line says so and how to run it anyway, in place of the
// toolkit's own report.
int NoDisplay(const char* why)
{
    std::fprintf(stderr,
                 "rxx4-loader: %s; it needs a graphical display: run it on a virtual one with "
                 "\"xvfb-run -a rxx4-loader\"\n",
                 why);
    return -1;
}
#endif

// The run after the toolkit has started: OnInit, the event loop, OnExit.
int RunApp()
{
    int status = -1;
    if (wxTheApp->CallOnInit())
    {
        // OnExit only after a start-up that went through, as wxEntry does.
        status = wxTheApp->OnRun();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return status;
}
} // namespace

#ifdef __WXMSW__
// Windows starts a GUI program here; the toolkit reads the command line from
// the system in wide characters, so any file name the user gives survives.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    if (!wxEntryStart(instance, nullptr, nullptr, show))
        return -1;
    return RunApp();
}
#else
int main(int argc, char** argv)
{
#ifdef __WXGTK__
    // The program draws no 3-D: without this GTK probes the OpenGL driver when
    // it opens the display, which on a machine that renders in software loads
    // some 50 MiB of compiler libraries and costs a tenth of a second of CPU.
    // A user's own setting wins.
    setenv("GDK_GL", "disable", 0);
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
        return NoDisplay("no display is set (neither DISPLAY nor WAYLAND_DISPLAY)");
#endif

    // wxEntry, taken apart so that a display that cannot be opened is told
    // in one line of our own.
    bool started = false;
    {
        wxLogNull quiet; // the toolkit's report of the display it could not open
        started = wxEntryStart(argc, argv);
    }
    if (!started)
    {
        const char* display = std::getenv("DISPLAY");
        char why[512];
        std::snprintf(why, sizeof why, "the display \"%s\" cannot be opened",
                      display != nullptr ? display : "");
        return NoDisplay(why);
    }
    return RunApp();
}
#endif
