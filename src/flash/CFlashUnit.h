#pragma once

// One unit's whole job in rxx4-flash, on a worker thread of its own: find the
// unit on its port, read what it is, choose the modules, load them with the
// questions answered from the options, and keep what it reached for the
// summary. Every call into the engine (port search, the programmers, the
// setup) is made here, so that each unit has its own setup, port, settings
// and backup.

#include "CFlashReport.h"

#include <mutex>
#include <string>

struct FlashOptions;
class CUpgradeSetup;

class CFlashUnit
{
public:
    // port: a device path, or "" to search every port. loaded: the setup that
    // ApplyOptions filled from the module files once for every unit; its file
    // images are shared read-only and must outlive the unit.
    CFlashUnit(int index, const std::string& port, const FlashOptions& options,
               const CUpgradeSetup& loaded, CFlashReport& report, bool interactive);

    // The whole job (worker thread). Logs through the calling thread's target.
    void Run();

    // The exit status of a named port that cannot be opened (missing, not
    // allowed, in use): no unit was looked for.
    static constexpr int kStatusPortNotOpened = 6;

    // After Run: the unit's exit status (0 loaded, 1 failed, 3 not found,
    // 4 stopped for missing settings, 5 interrupted, 6 port not opened) and
    // its summary row.
    int Status() const { return m_summary.status; }
    const CFlashReport::UnitSummary& Summary() const { return m_summary; }

    // Fills a setup from the options as the wizard's command line does (module
    // files loaded into the catalogues, flags set). False with a one-line
    // reason for a file or value that cannot be used. With loaded (a setup this
    // function filled before), the files are not read again: their images are
    // shared with it, read-only (any thread, while loaded lives).
    static bool ApplyOptions(CUpgradeSetup& setup, const FlashOptions& options, std::string& error,
                             const CUpgradeSetup* loaded = nullptr);

    // What the unit's worker is doing now, and its settings backup once
    // saved, for the log of a second Ctrl+C. Any thread.
    std::string Doing() const;

private:
    int RunJob(CUpgradeSetup& setup);
    bool ReadIdentity(CUpgradeSetup& setup, bool secondPass);
    void ChooseModules(CUpgradeSetup& setup, bool mainDone);
    int LoadModules(CUpgradeSetup& setup);
    int Finish(CUpgradeSetup& setup, int status);
    // The state the unit was left in, in words for the summary.
    std::string LeftState(const CUpgradeSetup& setup, int status) const;
    void SetDoing(const std::string& doing, const CUpgradeSetup& setup);
    static CFlashReport::Identity IdentityRead(const CUpgradeSetup& setup);
    void CountSettingsReset(const CUpgradeSetup& setup);

    int m_index;
    std::string m_port;
    const FlashOptions& m_options;
    const CUpgradeSetup& m_loaded;
    CFlashReport& m_report;
    bool m_interactive;
    CFlashReport::UnitSummary m_summary;
    bool m_mainImageBegun = false; // the main image's first block went out
    std::string m_boardCut;        // the board whose image a stop cut off ("" none)
    mutable std::mutex m_doingLock;
    std::string m_doing = "searching";
    std::string m_doingBackup;
};
