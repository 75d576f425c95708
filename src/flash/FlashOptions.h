#pragma once

// The command line of rxx4-flash: what a technician or a script asks for.
//
// Option names follow the usual Linux habits (long options with two dashes, a
// value as the next argument or after "="); each one maps onto an option of
// the wizard's command line and fills the run's setup the same way (CFlashUnit).
// Parsing only reads the arguments: module files are loaded per unit, so that
// every worker holds its own catalogues.

#include <string>
#include <vector>

struct FlashOptions
{
    std::vector<std::string> ports;   // --port, in order, globs expanded; empty = every port
    bool detect = false;              // --detect
    std::string mcuFile;              // --mcu
    std::string videoConfig;          // --video-config (with --mcu or --build)
    std::string build;                // --build (a unit in recovery mode)
    bool allowDowngrade = false;      // --allow-downgrade
    std::string dspMaster;            // --dsp ("NULL": the slave only)
    std::string dspSlave;             // --dsp-slave
    std::string hx400File;            // --hx400
    std::string hx450File;            // --hx450
    std::vector<std::string> modules; // --modules main,dsp,video
    std::string model;                // --model
    bool noSettings = false;          // --no-settings
    bool logSettings = false;         // --log-settings
    std::string restoreSettings;      // --restore-settings
    std::string traceFile;            // --trace
    int retries = 2;                  // --retries
    int powerCycleWaitS = 60;         // --power-cycle-wait
    bool acceptSettingsLoss = false;  // --accept-settings-loss
    bool json = false;                // --json
    // The service record.
    std::string record;    // --record: the record file ("" = the default one)
    std::string recordCsv; // --record-csv: convert this record file to CSV, then end
    bool help = false;     // --help
    bool version = false;  // --version

    // Listings, dry run and output control.
    bool list = false;    // --list: the ports, then end (with --detect: what answers)
    std::string serial;   // --serial: only the unit with this serial number
    bool dryRun = false;  // --dry-run: read the unit, tell what would be loaded, change nothing
    bool quiet = false;   // -q, --quiet: only errors and the summary on standard output
    bool verbose = false; // -v, --verbose: the log lines on standard error too
    std::string logFile;  // --log: the log file ("" = log.txt in the working folder)

    // --watch: a shift; the ports are watched as patterns, expanded anew
    // while it runs (CFlashWatch).
    bool watch = false;                    // --watch
    std::vector<std::string> portPatterns; // every --port as given, globs not expanded

    // A module file is named: the built-in images and the version rule are not used.
    bool FromFiles() const
    {
        return !mcuFile.empty() || !dspMaster.empty() || !hx400File.empty() || !hx450File.empty();
    }
};

// Reads argv (argv[0] is the program). False with a one-line reason in error
// for a usage error (unknown option, missing or malformed value, options that
// do not go together). Globs in --port are expanded (a glob matching nothing
// is a usage error).
bool ParseFlashOptions(int argc, const char* const* argv, FlashOptions& options,
                       std::string& error);

// Appends every serial port a glob matches now, in name order (POSIX: the
// character devices and links to them; Windows: the system's COM ports that
// match, without regard to case). False when none does.
bool ExpandPortPattern(const std::string& pattern, std::vector<std::string>& ports);

// The text of --help.
const char* FlashUsageText();
