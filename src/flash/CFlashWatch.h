#pragma once

// rxx4-flash --watch: a shift at a service bench. The ports named by --port
// (devices, globs over devices, network ports) are watched until Ctrl+C; a
// unit that turns up on one of them (its adapter plugged in, or the unit
// switched on) is loaded by the usual rules, each port on a thread of its
// own, while the others go on loading.
//
// A port's life: absent -> present -> a unit answers ("unit_arrived") ->
// its job (CFlashUnit, on the port's thread) -> the unit stays present and is
// only looked at gently: one short model query every kDoneProbeMs, no break,
// the port kept open between looks -> the port vanishes or the unit stops
// answering twice in a row ("unit_left") -> present or absent again, and a
// unit that answers again is a new arrival. So a unit whose job has ended is
// never loaded a second time until it has been taken away and brought back.
//
// Units are recognised by their main firmware's answer to "Main.Model?"; a
// unit in recovery mode (boot ROM only) is revived with a run of its own
// (--build), not in a shift.
//
// Threads: Run is called on the main thread and returns once a stop was
// asked (FlashStopRequested) and every port's thread has ended; a job under
// way finishes by the stop rules of FlashStop.h. Each port's thread logs
// through its own target with the port before each line. Doing may be called
// from any thread at any time.

#include "CFlashReport.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CComPort;
class CFlashLog;
class CFlashUnit;
class CUpgradeSetup;
struct FlashOptions;

class CFlashWatch
{
public:
    // How often an absent port is looked for, a present port without a unit
    // is asked, and a port whose unit is done is asked (ms); how long the
    // answer to a look may take (ms, plus a network port's round trip).
    static constexpr int kScanMs = 250;
    static constexpr int kIdleProbeMs = 500;
    static constexpr int kDoneProbeMs = 1500;
    static constexpr int kAnswerMs = 300;
    // Looks without an answer after which a unit counts as gone.
    static constexpr int kMissesToLeave = 2;

    // options: with watch set and portPatterns; loaded: the setup filled by
    // CFlashUnit::ApplyOptions. All four must outlive the watch.
    CFlashWatch(const FlashOptions& options, const CUpgradeSetup& loaded, CFlashReport& report,
                CFlashLog& log);
    ~CFlashWatch();
    CFlashWatch(const CFlashWatch&) = delete;
    CFlashWatch& operator=(const CFlashWatch&) = delete;

    // The shift (see above). Returns its exit status: 3 (no unit found) when
    // no unit came, else the combined status of every job of the shift (the
    // same rule as several ports in one run).
    int Run();
    // After Run: every job's summary row, in the order the jobs ended.
    const std::vector<CFlashReport::UnitSummary>& Summaries() const { return m_summaries; }
    // Each port with a job under way, and what the job is doing. Any thread.
    std::vector<std::pair<std::string, std::string>> Doing() const;

private:
    struct Port
    {
        std::string name;
        int row = -1; // the report's row of the port
        std::thread thread;
        std::unique_ptr<CFlashUnit> job; // the job under way (under m_lock)
    };
    enum class Look
    {
        Answered,    // a unit's main firmware answered
        Silent,      // the port is there, nothing answered
        Gone,        // the port is not there (device removed, server away)
        Unavailable, // the port is there but would not open (in use)
    };

    // Expands the patterns and starts a thread for each port not yet watched.
    void Scan();
    void WatchPort(Port& port);
    Look LookAt(CComPort& link, const std::string& name);
    void RunJob(Port& port);
    // Sleeps ms, or until the shift ends (false then). Ports' threads.
    bool Pause(int ms);

    const FlashOptions& m_options;
    const CUpgradeSetup& m_loaded;
    CFlashReport& m_report;
    CFlashLog& m_log;
    // Grows on the main thread only (under m_lock, for Doing); each Port's
    // thread member is the main thread's too.
    std::vector<std::unique_ptr<Port>> m_ports;
    mutable std::mutex m_lock; // m_ports, their jobs, m_summaries, m_statuses, m_jobs
    std::vector<CFlashReport::UnitSummary> m_summaries;
    std::vector<int> m_statuses;
    int m_jobs = 0;
    // The shift's end, as the main thread saw the stop: it wakes the ports'
    // threads from their pauses.
    std::mutex m_endLock;
    std::condition_variable m_end;
    bool m_ending = false;
};

// rxx4-flash --watch from its main: the report in the form the output asks
// for, the shift, its summary and the log's last lines; returns the exit
// status. log is the process's log target; it is deleted before the return.
int RunFlashWatch(const FlashOptions& options, const CUpgradeSetup& loaded, CFlashLog* log,
                  const std::string& programVersion);
