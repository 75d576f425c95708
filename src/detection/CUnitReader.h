#pragma once

// Reading the unit once it has been found: who it is and what it runs.
//
// The unit's main firmware answers value queries ("Main.Serial?", ...), each
// within 500 ms. Its DSP and video boards sleep until "Main.Power=On" and can
// be read about ten seconds later; that wait is reported as progress (0 to 100
// in 101 steps of 100 ms) and ends early once the stop check says so.
//
// Window-free: the detection step and the display-less front end both read a
// unit through it, on their worker thread, after CPortSearch found the unit
// (or, on the detection step's second pass, on the port already open).
//
// Setup members written: m_serialNumber, m_detected (serial number aside, all
// that the unit reports: configuration word, build name, versions, DSP board;
// the model was set by the search), the configuration word of m_selected.
// Logs: "serial number: %s", "hardware config: %s", "build string: %s", "main
// version: %s", "DSP version: %s", "video version: %s" (each version only when
// the unit gave one), and "forcing model %s"; the unit's texts with their
// control bytes escaped.

#include <wx/string.h>

#include <functional>

class CComPort;
class CProgressSink;
class CUpgradeSetup;

class CUnitReader
{
public:
    using StopCheck = std::function<bool()>;

    // What Read found out about the port.
    enum class Result
    {
        Read,     // the unit was read (a query without an answer leaves its value empty)
        PortLost, // the port stopped taking bytes: what was read is incomplete
        Stopped,  // the stop check said so; the caller touches nothing more
    };

    // port: the unit's open port (normally the setup's m_port). progress (may
    // be null) gets the power-on wait; stopped (may be empty) is asked during
    // every pause. Both must outlive the reader.
    CUnitReader(CUpgradeSetup& setup, CComPort& port, CProgressSink* progress, StopCheck stopped);

    // Everything a run needs after the unit was found, as the setup asks for
    // it: nothing from a unit in recovery mode (its boot ROM knows no queries),
    // only the main version in a run that loads modules from files
    // (ReadMainVersion), else every version (ReadVersions). Then a port whose
    // writes failed is PortLost, and a model forced on the command line
    // (m_forcedModel, when it is known and differs from the detected model)
    // replaces the detected model only: board, tuner and build name stay as
    // the unit reported them.
    Result Read();

    // Serial number, configuration word, build name and main version; then
    // "Main.Power=On", the ten-second wait and the DSP and video versions; the
    // DSP board from its version; a composed build name (ComposeBuildName)
    // when "Main.Build" gave none that fits the unit. About ten seconds. False
    // only when stopped on the way. A port that does not take "Main.Power=On"
    // ends the read at once (true): the caller finds the failed write.
    bool ReadVersions();

    // Who the unit is, nothing more: its serial number (ReadSerialNumber;
    // nothing from a unit in recovery mode). Results as Read's. For a search
    // among several units by serial number: a fraction of a second.
    Result Identify();
    // "Main.Serial" alone, into m_serialNumber (logged). False when stopped.
    bool ReadSerialNumber();

    // "Main.Version" alone, into the detected build. False when stopped.
    bool ReadMainVersion();

    // The build name of a unit whose "Main.Build" gave no usable name: the
    // model, its video board (the ZN782 for the R514, else the ZN782M) and its
    // tuner, from the answer to "Tuner.AMStep?": an AM step of exactly "9"
    // (kHz) is the DAB tuner's; otherwise the R516 has no tuner and the others
    // the XM tuner. For example "R514_ZN782_DAB". Model names as given.
    static wxString ComposeBuildName(const wxString& model, const wxString& amStep);

private:
    wxString Query(const wxString& key);
    bool Stopped() const;

    CUpgradeSetup& m_setup;
    CComPort& m_port;
    CProgressSink* m_progress;
    StopCheck m_stopped;
};
