// Module files from a command line, into the setup's catalogues.
#include "ModuleFiles.h"

#include "CUnitSettings.h"
#include "CUpgradeSetup.h"
#include "LogText.h"
#include "SettingsBackup.h"

#include <wx/filename.h>

namespace
{

bool LoadInto(CUpgradeData& data, const wxString& option, const wxString& path, int image,
              wxString& error)
{
    if (data.LoadFile(path, image))
        return true;
    const wxString why =
        data.GetLoadError().empty() ? wxString(wxS("cannot be used")) : data.GetLoadError();
    error = wxString::Format(wxS("module file for %s refused: %s %s"), option, LogText(path), why);
    return false;
}

} // namespace

bool LoadMainModuleFile(CUpgradeSetup& setup, const wxString& option, const wxString& path,
                        const wxString* config, const wxString& configOption, wxString& error,
                        const CUpgradeSetup* loaded)
{
    if (loaded != nullptr)
        setup.m_mcuData.ShareFileImages(loaded->m_mcuData);
    else if (!LoadInto(setup.m_mcuData, option, path, 0, error))
        return false;
    if (config != nullptr)
    {
        if (!setup.m_selected.ParseHardwareConfig(*config) ||
            !setup.m_mcuData.SetHardwareConfig(setup.m_selected.m_hardwareConfig))
        {
            error = wxString::Format(wxS("configuration word for %s refused: %s is not eight "
                                         "hexadecimal digits"),
                                     configOption, LogText(*config));
            return false;
        }
    }
    else
    {
        // Byte for byte: the word the file carries stays.
        setup.m_mcuData.SetHardwareConfig(CUpgradeDataMCU::NoHardwareConfig);
    }
    setup.m_loadModule[MODULE_MAIN] = true;
    setup.m_programFromFile = true;
    return true;
}

bool LoadDspModuleFiles(CUpgradeSetup& setup, const wxString& option, const wxString& master,
                        const wxString& slaveOption, const wxString& slave, wxString& error,
                        const CUpgradeSetup* loaded)
{
    if (loaded != nullptr)
        setup.m_dspData.ShareFileImages(loaded->m_dspData);
    else if (!LoadInto(setup.m_dspData, option, master, 0, error) ||
             (!slave.empty() && !LoadInto(setup.m_dspData, slaveOption, slave, 1, error)))
        return false;
    if (setup.m_dspData.GetImageCount() == 0)
    {
        error = wxString::Format(wxS("module files for %s refused: no DSP image in them"), option);
        return false;
    }
    setup.m_loadModule[MODULE_DSP] = true;
    setup.m_programFromFile = true;
    return true;
}

bool LoadVideoModuleFile(CUpgradeSetup& setup, const wxString& option, bool hx400,
                         const wxString& path, wxString& error, const CUpgradeSetup* loaded)
{
    if (loaded != nullptr && hx400)
        setup.m_zn782Data.ShareFileImages(loaded->m_zn782Data);
    else if (loaded != nullptr)
        setup.m_zn782mData.ShareFileImages(loaded->m_zn782mData);
    else
    {
        CUpgradeData& data = hx400 ? static_cast<CUpgradeData&>(setup.m_zn782Data)
                                   : static_cast<CUpgradeData&>(setup.m_zn782mData);
        if (!LoadInto(data, option, path, 0, error))
            return false;
    }
    setup.m_selected.m_videoBoard = hx400 ? VIDEO_BOARD_HX400 : VIDEO_BOARD_HX450;
    setup.m_loadModule[MODULE_VIDEO_MCU] = true;
    setup.m_programFromFile = true;
    return true;
}

bool CheckRestoreSettingsFile(const wxString& option, const wxString& path, wxString& error)
{
    wxString why;
    CUnitSettings scratch;
    int count = 0;
    if (!wxFileName::Exists(path))
        why = wxS("no such file");
    else if (wxFileName::DirExists(path))
        why = wxS("is a folder");
    else if (!wxFileName::FileExists(path))
        why = wxS("is not a regular file");
    else if (!wxFileName::IsFileReadable(path))
        why = wxS("cannot be read (permission denied)");
    else if (wxFileName::GetSize(path) > wxULongLong(SettingsBackup::kMaxFileBytes))
        why = wxS("is larger than a settings backup can be");
    else if (!SettingsBackup::Read(path, scratch, count))
        why = wxS("is not a settings backup");
    else if (count <= 0)
        why = wxS("holds no setting");
    if (why.empty())
        return true;
    error =
        wxString::Format(wxS("settings file for %s refused: %s %s"), option, LogText(path), why);
    return false;
}
