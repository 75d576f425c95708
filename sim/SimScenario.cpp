/*
 * Turns a JSON scenario into the fields that shape the simulated unit. LoadFile parses the file
 * and hands the object to Apply, which takes one key at a time and uses the helpers above it for
 * faults, lists, hexadecimal bytes and line ends. A bad value or an unknown key throws, and a
 * single handler turns that into an error text naming the key. Applying a second scenario to the
 * same object overwrites single values and map entries with the same name, but adds to the lists
 * of dropped acknowledgements, missing CRCs and unsolicited lines.
 */
#include "SimScenario.h"

#include "SimText.h"

#include <fstream>

namespace
{
using nlohmann::json;

// true/false, a number of times, or an object with "times".
SimFault ParseFault(const json& v)
{
    // The count lands in remaining: true gives -1 (always), false gives 0, and both 3 and
    // {"times": 3} give 3. An object without "times" gives -1 as well, so naming a fault with its
    // other fields alone makes it permanent. A string, null or fraction matches no branch and
    // keeps SimFault's default.
    SimFault f;
    if (v.is_boolean())
        f.remaining = v.get<bool>() ? -1 : 0;
    else if (v.is_number_integer())
        f.remaining = v.get<int>();
    else if (v.is_object())
        f.remaining = v.value("times", -1);
    return f;
}

// A single object or a list of them.
std::vector<json> Items(const json& v)
{
    // Lets a scenario write one entry without brackets. An empty list gives no entries and is not
    // an error.
    if (v.is_array())
        return std::vector<json>(v.begin(), v.end());
    return {v};
}

// "80 0C" or "800C" to bytes.
std::string HexBytes(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            digits.push_back(c);
    // Checked before the conversion, because std::stoi would stop quietly at the first bad
    // character or accept a sign. "80 0C" becomes the digits 800C and then two bytes, 0x80 and
    // 0x0C, while "80 C" has three digits and throws.
    if (digits.empty() || digits.size() % 2 != 0 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::runtime_error("hexadecimal bytes expected");
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string LineEnd(const std::string& name)
{
    // Names must match exactly, in lower case. Any other name gives an empty result, which Apply
    // reports as an error.
    if (name == "cr")
        return "\r";
    if (name == "lf")
        return "\n";
    if (name == "crlf")
        return "\r\n";
    if (name == "lfcr")
        return "\n\r";
    return "";
}
} // namespace

bool SimScenario::Apply(const json& j, std::string& error)
{
    if (!j.is_object())
    {
        error = "a scenario must be a JSON object";
        return false;
    }
    // Declared outside the try block so that the handler can name the key that failed.
    std::string key;
    try
    {
        // nlohmann::json keeps object keys sorted, so they are handled in alphabetical order, not
        // in the order of the file. Keys handled before a failing one stay applied even though the
        // result is false.
        for (auto it = j.begin(); it != j.end(); ++it)
        {
            key = it.key();
            // Names under "settings" keep their spelling, but those under "late", "unknown",
            // "answers", "no_answer", "partial_groups" and "group_pause" are lower-cased, so a
            // lookup there needs a lower-case name too.
            const json& v = it.value();
            if (key == "model")
                model = v.get<std::string>();
            else if (key == "build")
                build = v.get<std::string>();
            else if (key == "serial")
                serial = v.get<std::string>();
            else if (key == "config")
                config = v.get<std::string>();
            else if (key == "main_version")
                mainVersion = v.get<std::string>();
            else if (key == "dsp_version")
                dspVersion = v.get<std::string>();
            else if (key == "video_version")
                videoVersion = v.get<std::string>();
            else if (key == "main_version_after_load")
                mainVersionAfterLoad = v.get<std::string>();
            else if (key == "build_after_load")
                buildAfterLoad = v.get<std::string>();
            else if (key == "settings")
                for (auto s = v.begin(); s != v.end(); ++s)
                    settings[s.key()] = s.value().get<std::string>();
            else if (key == "recovery")
                recovery = v.get<bool>();
            else if (key == "id_code")
                idCode = v.get<std::string>();
            else if (key == "rom_version")
                romVersion = v.get<std::string>();
            else if (key == "zn782m_flash")
                zn782mFlash = v.get<std::string>();
            else if (key == "power_on_ms")
                powerOnMs = v.get<int>();
            else if (key == "off_ms")
                offMs = v.get<int>();
            else if (key == "dsp_burn_ms")
                dspBurnMs = v.get<int>();
            else if (key == "line_end")
            {
                lineEnd = LineEnd(v.get<std::string>());
                if (lineEnd.empty())
                    throw std::runtime_error("cr, lf, crlf or lfcr expected");
            }
            else if (key == "reply_case")
            {
                replyCase = v.get<std::string>();
                if (replyCase != "asis" && replyCase != "upper" && replyCase != "lower")
                    throw std::runtime_error("asis, upper or lower expected");
            }
            else if (key == "line_rate")
                lineRate = v.get<int64_t>();
            else if (key == "ack_delay_ms")
                ackDelayMs = v.get<int>();
            else if (key == "silent")
                silent = v.get<bool>();
            else if (key == "reply_delay_ms")
                replyDelayMs = v.get<int>();
            else if (key == "late")
                for (auto s = v.begin(); s != v.end(); ++s)
                    late[SimLower(s.key())] = s.value().get<int>();
            else if (key == "unknown")
                for (const auto& s : Items(v))
                    unknown.insert(SimLower(s.get<std::string>()));
            else if (key == "answers")
                for (auto s = v.begin(); s != v.end(); ++s)
                    answers[SimLower(s.key())] =
                        s.value().is_null()
                            ? std::nullopt
                            : std::optional<std::string>(s.value().get<std::string>());
            else if (key == "no_answer")
                for (auto s = v.begin(); s != v.end(); ++s)
                    noAnswer[SimLower(s.key())] = ParseFault(s.value());
            else if (key == "refuse_upgrade")
                refuseUpgrade = ParseFault(v);
            else if (key == "no_announce")
                noAnnounce = ParseFault(v);
            else if (key == "drop_ack")
                for (const auto& item : Items(v))
                {
                    SimAckDrop d;
                    // The loader name is required, since at() throws without it. Upper-casing
                    // makes "mcu" and "MCU" the same loader.
                    d.loader = SimUpper(item.at("loader").get<std::string>());
                    d.index = item.value("index", 0);
                    d.fault = ParseFault(item);
                    ackDrops.push_back(d);
                }
            else if (key == "wrong_checksum")
                for (const auto& item : Items(v))
                {
                    if (item.is_string())
                        wrongChecksum[SimUpper(item.get<std::string>())].remaining = -1;
                    else
                    {
                        wrongChecksum[SimUpper(item.at("loader").get<std::string>())] =
                            ParseFault(item);
                        // There is one sector for all loaders: an item without "sector" leaves it
                        // alone, and the last item that has one wins. A separate "wrong_sector"
                        // key sorts after "wrong_checksum" and so overrides both.
                        wrongSector = item.value("sector", wrongSector);
                    }
                }
            else if (key == "no_checksum")
                for (const auto& item : Items(v))
                {
                    if (item.is_string())
                        noChecksum[SimUpper(item.get<std::string>())].remaining = -1;
                    else
                        noChecksum[SimUpper(item.at("loader").get<std::string>())] =
                            ParseFault(item);
                }
            else if (key == "wrong_sector")
                wrongSector = v.get<int>();
            else if (key == "missing_sector_crcs")
                for (const auto& item : Items(v))
                {
                    SimMissingCrcs m;
                    m.phase = item.value("phase", std::string("before"));
                    m.count = item.value("count", 0);
                    m.fault = ParseFault(item);
                    // Tested before the entry is stored, so a bad phase adds nothing to the list.
                    if (m.phase != "before" && m.phase != "after")
                        throw std::runtime_error("phase must be before or after");
                    missingCrcs.push_back(m);
                }
            else if (key == "rom_status")
            {
                // Hexadecimal bytes, alone (always) or with a count.
                const json& bytes = v.is_object() ? v.at("bytes") : v;
                romStatus = HexBytes(bytes.get<std::string>());
                // "80 0C" alone applies always, and {"bytes": "80 0C", "times": 2} has a count of
                // 2.
                romStatusFault = v.is_object() ? ParseFault(v) : SimFault{-1};
            }
            else if (key == "rom_ignore")
                for (const auto& item : Items(v))
                {
                    const std::string b = HexBytes(item.get<std::string>());
                    // Each entry stands for exactly one byte: two bytes are written as ["80",
                    // "0C"], while "80 0C" in one string throws.
                    if (b.size() != 1)
                        throw std::runtime_error("one hexadecimal byte expected");
                    romIgnore.insert(static_cast<uint8_t>(b[0]));
                }
            else if (key == "unsolicited")
                for (const auto& s : Items(v))
                    unsolicited.push_back(s.get<std::string>());
            else if (key == "unsolicited_every_ms")
                unsolicitedEveryMs = v.get<int>();
            else if (key == "partial_groups")
                for (auto s = v.begin(); s != v.end(); ++s)
                {
                    // A number of keys, or an object with "keys" and "times".
                    SimGroupCut cut;
                    const json& g = s.value();
                    cut.keys = g.is_object() ? g.at("keys").get<int>() : g.get<int>();
                    // A bare number leaves the cut's fault at its default. {"keys": 2, "times": 1}
                    // cuts with a count of 1, and {"keys": 2} without "times" sets -1.
                    if (g.is_object())
                        cut.fault = ParseFault(g);
                    if (cut.keys < 0)
                        throw std::runtime_error("a number of keys of 0 or more expected");
                    partialGroups[SimLower(s.key())] = cut;
                }
            else if (key == "group_pause")
                for (auto s = v.begin(); s != v.end(); ++s)
                {
                    // Milliseconds, or an object with "ms", "after" and "times".
                    SimGroupPause pause;
                    const json& g = s.value();
                    pause.ms = g.is_object() ? g.at("ms").get<int>() : g.get<int>();
                    if (g.is_object())
                    {
                        pause.after = g.value("after", 1);
                        pause.fault = ParseFault(g);
                    }
                    // A pause of 0 ms is accepted, but an "after" of 0 is not. An object without
                    // "after" uses 1.
                    if (pause.ms < 0 || pause.after < 1)
                        throw std::runtime_error("ms of 0 or more and after of 1 or more expected");
                    groupPauses[SimLower(s.key())] = pause;
                }
            else if (key == "confirm_settings")
                confirmSettings = v.get<int>();
            else if (key == "silent_after_settings")
                silentAfterSettings = v.get<int>();
            else
                throw std::runtime_error("unknown key");
        }
    }
    catch (const std::exception& e)
    {
        // Wrong JSON types, missing required fields and the errors thrown above all derive from
        // std::exception and end here.
        error = "scenario key \"" + key + "\": " + e.what();
        return false;
    }
    // Checked after the loop because two different keys can set the sector. 0 and 111 pass, 112
    // does not.
    if (wrongSector < 0 || wrongSector > 111)
    {
        error = "scenario key \"wrong_checksum\": sector must be 0 to 111";
        return false;
    }
    return true;
}

bool SimScenario::LoadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot read " + path;
        return false;
    }
    // With exceptions switched off, bad or empty input gives a discarded value instead of a throw.
    // It has to be tested before Apply, which would otherwise report only that the scenario is not
    // an object.
    const json j = json::parse(in, nullptr, false);
    if (j.is_discarded())
    {
        error = path + " is not valid JSON";
        return false;
    }
    return Apply(j, error);
}
