// The part of the command line that shows a window: kept in the GUI library so
// that the option walk itself needs no more than wxBase.
#include "CUpgradeSetup.h"

#include "CommandLineHelpDialog.h"

#include <cstdio>

bool CUpgradeSetup::ParseCommandLine(int argc, const wxChar* const* argv)
{
    switch (ApplyCommandLine(argc, argv))
    {
    case CommandLineOutcome::Go:
        return true;
    case CommandLineOutcome::Help:
    {
        CommandLineHelpDialog help;
        help.ShowModal();
        return false;
    }
    case CommandLineOutcome::Refused:
        std::fprintf(stderr, "rxx4-loader: %s\n",
                     static_cast<const char*>(m_commandLineRefusal.utf8_str()));
        std::fflush(stderr);
        break;
    }
    return false;
}
