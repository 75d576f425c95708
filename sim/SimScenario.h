#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A fault that takes effect a number of times: never (0), always (-1) or the
// first n occasions (n > 0), so that a retry after a failed attempt can succeed.
struct SimFault
{
    int remaining = 0;

    bool Active() const { return remaining != 0; }
    // True if the fault takes effect on this occasion (and counts it).
    bool Take()
    {
        if (remaining == 0)
            return false;
        if (remaining > 0)
            --remaining;
        return true;
    }
};

// A dropped acknowledgement: the index-th "OK" (from 0, counted over every "OK"
// one loader run would send, including its ready/start ones) is not sent.
struct SimAckDrop
{
    std::string loader; // MCU, DSP, ZN782 or ZN782M (upper case)
    int index = 0;
    SimFault fault;
};

// The ZN782M loader sends only the first count sector checksums of a phase.
struct SimMissingCrcs
{
    std::string phase = "before"; // "before" or "after" programming
    int count = 0;
    SimFault fault;
};

// A settings group whose answer to "GROUP?" is cut short: only its first keys
// lines are sent, as often as fault says.
struct SimGroupCut
{
    int keys = 0;
    SimFault fault{-1};
};

// A pause inside the answer to "GROUP?": the lines after the first after
// leave ms later than they would, as often as fault says.
struct SimGroupPause
{
    int ms = 0;
    int after = 1;
    SimFault fault{-1};
};

// Everything that makes one simulated unit: its identity, its memory and the
// faults to inject. The JSON keys (scenario file, and --option values of the
// command line) are listed by SimCommandLine's help text.
struct SimScenario
{
    // Identity and firmware.
    std::string model = "R514";
    std::string build = "R514_ZN782M_XM";
    std::string serial = "0012345";
    // "Video.Config", 8 hexadecimal digits: the word an R514 with an HX450 board
    // carries (no option bits), so the hardware pages change nothing and the
    // module choice follows them.
    std::string config = "00000000";
    std::string mainVersion = "v1.40";
    std::string dspVersion = "v1.10";
    std::string videoVersion = "v1.05";
    std::string mainVersionAfterLoad; // main version after a main image load (empty: unchanged)
    std::string buildAfterLoad;       // build name after a main image load (empty: unchanged)
    std::map<std::string, std::string> settings; // values that differ from the defaults
    bool recovery = false;                       // main firmware broken: only the boot ROM answers
    std::string idCode;                          // 14 hex digits the boot ROM accepts (empty: any)
    std::string romVersion = "VER.1.00";         // 8 characters of boot ROM version text
    std::string zn782mFlash = "erased";          // "erased", "zero" or a raw image file
    int dspBurnMs = 0;                           // DSP loader: time to write its flash
    int powerOnMs = -1; // DSP/Video versions answer only this long after power-on (-1: always)
    int offMs = 0;      // a power cycle keeps the unit off (deaf and silent) this long
    std::string lineEnd = "\r\n";   // end of every line the firmware sends
    std::string replyCase = "asis"; // keys in replies: "asis", "upper", "lower"
    int64_t lineRate = 0;           // bytes per second each way (0: unpaced)
    int ackDelayMs = 0;             // loaders: each data "OK" leaves this late

    // Faults.
    bool silent = false;             // main firmware answers nothing
    int replyDelayMs = 0;            // every answer comes this late
    std::map<std::string, int> late; // lower-case key -> delay of its answer (ms)
    std::set<std::string> unknown;   // lower-case keys answered "Unknown Command"
    std::map<std::string, std::optional<std::string>>
        answers;                              // lower-case key -> value (none: silent)
    std::map<std::string, SimFault> noAnswer; // lower-case key -> KEY? unanswered this often
    SimFault refuseUpgrade;                   // "Main.Upgrade=Boot" answered "Main.Upgrade=Error"
    SimFault noAnnounce;                      // a started loader does not announce itself
    std::vector<SimAckDrop> ackDrops;
    std::map<std::string, SimFault> wrongChecksum; // loader word -> fault
    std::map<std::string, SimFault> noChecksum;    // loader word -> fault
    int wrongSector = 0;                           // ZN782M: sector whose final checksum is wrong
    std::vector<SimMissingCrcs> missingCrcs;
    std::string romStatus;       // boot ROM: bytes answered to 0x70 instead of SRD, SRD1
    SimFault romStatusFault;     // how often romStatus applies
    std::set<uint8_t> romIgnore; // boot ROM: commands it does not answer (for example 0xB4)
    std::vector<std::string> unsolicited;             // lines sent before every answer
    int unsolicitedEveryMs = 0;                       // and also this often while the firmware runs
    std::map<std::string, SimGroupCut> partialGroups; // lower-case group -> cut answer
    std::map<std::string, SimGroupPause> groupPauses; // lower-case group -> pause in its answer
    int confirmSettings = -1; // settings taken and confirmed; later ones are ignored (-1: all)
    int silentAfterSettings =
        -1; // after this many settings the firmware answers nothing (-1: never)

    // Applies a scenario object onto this one (keys not given keep their values).
    // On false, error says which key was wrong.
    bool Apply(const nlohmann::json& j, std::string& error);
    // Reads a scenario file and applies it.
    bool LoadFile(const std::string& path, std::string& error);
};
