#pragma once

// One unit in rxx4-flash, on a worker thread of its own: the unit's job
// (CUnitJob: found, read, its modules chosen and loaded) with the questions
// answered from the options and its progress shown as output lines or JSON
// events. Each unit has its own setup, port, settings and backup.

#include "CFlashFeedback.h"
#include "CFlashReport.h"
#include "CUnitJob.h"

#include <memory>
#include <string>

struct FlashOptions;
class CUpgradeSetup;

class CFlashUnit : private CJobFront
{
public:
    // port: a device path, or "" to search every port.
    CFlashUnit(int index, const std::string& port, const FlashOptions& options,
               CFlashReport& report, bool interactive);
    ~CFlashUnit() override;

    // The whole job (worker thread). Logs through the calling thread's target.
    void Run();

    // After Run: the unit's exit status (an ExitStatus) and its summary row.
    int Status() const { return m_summary.status; }
    const CFlashReport::UnitSummary& Summary() const { return m_summary; }

    // Fills a setup from the options as the wizard's command line does
    // (module files loaded into the catalogues, flags set) and checks what can
    // be checked before a port is opened (a settings file to restore, a named
    // build). False with a one-line reason for a file or value that cannot be
    // used. Prints nothing.
    static bool ApplyOptions(CUpgradeSetup& setup, const FlashOptions& options, std::string& error);
    // The job's answers that the options give.
    static JobChoices Choices(const FlashOptions& options);

private:
    // CJobFront
    bool ShouldStop() const override;
    void Detected() override;
    void Note(const wxString& text) override;
    void Refused(const wxString& text) override;
    CLoadFeedback& ModuleStarted(JobModule module, const wxString* result) override;
    void ModuleEnded(JobModule module, const wxString& text, bool loaded) override;
    bool RefusedWithoutSettings() const override;

    void Finish(int status);

    int m_index;
    std::string m_port;
    const FlashOptions& m_options;
    CFlashReport& m_report;
    CFlashReport::UnitSummary m_summary;
    FlashUnitContext m_context;
    CUpgradeSetup* m_setup = nullptr;           // during Run
    std::unique_ptr<CFlashFeedback> m_feedback; // the current load's
};
