#pragma once

// The search for the unit (the detection step's SearchPorts), free of windows.
//
// It opens the chosen port, or every port of the list ("Auto Detect"), and
// probes them all at once: each write goes to every port before the common
// pause, and the model query's line break is on for every port at the same
// time, so many ports take hardly longer than one. First the recovery probe
// (the serial boot ROM of the unit's MCU, at 9600 bit/s), then the model query
// of the main firmware at 115200 bit/s. The port on which a unit answered stays
// open as the setup's m_port; every other port is closed.
//
// The model query takes the first port in sort order whose first
// "Main.Model=" line, complete within 100 ms of the question, names a known
// model. A serial server on the network widens that window by its round trip
// (CComPort::AnswerSlackMs, the largest of the ports); an answer of a network
// port that comes within a second after the window is logged as late ("late
// answer from <port>: ...; not taken"). The wait ends as soon as that port is certain: every port
// before it answered with an unknown model or dropped out, and its own answer is known (or when
// every port has refused). A port before it that has not answered yet keeps the whole 100 ms.
//
// Setup members read: m_portName ("" = every port of CComPort::EnumeratePorts),
// m_programFromFile, m_loadModule. Written: m_port (the old one is deleted
// first), m_portOpenFailures, and when a unit answers m_portName, and either
// m_recoveryMode (true) or the model of m_detected (SetModel).
//
// Logs: "<port> selected" or "Auto Detect selected"; per port "<port> opened"
// or "error opening <port>: <reason>"; "found unit in recovery mode on <port>";
// "no units found in recovery mode"; "found <model> on <port>".
//
// Runs on the worker of whoever searches (the detection step, a front end
// without windows); one search per setup at a time. The cancel check (may be empty) is
// asked between the phases and during the pauses: once it says true the search
// closes its ports and returns false without touching the setup again.

#include <wx/string.h>

#include <functional>
#include <memory>
#include <vector>

class CComPort;
class CDeadline;
class CUpgradeSetup;

class CPortSearch
{
public:
    using CancelCheck = std::function<bool()>;

    CPortSearch(CUpgradeSetup& setup, CancelCheck cancelled);
    ~CPortSearch(); // closes every port the search still holds
    CPortSearch(const CPortSearch&) = delete;
    CPortSearch& operator=(const CPortSearch&) = delete;

    // The whole search, once. True when a unit answered (the setup then holds
    // its open port); false when none did or the search was cancelled.
    bool Run();

private:
    // Where a candidate's answer to "Main.Model?" stands.
    enum class Answer
    {
        Pending, // no "Main.Model=" line complete yet
        Known,   // its first such line names a known model (in model)
        Refused, // an unknown model, or the port dropped out or failed
    };

    struct Candidate
    {
        wxString name;
        std::unique_ptr<CComPort> port; // failed to open: closed, every operation fails
        Answer answer = Answer::Pending;
        wxString line;   // the answer line being received
        int skipped = 0; // lines before it that were not the answer
        wxString model;  // Known: the model named
    };

    void OpenCandidates();
    // Index of the candidate that answered as a unit in recovery mode, or -1.
    int RecoveryProbe();
    // Index of the candidate whose main firmware named a known model, or -1.
    int ModelQuery();
    // Reads the network candidates' answers for a while after the window and
    // logs those that name a known model (none is taken).
    void LookForLateAnswers(const CDeadline& asked, int windowMs);
    // Reads what the candidate received of its answer, waiting up to waitMs
    // for the first byte (0: only what is there), and says where it stands.
    // Reads byte by byte up to the end of the answer line, so that what the
    // unit sends after it stays in the port for the next reader.
    Answer ReadAnswer(Candidate& candidate, int waitMs);
    // Takes the model that candidate `chosen` named; returns chosen.
    int TakeModel(int chosen);
    // Hands the candidate's open port to write; a write that fails closes the
    // port, which drops it from the search. False when closed or failed.
    bool Send(Candidate& candidate, const std::function<bool(CComPort&)>& write);
    // Keeps candidate `chosen` as the setup's port and closes the others.
    bool Keep(int chosen);
    // Sleeps ms unless cancelled; false when cancelled (before or during).
    bool Pause(int ms);
    bool Cancelled() const;

    CUpgradeSetup& m_setup;
    CancelCheck m_cancelled;
    std::vector<Candidate> m_candidates;
};
