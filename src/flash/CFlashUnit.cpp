/*
 * Carries one unit's job from the command's options to its line in the summary. Run turns the
 * options into a setup and a set of choices, then hands itself to a CUnitJob, which calls back
 * here as it detects the unit and loads modules; the callbacks pass those events on to the report.
 * When the job returns, the results left in the setup are gathered into m_summary, the service
 * record is written and the state of the unit is put in words. The setup lives only as long as
 * Run, and m_setup gives the callbacks access to it meanwhile. What the unit is doing is kept
 * apart under its own lock, so that another thread can ask for it.
 */
#include "CFlashUnit.h"

#include "CUpgradeSetup.h"
#include "DefaultSettings.h"
#include "FlashModuleImage.h"
#include "FlashOptions.h"
#include "FlashStop.h"
#include "FlashText.h"
#include "LoadResults.h"
#include "LogText.h"
#include "ModuleFiles.h"
#include "NameTables.h"
#include "ServiceRecord.h"
#include "SettingsWhereabouts.h"
#include "ShellQuoted.h"

#include <wx/log.h>

#include <algorithm>
#include <cstdio>

namespace
{

// The match is exact, and an empty list gives false for each module. Choices therefore passes on
// separately whether any module was named.
bool Wants(const FlashOptions& options, const char* module)
{
    return std::find(options.modules.begin(), options.modules.end(), module) !=
           options.modules.end();
}

// The module names of the output and the summary.
const char* ModuleName(JobModule module)
{
    // There is no default label, so a compiler can warn when a JobModule value is added. Video
    // leaves the switch so that the function ends in a return.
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

// Takes the index used for m_moduleResult, not a JobModule. Whatever is neither main nor DSP is
// called "video", so a new module kind needs its own case.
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
                       const CUpgradeSetup& loaded, CFlashReport& report, bool interactive)
    : m_index(index), m_port(port), m_options(options), m_loaded(loaded),
      m_report(report), m_context{report, options, index, interactive}
{
    // "auto" stands in the summary until Detected or Run puts the name of the port in use in its
    // place.
    m_summary.port = port.empty() ? "auto" : port;
}

CFlashUnit::~CFlashUnit() = default;

// Stops at the first option that fails, with the reason in error. The setup may be partly filled
// by then, so a caller must not start a job with it after false.
bool CFlashUnit::ApplyOptions(CUpgradeSetup& setup, const FlashOptions& options, std::string& error,
                              const CUpgradeSetup* loaded)
{
    setup.m_fast = options.noSettings;
    setup.m_logSettings = options.logSettings;
    setup.m_restoreSettingsFile = FromUtf8(options.restoreSettings);
    setup.m_recordFile = FromUtf8(options.record);
    if (!options.model.empty())
    {
        // Upper case is used for the lookup and kept in the setup, so "r514" is looked up as
        // "R514"; the error quotes the option as it was typed.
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
    // A null config pointer tells the loader that --video-config was not given, which an empty
    // string would not make plain.
    if (!options.mcuFile.empty() &&
        !LoadMainModuleFile(setup, "--mcu", FromUtf8(options.mcuFile),
                            options.videoConfig.empty() ? nullptr : &config, "--video-config", why,
                            loaded))
    {
        error = Utf8(why);
        return false;
    }
    if (!options.dspMaster.empty() &&
        !LoadDspModuleFiles(setup, "--dsp", FromUtf8(options.dspMaster), "--dsp-slave",
                            FromUtf8(options.dspSlave), why, loaded))
    {
        error = Utf8(why);
        return false;
    }
    // One call serves both video options, and this flag picks the option name, the file and the
    // board kind together. With both files set, --hx400 is the one used.
    const bool hx400 = !options.hx400File.empty();
    if ((hx400 || !options.hx450File.empty()) &&
        !LoadVideoModuleFile(setup, hx400 ? "--hx400" : "--hx450", hx400,
                             FromUtf8(hx400 ? options.hx400File : options.hx450File), why, loaded))
    {
        error = Utf8(why);
        return false;
    }
    if (!options.build.empty())
    {
        // The build found here is dropped: the lookup only checks the name and the configuration
        // before a port opens. The job gets the name itself through recoveryBuild in Choices.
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
    // Keeps "no module named" apart from "these modules named"; the three flags below are all
    // false in the first case.
    choices.modulesNamed = !options.modules.empty();
    choices.named[MODULE_MAIN] = Wants(options, "main");
    choices.named[MODULE_DSP] = Wants(options, "dsp");
    choices.named[MODULE_VIDEO_MCU] = Wants(options, "video");
    choices.allowDowngrade = options.allowDowngrade;
    choices.recoveryBuild = FromUtf8(options.build);
    choices.recoveryConfigGiven = !options.videoConfig.empty();
    choices.recoveryConfig = FromUtf8(options.videoConfig);
    // Listings, dry run.
    choices.serial = FromUtf8(options.serial);
    choices.planOnly = options.dryRun;
    return choices;
}

void CFlashUnit::Run()
{
    CUpgradeSetup setup;
    // Detected and ModuleStarted use this pointer without a test, so they may be called only while
    // the job runs. It is cleared at the end because the setup is a local of this method.
    m_setup = &setup;
    std::string error;
    // The value that stands if the options are refused: no job runs then, but the record and the
    // summary below are still made with this status.
    ExitStatus status = ExitStatus::Usage;
    // Checked before the workers start; kept for safety.
    if (ApplyOptions(setup, m_options, error, &m_loaded))
    {
        setup.m_portName = FromUtf8(m_port);
        const JobChoices choices = Choices(m_options);
        CUnitJob job(setup, choices);
        // The callbacks of this class are made from within this call. Reached is read right after
        // it, while the job still exists.
        status = job.Run(*this);
        m_summary.reached = Utf8(job.Reached());
    }
    if (status == ExitStatus::PortNotOpened && !setup.m_portOpenFailures.empty())
    {
        // A named port that would not open is no unit that stayed silent:
        // say why, and what fixes it.
        const CUpgradeSetup::PortOpenFailure& failure = setup.m_portOpenFailures.front();
        // Only the first failure is told; the test above makes sure that there is one.
        m_report.PortError(m_index, Utf8(failure.port), Utf8(failure.reason));
    }
    // Without an open port the summary keeps the name it already has.
    if (setup.m_port != nullptr)
        m_summary.port = Utf8(setup.m_portName);

    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        const wxString& result = setup.m_moduleResult[kind];
        // A module without a result text gets no row in the summary.
        if (result.empty())
            continue;
        // A settings file written back is the restore's row, not main's.
        if (kind == MODULE_MAIN && !setup.m_restoreSettingsFile.empty() && !setup.m_recoveryMode)
            continue;
        wxLogMessage("summary: %s: %s", setup.m_selected.GetModuleName(kind), result);
        m_summary.modules.emplace_back(KindName(kind), Utf8(result));
    }
    // A negative count means there is no restore to report. Zero still gets a row: 0 confirmed of
    // 120 gives "0 of 120".
    if (setup.m_settingsConfirmed >= 0)
    {
        wxLogMessage("summary: Settings restored: %d", setup.m_settingsConfirmed);
        m_summary.modules.emplace_back("settings", std::to_string(setup.m_settingsConfirmed) +
                                                       " of " +
                                                       std::to_string(setup.m_settingsToRestore));
    }
    CountSettingsReset(setup);
    // The feedback works with the port taken from this setup, so it is destroyed while the setup
    // still exists.
    m_feedback.reset();
    // Comes before Finish, which may change m_summary.reached; Record therefore works out the
    // "stopped" text for itself.
    Record(setup, status);
    Finish(setup, ExitCode(status));
    m_setup = nullptr;
}

void CFlashUnit::Finish(const CUpgradeSetup& setup, int status)
{
    // A stopped job that did reach something keeps its own words; only an empty text is filled in.
    if (status == ExitCode(ExitStatus::Interrupted) && m_summary.reached.empty())
        m_summary.reached = "stopped";
    m_summary.left = LeftState(setup, status);
    const SettingsWhereabouts where = FindSettingsWhereabouts(setup);
    if (where.notAllBack)
    {
        // With 110 of 120 back and a backup file, the text reads "110 of 120 user settings
        // restored; saved in", the file, and the command that writes them back. Port and file name
        // are quoted for the shell, so the command can be pasted as it stands.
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
    // Does not depend on the part above: both can be present, and the "; " is added only when
    // there is text before it.
    if (!where.earlierBackup.empty())
        m_summary.settings +=
            std::string(m_summary.settings.empty() ? "" : "; ") +
            "the unit's settings were at their factory values; its newest backup is " +
            Utf8(where.earlierBackup) + "; write it back with: rxx4-flash --port " +
            Utf8(ShellQuoted(setup.m_portName)) + " --restore-settings " +
            Utf8(ShellQuoted(where.earlierBackup));
    // Outside the notAllBack test, so the summary names the backup file even when every setting
    // came back.
    m_summary.backup = Utf8(where.file);
    wxLogMessage("summary: %s: status %d: %s; %s%s", LogText(FromUtf8(m_summary.port)), status,
                 LogText(FromUtf8(m_summary.reached)), LogText(FromUtf8(m_summary.left)),
                 m_summary.settings.empty() ? wxString()
                                            : "; " + LogText(FromUtf8(m_summary.settings)));
    m_summary.status = status;
    SetDoing("finished", setup);
}

// The job's line in the service record. One that cannot be written is a
// warning: the unit's job stands, and so does its exit status. A dry run
// changed nothing and leaves nothing behind: it has no line.
void CFlashUnit::Record(CUpgradeSetup& setup, ExitStatus status)
{
    if (m_options.dryRun)
        return;
    ServiceRecord::JobEnd end;
    end.program = "rxx4-flash";
    end.status = status;
    end.reached = FromUtf8(status == ExitStatus::Interrupted && m_summary.reached.empty()
                               ? std::string("stopped")
                               : m_summary.reached);
    wxString path, why;
    if (ServiceRecord::Write(setup, end, path, why))
        return;
    // The path may be empty when writing fails; its colon is then left out too, and the reason
    // follows directly.
    const std::string text =
        "service record not written: " + Utf8(path) + (path.empty() ? "" : ": ") + Utf8(why);
    m_report.Note(m_index, text);
    // Also sent to stderr because a quiet report shows no notes.
    std::fprintf(stderr, "rxx4-flash: warning: %s\n", text.c_str());
    std::fflush(stderr);
}

bool CFlashUnit::ShouldStop() const
{
    // The stop request carries no unit number, so one request reaches each unit that asks.
    return FlashStopRequested();
}

void CFlashUnit::Detected()
{
    // Set again here because with "auto" the name is known only once the job has found the unit.
    m_summary.port = Utf8(m_setup->m_portName);
    m_report.Detected(m_index, IdentityRead(*m_setup));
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
    m_report.ModuleStarted(m_index, name, ImageOf(module, *m_setup));
    SetDoing(module == JobModule::Settings ? std::string("restoring settings")
                                           : std::string("loading ") + name,
             *m_setup);
    // Taken at each module start, because the job opens the port after the context was built.
    m_context.port = m_setup->m_port;
    // Cleared for each module, so that an image begun for one board is not held against the next.
    // mainImageBegun is left alone, since LeftState needs it after later modules have started.
    m_context.boardImageBegun = false;
    // The main load's feedback reports as "main", its settings part too.
    m_feedback = std::make_unique<CFlashFeedback>(
        m_context, module == JobModule::Settings ? "main" : name, result);
    // The reference is good until the next ModuleStarted, or until Run drops the feedback,
    // whichever comes first.
    return *m_feedback;
}

// Result texts are compared with the LoadResults constants, here and in LeftState, so a changed
// wording must come from there. A stop before the image had begun does not mark the board.
void CFlashUnit::ModuleEnded(JobModule module, const wxString& text, bool loaded)
{
    // A board image that a stop cut off leaves the board to be loaded again.
    if ((module == JobModule::Dsp || module == JobModule::Video) && text == LoadResults::kStopped &&
        m_context.boardImageBegun)
        m_boardCut = ModuleName(module);
    m_report.Result(m_index, ModuleName(module), Utf8(text), loaded);
}

bool CFlashUnit::RefusedWithoutSettings() const
{
    return m_context.refusedWithoutSettings;
}

// The first match wins, and the order runs from the worst state to the best: boot ROM, main image,
// boards, then a running unit. Moving a later test up could hide that a unit needs to be revived.
std::string CFlashUnit::LeftState(const CUpgradeSetup& setup, int status) const
{
    const wxString& main = setup.m_moduleResult[MODULE_MAIN];
    const bool mainFailed = main == LoadResults::kProgramError ||
                            main == LoadResults::kChecksumError || main == LoadResults::kError;
    // An empty main result counts here too: a unit found in recovery mode that got no main load is
    // still in its boot ROM.
    if (setup.m_recoveryMode && main != LoadResults::kProgramOk)
        return "left in its boot ROM: revive it with --mcu or --build";
    // A failed main load counts only once its image had begun; one that failed earlier falls
    // through to the tests below.
    if (m_context.mainImageBegun && mainFailed)
        return "main firmware not fully loaded: if only its boot ROM answers, revive it with "
               "--mcu or --build";
    if (!m_boardCut.empty())
        return "left with its " + m_boardCut + " board not fully loaded: load it again";
    // Covers boards whose load failed, where m_boardCut covers those cut off by a stop. If both
    // boards failed, only the DSP is named, as it is tested first.
    for (int kind : {MODULE_DSP, MODULE_VIDEO_MCU})
    {
        const wxString& result = setup.m_moduleResult[kind];
        if (result == LoadResults::kProgramError || result == LoadResults::kChecksumError)
            return std::string("left with its ") + KindName(kind) +
                   " board not fully loaded: load it again";
    }
    // Compares with the job's own words for what it reached, so the two texts must stay the same.
    if (m_summary.reached == "no unit found" || (m_options.dryRun && status == 0))
        return "not touched";
    if (status == ExitCode(ExitStatus::Done))
        return "running its firmware";
    // For other statuses the text claims less: the main firmware runs, with nothing said of the
    // boards.
    return "running its main firmware";
}

void CFlashUnit::SetDoing(const std::string& doing, const CUpgradeSetup& setup)
{
    // Both texts change under one lock, so a reader never gets a new activity with an old backup
    // name. The backup name is copied, which keeps Doing away from the setup that Run owns.
    std::lock_guard<std::mutex> lock(m_doingLock);
    m_doing = doing;
    m_doingBackup = Utf8(setup.m_settingsBackupFile);
}

std::string CFlashUnit::Doing() const
{
    std::lock_guard<std::mutex> lock(m_doingLock);
    // Gives, for example, "loading main; settings backup" and the file name, or just "loading
    // main" while there is no backup.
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
    // Eight hex digits with leading zeros: 0x1A2B becomes "00001A2B".
    identity.config = Utf8(wxString::Format("%08X", detected.m_hardwareConfig));
    identity.dspVersion = Utf8(detected.m_dspVersion);
    identity.videoVersion = Utf8(detected.m_videoVersion);
    return identity;
}

// The image a load is about to send: its source, version and size. A
// settings file written back sends no image.
CFlashReport::ModuleImage CFlashUnit::ImageOf(JobModule module, CUpgradeSetup& setup)
{
    const bool fromFile = setup.m_programFromFile;
    switch (module)
    {
    case JobModule::Main:
        return FlashModuleImage(setup.m_mcuData, fromFile, false);
    case JobModule::Settings:
        // An empty source with no version and no size marks a load without an image.
        return CFlashReport::ModuleImage{};
    case JobModule::Dsp:
        return FlashModuleImage(setup.m_dspData, fromFile, true);
    case JobModule::Video:
        break;
    }
    // The HX400's board takes the ZN782 image, the others the ZN782M's.
    if (CUnitJob::Applies(BoardLoad::ZN782, setup))
        return FlashModuleImage(setup.m_zn782Data, fromFile, false);
    return FlashModuleImage(setup.m_zn782mData, fromFile, false);
}

// A new main image starts with the factory settings: every setting the
// restore did not bring back (none with --no-settings) is reset. A unit
// revived from its boot ROM had no settings to keep.
void CFlashUnit::CountSettingsReset(const CUpgradeSetup& setup)
{
    // The total is set on every run, also when no setting was touched; settingsReset is the one
    // that tells whether the pair means anything.
    m_summary.settingsTotal = static_cast<int>(kDefaultSettingsCount);
    m_summary.settingsReset = SettingsResetCount(setup);
}
