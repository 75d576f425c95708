#pragma once

// What rxx4-flash prints while it runs, in one of three forms:
// - Terminal: one progress line per unit (port, module, percent, rate, time
//   left) redrawn in place; other lines appear above them. One unit: the line
//   is rewritten after a carriage return; several: the block of lines is
//   redrawn with ANSI cursor movement.
// - Plain (output not a terminal): one line per event, progress at most every
//   10 percent of a module.
// - Json: one JSON object per line; see the README for the schema. Progress at
//   most four times a second per unit.
//
// Threads: every call may come from any unit's worker; one lock keeps lines whole.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class CFlashReport
{
public:
    enum class Mode
    {
        Terminal,
        Plain,
        Json,
    };

    struct Identity
    {
        std::string model, serial, build, mainVersion, dspVersion, videoVersion, config;
        bool recovery = false;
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
    };

    CFlashReport(Mode mode, std::FILE* out, const std::vector<std::string>& ports);

    void Detected(int unit, const Identity& identity);
    void ModuleStarted(int unit, const std::string& module);
    // percent of the module (0..100); done/total: bytes the unit acknowledged
    // of the current transfer (total 0: none running).
    void Progress(int unit, int percent, uint64_t done, uint64_t total);
    void TransferStarted(int unit);
    void Retry(int unit, const std::string& module, int attempt, const std::string& result);
    void Result(int unit, const std::string& module, const std::string& result, bool loaded);
    // A line for people (terminal and plain only): what the unit is doing, a request.
    void Note(int unit, const std::string& text);
    void Summary(const std::vector<UnitSummary>& units, int status);

    // The text of a JSON string literal (quotes included) for UTF-8 text:
    // quotes, backslashes and control bytes escaped, other characters as they are.
    static std::string JsonString(const std::string& text);

private:
    using Clock = std::chrono::steady_clock;
    struct Unit
    {
        std::string port;
        std::string module;
        int percent = -1;
        int plainStep = -1; // last tenth printed in plain mode
        uint64_t done = 0, total = 0;
        Clock::time_point transferStart{};
        bool transferring = false;
        double rate = 0; // bytes per second
        double secondsLeft = -1;
        Clock::time_point lastShown{};
        int shownPercent = -1; // the percent last shown (throttled forms)
        std::string state;     // terminal line when no module runs
    };

    std::string Head(const char* event, int unit) const; // {"event":..,"port":..,"time":..
    void Emit(const std::string& line);                  // a whole line above the progress lines
    void Redraw();
    std::string ProgressLine(const Unit& unit) const;
    std::string Prefix(int unit) const;

    Mode m_mode;
    std::FILE* m_out;
    std::vector<Unit> m_units;
    int m_drawn = 0; // terminal: progress lines on screen below the cursor's line start
    Clock::time_point m_lastRedraw{};
    std::mutex m_lock;
};
