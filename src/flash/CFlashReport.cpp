/*
 * Turns what happens to the units into rxx4-flash's output: one JSON event per line, plain text
 * lines, or text lines above progress rows redrawn in place. The reporting calls take m_lock and
 * update the unit's entry in m_units; finished lines go through Emit, which clears the rows,
 * writes the line and lets Redraw put them back. m_drawn, the count of rows on screen, ties these
 * steps together, so code that writes to the terminal must keep it right. A load runs
 * ModuleStarted, TransferStarted, Progress, Result; in a watch shift, UnitArrived and JobEnded
 * enclose it and a table replaces the rows.
 */
#include "CFlashReport.h"

#include "FlashConsole.h"
#include "FlashStop.h"
#include "LogText.h"
#include "RecordJson.h"
#include "WindowsConsole.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <ctime>

#include <wx/datetime.h>

namespace
{

// Wall-clock time in UTC with milliseconds, ISO 8601: "2024-05-01T14:22:33.123Z".
std::string UtcNow()
{
    const wxDateTime now = wxDateTime::UNow();
    return std::string(now.Format("%Y-%m-%dT%H:%M:%S.%lZ", wxDateTime::UTC).utf8_str());
}

// A missing value becomes the bare word null and an empty one becomes "", so a reader of the
// events can tell the two apart.
std::string JsonOr(const std::optional<std::string>& text)
{
    return text ? CFlashReport::JsonString(*text) : std::string("null");
}

std::string TextOr(const std::optional<std::string>& text)
{
    return text ? *text : std::string("not read");
}

// Characters of UTF-8 text (bytes that start one).
size_t Characters(const std::string& text)
{
    // Continuation bytes have the form 10xxxxxx and are passed over: "é" (C3 A9) counts as 1. Code
    // points are counted, not screen columns.
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

// The first `keep` characters of UTF-8 text.
std::string FirstChars(const std::string& text, size_t keep)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The order of the two tests matters: count must not go up on a continuation byte. For
        // "aéb" with keep 2 the cut falls before the b at byte 3, so "aé" stays whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == keep)
            return text.substr(0, i);
    }
    return text;
}

// The last `keep` characters of UTF-8 text.
std::string LastChars(const std::string& text, size_t keep)
{
    const size_t all = Characters(text);
    if (all <= keep)
        return text;
    // skip is the index of the first character kept: for "abcde" with keep 2 it is 3, the d, and
    // "de" comes back.
    size_t skip = all - keep, count = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == skip)
            return text.substr(i);
    }
    // Reached with keep 0: skip then equals the character count, an index no character has.
    return std::string();
}

// JSON events are spaced by the unit's own lastShown, so units do not hold back each other's
// events. Terminal redraws are spaced by the shared m_lastRedraw, since one redraw shows all the
// units.
constexpr auto kJsonInterval = std::chrono::milliseconds(250);
constexpr auto kTerminalInterval = std::chrono::milliseconds(100);

} // namespace

// A port's place in the list becomes the unit number that the other calls take.
CFlashReport::CFlashReport(Mode mode, std::FILE* out, const std::vector<std::string>& ports)
    : m_mode(mode), m_out(out)
{
    for (const std::string& port : ports)
    {
        Unit unit;
        unit.port = port;
        unit.state = "searching";
        m_units.push_back(unit);
    }
}

// JSON wins over quiet. The tests stop at the first failure, so the console's mode is not touched
// when quiet is set or stdout is no terminal.
CFlashReport::Mode CFlashReport::ModeFor(bool json, bool quiet)
{
    if (json)
        return Mode::Json;
    // A console that cannot take escape sequences gets plain lines.
    const bool redraws = !quiet && StdoutIsTerminal() && EnableConsoleEscapes();
    return redraws && TerminalTakesCursorCodes() ? Mode::Terminal : Mode::Plain;
}

std::string CFlashReport::JsonString(const std::string& text)
{
    return RecordJson::Quoted(text);
}

std::string CFlashReport::ScreenText(const std::string& text)
{
    return std::string(LogText(wxString::FromUTF8(text.c_str())).utf8_str());
}

// Example: port 30 characters, state 8, extra 7 make 49 with the gaps. With 40 columns the room is
// 39, the rest needs 19, and the port keeps its last 39 - 19 - 3 = 17 characters behind the dots.
std::string CFlashReport::FitRow(const std::string& port, const std::string& state,
                                 const std::string& extra, int columns)
{
    const std::string gap = "  ";
    const std::string tail = extra.empty() ? std::string() : gap + extra;
    // The last column stays free: some terminals wrap when it is written.
    const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
    // A width of 1 or less leaves no room to reckon with, and the row goes out uncut.
    if (room == 0 || Characters(port + gap + state + tail) <= room)
        return port + gap + state + tail;
    // The port gives way first, down to its last few characters (enough to
    // tell ports apart), then the rate; what still does not fit is cut.
    const std::string dots = "...";
    // The dots and 8 port characters, 11 in all, are the least a shortened port may take.
    const size_t minimum = dots.size() + 8;
    // Tried with the rate first, then without it. In the example above, 25 columns leave room 24:
    // 19 + 11 is too much, but 10 + 11 fits, so the rate goes and 11 port characters stay.
    for (const std::string& rest : {gap + state + tail, gap + state})
    {
        const size_t needed = Characters(rest);
        if (room >= needed + minimum)
            return dots + LastChars(port, room - needed - dots.size()) + rest;
    }
    const std::string shortPort = Characters(port) > minimum ? dots + LastChars(port, 8) : port;
    return FirstChars(shortPort + gap + state, room);
}

// Matches the wording of the reason, case included, and the first match wins: a text that starts
// with "permission denied" and also says "in use" is "permission". Wording that matches nothing
// gives "other".
std::string CFlashReport::PortErrorKind(const std::string& reason)
{
    if (reason.rfind("permission denied", 0) == 0 || reason.find("access is denied") == 0)
        return "permission";
    if (reason.find("in use") != std::string::npos)
        return "in_use";
    if (reason.find("no such file") != std::string::npos ||
        reason.find("unplugged") != std::string::npos ||
        reason.find("cannot find") != std::string::npos)
        return "missing";
    return "other";
}

// Starts a JSON object and leaves it open: the caller adds its fields and the closing brace. A
// negative unit leaves out the port, for events about the whole run. The event name is not
// escaped, so it must be a plain word.
std::string CFlashReport::Head(const char* event, int unit) const
{
    std::string head = std::string("{\"event\":\"") + event + "\"";
    if (unit >= 0)
        head += ",\"port\":" + JsonString(m_units[unit].port);
    head += ",\"time\":\"" + UtcNow() + "\"";
    return head;
}

std::string CFlashReport::Prefix(int unit) const
{
    return m_units[unit].port + ": ";
}

// Acts once per run, on the first call after the stop request. Called with m_lock held, and before
// m_drawn is used to move the cursor, because it may set m_drawn to 0.
void CFlashReport::NoticeStop()
{
    if (m_stopNoticed || !FlashStopRequested())
        return;
    m_stopNoticed = true;
    // The signal handler wrote its notice on standard error, on the terminal
    // below the rows: they stay where they are above it, and the rows are
    // drawn anew below it, so that the notice is not drawn over.
    if (m_mode == Mode::Terminal)
        m_drawn = 0;
    if (m_mode == Mode::Json)
    {
        // Written directly rather than through Emit, so the note comes before the event whose Emit
        // noticed the stop. Its flush is left to the caller.
        const std::string line = Head("note", -1) + ",\"text\":" +
                                 JsonString("stop requested: every unit stops after its current "
                                            "block (Ctrl+C again ends at once)") +
                                 "}\n";
        std::fputs(line.c_str(), m_out);
    }
}

// The caller holds m_lock, which keeps erasing, writing and redrawing together when several
// workers report.
void CFlashReport::Emit(const std::string& line)
{
    NoticeStop();
    if (m_mode == Mode::Terminal && m_drawn > 0)
    {
        // A single row has no line end and the cursor is still on it, so clearing that line is
        // enough. Block rows end with line ends: with 3 drawn, the cursor goes up 3 lines and
        // everything below is cleared.
        if (!BlockRows())
            std::fputs("\r\x1b[K", m_out);
        else
            std::fprintf(m_out, "\x1b[%dA\r\x1b[J", m_drawn);
        m_drawn = 0;
    }
    // JSON texts were escaped when the line was built and must go out unchanged; other lines pass
    // through ScreenText here, so callers hand over raw text.
    std::fputs(m_mode == Mode::Json ? line.c_str() : ScreenText(line).c_str(), m_out);
    std::fputc('\n', m_out);
    if (m_mode == Mode::Terminal)
        Redraw();
    std::fflush(m_out);
}

// Shows the module's percentage while a module is set, otherwise the state text. Texts are
// converted before FitRow, so that it measures what will be written.
std::string CFlashReport::ProgressRow(const Unit& unit, int columns) const
{
    const std::string port = ScreenText(unit.port);
    if (unit.module.empty() || unit.percent < 0)
        return FitRow(port, ScreenText(unit.state), std::string(), columns);
    return FitRow(port, unit.module + " " + std::to_string(unit.percent) + "%",
                  unit.transferring ? unit.rateText : std::string(), columns);
}

// Called with m_lock held. While a question waits for its answer it draws nothing, or the rows
// would cover the question.
void CFlashReport::Redraw()
{
    if (m_mode != Mode::Terminal || m_asking)
        return;
    NoticeStop();
    const int columns = TerminalColumns();
    if (m_watch)
        RedrawWatchTable(columns);
    else if (m_units.size() == 1)
    {
        // Without a line end the row can be rewritten by a carriage return alone, which works as
        // long as the row does not wrap; FitRow keeps it within the width.
        std::fputs(("\r\x1b[K" + ProgressRow(m_units[0], columns)).c_str(), m_out);
        m_drawn = 1;
    }
    else
    {
        // m_drawn is the old row count, which may be smaller than the new one: with 2 rows drawn
        // and a third unit added, the cursor goes up 2 lines and 3 rows are written.
        if (m_drawn > 0)
            std::fprintf(m_out, "\x1b[%dA", m_drawn);
        for (const Unit& unit : m_units)
            std::fputs(("\r\x1b[K" + ProgressRow(unit, columns) + "\n").c_str(), m_out);
        m_drawn = static_cast<int>(m_units.size());
    }
    std::fflush(m_out);
    m_lastRedraw = Clock::now();
}

// Writes an event in JSON mode and nothing in the others. The watch patterns are listed after the
// fixed ports, so WatchShift has to come first for them to appear.
void CFlashReport::Start(const std::string& programVersion)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_mode != Mode::Json)
        return;
    std::string ports;
    for (const Unit& unit : m_units)
        ports += (ports.empty() ? "" : ",") + JsonString(unit.port);
    for (const std::string& pattern : m_watchPorts)
        ports += (ports.empty() ? "" : ",") + JsonString(pattern);
    Emit(Head("start", -1) + ",\"schema\":" + std::to_string(kSchemaVersion) +
         ",\"program\":\"rxx4-flash\",\"version\":" + JsonString(programVersion) + ",\"ports\":[" +
         ports + "]}");
}

void CFlashReport::Detected(int unit, const Identity& id)
{
    if (m_quiet)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // Recovery mode decides the state text even if a model is known. Serial and model are kept for
    // the watch table, where a unit in recovery without a model shows "boot ROM".
    m_units[unit].state =
        id.recovery ? "found in recovery mode" : "found " + id.model.value_or("a unit");
    m_units[unit].serial = id.serial.value_or("");
    m_units[unit].model = id.model.value_or(id.recovery ? "boot ROM" : "");
    if (m_mode == Mode::Json)
    {
        Emit(Head("detected", unit) + ",\"recovery\":" + (id.recovery ? "true" : "false") +
             ",\"model\":" + JsonOr(id.model) + ",\"serial\":" + JsonOr(id.serial) +
             ",\"build\":" + JsonOr(id.build) + ",\"config\":" + JsonOr(id.config) +
             ",\"versions\":{\"main\":" + JsonOr(id.mainVersion) +
             ",\"dsp\":" + JsonOr(id.dspVersion) + ",\"video\":" + JsonOr(id.videoVersion) + "}}");
        return;
    }
    if (id.recovery)
    {
        Emit(Prefix(unit) + "found a unit in recovery mode (boot ROM only)");
        return;
    }
    Emit(Prefix(unit) + "model " + TextOr(id.model) + ", serial " + TextOr(id.serial) + ", build " +
         TextOr(id.build) + ", configuration " + TextOr(id.config));
    Emit(Prefix(unit) + "versions: main " + TextOr(id.mainVersion) + ", DSP " +
         TextOr(id.dspVersion) + ", video " + TextOr(id.videoVersion));
}

// Reported even when quiet. The port that failed may differ from the unit's own: the event then
// carries both, as "name" and "port", and the text names the failed one instead of saying "the
// port".
void CFlashReport::PortError(int unit, const std::string& port, const std::string& reason)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_units[unit].state = "cannot open the port";
    if (m_mode == Mode::Json)
        Emit(Head("port_error", unit) + ",\"name\":" + JsonString(port) + ",\"reason\":" +
             JsonString(PortErrorKind(reason)) + ",\"text\":" + JsonString(reason) + "}");
    else
        Emit(Prefix(unit) + "cannot open " +
             (port == m_units[unit].port ? std::string("the port") : port) + ": " + reason);
}

void CFlashReport::ModuleStarted(int unit, const std::string& module, const ModuleImage& image)
{
    if (m_quiet)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    // Setting the module and percent 0 switches the row from the state text to the percentage. The
    // rest clears the previous module's traces: Progress never lowers percent, and a leftover
    // shownPercent of 100 would hold back this module's final report.
    u.module = module;
    u.percent = 0;
    u.plainStep = 0;
    u.shownPercent = -1;
    u.transferring = false;
    u.rateText.clear();
    u.rate = 0;
    u.secondsLeft = -1;
    if (m_mode == Mode::Json)
    {
        Emit(Head("module_started", unit) + ",\"module\":" + JsonString(module) + ",\"source\":" +
             (image.source.empty() ? std::string("null") : JsonString(image.source)) +
             ",\"version\":" + JsonOr(image.version) + ",\"bytes\":" +
             (image.bytes ? std::to_string(*image.bytes) : std::string("null")) + "}");
        return;
    }
    // Source "a.bin", version "1.2" and 4096 bytes give " (a.bin 1.2, 4096 bytes)". Without a
    // source the version is left out of the text, though the event still carries it.
    std::string what;
    if (!image.source.empty())
        what = image.source + (image.version ? " " + *image.version : std::string());
    if (image.bytes)
        what += (what.empty() ? "" : ", ") + std::to_string(*image.bytes) + " bytes";
    Emit(Prefix(unit) + module + ": started" + (what.empty() ? "" : " (" + what + ")"));
}

// From here Progress takes byte counts. Rate and counts start afresh, so time spent before the
// transfer does not weigh on the rate, and the byte fields stay out of the events until a total is
// known.
void CFlashReport::TransferStarted(int unit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    u.transferring = true;
    u.throughput = CThroughput();
    u.throughput.Start(Clock::now());
    u.done = u.total = 0;
    u.rateText.clear();
    u.rate = 0;
    u.secondsLeft = -1;
}

// Takes a percentage, byte counts or both: a negative percent or a total of 0 means that part is
// not given.
void CFlashReport::Progress(int unit, int percent, uint64_t done, uint64_t total)
{
    if (m_quiet)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    // Result clears the module, so a report that comes after it is dropped.
    if (u.module.empty())
        return;
    const Clock::time_point now = Clock::now();
    // Capped at 100 and kept from falling: after 40, a report of 35 leaves 40. ModuleStarted and
    // Retry set it back to 0.
    if (percent >= 0)
        u.percent = std::max(u.percent, std::min(percent, 100));
    if (total > 0 && u.transferring)
    {
        u.done = done;
        u.total = total;
        wxString text;
        // The rate and the time left change together, when Update has a new text; between updates
        // the last ones are repeated.
        if (u.throughput.Update(done, total, now, text))
        {
            u.rateText = std::string(text.utf8_str());
            u.rate = u.throughput.Rate();
            u.secondsLeft = u.throughput.SecondsLeft();
        }
    }
    switch (m_mode)
    {
    case Mode::Json:
        // The end of a module is always shown, once.
        if (now - u.lastShown < kJsonInterval && (u.percent < 100 || u.shownPercent == 100))
            return;
        // A jump from 97 to 100 after 50 ms still goes out, because shownPercent is 97; another
        // 100 within the next 250 ms is dropped.
        u.lastShown = now;
        u.shownPercent = u.percent;
        {
            std::string line = Head("progress", unit) + ",\"module\":" + JsonString(u.module) +
                               ",\"percent\":" + std::to_string(u.percent);
            if (u.total > 0)
            {
                line += ",\"bytes_done\":" + std::to_string(u.done) +
                        ",\"bytes_total\":" + std::to_string(u.total);
                // Until there is a rate, secondsLeft is -1, and both fields are left out.
                if (u.rate > 0)
                    line += ",\"rate_bps\":" + std::to_string(std::lround(u.rate)) +
                            ",\"seconds_left\":" + std::to_string(std::lround(u.secondsLeft));
            }
            Emit(line + "}");
        }
        return;
    case Mode::Plain:
        // One line per step of ten: 9 writes nothing, 10 does, 14 does not, and a jump to 37
        // writes a single line with 37%.
        if (u.percent / 10 <= u.plainStep)
            return;
        u.plainStep = u.percent / 10;
        {
            std::string line = Prefix(unit) + u.module + " " + std::to_string(u.percent) + "%";
            const std::string rate = u.transferring ? u.rateText : "";
            Emit(rate.empty() ? line : line + ", " + rate);
        }
        return;
    case Mode::Terminal:
        if (now - m_lastRedraw < kTerminalInterval && (u.percent < 100 || u.shownPercent == 100))
            return;
        // Redraw draws the other units too, so their reports held back by the interval show up
        // here.
        u.shownPercent = u.percent;
        Redraw();
        return;
    }
}

void CFlashReport::Retry(int unit, const std::string& module, int attempt, const std::string& after,
                         const std::string& cause)
{
    if (m_quiet)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    // The new attempt counts from 0, which Progress could not do by itself. Byte counts are
    // ignored until TransferStarted is called again.
    u.percent = 0;
    u.plainStep = 0;
    u.shownPercent = -1;
    u.transferring = false;
    if (m_mode == Mode::Json)
        Emit(Head("retry", unit) + ",\"module\":" + JsonString(module) +
             ",\"attempt\":" + std::to_string(attempt) + ",\"after\":" + JsonString(after) +
             ",\"cause\":" + JsonString(cause) + "}");
    else if (after == cause)
        Emit(Prefix(unit) + module + ": " + cause + ", retry " + std::to_string(attempt));
    else
        Emit(Prefix(unit) + module + ": " + cause + ", retry " + std::to_string(attempt) +
             " after a " + after);
}

// Quiet drops successes, not failures. Clearing the module returns the row to the state text, and
// result is kept for JobEnded to add to a failed job's status.
void CFlashReport::Result(int unit, const std::string& module, const std::string& result,
                          bool loaded)
{
    if (m_quiet && loaded)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    u.module.clear();
    u.transferring = false;
    u.state = module + ": " + result;
    u.result = u.state;
    if (m_mode == Mode::Json)
        Emit(Head("result", unit) + ",\"module\":" + JsonString(module) + ",\"result\":" +
             JsonString(result) + ",\"loaded\":" + (loaded ? "true" : "false") + "}");
    else
        Emit(Prefix(unit) + module + ": " + result);
}

// In text modes the note also becomes the unit's state, seen in its row once no module is loading.
void CFlashReport::Note(int unit, const std::string& text)
{
    if (m_quiet)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_mode == Mode::Json)
    {
        Emit(Head("note", unit) + ",\"text\":" + JsonString(text) + "}");
        return;
    }
    m_units[unit].state = text;
    Emit(Prefix(unit) + text);
}

// Asked even when quiet. In JSON mode it is a plain note and m_asking stays false, so Answered
// then does nothing.
void CFlashReport::Question(int unit, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_mode == Mode::Json)
    {
        Emit(Head("note", unit) + ",\"text\":" + JsonString(text) + "}");
        return;
    }
    m_units[unit].state = text;
    // The rows go, the question stays as the last line, with the cursor after it.
    m_asking = true;
    // Emit still clears the rows, but with m_asking set its Redraw returns at once; Emit's own
    // flush brings the question out.
    Emit(Prefix(unit) + text);
}

void CFlashReport::Answered(int /*unit*/)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_asking)
        return;
    m_asking = false;
    Redraw();
}

// Meant for repeated calls, so that a stop or a running clock shows while no unit reports.
// Comparing m_stopNoticed before and after NoticeStop tells whether this call was the one that
// noticed.
void CFlashReport::Tick()
{
    std::lock_guard<std::mutex> lock(m_lock);
    const bool noticed = m_stopNoticed;
    NoticeStop();
    // A shift's table shows its jobs' times going on.
    const bool stale = m_watch && Clock::now() - m_lastRedraw >= std::chrono::seconds(1);
    if ((!noticed && m_stopNoticed) || (stale && m_mode == Mode::Terminal))
    {
        Redraw();
        // Redraw returns early in JSON mode, so the stop note needs this flush to go out now.
        std::fflush(m_out);
    }
}

// A negative count means there is no figure and gives no text; 0 is a figure and gives "0 of" the
// total.
std::string CFlashReport::SettingsResetText(const UnitSummary& unit)
{
    if (unit.settingsReset < 0)
        return std::string();
    return "settings: " + std::to_string(unit.settingsReset) + " of " +
           std::to_string(unit.settingsTotal) + " reset to factory values";
}

std::string CFlashReport::SettingsResetJson(const UnitSummary& unit)
{
    return ",\"settings_reset\":" +
           (unit.settingsReset < 0 ? std::string("null") : std::to_string(unit.settingsReset)) +
           ",\"settings_total\":" + std::to_string(unit.settingsTotal);
}

// Printed even when quiet, for the exit status and the state the units were left in.
void CFlashReport::Summary(const std::vector<UnitSummary>& units, int status)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_mode == Mode::Json)
    {
        std::string line =
            Head("summary", -1) + ",\"status\":" + std::to_string(status) + ",\"units\":[";
        for (size_t i = 0; i < units.size(); ++i)
        {
            const UnitSummary& u = units[i];
            line += (i > 0 ? "," : "") + std::string("{\"port\":") + JsonString(u.port) +
                    ",\"status\":" + std::to_string(u.status) +
                    ",\"reached\":" + JsonString(u.reached) + SettingsResetJson(u) +
                    ",\"modules\":{";
            for (size_t m = 0; m < u.modules.size(); ++m)
                line += (m > 0 ? "," : "") + JsonString(u.modules[m].first) + ":" +
                        JsonString(u.modules[m].second);
            // The state the unit was left in, and where its settings are.
            line += "},\"left\":" + JsonString(u.left) +
                    ",\"settings_backup\":" + (u.backup.empty() ? "null" : JsonString(u.backup)) +
                    ",\"settings\":" + (u.settings.empty() ? "null" : JsonString(u.settings)) + "}";
        }
        Emit(line + "]}");
        return;
    }
    // Must run while the real mode is still set, since its handling of the rows depends on it.
    NoticeStop();
    if (m_mode == Mode::Terminal && !BlockRows() && m_drawn > 0)
    {
        std::fputs("\r\x1b[K", m_out);
        m_drawn = 0;
    }
    m_drawn = 0; // the block stays as the last state; the table goes below it
    // In plain mode Emit neither clears nor redraws, so the table's lines follow one another with
    // no rows between them. The mode is put back before m_lock is released, so no other reporting
    // call sees the change.
    const Mode mode = m_mode;
    m_mode = Mode::Plain;
    Emit("summary:");
    for (const UnitSummary& u : units)
    {
        std::string modules;
        for (const auto& module : u.modules)
            modules += (modules.empty() ? "" : ", ") + module.first + ": " + module.second;
        const std::string reset = SettingsResetText(u);
        if (!reset.empty())
            modules += (modules.empty() ? "" : ", ") + reset;
        char head[16];
        std::snprintf(head, sizeof head, "%d", u.status);
        Emit("  " + u.port + "  status " + head + "  " + u.reached +
             (modules.empty() ? "" : "  (" + modules + ")"));
        if (!u.left.empty())
            Emit("    unit: " + u.left);
        if (!u.settings.empty())
            Emit("    settings: " + u.settings);
    }
    Emit("exit status " + std::to_string(status));
    m_mode = mode;
}

// --- A shift (--watch) ---

void CFlashReport::WatchShift(const std::vector<std::string>& patterns)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_watch = true;
    m_watchPorts = patterns;
}

// The number returned stays valid because units are added and not removed. Growing m_units may
// move its entries, so references to them must not be kept beyond m_lock.
int CFlashReport::AddUnit(const std::string& port)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Unit unit;
    unit.port = port;
    unit.state = "waiting";
    m_units.push_back(unit);
    Redraw();
    return static_cast<int>(m_units.size()) - 1;
}

// Wipes the last job's texts, so the next unit on this port does not show its predecessor's serial
// or result. The job's clock starts here and runs while inJob is set.
void CFlashReport::UnitArrived(int unit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    u.serial.clear();
    u.model.clear();
    u.result.clear();
    u.module.clear();
    u.percent = -1;
    u.state = "arrived";
    u.arrived = Clock::now();
    u.inJob = true;
    if (m_mode == Mode::Json)
        Emit(Head("unit_arrived", unit) + "}");
    else
        Emit(Prefix(unit) + "unit arrived");
}

// Does not touch result: after a finished job the table goes on showing how it ended, not "left".
void CFlashReport::UnitLeft(int unit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    u.state = "left";
    if (m_mode == Mode::Json)
        Emit(Head("unit_left", unit) + "}");
    else
        Emit(Prefix(unit) + "unit left");
}

// Writes no line or event, just the table. The time stops at ended; a failure reads "status 4, "
// and the last module's result, or the status alone when there is none.
void CFlashReport::JobEnded(int unit, int status)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    u.inJob = false;
    u.ended = Clock::now();
    u.module.clear();
    u.result = status == 0
                   ? "done"
                   : "status " + std::to_string(status) + (u.result.empty() ? "" : ", " + u.result);
    u.state = u.result;
    Redraw();
}

std::string CFlashReport::WatchRow(const WatchRowText& row, int columns)
{
    // Fixed columns; the port gives way first (its end stays), then the
    // result is cut.
    auto cell = [](const std::string& text, size_t width)
    {
        const size_t length = Characters(text);
        if (length >= width)
            return FirstChars(text, width - 1) + " ";
        return text + std::string(width - length, ' ');
    };
    // A port over 21 characters becomes the dots and its last 18, again 21, which leaves one blank
    // before the next column.
    std::string port = row.port;
    const size_t portWidth = 22;
    if (Characters(port) > portWidth - 1)
        port = "..." + LastChars(port, portWidth - 4);
    // The fixed columns take 22 + 12 + 7 + 9 + 6 + 7 = 63 characters; with 80 columns the room is
    // 79 and the result gets 16. A cell that is too long is cut one short of its width, so columns
    // do not touch.
    std::string line = cell(port, portWidth) + cell(row.serial, 12) + cell(row.model, 7) +
                       cell(row.module, 9) + cell(row.percent, 6) + cell(row.time, 7) + row.result;
    const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
    if (room > 0 && Characters(line) > room)
        line = FirstChars(line, room);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

void CFlashReport::RedrawWatchTable(int columns)
{
    if (m_drawn > 0)
        std::fprintf(m_out, "\x1b[%dA", m_drawn);
    const Clock::time_point now = Clock::now();
    // The braces fill the fields in the order WatchRowText declares them, not in the printed
    // order, where time comes before result.
    std::string rows =
        "\r\x1b[K" +
        WatchRow({"port", "serial", "model", "module", "%", "result", "time"}, columns) + "\n";
    for (const Unit& u : m_units)
    {
        WatchRowText row;
        row.port = ScreenText(u.port);
        row.serial = ScreenText(u.serial);
        row.model = ScreenText(u.model);
        if (!u.module.empty() && u.percent >= 0)
        {
            row.module = u.module;
            row.percent = std::to_string(u.percent) + "%";
        }
        // Between modules of a running job the state is the news. While a module loads, the
        // previous module's result is shown, or the state if there is none yet.
        row.result = ScreenText(u.inJob && u.module.empty() ? u.state
                                : u.result.empty()          ? u.state
                                                            : u.result);
        // A port with no arrival so far has no time. Otherwise minutes and seconds are shown,
        // without hours: 125 seconds give "2:05".
        if (u.arrived != Clock::time_point{})
        {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     (u.inJob ? now : u.ended) - u.arrived)
                                     .count();
            char text[32];
            std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                          static_cast<long long>(seconds % 60));
            row.time = text;
        }
        rows += "\r\x1b[K" + WatchRow(row, columns) + "\n";
    }
    std::fputs(rows.c_str(), m_out);
    // One more than the units, for the heading row that the next redraw must also go back over.
    m_drawn = static_cast<int>(m_units.size()) + 1;
}
