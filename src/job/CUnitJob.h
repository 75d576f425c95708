#pragma once

// One unit's job, decided once for every front end: which modules a run
// loads and in what order, what a unit in recovery mode may get, the second
// read after a build change, the programmer of each load, the result of each
// module and the run's exit status.
//
// The wizard walks the job page by page: its steps call the rules below
// (DefaultLoad, HasVideoLoad, NormaliseVideoConfig, NeedsMainForConfig,
// ReadAgain, Status) and only show them and ask the person. rxx4-flash has
// no pages: Run takes the answers from JobChoices and walks the whole job on
// the unit's worker thread, reporting through a CJobFront.
//
// Window-free, and it prints nothing: every text goes to the log and to the
// front end.

#include "CUnitReader.h"
#include "ExitStatus.h"
#include "NameTables.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>

class CBuildInfo;
class CComPort;
class CLoadFeedback;
class CModuleProgrammer;
class CProgressSink;
class CUpgradeSetup;

// The answers that the wizard's pages give, for a run without them.
struct JobChoices
{
    bool detectOnly = false;          // read the unit, load nothing
    bool modulesNamed = false;        // the modules to load are named ...
    bool named[MODULE_COUNT] = {};    // ... by module kind (main, DSP, video MCU)
    bool allowDowngrade = false;      // load a built-in image older than the unit's
    wxString recoveryBuild;           // a unit in recovery mode becomes this build
    wxString recoveryConfig;          // with it: its configuration word ("" = default)
    bool recoveryConfigGiven = false; // recoveryConfig was given

    // Searches and dry runs.
    bool identifyOnly = false; // find the unit, read its serial number only, load nothing
    wxString serial;           // load only a unit with this serial number ("" = any unit)
    bool planOnly = false;     // read the unit and choose its loads (Planned), load nothing
};

// What a job would load and why, as its rules decided it (JobChoices::planOnly).
struct JobPlan
{
    enum class Why
    {
        Newer,            // the built-in version is newer than the unit's
        UpToDate,         // the unit's version is the same or newer
        Incomparable,     // the versions cannot be compared (loaded only with allowDowngrade)
        Named,            // the user named the module
        NotNamed,         // the user named other modules
        File,             // a module file was given for it
        NoFile,           // module files were given, none for it
        RecoveryBuild,    // a unit in recovery mode gets the named build's main firmware
        RecoveryMainOnly, // selected, but a unit in recovery mode takes its main firmware only
        NoVideoBoard,     // the unit's video board has no video load
        ConfigChange,     // the configuration word changes: main first, then a second read
        SettingsFile,     // a settings file is written back (no firmware)
    };
    struct Row
    {
        int kind = 0; // MODULE_MAIN, MODULE_DSP or MODULE_VIDEO_MCU
        bool load = false;
        Why why = Why::NotNamed;
        wxString builtIn; // the built-in image's version ("" for a file, or none)
        wxString unit;    // the unit's version as read ("" when not read)
    };
    Row rows[3];               // main, DSP, video
    bool settingsKept = false; // the main load saves the user settings and writes them back
    bool readAgain = false;    // the boards are chosen after the main load, on a second read
};

// The loads of a job, as a front end shows them.
enum class JobModule
{
    Main,
    Settings, // a settings file written back (no firmware)
    Dsp,
    Video,
};

// What the job tells the front end, and what it asks. Called on the job's
// thread only.
class CJobFront
{
public:
    virtual ~CJobFront() = default;

    // True once the user has stopped the run: the job ends at its next step.
    virtual bool ShouldStop() const = 0;
    // The unit was found and read: the setup holds what it is.
    virtual void Detected() = 0;
    // A note for the person or script (also logged by the job).
    virtual void Note(const wxString& text) = 0;
    // The job refuses to go on for a reason the user can mend on the command
    // line (for example a unit in recovery mode without a named build); the
    // run ends with ExitStatus::Usage before any byte of a load is sent.
    virtual void Refused(const wxString& text) = 0;
    // A load begins. The feedback it reports through (owned by the front end)
    // stays valid until ModuleEnded. result (may be null) holds the failed
    // attempt's text while the retry question is asked.
    virtual CLoadFeedback& ModuleStarted(JobModule module, const wxString* result) = 0;
    // The load ended: its result text, and whether it went in.
    virtual void ModuleEnded(JobModule module, const wxString& text, bool loaded) = 0;
    // The owner answered No to loading without the settings that could not
    // be read (the run ends with ExitStatus::SettingsMissing).
    virtual bool RefusedWithoutSettings() const = 0;
    // A plan-only job (JobChoices::planOnly) chose its loads: nothing was sent
    // to the unit but the queries that read it.
    virtual void Planned(const JobPlan& /*plan*/) {}
};

// The programmers of the board loads, in the order a job loads them.
enum class BoardLoad
{
    Dsp,
    ZN782,  // the HX400's video board
    ZN782M, // the HX420's and HX450's video board
};

class CUnitJob
{
public:
    // The job of the unit whose setup this is (command-line members filled).
    // Both must outlive the job.
    CUnitJob(CUpgradeSetup& setup, const JobChoices& choices);

    // The whole job (see above): the unit searched (the setup's m_portName,
    // "" = every port), read, the modules chosen, loaded in order. Returns the
    // run's exit status; Reached() then says how far it came. PortNotOpened:
    // the named port would not open (the setup's m_portOpenFailures says why).
    ExitStatus Run(CJobFront& front);
    // Where the job ended, in a few words for the summary ("loaded", "main
    // load failed", "left in its boot ROM: ...").
    const wxString& Reached() const { return m_reached; }

    // Chooses the loads of a unit already found and read (the setup as the
    // search and the read leave it): the recovery road, the refusal of a
    // build for a unit that is not in recovery mode, or the modules by the
    // version rule, the names or the files. Done, or the status the job ends
    // with (Usage, Failed). Sends nothing to the unit. Part of Run.
    ExitStatus Decide(CJobFront& front);
    // After Decide: what the job would load and why.
    JobPlan Plan() const;

    // --- The rules, for the wizard's steps as well ---

    // What a module's default selection is, from its built-in (latest) and
    // its detected version.
    enum class DefaultChoice
    {
        Load,         // the built-in version is newer
        UpToDate,     // the same or older
        Incomparable, // the versions cannot be compared (malformed, different letters)
    };
    static DefaultChoice DefaultLoad(const wxString& latest, const wxString& detected);
    // Whether a page with a person ticks the module by default: newer, or not
    // comparable (the person sees both versions).
    static bool TickedByDefault(const wxString& latest, const wxString& detected);

    // Whether the video board has one video microcontroller load (the HX400's
    // ZN782, the HX420's and HX450's ZN782M).
    static bool HasVideoLoad(int videoBoard);
    // Whether the video board's options travel in the configuration word and
    // a person chooses them (an HX450 outside the R514 and R516).
    static bool HasVideoOptions(const wxString& model, int videoBoard);
    // The configuration word for a board without options to choose (an
    // HX420, or a ZN782M board of the R514 or R516): option bits cleared, the
    // HX420's mark set for an HX420. Other boards keep word.
    static uint32_t NormaliseVideoConfig(const wxString& model, int videoBoard, uint32_t word);
    // The word of an HX450 with options when nobody chooses them: the
    // HX450AV bit, no mezzanine.
    static uint32_t DefaultVideoOptions(const wxString& model, uint32_t word);

    // Picks the built-in images for m_selected (PrepareUpgradeSelection), and
    // applies the ZN782M rule: a ZN782M build whose selected configuration
    // word differs from the detected one needs the main firmware first (logs
    // "hardware config changed", sets m_buildChangeRequired).
    static void PrepareSelection(CUpgradeSetup& setup);

    // The second read after a main load that changed the build: the same
    // unit on the same open port, its model kept, the rest read again
    // (CUnitReader; progress may be null). PortLost also without a port. The
    // first read is kept in m_firstRead.
    static CUnitReader::Result ReadAgain(CUpgradeSetup& setup, CProgressSink* progress,
                                         const std::function<bool()>& stopped);

    // The programmer of a board load on port, reporting through feedback,
    // with the setup's catalogue of that board. All three must outlive it.
    static std::unique_ptr<CModuleProgrammer>
    MakeProgrammer(BoardLoad load, CUpgradeSetup& setup, CComPort& port, CLoadFeedback& feedback);
    // Whether the load applies to the run, and its module kind.
    static bool Applies(BoardLoad load, const CUpgradeSetup& setup);
    static int ModuleKind(BoardLoad load);

    // The run's exit status from its results: Done only when every module
    // selected for loading ended "Program OK" (a module never tried counts as
    // not loaded), every setting written back was confirmed and a settings
    // file named for restoring was restored; else Failed.
    static ExitStatus Status(const CUpgradeSetup& setup);
    // Its parts. Every module selected for loading ended "Program OK" (true
    // when none was selected).
    static bool AllSelectedLoaded(const CUpgradeSetup& setup);
    // Every setting written back in this run was confirmed (true when no
    // restore ran).
    static bool AllSettingsConfirmed(const CUpgradeSetup& setup);
    // The settings file named for restoring was written back (true when none
    // was named): read, written outside recovery mode, Main's result not a
    // failure, every setting confirmed.
    static bool SettingsFileRestored(const CUpgradeSetup& setup);

    // The build that a unit in recovery mode becomes when the user names it
    // (MODEL_BOARD_TUNER, any letter case, one with a built-in main image):
    // model, board, tuner and the configuration word (config, eight
    // hexadecimal digits, or null for the word the video options pages give
    // without a change; it also tells an HX420 from an HX450). False with a
    // one-line reason naming --build or --video-config.
    static bool RecoveryBuild(const wxString& name, const wxString* config, CBuildInfo& build,
                              wxString& why);
    // The build names a unit in recovery mode may be given (those with a
    // built-in main image), comma-separated.
    static wxString RecoveryBuildNames();

private:
    ExitStatus FindAndRead(CJobFront& front);
    // JobChoices::serial: NotFound (with a note) for a unit with another one.
    ExitStatus CheckSerial(CJobFront& front);
    ExitStatus PlanRecovery(CJobFront& front);
    bool SelectRecoveryBuild(wxString& why);
    void ChooseModules(CJobFront& front, bool mainDone);
    void NoteConfigChange();
    ExitStatus LoadMain(CJobFront& front, bool& goOn);
    ExitStatus LoadBoards(CJobFront& front);
    ExitStatus Finish(CJobFront& front);

    CUpgradeSetup& m_setup;
    const JobChoices& m_choices;
    wxString m_reached;
    bool m_anything = false;  // a load was started
    bool m_leftAlone = false; // a module was left alone: its version cannot be compared
    JobPlan::Why m_why[MODULE_COUNT] = {}; // why each module is loaded or not (Decide)
};
