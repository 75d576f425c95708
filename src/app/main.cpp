// The program's entry point: the toolkit creates the application object and runs it.

#include "upgradeApp.h"

#include <cstdlib>

wxIMPLEMENT_APP_NO_MAIN(upgradeApp);

int main(int argc, char** argv)
{
#ifdef __WXGTK__
    // The program draws no 3-D: without this GTK probes the OpenGL driver when
    // it opens the display, which on a machine that renders in software loads
    // some 50 MiB of compiler libraries and costs a tenth of a second of CPU.
    // A user's own setting wins.
    setenv("GDK_GL", "disable", 0);
#endif
    return wxEntry(argc, argv);
}
