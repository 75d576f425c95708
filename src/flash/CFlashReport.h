#pragma once

// What rxx4-flash prints while it runs, in one of three forms:
// - Terminal: one progress row per unit (port, module, percent, rate, time
//   left) redrawn in place, each cut to the terminal's width; other lines
//   appear above them. One unit: the row is rewritten after a carriage
//   return; several: the block of rows is redrawn with ANSI cursor movement.
//   Only when the terminal takes cursor codes (FlashConsole.h).
// - Plain (output not a terminal, or a dumb one): one line per event,
//   progress at most every 10 percent of a module.
// - Json: one JSON object per line, following docs/rxx4-flash.schema.json
//   (its version is kSchemaVersion, given by the first line). Progress at
//   most four times a second per unit.
// Text from outside (the unit's answers, port and file names) reaches the
// screen with its control bytes written as \xHH, as in the log.
//
// Threads: every call may come from any unit's worker (Tick: the main
// thread); one lock keeps lines whole.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CThroughput.h"

class CFlashReport
{
public:
    // The version of the JSON lines' schema; it changes whenever an event or
    // a field changes meaning, is removed or becomes required.
    static constexpr int kSchemaVersion = 2;

    enum class Mode
    {
        Terminal,
        Plain,
        Json,
    };
    // The output for a run: JSON when asked for; rows redrawn in place on a
    // terminal that takes cursor codes (not with quiet, which shows no
    // progress); plain lines otherwise. Turns on the console's escape
    // sequences where the system needs that.
    static Mode ModeFor(bool json, bool quiet);

    // What was read from the unit: nullopt for what this run did not read (a
    // unit in recovery mode tells nothing; a run that loads files reads only
    // the model and the main version).
    struct Identity
    {
        std::optional<std::string> model, serial, build, mainVersion, dspVersion, videoVersion,
            config;
        bool recovery = false;
    };

    // The image a module load sends.
    struct ModuleImage
    {
        std::string source;                 // "built-in", "file", or "" (none: a settings file)
        std::optional<std::string> version; // the image's version; nullopt when unknown
        std::optional<uint64_t> bytes;      // the image's size in bytes
    };

    struct UnitSummary
    {
        std::string port;
        int status = 0;                                           // the unit's exit status
        std::string reached;                                      // what it reached, in words
        std::vector<std::pair<std::string, std::string>> modules; // module, result text
        std::string left;     // the state the unit was left in, in words
        std::string settings; // where its settings are when it lacks some, and the command
        std::string backup;   // the settings backup file of this run ("" when none)
        // After a main load: settings the unit holds at factory values (not
        // restored) of settingsTotal; -1 when the settings were not touched.
        int settingsReset = -1;
        int settingsTotal = 0;
    };

    CFlashReport(Mode mode, std::FILE* out, const std::vector<std::string>& ports);

    // The first line: in JSON the schema's version and the program's. Nothing
    // on the other forms.
    void Start(const std::string& programVersion);
    void Detected(int unit, const Identity& identity);
    // A named port that cannot be opened: reason as the port layer says it,
    // with its fix ("permission denied; the device belongs to the group ...").
    void PortError(int unit, const std::string& port, const std::string& reason);
    void ModuleStarted(int unit, const std::string& module, const ModuleImage& image);
    // percent of the module (0..100); done/total: bytes the unit acknowledged
    // of the current transfer (total 0: none running).
    void Progress(int unit, int percent, uint64_t done, uint64_t total);
    void TransferStarted(int unit);
    // after: the failed attempt's result text, or "power cycle" for a main
    // load retried after the unit was switched off and on; cause: what failed
    // (the failed attempt's result text).
    void Retry(int unit, const std::string& module, int attempt, const std::string& after,
               const std::string& cause);
    void Result(int unit, const std::string& module, const std::string& result, bool loaded);
    // A line for people, and a "note" event in JSON: what the unit is doing,
    // a choice the options made, a request.
    void Note(int unit, const std::string& text);
    // A note that waits for a person's answer (Enter): no progress row is
    // drawn under it until Answered.
    void Question(int unit, const std::string& text);
    void Answered(int unit);
    // Main thread, every so often while the units work: shows that a stop was
    // asked for (Ctrl+C) and keeps the terminal's notice of it on screen.
    void Tick();
    void Summary(const std::vector<UnitSummary>& units, int status);

    // --- Listings, dry run and output control (CFlashReportListing.cpp) ---

    // A port of --list: its USB details (known false: none) and, with
    // --detect, what answered ("unit", "recovery", "none", "port_error"; ""
    // when not probed) with the unit's identity, boards and the port error.
    struct Listed
    {
        std::string kind; // "device" or "network"
        bool usbKnown = false;
        std::string vendorId, productId, manufacturer, product, usbSerial;
        std::string answer;
        Identity identity;
        std::string dspBoard, videoBoard, tuner;
        std::string portError;
    };
    void PortListed(int unit, const Listed& listed);
    // A dry run's plan: one row per module.
    struct PlanRow
    {
        std::string module; // "main", "dsp", "video", "settings"
        bool load = false;
        std::string reason; // newer, up_to_date, incomparable, named, not_named, file,
                            // no_file, recovery_build, recovery_main_only, no_video_board,
                            // config_change, settings_file
        std::optional<std::string> builtIn, found; // versions; nullopt when none
        std::optional<std::string> file;           // the module file, if one
        std::string text;                          // the row in words
    };
    void Planned(int unit, const std::vector<PlanRow>& rows, const std::string& settings,
                 bool readAgain);
    // A note for the whole run (no port): a search by serial number.
    void RunNote(const std::string& text);
    // -q: only errors (a port error, a failed load) and the summary; no
    // progress, notes or identity. Before the workers start.
    void SetQuiet(bool quiet) { m_quiet = quiet; }

    // --- A shift (--watch): ports come and go while the report runs ---

    // Before Start: the report is a shift's. Its start event lists the
    // patterns watched; on a terminal the rows are one table (port, serial,
    // model, module, percent, result, time), with a heading, that grows by a
    // row for each port found.
    void WatchShift(const std::vector<std::string>& patterns);
    // A row for one more port; returns its unit number for the calls above.
    int AddUnit(const std::string& port);
    // A unit answered on the port ("unit_arrived"): its row starts afresh.
    void UnitArrived(int unit);
    // The unit whose job had ended went away: port vanished or unit silent
    // ("unit_left").
    void UnitLeft(int unit);
    // The unit's job ended with this exit status (its row's result and time).
    void JobEnded(int unit, int status);
    // The table's row of a unit, cut to columns (0: as it is); its heading.
    struct WatchRowText
    {
        std::string port, serial, model, module, percent, result, time;
    };
    static std::string WatchRow(const WatchRowText& row, int columns);

    // The text of a JSON string literal (quotes included) for UTF-8 text:
    // quotes, backslashes and control bytes (C0, DEL and C1) escaped, other
    // characters as they are.
    static std::string JsonString(const std::string& text);
    // UTF-8 text for the screen: control bytes as \xHH, as in the log.
    static std::string ScreenText(const std::string& text);
    // The progress row (port, state such as "video 42%", extra such as the
    // rate; extra may be empty) cut to columns (0: as it is): a long port name
    // loses its beginning ("..." + its end) first, then the extra goes, so
    // that module and percent stay.
    static std::string FitRow(const std::string& port, const std::string& state,
                              const std::string& extra, int columns);
    // What a port error's reason is: "missing", "permission", "in_use" or "other".
    static std::string PortErrorKind(const std::string& reason);

private:
    using Clock = std::chrono::steady_clock;
    struct Unit
    {
        std::string port;
        std::string module;
        int percent = -1;
        int plainStep = -1; // last tenth printed in plain mode
        uint64_t done = 0, total = 0;
        CThroughput throughput; // the rate and time left, as the wizard's pages show them
        bool transferring = false;
        std::string rateText;
        double rate = 0; // bytes per second
        double secondsLeft = -1;
        Clock::time_point lastShown{};
        int shownPercent = -1; // the percent last shown (throttled forms)
        std::string state;     // terminal row when no module runs
        // A shift's table: what the unit is, its last result, its job's time.
        std::string serial, model, result;
        Clock::time_point arrived{}, ended{};
        bool inJob = false;
    };

    std::string Head(const char* event, int unit) const; // {"event":..,"port":..,"time":..
    void Emit(const std::string& line);                  // a whole line above the progress rows
    void Redraw();
    void NoticeStop(); // under the lock
    std::string ProgressRow(const Unit& unit, int columns) const;
    std::string Prefix(int unit) const;
    static std::string SettingsResetText(const UnitSummary& unit);
    static std::string SettingsResetJson(const UnitSummary& unit);
    // Rows are a block redrawn with cursor movement (several units, a shift).
    bool BlockRows() const { return m_watch || m_units.size() != 1; }
    void RedrawWatchTable(int columns);

    Mode m_mode;
    std::FILE* m_out;
    std::vector<Unit> m_units;
    int m_drawn = 0; // terminal: progress rows on screen below the cursor's line start
    bool m_asking = false;
    bool m_stopNoticed = false;
    bool m_quiet = false; // -q
    Clock::time_point m_lastRedraw{};
    bool m_watch = false;                  // a shift's report
    std::vector<std::string> m_watchPorts; // its patterns, for the start event
    std::mutex m_lock;
};
