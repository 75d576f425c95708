// The whole job of one unit without pages: found, read, its modules chosen
// from the answers a front end gave in advance, loaded in order.
#include "CUnitJob.h"

#include "CComPort.h"
#include "CLoadFeedback.h"
#include "CMainMcuRun.h"
#include "CModuleProgrammer.h"
#include "CPortSearch.h"
#include "CUpgradeSetup.h"
#include "FirmwareImages.h"
#include "LoadResults.h"
#include "LogText.h"
#include "ModuleLoads.h"
#include "RunWithRetry.h"

#include <wx/log.h>

namespace
{

// The loads of the boards, in the order a job loads them.
constexpr BoardLoad kBoardLoads[] = {BoardLoad::Dsp, BoardLoad::ZN782, BoardLoad::ZN782M};

// Where a unit in recovery mode stays when it did not get its main firmware.
const wxChar* const kLeftInBootRom = wxS("left in its boot ROM: revive it with --mcu or --build");

} // namespace

CUnitJob::CUnitJob(CUpgradeSetup& setup, const JobChoices& choices)
    : m_setup(setup), m_choices(choices)
{
    // Gives every module a reason from the start, so that a plan row is never without one, even
    // before a choosing step has run.
    for (JobPlan::Why& why : m_why)
        why = JobPlan::Why::NotNamed;
}

// Runs the steps in a fixed order: find and read, serial number, choice of modules, main firmware,
// boards, closing verdict. The first step that does not return Done ends the job with its own
// status. The steps up to the choice only read the unit; LoadMain is the first that can change it,
// so every refusal has to come before it.
ExitStatus CUnitJob::Run(CJobFront& front)
{
    const ExitStatus found = FindAndRead(front);
    // A detection or identification ends here even when it succeeded, so neither the serial number
    // nor the module choices are looked at.
    if (found != ExitStatus::Done || m_choices.detectOnly || m_choices.identifyOnly)
        return found;
    if (!m_choices.serial.empty())
    {
        const ExitStatus same = CheckSerial(front);
        if (same != ExitStatus::Done)
            return same;
    }

    const ExitStatus decided = Decide(front);
    if (decided != ExitStatus::Done)
        return decided;
    if (m_choices.planOnly)
    {
        // A dry run: what was read and chosen is told; nothing goes to the unit.
        const JobPlan plan = Plan();
        wxString loads;
        // Only rows that would really be loaded are joined: main and video give "main, video". An
        // empty text afterwards means that nothing would be loaded.
        for (const JobPlan::Row& row : plan.rows)
            if (row.load)
                loads << (loads.empty() ? wxS("") : wxS(", "))
                      << (row.kind == MODULE_MAIN  ? wxS("main")
                          : row.kind == MODULE_DSP ? wxS("dsp")
                                                   : wxS("video"));
        wxLogMessage("dry run: %s; nothing was sent that changes the unit",
                     loads.empty() ? wxString(wxS("nothing to load")) : wxS("would load ") + loads);
        front.Planned(plan);
        m_reached =
            loads.empty() ? wxS("dry run: nothing to load") : wxS("dry run: would load ") + loads;
        return ExitStatus::Done;
    }

    // Done alone does not say whether to continue. A settings restore from a file returns Done
    // with goOn false and ends the job here; a unit that needs no main load returns Done with goOn
    // true and goes on to its boards.
    bool goOn = false;
    const ExitStatus main = LoadMain(front, goOn);
    if (!goOn)
        return main;
    // A unit in recovery mode takes its main firmware only.
    if (!m_setup.m_recoveryMode)
    {
        // Done also comes back when no board load applied. Finish tells the two cases apart by
        // m_anything.
        const ExitStatus boards = LoadBoards(front);
        if (boards != ExitStatus::Done)
            return boards;
    }
    return Finish(front);
}

// Splits the job by the state in which the unit was found. A unit in recovery mode can only be
// told what it is, while a running one is compared with the built-in images or follows the modules
// named.
ExitStatus CUnitJob::Decide(CJobFront& front)
{
    if (m_setup.m_recoveryMode)
        return PlanRecovery(front);
    // A build name is accepted only for a unit in recovery mode. A running unit has reported its
    // own build, so the request is refused as a usage error instead of being silently ignored.
    if (!m_choices.recoveryBuild.empty())
    {
        front.Refused(wxS("--build names the build of a unit in recovery mode; this unit runs "
                          "its main firmware (its build is ") +
                      m_setup.m_detected.m_build + wxS("): nothing was loaded"));
        m_reached = wxS("nothing loaded");
        return ExitStatus::Usage;
    }
    ChooseModules(front, false);
    return ExitStatus::Done;
}

// Lets only a running unit through whose number equals the wanted one exactly. Run calls this only
// with a serial that is not empty, so a number that could not be read stays empty and never
// matches.
ExitStatus CUnitJob::CheckSerial(CJobFront& front)
{
    // A run from files reads no serial number by itself.
    if (!m_setup.m_recoveryMode && m_setup.m_serialNumber.empty() && m_setup.m_port != nullptr)
        CUnitReader(m_setup, *m_setup.m_port, nullptr, [&front] { return front.ShouldStop(); })
            .ReadSerialNumber();
    // Asked before the comparison: a stop during the read can leave the number empty, and that
    // would otherwise be reported as a different unit.
    if (front.ShouldStop())
        return ExitStatus::Interrupted;
    if (!m_setup.m_recoveryMode && m_setup.m_serialNumber == m_choices.serial)
        return ExitStatus::Done;
    const wxString text =
        m_setup.m_recoveryMode
            ? wxS("the unit is in recovery mode, whose serial number cannot be read: it is not "
                  "taken for serial ") +
                  LogText(m_choices.serial) + wxS("; nothing was loaded")
            : wxS("the unit's serial number is ") + LogText(m_setup.m_serialNumber) +
                  wxS(", not ") + LogText(m_choices.serial) + wxS(": nothing was loaded");
    wxLogMessage("%s", text);
    front.Note(text);
    m_reached = wxS("no unit with serial ") + m_choices.serial;
    return ExitStatus::NotFound;
}

ExitStatus CUnitJob::FindAndRead(CJobFront& front)
{
    const auto stopped = [&front] { return front.ShouldStop(); };
    // Taken before the search, so that it reflects the setup as it was handed in, whatever the
    // search does to the port name.
    const bool named = !m_setup.m_portName.empty();
    {
        CPortSearch search(m_setup, stopped);
        const bool found = search.Run();
        // Comes before the result is looked at, so that a search cut short ends as Interrupted and
        // not as "no unit found".
        if (stopped())
            return ExitStatus::Interrupted;
        // A named port that would not open is no unit that stayed silent: the
        // front end tells why from m_portOpenFailures.
        if (!found && named && !m_setup.m_portOpenFailures.empty())
        {
            m_reached = wxS("port cannot be opened");
            return ExitStatus::PortNotOpened;
        }
        if (!found)
        {
            wxLogMessage("no unit was found");
            m_reached = wxS("no unit found");
            return ExitStatus::NotFound;
        }
    }
    CUnitReader reader(m_setup, *m_setup.m_port, nullptr, stopped);
    // An identification uses Identify and ends in Run right after it; every other job needs the
    // full Read, whose versions and configuration the later choice is based on.
    const CUnitReader::Result read = m_choices.identifyOnly ? reader.Identify() : reader.Read();
    if (read == CUnitReader::Result::Stopped || stopped())
        return ExitStatus::Interrupted;
    // A port that disappears during the read counts as no unit, with the same text and status as a
    // search that found nothing.
    if (read == CUnitReader::Result::PortLost)
    {
        wxLogMessage("no unit was found");
        m_reached = wxS("no unit found");
        return ExitStatus::NotFound;
    }
    front.Detected();
    m_reached = wxS("detected");
    return ExitStatus::Done;
}

// Settles which main firmware a unit in recovery mode gets, either from a file or from a named
// build; a file wins when both are given. Returning Done means that the main module is selected.
// Each other return leaves m_reached saying that the unit is still in its boot ROM.
ExitStatus CUnitJob::PlanRecovery(CJobFront& front)
{
    // The boot ROM takes the main firmware only, and knows no settings.
    if (!m_setup.m_restoreSettingsFile.empty())
    {
        const wxString text = wxS("the unit is in recovery mode (only its boot ROM answers): "
                                  "revive it first with --mcu FILE or --build NAME, then restore "
                                  "its settings; nothing was loaded");
        wxLogMessage("%s", text);
        front.Note(text);
        m_reached = kLeftInBootRom;
        return ExitStatus::Failed;
    }

    // The main module has to be selected as well: with files for the boards alone this is false,
    // and a build name is still needed.
    const bool fromFile = m_setup.m_programFromFile && m_setup.m_loadModule[MODULE_MAIN];
    if (!fromFile && m_choices.recoveryBuild.empty())
    {
        front.Refused(wxS("the unit is in recovery mode (only its boot ROM answers), which cannot "
                          "tell what it is: name its main firmware with --mcu FILE or its build "
                          "with --build NAME, one of: ") +
                      RecoveryBuildNames());
        m_reached = kLeftInBootRom;
        return ExitStatus::Usage;
    }
    if (fromFile)
    {
        // Byte for byte, unless the command line gave the configuration word.
        wxLogMessage("user selection: main firmware from file");
    }
    else
    {
        wxString why;
        if (!SelectRecoveryBuild(why))
        {
            front.Refused(why + wxS("; the builds are: ") + RecoveryBuildNames());
            m_reached = kLeftInBootRom;
            return ExitStatus::Usage;
        }
    }
    m_setup.m_loadModule[MODULE_MAIN] = true;
    // The boards named are selected here although Run skips LoadBoards in recovery mode. That lets
    // AllSelectedLoaded in Finish see that something asked for is still outstanding.
    if (m_choices.modulesNamed)
    {
        m_setup.m_loadModule[MODULE_DSP] = m_choices.named[MODULE_DSP];
        m_setup.m_loadModule[MODULE_VIDEO_MCU] = m_choices.named[MODULE_VIDEO_MCU];
    }
    m_why[MODULE_MAIN] = fromFile ? JobPlan::Why::File : JobPlan::Why::RecoveryBuild;
    // The order of the tests matters: a selected board is reported as held back by recovery mode,
    // and only an unselected one as having no file or not being named.
    for (int kind : {MODULE_DSP, MODULE_VIDEO_MCU})
        m_why[kind] = m_setup.m_loadModule[kind]  ? JobPlan::Why::RecoveryMainOnly
                      : m_setup.m_programFromFile ? JobPlan::Why::NoFile
                                                  : JobPlan::Why::NotNamed;
    // Modules selected besides the main firmware stay selected and unloaded:
    // the run cannot end as if they were in.
    if (m_setup.m_loadModule[MODULE_DSP] || m_setup.m_loadModule[MODULE_VIDEO_MCU])
    {
        const wxString text = wxS("a unit in recovery mode takes its main firmware only: the "
                                  "other modules selected are not loaded in this run");
        wxLogMessage("%s", text);
        front.Note(text);
    }
    return ExitStatus::Done;
}

// Fills build from a name in three dependent steps: model, configuration word, then the build
// itself. The model is the part before the first underscore, so a name of the form abc_1 is looked
// up as ABC_1 with model ABC; without an underscore the whole name is taken. A null config means
// that no word was given. On false, why holds the reason and build may be partly filled, so it
// must not be used.
bool CUnitJob::RecoveryBuild(const wxString& name, const wxString* config, CBuildInfo& build,
                             wxString& why)
{
    const wxString upper = name.Upper();
    build.Clear();
    if (!build.SetModel(upper.BeforeFirst(wxS('_'))))
    {
        why = wxS("--build ") + LogText(name) + wxS(" names no known model");
        return false;
    }
    // The word tells the ZN782M board's variant apart: read before the build.
    if (config != nullptr && !build.ParseHardwareConfig(*config))
    {
        why = wxS("--video-config ") + LogText(*config) + wxS(" is not eight hexadecimal digits");
        return false;
    }
    bool known = false;
    // The name is in upper case by now and the comparison is exact, so a table entry is found only
    // if it is written in upper case too.
    for (const McuImageEntry& entry : McuImageTable)
        known = known || upper == entry.name;
    // The last test makes sure that the build stored is exactly the one asked for, and not merely
    // one that SetBuild accepted.
    if (!known || !build.SetBuild(upper) || build.m_build != upper)
    {
        why = wxS("--build ") + LogText(name) + wxS(" is not a build with a built-in main image");
        return false;
    }
    // The word as the video options pages leave it when nobody changes them.
    uint32_t word = NormaliseVideoConfig(build.m_model, build.m_videoBoard, build.m_hardwareConfig);
    // Default options replace the word only when none was given. A word from the command line is
    // normalised like any other but keeps its chosen options.
    if (config == nullptr && HasVideoOptions(build.m_model, build.m_videoBoard))
        word = DefaultVideoOptions(build.m_model, word);
    build.m_hardwareConfig = word;
    return true;
}

// Writes straight into the setup's selection and then has it prepared for the load. After false
// the selection may be half filled, and PlanRecovery ends the job.
bool CUnitJob::SelectRecoveryBuild(wxString& why)
{
    CBuildInfo& selected = m_setup.m_selected;
    if (!RecoveryBuild(m_choices.recoveryBuild,
                       m_choices.recoveryConfigGiven ? &m_choices.recoveryConfig : nullptr,
                       selected, why) ||
        !m_setup.PrepareUpgradeSelection())
    {
        // RecoveryBuild gives a reason each time it fails, so an empty text here means that
        // preparing the selection failed.
        if (why.empty())
            why = wxS("--build ") + LogText(m_choices.recoveryBuild) +
                  wxS(" is not a build with a built-in main image");
        return false;
    }
    wxLogMessage("user selection: Model=%s, Video=%s, Tuner=%s", selected.m_model,
                 selected.GetChoiceName(CHOICE_ROW_VIDEO),
                 selected.GetChoiceName(CHOICE_ROW_TUNER));
    wxLogMessage("user selection: Video Config = %08X", selected.m_hardwareConfig);
    return true;
}

// Runs once before the loads, and a second time from LoadMain when a configuration change made the
// unit be read again. With mainDone the main firmware is not chosen again and the selected
// hardware stays as it is. Each module gets both a load flag and a reason, which Plan later puts
// side by side.
void CUnitJob::ChooseModules(CJobFront& front, bool mainDone)
{
    // With module files or a settings file the selection already stands, so only the reasons are
    // filled in and no versions are compared.
    if (m_setup.m_programFromFile || !m_setup.m_restoreSettingsFile.empty())
    {
        for (int kind = 0; kind < MODULE_COUNT; ++kind)
            m_why[kind] = !m_setup.m_programFromFile   ? JobPlan::Why::NotNamed
                          : m_setup.m_loadModule[kind] ? JobPlan::Why::File
                                                       : JobPlan::Why::NoFile;
        // A settings restore is carried out by the main firmware's run, so its reason belongs in
        // the main row.
        if (!m_setup.m_programFromFile)
            m_why[MODULE_MAIN] = JobPlan::Why::SettingsFile;
        return;
    }
    CBuildInfo& selected = m_setup.m_selected;
    const CBuildInfo& detected = m_setup.m_detected;

    // The hardware as detected (the hardware page left as it is).
    if (!mainDone)
    {
        // The word is carried across SetModel as text and parsed back afterwards, so it survives
        // whatever SetModel resets. Padding makes 0x1A into "0000001A", the eight digits that
        // ParseHardwareConfig expects.
        const wxString config = wxString::Format("%08X", selected.m_hardwareConfig);
        selected.SetModel(detected.m_model);
        selected.ParseHardwareConfig(config);
        selected.SetVideoAndTuner(detected.m_videoBoard, detected.m_tuner);
        selected.SetDspBoard(detected.m_dspBoard);
    }
    PrepareSelection(m_setup);

    const bool video = HasVideoLoad(selected.m_videoBoard);
    // Cleared on each pass because rows that do not apply are skipped below and would keep their
    // old flag. After a main load, for instance, the main module would still be selected.
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
        m_setup.m_loadModule[kind] = false;
    // Naming modules overrides the version rule: they are loaded even if the unit has the same or
    // a newer version. Only a main firmware already loaded and a missing video board still hold a
    // named module back.
    if (m_choices.modulesNamed)
    {
        m_setup.m_loadModule[MODULE_MAIN] = !mainDone && m_choices.named[MODULE_MAIN];
        m_setup.m_loadModule[MODULE_DSP] = m_choices.named[MODULE_DSP];
        m_setup.m_loadModule[MODULE_VIDEO_MCU] = video && m_choices.named[MODULE_VIDEO_MCU];
        for (int kind : {MODULE_MAIN, MODULE_DSP, MODULE_VIDEO_MCU})
            m_why[kind] = m_choices.named[kind] ? JobPlan::Why::Named : JobPlan::Why::NotNamed;
        // Has to follow the loop above, which would otherwise overwrite this reason with Named or
        // NotNamed.
        if (!video)
            m_why[MODULE_VIDEO_MCU] = JobPlan::Why::NoVideoBoard;
        NoteConfigChange();
        return;
    }

    // Nobody looks at the versions: only a newer built-in image is loaded. A
    // version that cannot be compared may be newer than the built-in one.
    struct Row
    {
        int kind;
        const wxChar* name;
        const wxString& latest;
        const wxString& found;
        // False for the main firmware once it has been loaded, and for video when the board has no
        // video load; such a row keeps its flag false and the reason it already has.
        bool applies;
    };
    const Row rows[] = {
        {MODULE_MAIN, wxS("main"), selected.m_mainVersion, detected.m_mainVersion, !mainDone},
        {MODULE_DSP, wxS("dsp"), selected.m_dspVersion, detected.m_dspVersion, true},
        {MODULE_VIDEO_MCU, wxS("video"), selected.m_videoVersion, detected.m_videoVersion, video},
    };
    if (!video)
        m_why[MODULE_VIDEO_MCU] = JobPlan::Why::NoVideoBoard;
    for (const Row& row : rows)
    {
        if (!row.applies)
            continue;
        // There are three results: Load selects the module, UpToDate leaves it out silently, and
        // Incomparable depends on --allow-downgrade and is always noted.
        const DefaultChoice choice = DefaultLoad(row.latest, row.found);
        bool load = choice == DefaultChoice::Load;
        m_why[row.kind] = choice == DefaultChoice::Load       ? JobPlan::Why::Newer
                          : choice == DefaultChoice::UpToDate ? JobPlan::Why::UpToDate
                                                              : JobPlan::Why::Incomparable;
        if (choice == DefaultChoice::Incomparable)
        {
            load = m_choices.allowDowngrade;
            // Once set it stays set, even if a later row is loaded, because Finish uses it to
            // avoid claiming that every module is up to date.
            m_leftAlone = m_leftAlone || !load;
            const wxString text = wxString::Format(
                wxS("%s: the built-in version %s cannot be compared with the unit's %s: %s"),
                row.name, LogText(row.latest), LogText(row.found),
                load ? wxS("loaded (--allow-downgrade)")
                     : wxS("left alone (--modules or --allow-downgrade loads it)"));
            wxLogMessage("%s", text);
            front.Note(text);
        }
        m_setup.m_loadModule[row.kind] = load;
    }
    NoteConfigChange();
}

// Changes the reason only. The main flag stays false, and whether the load runs is left to
// MainLoadApplies; a main module already chosen keeps its own reason.
void CUnitJob::NoteConfigChange()
{
    // A changed configuration word takes the main firmware first.
    if (m_setup.m_buildChangeRequired && !m_setup.m_loadModule[MODULE_MAIN])
        m_why[MODULE_MAIN] = JobPlan::Why::ConfigChange;
}

// Describes the job without changing anything, so it may be called before any load. It depends on
// the flags and reasons that PlanRecovery or ChooseModules has set.
JobPlan CUnitJob::Plan() const
{
    const CBuildInfo& selected = m_setup.m_selected;
    const CBuildInfo& detected = m_setup.m_detected;
    const bool fromFile = m_setup.m_programFromFile;
    const bool recovery = m_setup.m_recoveryMode;
    JobPlan plan;
    // The loads as the job would start them (the same tests as LoadMain and LoadBoards).
    const bool main = MainLoadApplies(m_setup);
    // The two kinds of video board share one row, since either counts as the video module.
    const bool video = Applies(BoardLoad::ZN782, m_setup) || Applies(BoardLoad::ZN782M, m_setup);
    // In a run from files the built-in version is left empty, because it is not what would be
    // loaded.
    plan.rows[0] = {MODULE_MAIN, main, m_why[MODULE_MAIN],
                    fromFile ? wxString() : selected.m_mainVersion, detected.m_mainVersion};
    plan.rows[1] = {MODULE_DSP, !recovery && Applies(BoardLoad::Dsp, m_setup), m_why[MODULE_DSP],
                    fromFile ? wxString() : selected.m_dspVersion, detected.m_dspVersion};
    plan.rows[2] = {MODULE_VIDEO_MCU, !recovery && video, m_why[MODULE_VIDEO_MCU],
                    fromFile ? wxString() : selected.m_videoVersion, detected.m_videoVersion};
    // Settings are carried over only by a main load on a running unit, outside fast mode and
    // without a settings file that would supply them instead.
    plan.settingsKept =
        main && !recovery && !m_setup.m_fast && m_setup.m_restoreSettingsFile.empty();
    plan.readAgain = m_setup.m_buildChangeRequired;
    return plan;
}

// Covers the three uses of the main firmware's run: a normal load, a recovery and a settings
// restore from a file. goOn becomes true only where Run may continue; every early return leaves it
// false, whatever the status.
ExitStatus CUnitJob::LoadMain(CJobFront& front, bool& goOn)
{
    goOn = false;
    if (!MainLoadApplies(m_setup))
    {
        goOn = true;
        return ExitStatus::Done;
    }
    m_anything = true;
    // The same run serves both purposes, so this decides how it is announced and judged: by the
    // settings confirmed, or by the image loaded.
    const bool settingsOnly = !m_setup.m_restoreSettingsFile.empty() && !m_setup.m_recoveryMode;
    const JobModule module = settingsOnly ? JobModule::Settings : JobModule::Main;
    CLoadFeedback& feedback = front.ModuleStarted(module, nullptr);
    const CMainMcuRun::Outcome outcome = CMainMcuRun(m_setup, feedback).Run();
    // A stop lets a main image that went out finish with its restore; one
    // that came before or instead of that ends the job here. An image that
    // went out and failed keeps its result; anything else reads "Stopped".
    if (outcome == CMainMcuRun::Outcome::Stopped ||
        (front.ShouldStop() && outcome != CMainMcuRun::Outcome::Loaded))
    {
        // A reference, so that the setup and the front end end up with the same text.
        wxString& result = m_setup.m_moduleResult[MODULE_MAIN];
        if (result != LoadResults::kProgramError && result != LoadResults::kChecksumError)
            result = LoadResults::kStopped;
        front.ModuleEnded(module, result, false);
        m_reached = settingsOnly ? wxS("stopped during settings") : wxS("stopped during main");
        return ExitStatus::Interrupted;
    }
    if (settingsOnly)
    {
        // All three tests are needed. With 120 settings to restore and 118 confirmed the restore
        // counts as failed, although the text still says 118 were restored. Without the test for a
        // negative count, two unset counts of -1 would be equal and pass as a full restore.
        const bool all = outcome == CMainMcuRun::Outcome::Loaded &&
                         m_setup.m_settingsToRestore >= 0 &&
                         m_setup.m_settingsConfirmed == m_setup.m_settingsToRestore;
        const wxString text =
            m_setup.m_settingsConfirmed >= 0
                ? wxString::Format(wxS("Settings restored: %d"), m_setup.m_settingsConfirmed)
                : m_setup.m_moduleResult[MODULE_MAIN];
        front.ModuleEnded(module, text, all);
        m_reached = all ? wxS("settings restored") : wxS("settings not all restored");
        return all ? ExitStatus::Done : ExitStatus::Failed;
    }

    const wxString& result = m_setup.m_moduleResult[MODULE_MAIN];
    const bool loaded = outcome == CMainMcuRun::Outcome::Loaded;
    front.ModuleEnded(module, result.empty() ? wxString(LoadResults::kError) : result, loaded);
    // Comes before the test for a failed load, so that a refusal over missing user settings ends
    // with its own status and not as a plain failure.
    if (front.RefusedWithoutSettings())
    {
        m_reached = wxS("stopped: user settings missing");
        return ExitStatus::SettingsMissing;
    }
    if (!loaded)
    {
        m_reached = m_setup.m_recoveryMode ? wxString(wxS("main load failed: ")) + kLeftInBootRom
                                           : wxString(wxS("main load failed"));
        return ExitStatus::Failed;
    }
    // The image is in by now, but a stop keeps the boards from being started.
    if (front.ShouldStop())
    {
        m_reached = wxS("main loaded, then stopped");
        return ExitStatus::Interrupted;
    }
    // Ends before the rereading below, even if a configuration change is pending. goOn is set so
    // that Finish can check for boards that were selected and not loaded.
    if (m_setup.m_recoveryMode)
    {
        m_reached = wxS("main firmware recovered");
        goOn = true;
        return ExitStatus::Done;
    }
    if (m_setup.m_buildChangeRequired)
    {
        // The unit has changed: read it again and choose the rest anew.
        m_setup.m_buildChangeRequired = false;
        const CUnitReader::Result read =
            ReadAgain(m_setup, nullptr, [&front] { return front.ShouldStop(); });
        if (read == CUnitReader::Result::Stopped || front.ShouldStop())
            return ExitStatus::Interrupted;
        // Failed and not NotFound: the unit was there and has already been given new firmware, so
        // this is a job broken off halfway.
        if (read != CUnitReader::Result::Read)
        {
            wxLogMessage("no unit was found");
            m_reached = wxS("no unit found after the main load");
            return ExitStatus::Failed;
        }
        ChooseModules(front, true);
    }
    goOn = true;
    return ExitStatus::Done;
}

// Loads the boards one after another and ends at the first that is stopped or fails, so the ones
// behind it are not touched. Boards loaded before that stay loaded, and their results stay in the
// setup.
ExitStatus CUnitJob::LoadBoards(CJobFront& front)
{
    for (BoardLoad load : kBoardLoads)
    {
        if (!Applies(load, m_setup))
            continue;
        m_anything = true;
        const int kind = ModuleKind(load);
        const JobModule module = kind == MODULE_DSP ? JobModule::Dsp : JobModule::Video;
        const wxString name = kind == MODULE_DSP ? wxS("dsp") : wxS("video");
        // Declared before ModuleStarted, which receives its address, and filled by RunWithRetry.
        // It has to live until ModuleEnded has been called.
        wxString result;
        CLoadFeedback& feedback = front.ModuleStarted(module, &result);
        const std::unique_ptr<CModuleProgrammer> programmer =
            MakeProgrammer(load, m_setup, *m_setup.m_port, feedback);
        // The retry question names the module as the wizard's does.
        const LoadOutcome outcome =
            RunWithRetry(*programmer, *m_setup.m_port, feedback,
                         kind == MODULE_DSP ? wxS("DSP") : wxS("Video"), result);
        // Replaces whatever text the broken-off load left, before it is copied to the setup and
        // shown.
        if (outcome == LoadOutcome::Stopped)
            result = LoadResults::kStopped;
        m_setup.m_moduleResult[kind] = result;
        if (outcome == LoadOutcome::Stopped)
        {
            front.ModuleEnded(module, result, false);
            m_reached = wxS("stopped during ") + name;
            return ExitStatus::Interrupted;
        }
        front.ModuleEnded(module, result, outcome == LoadOutcome::Loaded);
        if (outcome != LoadOutcome::Loaded)
        {
            m_reached = name + wxS(" load failed");
            return ExitStatus::Failed;
        }
        // Applies after the last board too: the module counts as loaded, yet the job ends as
        // Interrupted.
        if (front.ShouldStop())
        {
            // Stopped after this module was loaded: nothing follows.
            m_reached = name + wxS(" loaded, then stopped");
            return ExitStatus::Interrupted;
        }
    }
    return ExitStatus::Done;
}

// Gives the verdict on a job in which no step failed. Loads that went well can still end as Failed
// here, because settings were not confirmed or selected modules were left out.
ExitStatus CUnitJob::Finish(CJobFront& front)
{
    // m_anything is set as soon as a load starts, so false means that neither the main firmware
    // nor a board was due.
    if (!m_anything)
    {
        const wxString text =
            m_leftAlone ? wxS("nothing to load: no built-in version is newer by the version rule")
                        : wxS("every module is up to date: nothing to load");
        front.Note(text);
        m_reached = wxS("nothing to load");
        return ExitStatus::Done;
    }
    // Checked before the modules, so when both are incomplete the text reports the settings.
    if (!AllSettingsConfirmed(m_setup))
    {
        m_reached = wxS("loaded; settings not all restored");
        return ExitStatus::Failed;
    }
    if (!AllSelectedLoaded(m_setup))
    {
        // A unit revived through its boot ROM: the rest waits for a later run.
        m_reached = wxS("main firmware recovered; other modules not loaded");
        return ExitStatus::Failed;
    }
    m_reached = m_setup.m_recoveryMode ? wxS("main firmware recovered") : wxS("loaded");
    return ExitStatus::Done;
}
