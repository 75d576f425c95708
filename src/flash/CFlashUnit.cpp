#include "CFlashUnit.h"

#include "CComPort.h"
#include "CDspProgrammer.h"
#include "CFlashFeedback.h"
#include "CMainMcuRun.h"
#include "CPortSearch.h"
#include "CUnitReader.h"
#include "CUpgradeSetup.h"
#include "CZN782MProgrammer.h"
#include "CZN782Programmer.h"
#include "DefaultSettings.h"
#include "FlashModuleImage.h"
#include "FlashOptions.h"
#include "FlashStop.h"
#include "LoadResults.h"
#include "LogText.h"
#include "ModuleLoads.h"
#include "NameTables.h"
#include "RunWithRetry.h"
#include "SettingsWhereabouts.h"
#include "ShellQuoted.h"
#include "Versions.h"

#include <wx/log.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

bool Stopped()
{
    return FlashStopRequested();
}

bool LoadModuleFile(CUpgradeData& data, const char* option, const std::string& path, int image,
                    std::string& error)
{
    if (data.LoadFile(FromUtf8(path), image))
        return true;
    const wxString why =
        data.GetLoadError().empty() ? wxString("cannot be used") : data.GetLoadError();
    error = std::string("module file for --") + option + " refused: " + path + " " + Utf8(why);
    wxLogMessage("%s", LogText(FromUtf8(error)));
    return false;
}

bool Wants(const FlashOptions& options, const char* module)
{
    return std::find(options.modules.begin(), options.modules.end(), module) !=
           options.modules.end();
}

// The module names of the output and the summary, by module kind.
const char* ModuleName(int kind)
{
    switch (kind)
    {
    case MODULE_MAIN:
        return "main";
    case MODULE_DSP:
        return "dsp";
    default:
        return "video";
    }
}

} // namespace

CFlashUnit::CFlashUnit(int index, const std::string& port, const FlashOptions& options,
                       const CUpgradeSetup& loaded, CFlashReport& report, bool interactive)
    : m_index(index), m_port(port), m_options(options), m_loaded(loaded), m_report(report),
      m_interactive(interactive)
{
    m_summary.port = port.empty() ? "auto" : port;
}

bool CFlashUnit::ApplyOptions(CUpgradeSetup& setup, const FlashOptions& options, std::string& error,
                              const CUpgradeSetup* loaded)
{
    setup.m_fast = options.noSettings;
    setup.m_logSettings = options.logSettings;
    setup.m_restoreSettingsFile = FromUtf8(options.restoreSettings);
    if (!options.model.empty())
    {
        const wxString model = FromUtf8(options.model).Upper();
        if (FindName(model, ModelNames, MODEL_COUNT) < 0)
        {
            error =
                "--model " + options.model + " is not a known model (R224, R514, R516, R534, R544)";
            return false;
        }
        setup.m_forcedModel = model;
    }
    if (!options.mcuFile.empty())
    {
        if (loaded != nullptr)
            setup.m_mcuData.ShareFileImages(loaded->m_mcuData);
        else if (!LoadModuleFile(setup.m_mcuData, "mcu", options.mcuFile, 0, error))
            return false;
        if (!options.videoConfig.empty() &&
            (!setup.m_selected.ParseHardwareConfig(FromUtf8(options.videoConfig)) ||
             !setup.m_mcuData.SetHardwareConfig(setup.m_selected.m_hardwareConfig)))
        {
            error = "--video-config " + options.videoConfig + " refused";
            return false;
        }
        setup.m_loadModule[MODULE_MAIN] = true;
        setup.m_programFromFile = true;
    }
    if (!options.dspMaster.empty())
    {
        if (loaded != nullptr)
            setup.m_dspData.ShareFileImages(loaded->m_dspData);
        else if (!LoadModuleFile(setup.m_dspData, "dsp", options.dspMaster, 0, error) ||
                 (!options.dspSlave.empty() &&
                  !LoadModuleFile(setup.m_dspData, "dsp-slave", options.dspSlave, 1, error)))
            return false;
        if (setup.m_dspData.GetImageCount() == 0)
        {
            error = "module files for --dsp refused: no DSP image in them";
            return false;
        }
        setup.m_loadModule[MODULE_DSP] = true;
        setup.m_programFromFile = true;
    }
    const bool hx400 = !options.hx400File.empty();
    if (hx400 || !options.hx450File.empty())
    {
        if (loaded != nullptr && hx400)
            setup.m_zn782Data.ShareFileImages(loaded->m_zn782Data);
        else if (loaded != nullptr)
            setup.m_zn782mData.ShareFileImages(loaded->m_zn782mData);
        else
        {
            CUpgradeData& data = hx400 ? static_cast<CUpgradeData&>(setup.m_zn782Data)
                                       : static_cast<CUpgradeData&>(setup.m_zn782mData);
            if (!LoadModuleFile(data, hx400 ? "hx400" : "hx450",
                                hx400 ? options.hx400File : options.hx450File, 0, error))
                return false;
        }
        setup.m_selected.m_videoBoard = hx400 ? VIDEO_BOARD_HX400 : VIDEO_BOARD_HX450;
        setup.m_loadModule[MODULE_VIDEO_MCU] = true;
        setup.m_programFromFile = true;
    }
    return true;
}

void CFlashUnit::Run()
{
    CUpgradeSetup setup;
    std::string error;
    int status = 0;
    if (!ApplyOptions(setup, m_options, error, &m_loaded))
        status = 2; // checked before the workers start; kept for safety
    else
        status = RunJob(setup);
    Finish(setup, status);
}

int CFlashUnit::RunJob(CUpgradeSetup& setup)
{
    setup.m_portName = FromUtf8(m_port);
    {
        CPortSearch search(setup, [] { return Stopped(); });
        const bool found = search.Run();
        if (Stopped())
            return 5;
        if (!found)
        {
            // A named port that would not open is no unit that stayed silent:
            // say why, and what fixes it.
            if (!m_port.empty() && !setup.m_portOpenFailures.empty())
            {
                const CUpgradeSetup::PortOpenFailure& failure = setup.m_portOpenFailures.front();
                m_report.PortError(m_index, Utf8(failure.port), Utf8(failure.reason));
                m_summary.reached = "port cannot be opened";
                return kStatusPortNotOpened;
            }
            wxLogMessage("no unit was found");
            m_summary.reached = "no unit found";
            return 3;
        }
    }
    m_summary.port = Utf8(setup.m_portName);
    if (!ReadIdentity(setup, false))
        return Stopped() ? 5 : 3;

    m_report.Detected(m_index, IdentityRead(setup));
    m_summary.reached = "detected";
    if (m_options.detect)
        return 0;

    ChooseModules(setup, false);
    return LoadModules(setup);
}

bool CFlashUnit::ReadIdentity(CUpgradeSetup& setup, bool secondPass)
{
    if (secondPass)
    {
        const wxString model = setup.m_detected.m_model;
        setup.m_detected.Clear();
        setup.m_detected.SetModel(model);
    }
    const CUnitReader::Result read =
        CUnitReader(setup, *setup.m_port, nullptr, [] { return Stopped(); }).Read();
    if (read == CUnitReader::Result::PortLost)
    {
        wxLogMessage("no unit was found");
        m_summary.reached = "no unit found";
        return false;
    }
    return read == CUnitReader::Result::Read;
}

void CFlashUnit::ChooseModules(CUpgradeSetup& setup, bool mainDone)
{
    CBuildInfo& selected = setup.m_selected;
    const CBuildInfo& detected = setup.m_detected;
    if (setup.m_recoveryMode)
    {
        // The boot ROM cannot tell the model: --model names it (default R514),
        // with the first video board and tuner the model allows.
        selected.SetModel(setup.m_forcedModel.empty() ? wxString("R514") : setup.m_forcedModel);
        std::vector<CBuildInfo::ChoiceEntry> videos, tuners;
        int video = -1, tuner = -1;
        selected.GetChoiceEntries(CHOICE_ROW_VIDEO, wxString(), videos, video);
        selected.GetChoiceEntries(CHOICE_ROW_TUNER, wxString(), tuners, tuner);
        if (video >= 0 && tuner >= 0)
            selected.SetVideoAndTuner(videos[video].index, tuners[tuner].index);
        wxLogMessage("user selection: Model=%s, Video=%s, Tuner=%s", selected.m_model,
                     selected.GetChoiceName(CHOICE_ROW_VIDEO),
                     selected.GetChoiceName(CHOICE_ROW_TUNER));
        setup.PrepareUpgradeSelection();
        setup.m_loadModule[MODULE_MAIN] = true;
        return;
    }
    if (setup.m_programFromFile || !setup.m_restoreSettingsFile.empty())
        return;

    // The hardware as detected (the hardware page left as it is).
    if (!mainDone)
    {
        const wxString config = wxString::Format("%08X", selected.m_hardwareConfig);
        selected.SetModel(detected.m_model);
        selected.ParseHardwareConfig(config);
        selected.SetVideoAndTuner(detected.m_videoBoard, detected.m_tuner);
        selected.SetDspBoard(detected.m_dspBoard);
    }
    setup.PrepareUpgradeSelection();
    if (selected.m_build.Contains("ZN782M") &&
        selected.m_hardwareConfig != detected.m_hardwareConfig)
    {
        wxLogMessage("hardware config changed");
        setup.m_buildChangeRequired = true;
    }

    // --modules names them; else each whose built-in version is newer (or
    // cannot be compared), as the selection page ticks them.
    const bool video = selected.m_videoBoard == VIDEO_BOARD_HX400 ||
                       selected.m_videoBoard == VIDEO_BOARD_HX420 ||
                       selected.m_videoBoard == VIDEO_BOARD_HX450;
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
        setup.m_loadModule[kind] = false;
    if (!m_options.modules.empty())
    {
        setup.m_loadModule[MODULE_MAIN] = !mainDone && Wants(m_options, "main");
        setup.m_loadModule[MODULE_DSP] = Wants(m_options, "dsp");
        setup.m_loadModule[MODULE_VIDEO_MCU] = video && Wants(m_options, "video");
        return;
    }
    setup.m_loadModule[MODULE_MAIN] =
        !mainDone && CompareVersions(selected.m_mainVersion, detected.m_mainVersion) > 0;
    setup.m_loadModule[MODULE_DSP] =
        CompareVersions(selected.m_dspVersion, detected.m_dspVersion) > 0;
    setup.m_loadModule[MODULE_VIDEO_MCU] =
        video && CompareVersions(selected.m_videoVersion, detected.m_videoVersion) > 0;
}

int CFlashUnit::LoadModules(CUpgradeSetup& setup)
{
    FlashUnitContext context{m_report, m_options, m_index, m_interactive};
    bool anything = false;

    if (MainLoadApplies(setup))
    {
        anything = true;
        const bool settingsOnly = !setup.m_restoreSettingsFile.empty() && !setup.m_recoveryMode;
        m_report.ModuleStarted(
            m_index, settingsOnly ? "settings" : "main",
            settingsOnly ? CFlashReport::ModuleImage{}
                         : FlashModuleImage(setup.m_mcuData, setup.m_programFromFile, false));
        CFlashFeedback feedback(context, "main");
        SetDoing(settingsOnly ? "restoring settings" : "loading main", setup);
        const CMainMcuRun::Outcome outcome = CMainMcuRun(setup, feedback).Run();
        m_mainImageBegun = context.mainImageBegun;
        if (outcome == CMainMcuRun::Outcome::Stopped ||
            (Stopped() && outcome != CMainMcuRun::Outcome::Loaded))
        {
            // An image that went out and failed keeps its result; one never
            // begun reads "Stopped".
            wxString& result = setup.m_moduleResult[MODULE_MAIN];
            if (!context.mainImageBegun || result.empty() || result == LoadResults::kProgramOk)
                result = LoadResults::kStopped;
            m_report.Result(m_index, settingsOnly ? "settings" : "main", Utf8(result), false);
            m_summary.reached = settingsOnly ? "stopped during settings" : "stopped during main";
            return 5;
        }
        if (settingsOnly)
        {
            const bool all = outcome == CMainMcuRun::Outcome::Loaded &&
                             setup.m_settingsToRestore >= 0 &&
                             setup.m_settingsConfirmed == setup.m_settingsToRestore;
            const std::string text =
                setup.m_settingsConfirmed >= 0
                    ? "Settings restored: " + std::to_string(setup.m_settingsConfirmed)
                    : Utf8(setup.m_moduleResult[MODULE_MAIN]);
            m_report.Result(m_index, "settings", text, all);
            m_summary.reached = all ? "settings restored" : "settings not all restored";
            return all ? 0 : 1;
        }
        const wxString& result = setup.m_moduleResult[MODULE_MAIN];
        const bool loaded = outcome == CMainMcuRun::Outcome::Loaded;
        m_report.Result(m_index, "main",
                        Utf8(result.empty() ? wxString(LoadResults::kError) : result), loaded);
        if (context.refusedWithoutSettings)
        {
            m_summary.reached = "stopped: user settings missing";
            return 4;
        }
        if (Stopped())
        {
            m_summary.reached = "main loaded, then stopped";
            return 5;
        }
        if (!loaded || setup.m_recoveryMode)
        {
            m_summary.reached = loaded ? "main firmware recovered" : "main load failed";
            return loaded ? 0 : 1;
        }
        if (setup.m_buildChangeRequired)
        {
            // The unit has changed: read it again and choose the rest anew.
            setup.m_buildChangeRequired = false;
            if (!ReadIdentity(setup, true))
                return Stopped() ? 5 : 1;
            ChooseModules(setup, true);
        }
    }

    // The board loads, each in the retry loop; its programmer is made for the
    // attempts and reports through the module's feedback.
    struct Load
    {
        int kind;
        bool applies;
        std::function<std::unique_ptr<CModuleProgrammer>(CLoadFeedback&)> make;
        const char* text; // the module as the retry question names it
        CUpgradeData& data;
    };
    const Load loads[] = {
        {MODULE_DSP, DspLoadApplies(setup),
         [&setup](CLoadFeedback& feedback) -> std::unique_ptr<CModuleProgrammer>
         { return std::make_unique<CDspProgrammer>(*setup.m_port, setup.m_dspData, feedback); },
         "DSP", setup.m_dspData},
        {MODULE_VIDEO_MCU, ZN782LoadApplies(setup),
         [&setup](CLoadFeedback& feedback) -> std::unique_ptr<CModuleProgrammer>
         { return std::make_unique<CZN782Programmer>(*setup.m_port, setup.m_zn782Data, feedback); },
         "Video", setup.m_zn782Data},
        {MODULE_VIDEO_MCU, ZN782MLoadApplies(setup),
         [&setup](CLoadFeedback& feedback) -> std::unique_ptr<CModuleProgrammer> {
             return std::make_unique<CZN782MProgrammer>(*setup.m_port, setup.m_zn782mData,
                                                        feedback);
         },
         "Video", setup.m_zn782mData},
    };
    for (const Load& load : loads)
    {
        if (!load.applies)
            continue;
        anything = true;
        const char* name = ModuleName(load.kind);
        m_report.ModuleStarted(
            m_index, name,
            FlashModuleImage(load.data, setup.m_programFromFile, load.kind == MODULE_DSP));
        SetDoing(std::string("loading ") + name, setup);
        wxString result;
        context.boardImageBegun = false;
        CFlashFeedback feedback(context, name, &result);
        const std::unique_ptr<CModuleProgrammer> programmer = load.make(feedback);
        const LoadOutcome outcome =
            RunWithRetry(*programmer, *setup.m_port, feedback, load.text, result);
        if (outcome == LoadOutcome::Stopped)
            result = LoadResults::kStopped;
        setup.m_moduleResult[load.kind] = result;
        if (outcome == LoadOutcome::Stopped)
        {
            if (context.boardImageBegun)
                m_boardCut = name;
            m_report.Result(m_index, name, Utf8(result), false);
            m_summary.reached = std::string("stopped during ") + name;
            return 5;
        }
        m_report.Result(m_index, name, Utf8(result), outcome == LoadOutcome::Loaded);
        if (outcome != LoadOutcome::Loaded)
        {
            m_summary.reached = std::string(name) + " load failed";
            return 1;
        }
        if (Stopped())
        {
            // Stopped after this module was loaded: nothing follows.
            m_summary.reached = std::string(name) + " loaded, then stopped";
            return 5;
        }
    }
    if (!anything)
    {
        m_report.Note(m_index, "every module is up to date: nothing to load");
        m_summary.reached = "nothing to load";
        return 0;
    }
    if (setup.m_settingsToRestore >= 0 && setup.m_settingsConfirmed < setup.m_settingsToRestore)
    {
        m_summary.reached = "loaded; settings not all restored";
        return 1;
    }
    m_summary.reached = "loaded";
    return 0;
}

int CFlashUnit::Finish(CUpgradeSetup& setup, int status)
{
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        const wxString& result = setup.m_moduleResult[kind];
        if (result.empty())
            continue;
        wxLogMessage("summary: %s: %s", setup.m_selected.GetModuleName(kind), result);
        m_summary.modules.emplace_back(ModuleName(kind), Utf8(result));
    }
    if (setup.m_settingsConfirmed >= 0)
    {
        wxLogMessage("summary: Settings restored: %d", setup.m_settingsConfirmed);
        m_summary.modules.emplace_back("settings", std::to_string(setup.m_settingsConfirmed) +
                                                       " of " +
                                                       std::to_string(setup.m_settingsToRestore));
    }
    CountSettingsReset(setup);
    if (status == 5 && m_summary.reached.empty())
        m_summary.reached = "stopped";
    m_summary.left = LeftState(setup, status);
    const SettingsWhereabouts where = FindSettingsWhereabouts(setup);
    if (where.notAllBack)
    {
        m_summary.settings = std::to_string(where.restored) + " of " + std::to_string(where.total) +
                             " user settings restored; ";
        if (where.file.empty())
            m_summary.settings += "no backup of them could be saved";
        else
            m_summary.settings += "saved in " + Utf8(where.file) +
                                  "; write them back with: rxx4-flash --port " +
                                  Utf8(ShellQuoted(setup.m_portName)) + " --restore-settings " +
                                  Utf8(ShellQuoted(where.file));
    }
    if (!where.earlierBackup.empty())
        m_summary.settings +=
            std::string(m_summary.settings.empty() ? "" : "; ") +
            "the unit's settings were at their factory values; its newest backup is " +
            Utf8(where.earlierBackup) + "; write it back with: rxx4-flash --port " +
            Utf8(ShellQuoted(setup.m_portName)) + " --restore-settings " +
            Utf8(ShellQuoted(where.earlierBackup));
    m_summary.backup = Utf8(where.file);
    wxLogMessage("summary: %s: status %d: %s; %s%s", LogText(FromUtf8(m_summary.port)), status,
                 LogText(FromUtf8(m_summary.reached)), LogText(FromUtf8(m_summary.left)),
                 m_summary.settings.empty() ? wxString()
                                            : "; " + LogText(FromUtf8(m_summary.settings)));
    m_summary.status = status;
    SetDoing("finished", setup);
    return status;
}

std::string CFlashUnit::LeftState(const CUpgradeSetup& setup, int status) const
{
    const wxString& main = setup.m_moduleResult[MODULE_MAIN];
    const bool mainFailed = main == LoadResults::kProgramError ||
                            main == LoadResults::kChecksumError || main == LoadResults::kError;
    if (setup.m_recoveryMode && main != LoadResults::kProgramOk)
        return "left in its boot ROM: revive it with --mcu or --build";
    if (m_mainImageBegun && mainFailed)
        return "main firmware not fully loaded: if only its boot ROM answers, revive it with "
               "--mcu or --build";
    if (!m_boardCut.empty())
        return "left with its " + m_boardCut + " board not fully loaded: load it again";
    for (int kind : {MODULE_DSP, MODULE_VIDEO_MCU})
    {
        const wxString& result = setup.m_moduleResult[kind];
        if (result == LoadResults::kProgramError || result == LoadResults::kChecksumError)
            return std::string("left with its ") + ModuleName(kind) +
                   " board not fully loaded: load it again";
    }
    if (m_summary.reached == "no unit found")
        return "not touched";
    if (status == 0)
        return "running its firmware";
    return "running its main firmware";
}

void CFlashUnit::SetDoing(const std::string& doing, const CUpgradeSetup& setup)
{
    std::lock_guard<std::mutex> lock(m_doingLock);
    m_doing = doing;
    m_doingBackup = Utf8(setup.m_settingsBackupFile);
}

std::string CFlashUnit::Doing() const
{
    std::lock_guard<std::mutex> lock(m_doingLock);
    return m_doing + (m_doingBackup.empty() ? "" : "; settings backup " + m_doingBackup);
}

// What the unit was read as, for the report: what this run did not ask for
// stays unknown rather than empty (a run that loads files reads the model and
// the main version only; the boot ROM answers nothing).
CFlashReport::Identity CFlashUnit::IdentityRead(const CUpgradeSetup& setup)
{
    CFlashReport::Identity identity;
    identity.recovery = setup.m_recoveryMode;
    if (setup.m_recoveryMode)
        return identity;
    const CBuildInfo& detected = setup.m_detected;
    identity.model = Utf8(detected.m_model);
    identity.mainVersion = Utf8(detected.m_mainVersion);
    if (setup.m_programFromFile)
        return identity;
    identity.serial = Utf8(setup.m_serialNumber);
    identity.build = Utf8(detected.m_build);
    identity.config = Utf8(wxString::Format("%08X", detected.m_hardwareConfig));
    identity.dspVersion = Utf8(detected.m_dspVersion);
    identity.videoVersion = Utf8(detected.m_videoVersion);
    return identity;
}

// A new main image starts with the factory settings: every setting the
// restore did not bring back (none with --no-settings) is reset. A unit
// revived from its boot ROM had no settings to keep.
void CFlashUnit::CountSettingsReset(const CUpgradeSetup& setup)
{
    m_summary.settingsTotal = static_cast<int>(kDefaultSettingsCount);
    if (!setup.m_mainLoaded || setup.m_recoveryMode)
        return;
    const int restored = std::max(setup.m_settingsConfirmed, 0);
    m_summary.settingsReset = std::max(m_summary.settingsTotal - restored, 0);
}
