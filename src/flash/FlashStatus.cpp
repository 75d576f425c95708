/*
 * Looks for each failure code in a fixed order of rank, so statuses {NotFound, Failed} give
 * Failed, and an empty list gives Done.
 */
#include "FlashStatus.h"

#include "ExitStatus.h"

int CombinedFlashStatus(const std::vector<int>& statuses)
{
    for (ExitStatus wanted :
         {ExitStatus::Usage, ExitStatus::Interrupted, ExitStatus::Failed,
          ExitStatus::SettingsMissing, ExitStatus::PortNotOpened, ExitStatus::NotFound})
        for (int status : statuses)
            if (status == ExitCode(wanted))
                return status;
    return ExitCode(ExitStatus::Done);
}
