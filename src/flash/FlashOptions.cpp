/*
 * Turns the command line into a FlashOptions, or into one error text, and holds the help text.
 * ParseFlashOptions first reads the words from left to right and ends at the first bad one; only
 * then does it check which options go together, so their order on the line does not matter for
 * that. Port patterns are expanded while reading, but one that matches nothing is only remembered
 * until it is known whether --watch was given. The checks run in a fixed order, and the first that
 * fails supplies the message.
 */
#include "FlashOptions.h"

#ifdef _WIN32
#include "SerialDevice.h"

#include <wx/filefn.h>
#else
#include <glob.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#endif

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace
{

bool HasGlobCharacters(const std::string& text)
{
    return text.find_first_of("*?[") != std::string::npos;
}

bool ParseCount(const std::string& text, int low, int high, int& value)
{
    // At most six digits keep the number, up to 999999, well inside an int for atoi. Leading zeros
    // count towards the six, so "0000005" is refused.
    if (text.empty() || text.size() > 6)
        return false;
    // Refuses signs, spaces and decimal points, which atoi would skip, accept or stop at. The cast
    // is needed because isdigit is undefined for negative values, and bytes of non-ASCII text can
    // be negative in a char.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    const int parsed = std::atoi(text.c_str());
    if (parsed < low || parsed > high)
        return false;
    // Written only on success, so a refused number leaves the caller's default in place.
    value = parsed;
    return true;
}

bool IsHex8(const std::string& text)
{
    // The digits stand alone, without a prefix: "0012AB3F" passes, while "0x12AB3F" has eight
    // characters too but fails at the x.
    if (text.size() != 8)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

#ifdef _WIN32
// COM ports are no files to match: the pattern ("COM*") picks from the
// system's port list, in number order, without regard to case.
bool ExpandPortPattern(const std::string& pattern, std::vector<std::string>& ports)
{
    wxArrayString system;
    CSerialDevice::Enumerate(system);
    // Pattern and names are both put in upper case before matching, so "com*" finds COM3. The name
    // is added as the system spells it.
    const wxString wanted = wxString::FromUTF8(pattern.c_str()).Upper();
    bool any = false;
    for (const wxString& name : system)
    {
        if (wxMatchWild(wanted, name.Upper(), false))
        {
            ports.push_back(std::string(name.utf8_str()));
            any = true;
        }
    }
    return any;
}
#else
// Every serial device the glob matches, in name order: character devices,
// and links to them (a bridge's or the simulated unit's pty links). Regular
// files, folders and dangling links in the same folder are no ports.
bool ExpandPortPattern(const std::string& pattern, std::vector<std::string>& ports)
{
    // Cleared first, so that globfree below can be called whether or not glob succeeded.
    glob_t found{};
    bool any = false;
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
    {
        for (size_t i = 0; i < found.gl_pathc; ++i)
        {
            struct stat info
            {
            };
            // stat follows links, so a link is judged by its target: one to a character device
            // counts, and a dangling one makes stat fail and is passed over.
            if (stat(found.gl_pathv[i], &info) == 0 && S_ISCHR(info.st_mode))
            {
                ports.push_back(found.gl_pathv[i]);
                any = true;
            }
        }
    }
    // Frees the path strings of the matches; ports already holds copies of them.
    globfree(&found);
    return any;
}
#endif

namespace
{

// The device a port name stands for, so that two names of one port (a link
// and its target) compare equal; the name itself when it names no file.
std::string SamePortKey(const std::string& port)
{
#ifdef _WIN32
    // Port names differ only by case here, so "com3" and "COM3" get the same key.
    return std::string(wxString::FromUTF8(port.c_str()).Upper().utf8_str());
#else
    char resolved[PATH_MAX];
    // A network port is left out because its name is no path. realpath also fails for a path that
    // does not exist; such a port is compared by its name as written.
    if (port.find("://") == std::string::npos && realpath(port.c_str(), resolved) != nullptr)
        return resolved;
    return port;
#endif
}

// Adds the port, or every device its pattern matches.
bool AddPort(const std::string& port, std::vector<std::string>& ports, std::string& error)
{
    // A name without a pattern is added unchecked: whether the port exists shows only when it is
    // used.
    if (!HasGlobCharacters(port))
    {
        ports.push_back(port);
        return true;
    }
    if (!ExpandPortPattern(port, ports))
    {
        error = "the port pattern " + port + " matches no serial device";
        return false;
    }
    return true;
}

// --port as given is kept for --watch, which expands it anew while it runs; a
// pattern that matches nothing now is an error only without --watch.
bool AddPortOrPattern(const std::string& port, FlashOptions& options, std::string& unmatched)
{
    // Plain names are kept here as well as patterns, so this list is empty only when no port was
    // named at all, which is what CheckWatchOptions tests.
    options.portPatterns.push_back(port);
    std::string error;
    // AddPort stands first in the condition so that each port is added even after an earlier
    // pattern matched nothing. Only the first such error is kept. The function still returns true,
    // because --watch may come later on the line.
    if (!AddPort(port, options.ports, error) && unmatched.empty())
        unmatched = error;
    return true;
}

// One port named twice (by the same name, or by a link and its target) would
// have two workers load one unit at once.
bool PortsDistinct(const std::vector<std::string>& ports, std::string& error)
{
    // keys[i] belongs to ports[i], which lets the message name the earlier port. If a link and its
    // target /dev/ttyUSB0 are both given, the second one is refused "as" the first; the same name
    // twice is just "given twice".
    std::vector<std::string> keys;
    for (const std::string& port : ports)
    {
        const std::string key = SamePortKey(port);
        for (size_t i = 0; i < keys.size(); ++i)
        {
            if (keys[i] == key)
            {
                error = "the port " + port +
                        (ports[i] == port ? std::string(" is given twice")
                                          : " is given twice (as " + ports[i] + ")");
                return false;
            }
        }
        keys.push_back(key);
    }
    return true;
}

// What a shift can do: load every unit that turns up on the watched ports.
bool CheckWatchOptions(const FlashOptions& options, std::string& error)
{
    // Tests the patterns rather than the expanded ports: a shift may start before any device is
    // plugged in, when ports is still empty.
    if (options.portPatterns.empty())
    {
        error = "--watch needs --port: the ports or patterns to watch";
        return false;
    }
    if (!options.restoreSettings.empty())
    {
        error = "--watch does not go with --restore-settings (one unit's settings for every unit)";
        return false;
    }
    if (!options.build.empty())
    {
        error = "--watch does not go with --build: revive a unit in recovery mode in a run of "
                "its own";
        return false;
    }
    if (options.list || !options.serial.empty() || options.dryRun || !options.recordCsv.empty())
    {
        error = "--watch loads every unit that turns up; it does not go with --list, --serial, "
                "--dry-run or --record-csv";
        return false;
    }
    return true;
}

// Listings, dry run and output control: what does not go together.
bool CheckListingOptions(const FlashOptions& options, bool loads, std::string& error)
{
    // --detect is missing from this condition on purpose: with --list it adds to each port what
    // answers there.
    if (options.list && (loads || options.dryRun || !options.serial.empty() ||
                         !options.restoreSettings.empty() || !options.build.empty()))
    {
        error = "--list lists the ports and loads nothing; it goes with --port and --detect only";
        return false;
    }
    if (options.dryRun && options.detect)
    {
        error = "--dry-run and --detect both load nothing; give one";
        return false;
    }
    if (options.quiet && options.verbose)
    {
        error = "-q and -v ask for less and for more; give one";
        return false;
    }
    return true;
}

// The options that make a run load or write something.
bool LoadsOrWrites(const FlashOptions& options)
{
    // Wider than the loads value in ParseFlashOptions, which covers module files and --modules
    // only. A new option that changes a unit belongs here, or --record-csv would accept it.
    return options.FromFiles() || !options.modules.empty() || !options.restoreSettings.empty() ||
           !options.build.empty();
}

} // namespace

bool ParseFlashOptions(int argc, const char* const* argv, FlashOptions& options, std::string& error)
{
    std::string unmatched; // a --port pattern that matches no device now
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i)
    {
        std::string word = argv[i];
        std::string value;
        bool hasValue = false;
        const size_t equals = word.find('=');
        if (word.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            // Only words with two dashes are split, and at their first "=": "--log=a=b" is --log
            // with the value "a=b". A short option takes its value from the next argument, so
            // "-p=x" ends as an unknown option.
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
            hasValue = true;
        }
        // The option's value: after "=", or the next argument.
        auto take = [&](std::string& out) -> bool
        {
            if (hasValue)
            {
                out = value;
                // Marks the value as used; one still pending after the option's branch is reported
                // as an error below.
                hasValue = false;
                return true;
            }
            if (i + 1 >= argc)
            {
                error = word + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, whatever it begins with, and i moves past
            // it so that the loop does not read it again as an option.
            out = argv[++i];
            return true;
        };
        auto flag = [&](bool& out) -> bool
        {
            if (hasValue)
            {
                error = word + " takes no value";
                return false;
            }
            // Flags are only ever switched on, so giving one twice changes nothing.
            out = true;
            return true;
        };

        std::string text;
        bool ok = true;
        if (word == "--port" || word == "-p")
            ok = take(text) && AddPortOrPattern(text, options, unmatched);
        else if (word == "--detect")
            ok = flag(options.detect);
        else if (word == "--mcu")
            ok = take(options.mcuFile);
        else if (word == "--video-config")
        {
            ok = take(options.videoConfig);
            // ok is tested first, so that a missing value keeps its own message instead of being
            // reported as bad digits.
            if (ok && !IsHex8(options.videoConfig))
            {
                error =
                    "--video-config " + options.videoConfig + " is not eight hexadecimal digits";
                ok = false;
            }
        }
        else if (word == "--build")
            ok = take(options.build);
        else if (word == "--allow-downgrade")
            ok = flag(options.allowDowngrade);
        else if (word == "--dsp")
            ok = take(options.dspMaster);
        else if (word == "--dsp-slave")
            ok = take(options.dspSlave);
        else if (word == "--hx400")
            ok = take(options.hx400File);
        else if (word == "--hx450")
            ok = take(options.hx450File);
        else if (word == "--modules")
        {
            ok = take(text);
            // A later --modules replaces an earlier one instead of adding to it.
            options.modules.clear();
            std::stringstream list(text);
            std::string name;
            // "Main,dsp" gives main and dsp, in the order written. An empty name between two
            // commas is refused as unknown, while a comma at the very end adds no name. An empty
            // list gets past the loop and is caught below.
            while (ok && std::getline(list, name, ','))
            {
                name = Lower(name);
                if (name != "main" && name != "dsp" && name != "video")
                {
                    error = "--modules: unknown module \"" + name + "\" (main, dsp, video)";
                    ok = false;
                }
                else
                    options.modules.push_back(name);
            }
            if (ok && options.modules.empty())
            {
                error = "--modules names no module";
                ok = false;
            }
        }
        else if (word == "--model")
            ok = take(options.model);
        else if (word == "--no-settings")
            ok = flag(options.noSettings);
        else if (word == "--log-settings")
            ok = flag(options.logSettings);
        else if (word == "--restore-settings")
            ok = take(options.restoreSettings);
        else if (word == "--trace")
            ok = take(options.traceFile);
        else if (word == "--retries")
        {
            ok = take(text);
            // On a bad number options.retries keeps its value, but the run ends with the error
            // anyway. 0 is allowed and means a single attempt.
            if (ok && !ParseCount(text, 0, 1000, options.retries))
            {
                error = "--retries " + text + " is not a number from 0 to 1000";
                ok = false;
            }
        }
        else if (word == "--power-cycle-wait")
        {
            ok = take(text);
            // 0 is refused here, unlike for --retries; the upper bound of 86400 seconds is one
            // day.
            if (ok && !ParseCount(text, 1, 86400, options.powerCycleWaitS))
            {
                error = "--power-cycle-wait " + text + " is not a number of seconds from 1";
                ok = false;
            }
        }
        else if (word == "--accept-settings-loss")
            ok = flag(options.acceptSettingsLoss);
        else if (word == "--json")
            ok = flag(options.json);
        else if (word == "--watch")
            ok = flag(options.watch);
        // Listings, dry run and output control.
        else if (word == "--list")
            ok = flag(options.list);
        else if (word == "--serial")
        {
            ok = take(options.serial);
            // The rest of the program takes an empty serial to mean that --serial was not given,
            // so "--serial=" must be refused here or it would be silently ignored.
            if (ok && options.serial.empty())
            {
                error = "--serial needs a serial number";
                ok = false;
            }
        }
        else if (word == "--dry-run")
            ok = flag(options.dryRun);
        else if (word == "--quiet" || word == "-q")
            ok = flag(options.quiet);
        else if (word == "--verbose" || word == "-v")
            ok = flag(options.verbose);
        else if (word == "--log")
        {
            ok = take(options.logFile);
            if (ok && options.logFile.empty())
            {
                error = "--log needs a file name";
                ok = false;
            }
        }
        // The service record: where it goes, and its conversion.
        else if (word == "--record")
            ok = take(options.record);
        else if (word == "--record-csv")
            ok = take(options.recordCsv);
        else if (word == "--help" || word == "-h")
            ok = flag(options.help);
        else if (word == "--version" || word == "-V")
            ok = flag(options.version);
        else if (!word.empty() && word[0] != '-' && !hasValue)
            ok = AddPortOrPattern(word, options, unmatched); // a port as a plain argument
        else
        {
            // Also reached by an empty argument, a lone "-" and joined short options such as
            // "-qv", which are not taken apart.
            error = "unknown option " + word + " (see --help)";
            ok = false;
        }
        if (ok && hasValue)
        {
            error = word + " takes no value";
            ok = false;
        }
        // Ends at the first bad word. options may then be partly filled, so the caller should use
        // only error.
        if (!ok)
            return false;
    }

    // Help and version skip the checks on combinations, so they work beside options that do not go
    // together. A bad word anywhere on the line has already ended the parse, though.
    if (options.help || options.version)
        return true;
    // Must come before the checks below, which leave out --watch where it has been dealt with
    // here: a shift with --record-csv, for example, is refused at this point.
    if (options.watch && !CheckWatchOptions(options, error))
        return false;
    // A shift goes on without a match, since its patterns are expanded again while it runs. Any
    // other run ends here, even if its other ports exist.
    if (!options.watch && !unmatched.empty())
    {
        error = unmatched;
        return false;
    }

    // A conversion touches no unit: nothing else of a run goes with it.
    if (!options.recordCsv.empty() &&
        (!options.ports.empty() || LoadsOrWrites(options) || options.detect || options.json ||
         !options.record.empty() || options.list || options.dryRun || !options.serial.empty()))
    {
        error = "--record-csv converts a record file and ends; it does not go with ports or "
                "options of a run";
        return false;
    }
    // A shift watches each port once, however many patterns name it.
    if (!options.watch && !PortsDistinct(options.ports, error))
        return false;
    // Either of the two options is enough here; giving both is refused by the next check.
    if (!options.videoConfig.empty() && options.mcuFile.empty() && options.build.empty())
    {
        error = "--video-config goes with --mcu or --build";
        return false;
    }
    if (!options.build.empty() && !options.mcuFile.empty())
    {
        error = "--build and --mcu name two main firmwares; give one";
        return false;
    }
    if (!options.dspSlave.empty() && options.dspMaster.empty())
    {
        error = "--dsp-slave goes with --dsp (--dsp NULL loads the slave only)";
        return false;
    }
    if (!options.hx400File.empty() && !options.hx450File.empty())
    {
        error = "--hx400 and --hx450 name two video boards; give one";
        return false;
    }
    if (!options.modules.empty() && options.FromFiles())
    {
        error = "--modules picks built-in images; it does not go with module files";
        return false;
    }
    // Leaves out --build and --restore-settings, because the checks that follow name them
    // separately. The value is also handed to CheckListingOptions.
    const bool loads = options.FromFiles() || !options.modules.empty();
    if (options.detect && (loads || !options.restoreSettings.empty() || !options.build.empty()))
    {
        error = "--detect loads nothing; it does not go with module or settings options";
        return false;
    }
    // Adds --build to loads here, so restoring settings stays a run of its own, apart from every
    // way of loading modules.
    if (!options.restoreSettings.empty() && (loads || !options.build.empty()))
    {
        error = "--restore-settings writes settings only; it does not go with module options";
        return false;
    }
    return CheckListingOptions(options, loads, error);
}

// The example of a port pattern, in the system's own port names.
#ifdef _WIN32
#define RXX4_PORT_GLOB_EXAMPLE "(COM*)"
#else
// Must stay a plain string literal: the help text relies on the compiler joining it with the
// literals on either side.
#define RXX4_PORT_GLOB_EXAMPLE "(/dev/ttyUSB*)"
#endif

const char* FlashUsageText()
{
    // One literal that lives as long as the program, so the caller must not free it. The option
    // names, defaults and exit statuses in it are typed by hand: a change to the branches of
    // ParseFlashOptions, to a default or to a status needs the same change here. The defaults of 2
    // retries and 60 seconds are such copies.
    return "Usage: rxx4-flash [OPTION]... [PORT]...\n"
           "Load firmware into RXX4 units over their RS232 cables, without a display.\n"
           "\n"
           "  -p, --port PORT           the unit's port; repeat it or give a glob\n"
           "                            " RXX4_PORT_GLOB_EXAMPLE " to load several units at once;\n"
           "                            none: every port is searched; a PORT without\n"
           "                            an option is the same as --port PORT\n"
           "      --detect              print what the unit is and its versions, then end\n"
           "      --modules LIST        built-in images to load: main,dsp,video (default:\n"
           "                            each whose built-in version is newer)\n"
           "      --mcu FILE            main firmware from an S-record file\n"
           "      --video-config WORD   with --mcu or --build: the configuration word\n"
           "                            (8 hex digits; without it --mcu sends the file\n"
           "                            byte for byte)\n"
           "      --build NAME          a unit in recovery mode becomes this build\n"
           "                            (MODEL_BOARD_TUNER, for example R544_ZN782M_XM)\n"
           "      --allow-downgrade     also load by default a module whose version cannot\n"
           "                            be compared with the built-in one\n"
           "      --dsp MASTER          DSP board from word-list files (NULL: slave only)\n"
           "      --dsp-slave FILE      with --dsp: the slave DSP's file\n"
           "      --hx400 FILE          HX400 video board from a raw image file\n"
           "      --hx450 FILE          HX420/HX450 video board from an S-record file\n"
           "      --model MODEL         take the unit for this model (R224 ... R544)\n"
           "      --no-settings         do not save and restore the user settings\n"
           "      --log-settings        log every setting read and written\n"
           "      --restore-settings FILE  write a settings backup to the unit\n"
           "      --accept-settings-loss   load main firmware even when some settings\n"
           "                            could not be read\n"
           "      --retries N           retries of a failed module load (default 2)\n"
           "      --power-cycle-wait S  how long to wait for a unit to be switched off\n"
           "                            and on after a failed main load (default 60)\n"
           "      --trace FILE          write every byte on the links to FILE\n"
           "      --json                one JSON object per line on standard output\n"
           "      --list                list the ports that would be searched (USB\n"
           "                            ids, product, serial), then end; with --detect\n"
           "                            also what answers on each\n"
           "      --serial SN           load only the unit with serial number SN among\n"
           "                            the ports (all ports when none is given)\n"
           "      --dry-run             read the unit and tell what would be loaded and\n"
           "                            why; change nothing\n"
           "  -q, --quiet               only errors and the summary on standard output\n"
           "  -v, --verbose             the log lines on standard error too\n"
           "      --log FILE            the log in FILE instead of ./log.txt\n"
           "      --record FILE         append each unit's service record line to FILE\n"
           "                            (default: service-record.jsonl in the user's\n"
           "                            data folder, beside the settings backups)\n"
           "      --record-csv FILE     print the service record FILE as CSV, then end\n"
           "      --watch               a shift: watch the --port ports and patterns until\n"
           "                            Ctrl+C and load each unit that turns up, once,\n"
           "                            until it is taken away and brought back\n"
           "  -h, --help                this text\n"
           "  -V, --version             the program's version\n"
           "\n"
           "Exit status: 0 all loaded (or found, or restored), 1 a load or restore\n"
           "failed, 2 usage, 3 no unit found, 4 stopped for missing settings,\n"
           "5 interrupted, 6 a port cannot be opened; a shift (--watch): 3 when no\n"
           "unit came, else as for several units. See rxx4-flash(1).\n";
}
