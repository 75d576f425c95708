/*
 * Speaks the resident firmware's line protocol: bytes collect in m_line up to a line end,
 * HandleLine sorts the line into a setting, a query or an unknown command, and replies leave
 * through SendLine. The scenario can delay, replace, shorten or suppress replies, and Query
 * applies most of its overrides before it looks a key up. Settings and power live in the unit's
 * state rather than in this object. An accepted upgrade request hands the line to the loader
 * intake.
 */
#include "SimMainFirmware.h"

#include "SimLoaderIntake.h"
#include "SimText.h"
#include "SimUnitCore.h"

#include <algorithm>

namespace
{
// A line longer than any command is noise: it is dropped, not grown forever.
constexpr size_t kMaxLine = 4096;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // The unsigned type matters: a negative char would give a negative index after the shift. 0xE9
    // becomes "E9".
    for (unsigned char c : bytes)
    {
        hex += digits[c >> 4];
        hex += digits[c & 0x0F];
    }
    return hex;
}
} // namespace

void SimMainFirmware::OnEnter()
{
    // The first unsolicited lines are due a full interval after the firmware takes over, not at
    // once.
    m_lastUnsolicitedMs = m_unit.NowMs();
}

void SimMainFirmware::OnByte(uint8_t byte)
{
    // Either character ends a line, and empty lines are skipped, so "\r\n" yields one command and
    // not two.
    if (byte == '\r' || byte == '\n')
    {
        if (!m_line.empty())
        {
            // The buffer is emptied before the line is handled, since handling may hand the unit
            // over to another part.
            const std::string line = m_line;
            m_line.clear();
            HandleLine(line);
        }
        return;
    }
    // Bytes past the limit are discarded up to the next line end; the first 4096 are then handled
    // as a line.
    if (m_line.size() < kMaxLine)
        m_line.push_back(static_cast<char>(byte));
}

void SimMainFirmware::OnTick()
{
    const SimScenario& sc = m_unit.Scenario();
    if (sc.silent || sc.unsolicitedEveryMs <= 0 || sc.unsolicited.empty())
        return;
    // Like a UART nobody reads, the unit does not pile up lines while earlier
    // ones are still waiting for the line (the program has the port closed).
    if (m_unit.NowMs() - m_lastUnsolicitedMs >= sc.unsolicitedEveryMs && !m_unit.OutputPending())
    {
        m_lastUnsolicitedMs = m_unit.NowMs();
        SendUnsolicited(0);
    }
}

void SimMainFirmware::HandleLine(const std::string& line)
{
    m_unit.Log("command", {{"text", line}});
    const SimScenario& sc = m_unit.Scenario();
    // The command is logged before this check, so the log shows what a silent unit heard.
    if (sc.silent)
        return;
    // A unit that hung after taking some settings hears nothing more.
    if (sc.silentAfterSettings >= 0 && m_unit.State().settingsWritten >= sc.silentAfterSettings)
    {
        m_unit.Log("fault", {{"name", "silent_after_settings"}, {"text", line}});
        return;
    }
    // The first '=' splits the line, so "A=B=C" sets A to "B=C", and "A=B?" is a setting, not a
    // query. A line that starts with '=' and a lone "?" both end up as unknown.
    const size_t eq = line.find('=');
    if (eq != std::string::npos && eq > 0)
        Setting(line.substr(0, eq), line.substr(eq + 1));
    else if (line.size() > 1 && line.back() == '?' && eq == std::string::npos)
        Query(line.substr(0, line.size() - 1));
    else
        m_unit.Log("unknown_command", {{"text", line}});
}

int SimMainFirmware::DelayFor(const std::string& key) const
{
    const SimScenario& sc = m_unit.Scenario();
    // Scenario tables are searched with the lower-case key, so an entry must be in lower case to
    // be found. A general delay of 20 and a late entry of 300 give 320 ms.
    const auto it = sc.late.find(SimLower(key));
    return sc.replyDelayMs + (it == sc.late.end() ? 0 : it->second);
}

void SimMainFirmware::Query(const std::string& key)
{
    SimScenario& sc = m_unit.Scenario();
    SimState& st = m_unit.State();
    const std::string lower = SimLower(key);
    const int delay = DelayFor(key);

    const auto quiet = sc.noAnswer.find(lower);
    // Take is called only when the key has an entry. While it returns false, the query goes on to
    // the checks below.
    if (quiet != sc.noAnswer.end() && quiet->second.Take())
    {
        m_unit.Log("fault", {{"name", "no_answer"}, {"key", key}});
        return;
    }
    if (sc.unknown.count(lower) != 0)
    {
        m_unit.Log("fault", {{"name", "unknown"}, {"key", key}});
        SendUnsolicited(delay);
        SendLine("Unknown Command", delay);
        return;
    }
    const auto over = sc.answers.find(lower);
    if (over != sc.answers.end())
    {
        m_unit.Log("fault", {{"name", "answer"}, {"key", key}});
        // An entry without a text means no answer at all, while an entry with an empty text still
        // sends "key=".
        if (over->second)
        {
            SendUnsolicited(delay);
            Answer(key, *over->second, delay);
        }
        return;
    }

    // The unit's identity and versions.
    const std::pair<const char*, std::string> identity[] = {
        {"Main.Model", sc.model},           {"Main.Serial", sc.serial},
        {"Video.Config", st.config},        {"Main.Build", st.build},
        {"Main.Version", st.mainVersion},   {"DSP.Version", sc.dspVersion},
        {"Video.Version", sc.videoVersion},
    };
    // Names are compared without regard to case, and the answer carries the spelling from the
    // table, not the one in the query.
    for (const auto& [name, value] : identity)
        if (lower == SimLower(name))
        {
            // The DSP and video boards answer only once the unit is on and has
            // started them.
            const bool board = lower == "dsp.version" || lower == "video.version";
            // With powerOnMs 3000, a query 2999 ms after power-on gets no answer and one at 3000
            // ms does. A negative value turns the rule off.
            if (board && sc.powerOnMs >= 0 &&
                (!st.powerOn || m_unit.NowMs() - st.powerOnAtMs < sc.powerOnMs))
            {
                m_unit.Log("fault", {{"name", "standby"}, {"key", key}});
                return;
            }
            SendUnsolicited(delay);
            Answer(name, value, delay);
            return;
        }

    // One setting, or a whole group of them.
    const int index = st.settings.Find(key);
    // An exact key wins over a group of the same name, because the group is looked up only when
    // Find fails.
    if (index >= 0)
    {
        SendUnsolicited(delay);
        Answer(st.settings.Key(index), st.settings.Value(index), delay);
        return;
    }
    std::vector<int> group = st.settings.Group(key);
    if (!group.empty())
    {
        // A busy unit may cut a group's answer short, or pause in the middle of it.
        const auto cut = sc.partialGroups.find(lower);
        // The size is compared before Take, so the fault is not used up by a group that is too
        // small to be cut: 3 keys shorten a group of 10 but leave a group of 3 alone.
        if (cut != sc.partialGroups.end() && cut->second.keys < static_cast<int>(group.size()) &&
            cut->second.fault.Take())
        {
            m_unit.Log("fault",
                       {{"name", "partial_group"}, {"key", key}, {"keys", cut->second.keys}});
            group.resize(static_cast<size_t>(cut->second.keys));
        }
        int pauseMs = 0;
        // Starting at the group's size means that no line is held back unless a pause takes
        // effect.
        size_t pauseAfter = group.size();
        const auto pause = sc.groupPauses.find(lower);
        if (pause != sc.groupPauses.end() && pause->second.fault.Take())
        {
            m_unit.Log("fault", {{"name", "group_pause"}, {"key", key}, {"ms", pause->second.ms}});
            pauseMs = pause->second.ms;
            pauseAfter = static_cast<size_t>(pause->second.after);
        }
        SendUnsolicited(delay);
        for (size_t n = 0; n < group.size(); ++n)
            Answer(st.settings.Key(group[n]), st.settings.Value(group[n]),
                   delay + (n >= pauseAfter ? pauseMs : 0));
        return;
    }
    m_unit.Log("unknown_command", {{"text", key + "?"}});
}

void SimMainFirmware::Setting(const std::string& key, const std::string& value)
{
    SimScenario& sc = m_unit.Scenario();
    SimState& st = m_unit.State();
    const std::string lower = SimLower(key);
    const int delay = DelayFor(key);
    const auto over = sc.answers.find(lower);
    // Only an entry without a text matters for a setting; one with a text leaves the confirmation
    // as the value written.
    const bool unanswered = over != sc.answers.end() && !over->second;

    // This comes before the settings lookup, so "boot" in any case starts the hand-over. Another
    // value falls through and is treated as an ordinary setting.
    if (lower == "main.upgrade" && SimLower(value) == "boot")
    {
        if (unanswered)
        {
            // The firmware neither answers nor hands the line over.
            m_unit.Log("upgrade_request", {{"accepted", false}});
            m_unit.Log("fault", {{"name", "answer"}, {"key", key}});
            return;
        }
        if (sc.refuseUpgrade.Take())
        {
            m_unit.Log("upgrade_request", {{"accepted", false}});
            m_unit.Log("fault", {{"name", "refuse_upgrade"}});
            Answer("Main.Upgrade", "Error", delay);
            return;
        }
        m_unit.Log("upgrade_request", {{"accepted", true}});
        // The "OK" is queued before the switch, as this part no longer has the line afterwards.
        // Nothing may follow the switch but the return.
        Answer("Main.Upgrade", "OK", delay);
        m_unit.SwitchTo(std::make_unique<SimLoaderIntake>(m_unit));
        return;
    }
    if (lower == "main.power")
    {
        // Any value but "on" counts as off. The time is renewed even when the unit was already on,
        // so a repeated "on" makes the boards start again. Both are stored before the check for an
        // unanswered key, so power changes even without a reply.
        st.powerOn = SimLower(value) == "on";
        st.powerOnAtMs = m_unit.NowMs();
        m_unit.Log("power", {{"value", value}});
        if (unanswered)
            return;
        SendUnsolicited(delay);
        Answer("Main.Power", value, delay);
        return;
    }
    const int index = st.settings.Find(key);
    if (index < 0)
    {
        m_unit.Log("unknown_command", {{"text", key + "=" + value}});
        return;
    }
    // A unit that stopped taking settings: neither kept nor confirmed.
    if (sc.confirmSettings >= 0 && st.settingsWritten >= sc.confirmSettings)
    {
        m_unit.Log("fault", {{"name", "unconfirmed"}, {"key", st.settings.Key(index)}});
        return;
    }
    // The value is stored and counted even if the reply is then withheld, so a later query can
    // show it.
    st.settings.Set(index, value);
    nlohmann::json written = {
        {"key", st.settings.Key(index)}, {"value", value}, {"n", ++st.settingsWritten}};
    // JSON text cannot carry bytes 0x80..0xFF as they are: the log shows such a
    // value's bytes in hexadecimal as well.
    if (std::any_of(value.begin(), value.end(), [](char c) { return (c & 0x80) != 0; }))
        written["value_hex"] = Hex(value);
    m_unit.Log("setting", written);
    if (unanswered)
    {
        m_unit.Log("fault", {{"name", "answer"}, {"key", key}});
        return; // acknowledged by silence
    }
    SendUnsolicited(delay);
    Answer(st.settings.Key(index), value, delay);
}

void SimMainFirmware::Answer(const std::string& key, const std::string& value, int delayMs)
{
    const std::string& mode = m_unit.Scenario().replyCase;
    // Only the key changes case; the value goes out as given. A mode other than "upper" or "lower"
    // leaves the key's own spelling.
    const std::string shown = mode == "upper"   ? SimUpper(key)
                              : mode == "lower" ? SimLower(key)
                                                : key;
    SendLine(shown + "=" + value, delayMs);
}

void SimMainFirmware::SendLine(const std::string& text, int delayMs, const char* event)
{
    // The line end is added for the wire only, so the logged text is without it.
    const int64_t due = m_unit.Send(text + m_unit.Scenario().lineEnd, delayMs);
    m_unit.Log(event, {{"text", text}, {"due", due}});
}

void SimMainFirmware::SendUnsolicited(int delayMs)
{
    // These lines carry the same delay as the answer that follows them, so a program must pick its
    // answer out from among them. An empty list sends nothing.
    for (const auto& line : m_unit.Scenario().unsolicited)
        SendLine(line, delayMs, "unsolicited");
}
