#include "CFlashReport.h"

#include "CThroughput.h"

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

// "10.9 kB/s, 0:12 left" as the wizard's programmer pages show it.
std::string RateText(double rate, double secondsLeft)
{
    if (rate <= 0)
        return std::string();
    return std::string(CThroughput::Format(rate, secondsLeft).utf8_str());
}

constexpr auto kJsonInterval = std::chrono::milliseconds(250);
constexpr auto kTerminalInterval = std::chrono::milliseconds(100);

} // namespace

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

std::string CFlashReport::JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
            else
                out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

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

void CFlashReport::Emit(const std::string& line)
{
    if (m_mode == Mode::Terminal && m_drawn > 0)
    {
        if (m_units.size() == 1)
            std::fputs("\r\x1b[K", m_out);
        else
            std::fprintf(m_out, "\x1b[%dA\r\x1b[J", m_drawn);
        m_drawn = 0;
    }
    std::fputs(line.c_str(), m_out);
    std::fputc('\n', m_out);
    if (m_mode == Mode::Terminal)
        Redraw();
    std::fflush(m_out);
}

std::string CFlashReport::ProgressLine(const Unit& unit) const
{
    std::string line = unit.port + "  ";
    if (unit.module.empty() || unit.percent < 0)
        return line + unit.state;
    line += unit.module + " " + std::to_string(unit.percent) + "%";
    const std::string rate = unit.transferring ? RateText(unit.rate, unit.secondsLeft) : "";
    if (!rate.empty())
        line += "  " + rate;
    return line;
}

void CFlashReport::Redraw()
{
    if (m_mode != Mode::Terminal)
        return;
    if (m_units.size() == 1)
    {
        std::fputs(("\r\x1b[K" + ProgressLine(m_units[0])).c_str(), m_out);
        m_drawn = 1;
    }
    else
    {
        if (m_drawn > 0)
            std::fprintf(m_out, "\x1b[%dA", m_drawn);
        for (const Unit& unit : m_units)
            std::fputs(("\r\x1b[K" + ProgressLine(unit) + "\n").c_str(), m_out);
        m_drawn = static_cast<int>(m_units.size());
    }
    std::fflush(m_out);
    m_lastRedraw = Clock::now();
}

void CFlashReport::Detected(int unit, const Identity& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_units[unit].state = id.recovery ? "found in recovery mode" : "found " + id.model;
    if (m_mode == Mode::Json)
    {
        Emit(Head("detected", unit) + ",\"recovery\":" + (id.recovery ? "true" : "false") +
             ",\"model\":" + JsonString(id.model) + ",\"serial\":" + JsonString(id.serial) +
             ",\"build\":" + JsonString(id.build) + ",\"config\":" + JsonString(id.config) +
             ",\"versions\":{\"main\":" + JsonString(id.mainVersion) + ",\"dsp\":" +
             JsonString(id.dspVersion) + ",\"video\":" + JsonString(id.videoVersion) + "}}");
        return;
    }
    if (id.recovery)
    {
        Emit(Prefix(unit) + "found a unit in recovery mode (boot ROM only)");
        return;
    }
    Emit(Prefix(unit) + "model " + id.model + ", serial " + id.serial + ", build " + id.build +
         ", configuration " + id.config);
    Emit(Prefix(unit) + "versions: main " + id.mainVersion + ", DSP " + id.dspVersion + ", video " +
         id.videoVersion);
}

void CFlashReport::ModuleStarted(int unit, const std::string& module)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    u.module = module;
    u.percent = 0;
    u.plainStep = 0;
    u.shownPercent = -1;
    u.transferring = false;
    u.rate = 0;
    u.secondsLeft = -1;
    if (m_mode == Mode::Json)
        Emit(Head("module_started", unit) + ",\"module\":" + JsonString(module) + "}");
    else
        Emit(Prefix(unit) + module + ": started");
}

void CFlashReport::TransferStarted(int unit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    u.transferring = true;
    u.transferStart = Clock::now();
    u.done = u.total = 0;
    u.rate = 0;
    u.secondsLeft = -1;
}

void CFlashReport::Progress(int unit, int percent, uint64_t done, uint64_t total)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    if (u.module.empty())
        return;
    const Clock::time_point now = Clock::now();
    if (percent >= 0)
        u.percent = std::max(u.percent, std::min(percent, 100));
    if (total > 0 && u.transferring)
    {
        u.done = done;
        u.total = total;
        const double seconds = std::chrono::duration<double>(now - u.transferStart).count();
        if (seconds > 0.25 && done > 0)
        {
            u.rate = static_cast<double>(done) / seconds;
            u.secondsLeft = static_cast<double>(total - std::min(done, total)) / u.rate;
        }
    }
    switch (m_mode)
    {
    case Mode::Json:
        // The end of a module is always shown, once.
        if (now - u.lastShown < kJsonInterval && (u.percent < 100 || u.shownPercent == 100))
            return;
        u.lastShown = now;
        u.shownPercent = u.percent;
        {
            std::string line = Head("progress", unit) + ",\"module\":" + JsonString(u.module) +
                               ",\"percent\":" + std::to_string(u.percent);
            if (u.total > 0)
            {
                line += ",\"bytes_done\":" + std::to_string(u.done) +
                        ",\"bytes_total\":" + std::to_string(u.total);
                if (u.rate > 0)
                    line += ",\"rate_bps\":" + std::to_string(std::lround(u.rate)) +
                            ",\"seconds_left\":" + std::to_string(std::lround(u.secondsLeft));
            }
            Emit(line + "}");
        }
        return;
    case Mode::Plain:
        if (u.percent / 10 <= u.plainStep)
            return;
        u.plainStep = u.percent / 10;
        {
            std::string line = Prefix(unit) + u.module + " " + std::to_string(u.percent) + "%";
            const std::string rate = u.transferring ? RateText(u.rate, u.secondsLeft) : "";
            Emit(rate.empty() ? line : line + ", " + rate);
        }
        return;
    case Mode::Terminal:
        if (now - m_lastRedraw < kTerminalInterval && (u.percent < 100 || u.shownPercent == 100))
            return;
        u.shownPercent = u.percent;
        Redraw();
        return;
    }
}

void CFlashReport::Retry(int unit, const std::string& module, int attempt,
                         const std::string& result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    u.percent = 0;
    u.plainStep = 0;
    u.shownPercent = -1;
    u.transferring = false;
    if (m_mode == Mode::Json)
        Emit(Head("retry", unit) + ",\"module\":" + JsonString(module) +
             ",\"attempt\":" + std::to_string(attempt) + ",\"after\":" + JsonString(result) + "}");
    else
        Emit(Prefix(unit) + module + ": " + result + ", retry " + std::to_string(attempt));
}

void CFlashReport::Result(int unit, const std::string& module, const std::string& result,
                          bool loaded)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Unit& u = m_units[unit];
    u.module.clear();
    u.transferring = false;
    u.state = module + ": " + result;
    if (m_mode == Mode::Json)
        Emit(Head("result", unit) + ",\"module\":" + JsonString(module) + ",\"result\":" +
             JsonString(result) + ",\"loaded\":" + (loaded ? "true" : "false") + "}");
    else
        Emit(Prefix(unit) + module + ": " + result);
}

void CFlashReport::Note(int unit, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_mode == Mode::Json)
        return;
    m_units[unit].state = text;
    Emit(Prefix(unit) + text);
}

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
                    ",\"reached\":" + JsonString(u.reached) + ",\"modules\":{";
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
    if (m_mode == Mode::Terminal && m_units.size() == 1 && m_drawn > 0)
    {
        std::fputs("\r\x1b[K", m_out);
        m_drawn = 0;
    }
    m_drawn = 0; // the block stays as the last state; the table goes below it
    const Mode mode = m_mode;
    m_mode = Mode::Plain;
    Emit("summary:");
    for (const UnitSummary& u : units)
    {
        std::string modules;
        for (const auto& module : u.modules)
            modules += (modules.empty() ? "" : ", ") + module.first + ": " + module.second;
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
