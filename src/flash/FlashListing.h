#pragma once

// The runs of rxx4-flash that look at several ports before (or instead of)
// loading: the port listing (--list, with --detect what answers on each) and
// the search for one unit by its serial number (--serial). Every port is
// probed on a worker of its own, all at once, as the multi-port run loads
// them. Called on the main thread, after the log is open; each worker logs
// through a target of its own with the port before its lines.

#include "CFlashReport.h"

#include <string>
#include <vector>

class CFlashLog;
struct FlashOptions;

// The ports a listing or a search goes over: those given with --port (globs
// expanded), else every port the program would search (PortList).
std::vector<std::string> PortsToLook(const FlashOptions& options);

// --list: prints every port (its USB details; a network port as such) and,
// with --detect, what answers on it. Returns the exit status: 0 (with
// --detect: a unit or its boot ROM answered somewhere), 3 (--detect: nothing
// answered anywhere), 5 (Ctrl+C).
int RunPortListing(const FlashOptions& options, CFlashLog& log, CFlashReport::Mode mode,
                   const std::string& programVersion);

// --serial: probes the ports (serial number only) and keeps the one port
// whose unit has options.serial in ports. False when the run ends here, with
// status: 3 when no unit has it (the output says so, with a summary row per
// port), 2 when units on two ports or more have it (one line on standard
// error naming them), 5 on Ctrl+C.
bool PickSerialPort(const FlashOptions& options, CFlashLog& log, CFlashReport::Mode mode,
                    const std::string& programVersion, std::vector<std::string>& ports,
                    int& status);
