// The retry loop around a module load and the throughput line of the
// programmer pages.
#include "CUpgradeStep.h"

#include <wx/defs.h>

int CUpgradeStep::AskRetry(const wxString&)
{
    return wxCANCEL; // TODO(retry)
}

void CUpgradeStep::UpgradeWithRetry(const wxString&, int)
{
    // TODO(retry)
}

void CUpgradeStep::StartTransfer()
{
    // TODO(throughput)
}

void CUpgradeStep::ReportTransfer(uint64_t, uint64_t)
{
    // TODO(throughput)
}

void CUpgradeStep::EndTransfer()
{
    // TODO(throughput)
}
