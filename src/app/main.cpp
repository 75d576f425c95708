// The program's entry point: the toolkit creates the application object and runs it.

#include "upgradeApp.h"

wxIMPLEMENT_APP(upgradeApp);
