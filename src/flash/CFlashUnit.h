#pragma once

// One unit in rxx4-flash, on a worker thread of its own: the unit's job
// (CUnitJob: found, read, its modules chosen and loaded) with the questions
// answered from the options and its progress shown as output lines or JSON
// events. Each unit has its own setup, port, settings and backup.

#include "CFlashFeedback.h"
#include "CFlashReport.h"
#include "CUnitJob.h"

#include <memory>
#include <mutex>
#include <string>

struct FlashOptions;
class CUpgradeSetup;

class CFlashUnit : private CJobFront
{
public:
    // port: a device path, or "" to search every port. loaded: the setup that
    // ApplyOptions filled from the module files once for every unit; its file
    // images are shared read-only and must outlive the unit.
    CFlashUnit(int index, const std::string& port, const FlashOptions& options,
               const CUpgradeSetup& loaded, CFlashReport& report, bool interactive);
    ~CFlashUnit() override;

    // The whole job (worker thread). Logs through the calling thread's target.
    void Run();

    // The exit status of a named port that cannot be opened (missing, not
    // allowed, in use): no unit was looked for.
    static constexpr int kStatusPortNotOpened = ExitCode(ExitStatus::PortNotOpened);

    // After Run: the unit's exit status (an ExitStatus) and its summary row.
    int Status() const { return m_summary.status; }
    const CFlashReport::UnitSummary& Summary() const { return m_summary; }

    // Fills a setup from the options as the wizard's command line does
    // (module files loaded into the catalogues, flags set) and checks what can
    // be checked before a port is opened (a settings file to restore, a named
    // build). False with a one-line reason for a file or value that cannot be
    // used. Prints nothing. With loaded (a setup this function filled before),
    // the files are not read again: their images are shared with it,
    // read-only (any thread, while loaded lives).
    static bool ApplyOptions(CUpgradeSetup& setup, const FlashOptions& options, std::string& error,
                             const CUpgradeSetup* loaded = nullptr);
    // The job's answers that the options give.
    static JobChoices Choices(const FlashOptions& options);

    // What the unit's worker is doing now, and its settings backup once
    // saved, for the log of a second Ctrl+C. Any thread.
    std::string Doing() const;

private:
    // CJobFront
    bool ShouldStop() const override;
    void Detected() override;
    void Note(const wxString& text) override;
    void Refused(const wxString& text) override;
    CLoadFeedback& ModuleStarted(JobModule module, const wxString* result) override;
    void ModuleEnded(JobModule module, const wxString& text, bool loaded) override;
    bool RefusedWithoutSettings() const override;
    void Planned(const JobPlan& plan) override; // CFlashUnitPlan.cpp

    // The summary's last parts (the state the unit was left in, where its
    // settings are) and its log line.
    void Finish(const CUpgradeSetup& setup, int status);
    // The state the unit was left in, in words for the summary.
    std::string LeftState(const CUpgradeSetup& setup, int status) const;
    void SetDoing(const std::string& doing, const CUpgradeSetup& setup);
    static CFlashReport::Identity IdentityRead(const CUpgradeSetup& setup);
    static CFlashReport::ModuleImage ImageOf(JobModule module, CUpgradeSetup& setup);
    void CountSettingsReset(const CUpgradeSetup& setup);
    // Appends the job's line to the service record (a unit was found); a
    // line that cannot be written is a note and a warning on stderr.
    void Record(CUpgradeSetup& setup, ExitStatus status);

    int m_index;
    std::string m_port;
    const FlashOptions& m_options;
    const CUpgradeSetup& m_loaded;
    CFlashReport& m_report;
    CFlashReport::UnitSummary m_summary;
    FlashUnitContext m_context;
    CUpgradeSetup* m_setup = nullptr;           // during Run
    std::unique_ptr<CFlashFeedback> m_feedback; // the current load's
    std::string m_boardCut;                     // the board whose image a stop cut off ("" none)
    mutable std::mutex m_doingLock;
    std::string m_doing = "searching";
    std::string m_doingBackup;
};
