/*
 * Decides from the setup's fields alone which module loads a run needs; the two video tests share
 * the MODULE_VIDEO_MCU choice but name different boards, so at most one of them holds for a given
 * setup.
 */
#include "ModuleLoads.h"

#include "CUpgradeSetup.h"

bool MainLoadApplies(const CUpgradeSetup& setup)
{
    return setup.m_loadModule[MODULE_MAIN] || setup.m_buildChangeRequired || setup.m_recoveryMode ||
           !setup.m_restoreSettingsFile.empty();
}

bool DspLoadApplies(const CUpgradeSetup& setup)
{
    return setup.m_loadModule[MODULE_DSP];
}

bool ZN782LoadApplies(const CUpgradeSetup& setup)
{
    return setup.m_selected.m_videoBoard == VIDEO_BOARD_HX400 &&
           setup.m_loadModule[MODULE_VIDEO_MCU];
}

bool ZN782MLoadApplies(const CUpgradeSetup& setup)
{
    return (setup.m_selected.m_videoBoard == VIDEO_BOARD_HX420 ||
            setup.m_selected.m_videoBoard == VIDEO_BOARD_HX450) &&
           setup.m_loadModule[MODULE_VIDEO_MCU];
}
