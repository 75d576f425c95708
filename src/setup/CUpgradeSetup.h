#pragma once

// The shared state of one run of the loader: command-line choices, the open port
// to the unit, what detection found, what the user selected, which modules to load
// and how each load ended, the unit's saved settings and the four firmware
// catalogues. The wizard dialog owns exactly one; every step reaches it through its
// m_setup pointer.
//
// Threads: no lock. Written by the GUI thread (command line, page buttons) and by
// the worker of the current step; the wizard runs one step at a time and disables
// a page's buttons while its worker runs, so the two never write at once.

#include "CBuildInfo.h"
#include "NameTables.h"
#include "PortOpenAdvice.h"

#include "CUnitSettings.h"
#include "CUpgradeDataDSP.h"
#include "CUpgradeDataMCU.h"
#include "CUpgradeDataZN782.h"
#include "CUpgradeDataZN782M.h"

#include <wx/string.h>

#include <vector>

class CComPort;

// What the command line decided about the run (see ApplyCommandLine).
enum class CommandLineOutcome
{
    Go,      // every argument was taken: the run goes on
    Help,    // an argument the program does not know: show the options, then end
    Refused, // a file or value an option names cannot be used: end (the log and stderr say why)
};

class CUpgradeSetup
{
public:
    // Builds every member, then Reset.
    CUpgradeSetup();
    // Deletes m_port (closing the port) and everything else the setup owns.
    virtual ~CUpgradeSetup();
    CUpgradeSetup(const CUpgradeSetup&) = delete;
    CUpgradeSetup& operator=(const CUpgradeSetup&) = delete;

    // Forgets what was learnt from a unit: recovery mode, build change and main
    // loaded flags false, both builds and the serial number cleared, settings
    // back to their defaults (none reported), no module to load and no result,
    // no restore counted and no backup file; a new job begins (its start time
    // set, not yet recorded, no first read kept).
    // Command-line members, m_portName and m_port stay as they are.
    void Reset();

    // Selects the catalogue images for m_selected and fills its versions:
    // MCU image by m_build with m_hardwareConfig (false if the build has no image);
    // in recovery mode stops there with true; then the DSP image set by m_dspBoard
    // (false if that fails); then m_mainVersion, m_dspVersion and, for the ZN782
    // (VIDEO_BOARD_HX400) or ZN782M (VIDEO_BOARD_HX420, VIDEO_BOARD_HX450)
    // boards, m_videoVersion from the catalogues.
    bool PrepareUpgradeSelection();

    // Reads the program's arguments once at start-up, before any window of the
    // wizard: argv[0] is the program's path, argc counts it. Logs "command line:"
    // with every argument when there is more than the path, then applies the
    // options in order (option words in any letter case, values as written; a
    // later option overwrites an earlier one):
    //   -auto, -model <model>, -com <port>, -mcu <file> [video config],
    //   -dsp <master file|NULL> [slave file], -hx400 <file>, -hx450 <file>,
    //   -log-settings, -fast, -trace <file>, -restore-settings <file>,
    //   -record <file>.
    // Module files are loaded as ModuleFiles.h says (also for rxx4-flash).
    // Help: an argument without "-", an unknown option word ("-h" too), an option
    // without its value, a model that is not one of ModelNames. Refused: a file
    // that its catalogue will not load, a configuration word that is not eight
    // hexadecimal digits, "-dsp" leaving no DSP image. The walk stops at the
    // first of these; what the options before it changed stays changed. After
    // the walk, also Refused: "-restore-settings" together with a module file,
    // or with a file from which no setting can be taken
    // (CheckRestoreSettingsFile); "-record" with a file that cannot take lines. Each refusal is
    // logged and kept in m_commandLineRefusal; nothing is printed here. On POSIX a port is a device
    // path and keeps its case; only a Windows-style name ("com3") is upper-cased. Window-free.
    CommandLineOutcome ApplyCommandLine(int argc, const wxChar* const* argv);

    // ApplyCommandLine, and on Help shows the command-line help dialog modally;
    // on Refused writes m_commandLineRefusal as one line to the standard error
    // stream ("rxx4-loader: ..."), so the technician sees it where he typed
    // the command. True when the run may go on. GUI thread; defined in
    // rxx4_setup_gui.
    bool ParseCommandLine(int argc, const wxChar* const* argv);

    // Command line.
    bool m_logSettings;         // "-log-settings": extra log lines in the settings transfer
    bool m_fast;                // "-fast": no settings transfer around the main load
    bool m_auto;                // "-auto": no welcome page
    bool m_programFromFile;     // a module is loaded from a file named on the command line
    wxString m_forcedModel;     // "-model", upper case, one of ModelNames
    wxString m_commandLinePort; // "-com": the port page is skipped
    wxString m_traceFile;       // "-trace": every byte on the link is written there ("" = none)
    wxString
        m_commandLineRefusal; // why ApplyCommandLine refused the command line ("" = it did not)

    // "-restore-settings": write the user settings saved in this backup file to
    // the unit instead of loading firmware ("" = none).
    wxString m_restoreSettingsFile;

    // The full path of the run's log file ("" when it has none); the not-found
    // page names it. Set at start-up, kept by Reset.
    wxString m_logPath;

    // The port to try ("" = Auto Detect); after detection, the port the unit answered on.
    wxString m_portName;
    // The open port to the unit, owned; only detection replaces it (deleting the old one).
    CComPort* m_port;

    // Ports that the last search for the unit could not open, in search order,
    // each with CComPort::GetLastErrorText; detection empties it when it starts
    // a search. The not-found page tells the user why.
    struct PortOpenFailure
    {
        wxString port;
        wxString reason; // English, as logged
        // The same in parts, for the page; empty where the reason has none.
        CPortOpenAdvice advice = CPortOpenAdvice();
    };
    std::vector<PortOpenFailure> m_portOpenFailures;

    bool m_recoveryMode;        // the unit answered in the boot mode of its main MCU
    bool m_buildChangeRequired; // the main firmware must be loaded first, then detect again

    CBuildInfo m_detected; // the unit as found
    CBuildInfo m_selected; // the build to load, with the versions of the built-in images

    // The unit's answer to "Main.Serial" ("" until detection reads it); names the
    // settings backup file.
    wxString m_serialNumber;

    bool m_loadModule[MODULE_COUNT];       // by module kind: load this module
    wxString m_moduleResult[MODULE_COUNT]; // by module kind: outcome for the summary ("" = no row)
    bool m_mainLoaded;                     // the main firmware was loaded in this run

    CUnitSettings m_settings; // the unit's user settings

    // The settings written back to the unit in this run (after a main load, or
    // from m_restoreSettingsFile): how many were sent and how many of those the
    // unit confirmed; both -1 while no restore ran. The finished page and the
    // exit status of a run that closes by itself read them.
    int m_settingsToRestore;
    int m_settingsConfirmed;
    // The settings backup file written in this run ("" = none written), named
    // on the finished page when a restore left settings unconfirmed.
    wxString m_settingsBackupFile;
    // When the unit's settings read at their factory values: the newest
    // earlier backup of the same unit (model and serial number), which the
    // summaries point to; "" otherwise.
    wxString m_earlierBackupFile;

    // --- The service record of the job (ServiceRecord.h) ---
    // A module file named on the command line: where it is and its SHA-256
    // (64 lower-case hexadecimal digits; "" when it could not be read again).
    struct ModuleFileSource
    {
        wxString path;
        wxString sha256;
    };
    // By module kind (main, DSP, video MCU): the files loaded into its
    // catalogue, in order (DSP: master, then slave). Kept by Reset.
    std::vector<ModuleFileSource> m_moduleFiles[MODULE_COUNT];
    // "-record": the service record file ("" = the default one). Kept by Reset.
    wxString m_recordFile;
    // When the job began: Reset (a new search for the unit) sets it, in
    // milliseconds since 1970-01-01 UTC.
    long long m_jobStartedMs;
    // The job's line was appended to the service record (Reset clears it), so
    // that a job is recorded once however the program ends.
    bool m_jobRecorded;
    // The unit as it was read before a main load changed its build: ReadAgain
    // keeps the first read here before it reads the unit again (Reset clears
    // it; an empty model: no second read). The record's versions before.
    CBuildInfo m_firstRead;

    CUpgradeDataMCU m_mcuData;       // main MCU images
    CUpgradeDataDSP m_dspData;       // DSP images
    CUpgradeDataZN782 m_zn782Data;   // ZN782 video board image
    CUpgradeDataZN782M m_zn782mData; // ZN782M video board image
};
