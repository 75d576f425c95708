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
    bool help = false;                // --help
    bool version = false;             // --version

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
