// Module files from a command line, into the setup's catalogues.
#include "ModuleFiles.h"

#include "CUnitSettings.h"
#include "CUpgradeSetup.h"
#include "LogText.h"
#include "SettingsBackup.h"
#include "Sha256.h"
#include "TextFileLines.h"

#include <wx/filename.h>

namespace
{

// Tries one file in one image slot of a catalogue: 0 for a module's sole file or the DSP master, 1
// for the DSP slave. error is written only on failure, so a caller may pass the same string
// through several calls.
bool LoadInto(CUpgradeData& data, const wxString& option, const wxString& path, int image,
              wxString& error)
{
    if (data.LoadFile(path, image))
        return true;
    // The catalogue may refuse a file without leaving a reason; the stand-by text keeps the line
    // from ending after the path.
    const wxString why =
        data.GetLoadError().empty() ? wxString(wxS("cannot be used")) : data.GetLoadError();
    error = wxString::Format(wxS("module file for %s refused: %s %s"), option, LogText(path), why);
    return false;
}

// The file a module was loaded from, for the service record: its path and
// its SHA-256, read again right after the catalogue took it. A file that
// cannot be read again keeps its path without a digest.
void NoteSource(CUpgradeSetup& setup, int kind, const wxString& path)
{
    std::string hex;
    wxString why;
    // A failed digest does not fail the load: why is dropped and hex emptied, so the record never
    // carries a partial digest.
    if (!Sha256OfFile(path, CTextFileLines::kMaxFileBytes, hex, why))
        hex.clear();
    // Entries are appended in call order, which is why each loader clears its module's list first.
    setup.m_moduleFiles[kind].push_back({path, wxString::FromUTF8(hex.c_str())});
}

} // namespace

bool LoadMainModuleFile(CUpgradeSetup& setup, const wxString& option, const wxString& path,
                        const wxString* config, const wxString& configOption, wxString& error,
                        const CUpgradeSetup* loaded)
{
    // Cleared before anything can fail: a repeated option replaces the earlier entry, and a
    // refused file leaves none.
    setup.m_moduleFiles[MODULE_MAIN].clear();
    if (loaded != nullptr)
    {
        // Nothing is read or hashed here; the file list with its digests is copied from the setup
        // that did so.
        setup.m_mcuData.ShareFileImages(loaded->m_mcuData);
        setup.m_moduleFiles[MODULE_MAIN] = loaded->m_moduleFiles[MODULE_MAIN];
    }
    else if (!LoadInto(setup.m_mcuData, option, path, 0, error))
        return false;
    else
        NoteSource(setup, MODULE_MAIN, path);
    if (config != nullptr)
    {
        // The order matters: the second call takes the word from m_selected, where the parse puts
        // it.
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
    // Reached only when file and configuration word were both accepted. ApplyCommandLine later
    // reads m_programFromFile to refuse a settings restore in the same run.
    setup.m_loadModule[MODULE_MAIN] = true;
    setup.m_programFromFile = true;
    return true;
}

bool LoadDspModuleFiles(CUpgradeSetup& setup, const wxString& option, const wxString& master,
                        const wxString& slaveOption, const wxString& slave, wxString& error,
                        const CUpgradeSetup* loaded)
{
    setup.m_moduleFiles[MODULE_DSP].clear();
    if (loaded != nullptr)
    {
        // Master and slave images come over together, and the copied list keeps its empty first
        // entry when the master was "NULL".
        setup.m_dspData.ShareFileImages(loaded->m_dspData);
        setup.m_moduleFiles[MODULE_DSP] = loaded->m_moduleFiles[MODULE_DSP];
    }
    else if (!LoadInto(setup.m_dspData, option, master, 0, error) ||
             (!slave.empty() && !LoadInto(setup.m_dspData, slaveOption, slave, 1, error)))
        return false;
    else
    {
        // "NULL" names no master file (only the slave is loaded): its place
        // stays empty, so that the slave's is always the second.
        if (master.IsSameAs(wxS("null"), false))
            setup.m_moduleFiles[MODULE_DSP].push_back({});
        else
            NoteSource(setup, MODULE_DSP, master);
        // With master "NULL" and slave "s.txt" the list is an empty entry, then s.txt; without a
        // slave it has one entry.
        if (!slave.empty())
            NoteSource(setup, MODULE_DSP, slave);
    }
    // Accepted files are not enough: "NULL" without a slave names no image at all. Shared images
    // pass through this test too.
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
    // Both video options use this one list, so the later of the two on a command line decides what
    // it holds.
    setup.m_moduleFiles[MODULE_VIDEO_MCU].clear();
    if (loaded != nullptr && hx400)
        setup.m_zn782Data.ShareFileImages(loaded->m_zn782Data);
    else if (loaded != nullptr)
        setup.m_zn782mData.ShareFileImages(loaded->m_zn782mData);
    else
    {
        // The two catalogues are different classes; the casts give the conditional one common
        // type, a reference to their base.
        CUpgradeData& data = hx400 ? static_cast<CUpgradeData&>(setup.m_zn782Data)
                                   : static_cast<CUpgradeData&>(setup.m_zn782mData);
        if (!LoadInto(data, option, path, 0, error))
            return false;
        NoteSource(setup, MODULE_VIDEO_MCU, path);
    }
    if (loaded != nullptr)
        setup.m_moduleFiles[MODULE_VIDEO_MCU] = loaded->m_moduleFiles[MODULE_VIDEO_MCU];
    // A ZN782M file sets HX450 even when it is meant for an HX420, since the file option does not
    // tell these boards apart.
    setup.m_selected.m_videoBoard = hx400 ? VIDEO_BOARD_HX400 : VIDEO_BOARD_HX450;
    setup.m_loadModule[MODULE_VIDEO_MCU] = true;
    setup.m_programFromFile = true;
    return true;
}

bool CheckRestoreSettingsFile(const wxString& option, const wxString& path, wxString& error)
{
    wxString why;
    // Receives the parsed settings and is thrown away; only count matters, and no setup is
    // touched.
    CUnitSettings scratch;
    int count = 0;
    // The first test that fails gives the reason, so the order runs from general to particular: a
    // folder also exists, and the size is checked before the contents are read. A file of exactly
    // kMaxFileBytes still passes. count is looked at only after a successful Read.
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
    // An empty why means that every test passed; error is then left as the caller had it.
    if (why.empty())
        return true;
    error =
        wxString::Format(wxS("settings file for %s refused: %s %s"), option, LogText(path), why);
    return false;
}
