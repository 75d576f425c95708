/*
 * Clears the run's state for a new search and picks the firmware images for the chosen build.
 * Reset keeps the port and the command-line choices. PrepareUpgradeSelection needs the build name,
 * configuration word and board indexes already in m_selected, and writes the catalogues' versions
 * back there.
 */
#include "CUpgradeSetup.h"

#include "CComPort.h"

#include <wx/time.h>

CUpgradeSetup::CUpgradeSetup()
    : m_logSettings(false), m_fast(false), m_auto(false), m_programFromFile(false), m_port(nullptr),
      m_recoveryMode(false), m_buildChangeRequired(false), m_loadModule{}, m_mainLoaded(false),
      m_settingsToRestore(-1), m_settingsConfirmed(-1), m_jobStartedMs(0), m_jobRecorded(false)
{
    Reset();
}

CUpgradeSetup::~CUpgradeSetup()
{
    // Needs the full CComPort type, which the header only declares, so that its destructor runs;
    // null is fine here.
    delete m_port;
    m_port = nullptr;
}

void CUpgradeSetup::Reset()
{
    m_recoveryMode = false;
    m_buildChangeRequired = false;
    m_mainLoaded = false;
    m_detected.Clear();
    m_selected.Clear();
    m_serialNumber.clear();
    m_settings.ResetToDefaults();
    m_settingsToRestore = -1;
    m_settingsConfirmed = -1;
    m_settingsBackupFile.clear();
    m_earlierBackupFile.clear();
    m_jobStartedMs = wxGetUTCTimeMillis().GetValue();
    m_jobRecorded = false;
    m_firstRead.Clear();
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        m_loadModule[kind] = false;
        m_moduleResult[kind].clear();
    }
}

namespace
{

// Catalogue versions are null when nothing is selected.
wxString VersionText(const wxChar* version)
{
    return version != nullptr ? wxString(version) : wxString();
}

} // namespace

bool CUpgradeSetup::PrepareUpgradeSelection()
{
    // The build is selected first; if that fails, the configuration word is not applied.
    if (!m_mcuData.SelectBuild(m_selected.m_build) ||
        !m_mcuData.SetHardwareConfig(m_selected.m_hardwareConfig))
        return false;

    // A unit in recovery mode gets its main firmware only; the other modules are
    // loaded in a later run once the unit answers normally again.
    if (m_recoveryMode)
        return true;

    if (!m_dspData.SelectEntry(m_selected.m_dspBoard))
        return false;

    // Reached only after both selections succeeded, so on false or in recovery mode m_selected
    // keeps its earlier versions.
    m_selected.m_mainVersion = VersionText(m_mcuData.GetVersion());
    m_selected.m_dspVersion = VersionText(m_dspData.GetVersion());
    // Any other video board leaves m_videoVersion as it was.
    if (m_selected.m_videoBoard == VIDEO_BOARD_HX400)
        m_selected.m_videoVersion = VersionText(m_zn782Data.GetVersion());
    else if (m_selected.m_videoBoard == VIDEO_BOARD_HX420 ||
             m_selected.m_videoBoard == VIDEO_BOARD_HX450)
        m_selected.m_videoVersion = VersionText(m_zn782mData.GetVersion());
    return true;
}
