#include "CFlashUnit.h"

#include "CUpgradeSetup.h"
#include "FlashOptions.h"
#include "FlashStop.h"
#include "LogText.h"
#include "ModuleFiles.h"
#include "NameTables.h"

#include <wx/log.h>

#include <algorithm>
#include <cstdio>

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

bool Wants(const FlashOptions& options, const char* module)
{
    return std::find(options.modules.begin(), options.modules.end(), module) !=
           options.modules.end();
}

// The module names of the output and the summary.
const char* ModuleName(JobModule module)
{
    switch (module)
    {
    case JobModule::Main:
        return "main";
    case JobModule::Settings:
        return "settings";
    case JobModule::Dsp:
        return "dsp";
    case JobModule::Video:
        break;
    }
    return "video";
}

const char* KindName(int kind)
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
                       CFlashReport& report, bool interactive)
    : m_index(index), m_port(port), m_options(options),
      m_report(report), m_context{report, options, index, interactive}
{
    m_summary.port = port.empty() ? "auto" : port;
}

CFlashUnit::~CFlashUnit() = default;

bool CFlashUnit::ApplyOptions(CUpgradeSetup& setup, const FlashOptions& options, std::string& error)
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
    wxString why;
    const wxString config = FromUtf8(options.videoConfig);
    if (!options.mcuFile.empty() &&
        !LoadMainModuleFile(setup, "--mcu", FromUtf8(options.mcuFile),
                            options.videoConfig.empty() ? nullptr : &config, "--video-config", why))
    {
        error = Utf8(why);
        return false;
    }
    if (!options.dspMaster.empty() &&
        !LoadDspModuleFiles(setup, "--dsp", FromUtf8(options.dspMaster), "--dsp-slave",
                            FromUtf8(options.dspSlave), why))
    {
        error = Utf8(why);
        return false;
    }
    const bool hx400 = !options.hx400File.empty();
    if ((hx400 || !options.hx450File.empty()) &&
        !LoadVideoModuleFile(setup, hx400 ? "--hx400" : "--hx450", hx400,
                             FromUtf8(hx400 ? options.hx400File : options.hx450File), why))
    {
        error = Utf8(why);
        return false;
    }
    if (!options.build.empty())
    {
        CBuildInfo build;
        if (!CUnitJob::RecoveryBuild(FromUtf8(options.build),
                                     options.videoConfig.empty() ? nullptr : &config, build, why))
        {
            error = Utf8(why) + " (one of: " + Utf8(CUnitJob::RecoveryBuildNames()) + ")";
            return false;
        }
    }
    // A restore that could not restore anything is refused before a port opens.
    if (!options.restoreSettings.empty() &&
        !CheckRestoreSettingsFile("--restore-settings", setup.m_restoreSettingsFile, why))
    {
        error = Utf8(why);
        return false;
    }
    return true;
}

JobChoices CFlashUnit::Choices(const FlashOptions& options)
{
    JobChoices choices;
    choices.detectOnly = options.detect;
    choices.modulesNamed = !options.modules.empty();
    choices.named[MODULE_MAIN] = Wants(options, "main");
    choices.named[MODULE_DSP] = Wants(options, "dsp");
    choices.named[MODULE_VIDEO_MCU] = Wants(options, "video");
    choices.allowDowngrade = options.allowDowngrade;
    choices.recoveryBuild = FromUtf8(options.build);
    choices.recoveryConfigGiven = !options.videoConfig.empty();
    choices.recoveryConfig = FromUtf8(options.videoConfig);
    return choices;
}

void CFlashUnit::Run()
{
    CUpgradeSetup setup;
    m_setup = &setup;
    std::string error;
    ExitStatus status = ExitStatus::Usage;
    // Checked before the workers start; kept for safety.
    if (ApplyOptions(setup, m_options, error))
    {
        setup.m_portName = FromUtf8(m_port);
        const JobChoices choices = Choices(m_options);
        CUnitJob job(setup, choices);
        status = job.Run(*this);
        m_summary.reached = Utf8(job.Reached());
    }
    if (setup.m_port != nullptr)
        m_summary.port = Utf8(setup.m_portName);

    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        const wxString& result = setup.m_moduleResult[kind];
        if (result.empty())
            continue;
        // A settings file written back is the restore's row, not main's.
        if (kind == MODULE_MAIN && !setup.m_restoreSettingsFile.empty() && !setup.m_recoveryMode)
            continue;
        wxLogMessage("summary: %s: %s", setup.m_selected.GetModuleName(kind), result);
        m_summary.modules.emplace_back(KindName(kind), Utf8(result));
    }
    if (setup.m_settingsConfirmed >= 0)
    {
        wxLogMessage("summary: Settings restored: %d", setup.m_settingsConfirmed);
        m_summary.modules.emplace_back("settings", std::to_string(setup.m_settingsConfirmed) +
                                                       " of " +
                                                       std::to_string(setup.m_settingsToRestore));
    }
    m_feedback.reset();
    m_setup = nullptr;
    Finish(ExitCode(status));
}

void CFlashUnit::Finish(int status)
{
    if (status == ExitCode(ExitStatus::Interrupted) && m_summary.reached.empty())
        m_summary.reached = "stopped";
    m_summary.status = status;
}

bool CFlashUnit::ShouldStop() const
{
    return FlashStopRequested();
}

void CFlashUnit::Detected()
{
    const CUpgradeSetup& setup = *m_setup;
    CFlashReport::Identity identity;
    identity.recovery = setup.m_recoveryMode;
    // The boot ROM cannot tell the model: a unit in recovery mode reports none.
    if (!setup.m_recoveryMode)
        identity.model = Utf8(setup.m_detected.m_model);
    identity.serial = Utf8(setup.m_serialNumber);
    identity.build = Utf8(setup.m_detected.m_build);
    identity.mainVersion = Utf8(setup.m_detected.m_mainVersion);
    identity.dspVersion = Utf8(setup.m_detected.m_dspVersion);
    identity.videoVersion = Utf8(setup.m_detected.m_videoVersion);
    if (!setup.m_recoveryMode)
        identity.config = Utf8(wxString::Format("%08X", setup.m_detected.m_hardwareConfig));
    m_summary.port = Utf8(setup.m_portName);
    m_report.Detected(m_index, identity);
}

void CFlashUnit::Note(const wxString& text)
{
    m_report.Note(m_index, Utf8(text));
}

void CFlashUnit::Refused(const wxString& text)
{
    wxLogMessage("%s", LogText(text));
    m_report.Note(m_index, Utf8(text));
    // A usage error is told where the command was typed.
    std::fprintf(stderr, "rxx4-flash: %s\n", Utf8(text).c_str());
    std::fflush(stderr);
}

CLoadFeedback& CFlashUnit::ModuleStarted(JobModule module, const wxString* result)
{
    const char* name = ModuleName(module);
    m_report.ModuleStarted(m_index, name);
    m_context.port = m_setup->m_port;
    // The main load's feedback reports as "main", its settings part too.
    m_feedback = std::make_unique<CFlashFeedback>(
        m_context, module == JobModule::Settings ? "main" : name, result);
    return *m_feedback;
}

void CFlashUnit::ModuleEnded(JobModule module, const wxString& text, bool loaded)
{
    m_report.Result(m_index, ModuleName(module), Utf8(text), loaded);
}

bool CFlashUnit::RefusedWithoutSettings() const
{
    return m_context.refusedWithoutSettings;
}
