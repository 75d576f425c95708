/*
 * Turns argv into the plain members of SimCommandLine and a JSON scenario object. Parse() goes
 * through the arguments once, from left to right: options without a value are settled first, then
 * each remaining option takes the next argument as its value and is matched against lookup tables
 * or a chain of special cases. ParseInt() and Split() check the form of a value before it is
 * stored. The scenario file is only named here, not read, so its place among the options does not
 * matter.
 */
#include "SimCommandLine.h"

#include <cstdlib>
#include <map>

namespace
{
using nlohmann::json;

// Takes the whole text as a decimal number, so "12x" and "0x10" are refused while "-5" passes;
// callers that need zero or more test the sign themselves. value can be written even when the
// result is false ("12x" leaves 12 in it). A number too big for long long comes back as the
// nearest limit and still counts as parsed.
bool ParseInt(const std::string& text, long long& value)
{
    // On an empty text strtoll would leave end at the closing zero, which looks like success
    // below.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // end points at the first character not used, so only a text used up to its closing zero
    // passes.
    return end != nullptr && *end == 0;
}

// "A=B" split at the first "=" (or ":" when sep says so).
bool Split(const std::string& text, char sep, std::string& a, std::string& b)
{
    // A separator in first place would give an empty name and is refused; an empty second half is
    // allowed, so "KEY=" gives "KEY" and an empty b. On false, a and b keep what they held.
    const size_t pos = text.find(sep);
    if (pos == std::string::npos || pos == 0)
        return false;
    // Only the first separator cuts: "KEY=a=b" gives "KEY" and "a=b", so a value may hold the
    // separator itself.
    a = text.substr(0, pos);
    b = text.substr(pos + 1);
    return true;
}
} // namespace

// Written by hand and not built from the tables in Parse(), so a new option has to be added in
// both places.
std::string SimCommandLine::HelpText()
{
    // In a raw string, line breaks and quotes appear as typed. The text ends at the first closing
    // bracket followed by a double quote, so that pair must not occur inside it.
    return R"(rxx4-unit-sim: a simulated RXX4 unit on a pseudo-terminal.

It plays the unit's main firmware (text commands), the loader hand-over
("Main.Upgrade=Boot"), the four module loaders (MCU, DSP, ZN782, ZN782M) and,
in recovery mode, the MCU's serial boot ROM. Point the loader program at the
link path as if it were a serial port. It serves until SIGTERM or SIGINT, then
removes the link and exits with status 0. SIGUSR1 switches the unit off and on,
as a user does at its rear switch before a retry: a loader stops (an unfinished
main image load leaves only the boot ROM), and the boot ROM starts afresh at
9600 bit/s. SIGUSR2 switches the unit off and leaves it off (the cable stays
in: it hears and sends nothing); the next SIGUSR2 switches it on again, and it
starts afresh. With --appear-after-ms the unit is plugged in late: the link
appears only then; SIGTERM leaves (the link goes away).

Usage: rxx4-unit-sim --link PATH [options]

Line and logs:
  --link PATH              create PATH as a link to the unit's end of the cable (required)
  --events PATH            write the event log (JSON lines) to PATH
  --line-rate BYTES_PER_S  pace traffic each way like a cable (11520 for 115200 bit/s 8N1)
                           [line_rate]; at 9600 bit/s the rate is scaled to a twelfth
  --appear-after-ms MS     make the link this late, as a unit plugged in during a run
  --scenario FILE          read a scenario (JSON object, keys below); options given
                           on the command line are applied after it

The unit (scenario key in brackets):
  --model NAME             model answered to Main.Model? [model] (R514)
  --build NAME             Main.Build [build] (R514_ZN782M_XM)
  --serial TEXT            Main.Serial [serial]
  --config HEX8            Video.Config, 8 hexadecimal digits [config] (00000000)
  --main-version V         Main.Version [main_version] (v1.40)
  --dsp-version V          DSP.Version [dsp_version]
  --video-version V        Video.Version [video_version]
  --main-version-after-load V   Main.Version after a main image load [main_version_after_load]
  --build-after-load NAME  Main.Build after a main image load (the image of another
                           build, when the hardware selection changed) [build_after_load]
  --set KEY=VALUE          a user setting other than its default [settings: {KEY: VALUE}]
  --recovery               main firmware broken: only the boot ROM answers (9600 bit/s) [recovery]
  --id-code HEX14          ID code the boot ROM accepts (default: any) [id_code]
  --rom-version TEXT       boot ROM version text, 8 characters (padded with spaces)
                           [rom_version] (VER.1.00)
  --zn782m-flash WHAT      ZN782M flash: erased, zero, or a raw file of 7340032 bytes
                           (or 8388608, a whole flash) [zn782m_flash] (erased)
  --dsp-burn-ms MS         DSP loader: time to write its flash before the checksums [dsp_burn_ms]
  --power-on-ms MS         DSP.Version and Video.Version answer only this long after
                           Main.Power=On (default: always) [power_on_ms]
  --off-ms MS              a power cycle (SIGUSR1) keeps the unit off this long: it
                           hears no byte and sends none [off_ms] (0)
  --line-end cr|lf|crlf|lfcr   end of the lines the firmware sends [line_end] (crlf)
  --reply-case asis|upper|lower   letter case of keys in answers [reply_case]
  --ack-delay-ms MS        loaders send each block "OK" this late [ack_delay_ms]

Faults:
  --silent                 the main firmware answers nothing [silent]
  --reply-delay-ms MS      every answer comes this late [reply_delay_ms]
  --late KEY=MS            the answer for KEY comes this late [late: {KEY: MS}]
  --unknown KEY            KEY? is answered "Unknown Command" [unknown: [KEY]]
  --answer KEY=VALUE       KEY? is answered with VALUE [answers: {KEY: VALUE}]
  --no-answer KEY          KEY? (or KEY=...) gets no answer; for Main.Upgrade the
                           hand-over does not happen either [answers: {KEY: null}]
  --no-answer-times KEY=N  KEY? gets no answer the first N times it is asked (a group
                           name: the whole group stays silent) [no_answer: {KEY: N}]
  --refuse-upgrade         Main.Upgrade=Boot is answered Main.Upgrade=Error [refuse_upgrade]
  --no-announce            a started loader does not announce itself [no_announce]
  --drop-ack LOADER:N      loader LOADER does not send its N-th "OK" (from 0, counting
                           every "OK" of one run) [drop_ack: {loader, index}]
  --wrong-checksum LOADER  LOADER reports a wrong final checksum; for ZN782M the
                           sector of --wrong-sector (0) [wrong_checksum]
  --wrong-sector N         [wrong_sector, or wrong_checksum: {loader: "ZN782M", sector: N}]
  --no-checksum LOADER     LOADER (MCU, DSP, ZN782) takes the whole image and then sends
                           no final checksum at all [no_checksum]
  --missing-sector-crcs PHASE:N   ZN782M sends only N sector checksums in phase
                           before or after [missing_sector_crcs: {phase, count}]
  --rom-status HEX         the boot ROM answers 0x70 with these bytes (e.g. 80, 4000,
                           80 0C 00) [rom_status: "HEX" or {bytes, times}]
  --rom-ignore HEX         the boot ROM does not answer this command (e.g. B4) [rom_ignore]
  --unsolicited LINE       send LINE before every answer [unsolicited: [LINE]]
  --unsolicited-every-ms MS   and also this often [unsolicited_every_ms]
  --partial-group GROUP=N  GROUP? is answered with only the first N keys of the group
                           [partial_groups: {GROUP: N} or {GROUP: {keys, times}}]
  --group-pause GROUP=MS   the answer to GROUP? pauses MS after its first line (the rest
                           follows late) [group_pause: {GROUP: MS} or {GROUP: {ms, after, times}}]
  --confirm-settings N     only the first N settings written are kept and confirmed; later
                           ones get no answer and change nothing [confirm_settings]
  --silent-after-settings N   once N settings were written, the main firmware answers
                           nothing at all (as --silent) [silent_after_settings]

In a scenario file the faults no_answer, refuse_upgrade, no_announce, drop_ack,
wrong_checksum, no_checksum, missing_sector_crcs, rom_status, partial_groups and
group_pause also take a count: true
(always), a number (the first N times) or an object with "times", so that a
retry can succeed, for example {"refuse_upgrade": 1} or
{"drop_ack": {"loader": "ZN782", "index": 10, "times": 1}}.

The event log has one JSON object per line with "t" (ms since start) and
"event": start (with epoch_ms, the wall clock), stop, power_cycle, switch (on),
speed, ignored, command, reply, unsolicited,
unknown_command, setting, power, upgrade_request, config, settings_reset,
loader_received, loader, block, dsp_mask, dsp_image, sector_crcs, sector_map,
sector, checksum, loader_exit, recovery, rom_sync, rom_echo, rom_status,
rom_version, rom_id_check, rom_download, rom_unknown, fault.
)";
}

// Stops at the first bad argument, and whatever was stored before it stays in the members, so they
// are complete only after true. Nothing is reset at the start either: a second call on the same
// object adds to the first. On success error is left alone.
bool SimCommandLine::Parse(int argc, char** argv, std::string& error)
{
    // Options that take one text value straight into a scenario key.
    const std::map<std::string, std::string> textKeys = {
        {"--model", "model"},
        {"--build", "build"},
        {"--serial", "serial"},
        {"--config", "config"},
        {"--main-version", "main_version"},
        {"--dsp-version", "dsp_version"},
        {"--video-version", "video_version"},
        {"--main-version-after-load", "main_version_after_load"},
        {"--build-after-load", "build_after_load"},
        {"--id-code", "id_code"},
        {"--rom-version", "rom_version"},
        {"--zn782m-flash", "zn782m_flash"},
        {"--line-end", "line_end"},
        {"--reply-case", "reply_case"},
        {"--rom-status", "rom_status"},
    };
    // Options that take a whole number of zero or more. An entry here is enough for Parse() to
    // accept a new option of this kind; no branch is needed below.
    const std::map<std::string, std::string> intKeys = {
        {"--line-rate", "line_rate"},
        {"--dsp-burn-ms", "dsp_burn_ms"},
        {"--power-on-ms", "power_on_ms"},
        {"--off-ms", "off_ms"},
        {"--ack-delay-ms", "ack_delay_ms"},
        {"--reply-delay-ms", "reply_delay_ms"},
        {"--unsolicited-every-ms", "unsolicited_every_ms"},
        {"--confirm-settings", "confirm_settings"},
        {"--silent-after-settings", "silent_after_settings"},
    };
    // Options that stand alone: being present stores true. They must be looked up before a value
    // is fetched, or they would swallow the next argument.
    const std::map<std::string, std::string> flagKeys = {
        {"--recovery", "recovery"},
        {"--silent", "silent"},
        {"--refuse-upgrade", "refuse_upgrade"},
        {"--no-announce", "no_announce"},
    };

    // A reference, so each assignment below goes straight into the member. Indexing a missing key
    // creates it, and push_back on a fresh null value makes it an array.
    json& sc = scenario;
    for (int i = 1; i < argc; ++i)
    {
        const std::string opt = argv[i];
        if (opt == "--help" || opt == "-h")
        {
            // Parsing goes on, so a bad option after --help still fails; help only lifts the need
            // for --link.
            help = true;
            continue;
        }
        if (flagKeys.count(opt) != 0)
        {
            sc[flagKeys.at(opt)] = true;
            continue;
        }
        // An unknown option in last place ends here too, since it has not been matched yet; hence
        // the two causes in the message.
        if (i + 1 >= argc)
        {
            error = "unknown option or missing value: " + opt;
            return false;
        }
        // The next argument is taken whatever it looks like, so "--link --silent" makes "--silent"
        // the link path. The increment keeps the loop from reading it again as an option.
        const std::string value = argv[++i];
        std::string a, b;
        long long n = 0;
        // A branch with Split() or ParseInt() in its condition is also passed over on a malformed
        // value, and control then falls to the last else: "--set KEY" without "=" ends there.
        // Where a scenario key holds a list, a repeated option adds an entry: "--drop-ack
        // ZN782:10" adds the loader "ZN782" with the index 10. Elsewhere the last value for the
        // same key wins. --answer and --no-answer share one object, where null stands for silence,
        // so the later of the two counts.
        if (opt == "--link")
            link = value;
        else if (opt == "--events")
            events = value;
        else if (opt == "--scenario")
            scenarioFile = value;
        else if (opt == "--appear-after-ms")
        {
            // Checked inside the branch, so that a bad number gets its own message instead of the
            // general one at the end.
            if (!ParseInt(value, appearAfterMs) || appearAfterMs < 0)
            {
                error = opt + " needs a number, not " + value;
                return false;
            }
        }
        else if (textKeys.count(opt) != 0)
            sc[textKeys.at(opt)] = value;
        else if (intKeys.count(opt) != 0)
        {
            if (!ParseInt(value, n) || n < 0)
            {
                error = opt + " needs a number, not " + value;
                return false;
            }
            // Stored as a JSON number and not as text: "--off-ms 500" gives {"off_ms": 500}.
            sc[intKeys.at(opt)] = n;
        }
        else if (opt == "--set" && Split(value, '=', a, b))
            sc["settings"][a] = b;
        else if (opt == "--late" && Split(value, '=', a, b) && ParseInt(b, n))
            sc["late"][a] = n;
        else if (opt == "--unknown")
            sc["unknown"].push_back(value);
        else if (opt == "--answer" && Split(value, '=', a, b))
            sc["answers"][a] = b;
        else if (opt == "--no-answer")
            sc["answers"][value] = nullptr;
        else if (opt == "--no-answer-times" && Split(value, '=', a, b) && ParseInt(b, n))
            sc["no_answer"][a] = n;
        else if (opt == "--drop-ack" && Split(value, ':', a, b) && ParseInt(b, n))
            sc["drop_ack"].push_back({{"loader", a}, {"index", n}});
        else if (opt == "--wrong-checksum")
            sc["wrong_checksum"].push_back({{"loader", value}});
        else if (opt == "--no-checksum")
            sc["no_checksum"].push_back({{"loader", value}});
        else if (opt == "--wrong-sector" && ParseInt(value, n))
            sc["wrong_sector"] = n;
        else if (opt == "--missing-sector-crcs" && Split(value, ':', a, b) && ParseInt(b, n))
            sc["missing_sector_crcs"].push_back({{"phase", a}, {"count", n}});
        else if (opt == "--rom-ignore")
            sc["rom_ignore"].push_back(value);
        else if (opt == "--unsolicited")
            sc["unsolicited"].push_back(value);
        else if (opt == "--partial-group" && Split(value, '=', a, b) && ParseInt(b, n) && n >= 0)
            sc["partial_groups"][a] = n;
        else if (opt == "--group-pause" && Split(value, '=', a, b) && ParseInt(b, n) && n >= 0)
            sc["group_pause"][a] = n;
        else
        {
            error = "unknown option or bad value: " + opt + " " + value;
            return false;
        }
    }
    // Tested after the loop because --link and --help may stand anywhere. An empty path counts as
    // missing.
    if (!help && link.empty())
    {
        error = "--link PATH is required";
        return false;
    }
    return true;
}
