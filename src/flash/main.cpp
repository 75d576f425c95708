// rxx4-flash: the firmware loader for scripts and service benches, without a
// display. See FlashOptions.cpp for the options and the README for the output
// and the exit statuses.
#include "CByteTrace.h"
#include "CFlashLog.h"
#include "CFlashReport.h"
#include "CFlashUnit.h"
#include "CUpgradeSetup.h"
#include "ExitStatus.h"
#include "FlashConsole.h"
#include "FlashOptions.h"
#include "FlashStop.h"
#include "LogText.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#ifndef RXX4_VERSION
#define RXX4_VERSION "0.1"
#endif

namespace
{

int Usage(const std::string& reason)
{
    std::fprintf(stderr, "rxx4-flash: %s\n", reason.c_str());
    return ExitCode(ExitStatus::Usage);
}

// With several units: the first of these that any unit ended with.
int CombinedStatus(const std::vector<int>& statuses)
{
    for (ExitStatus wanted : {ExitStatus::Usage, ExitStatus::Interrupted, ExitStatus::Failed,
                              ExitStatus::SettingsMissing, ExitStatus::NotFound})
        for (int status : statuses)
            if (status == ExitCode(wanted))
                return status;
    return ExitCode(ExitStatus::Done);
}

} // namespace

int main(int argc, char** argv)
{
    FlashOptions options;
    std::string error;
    if (!ParseFlashOptions(argc, argv, options, error))
        return Usage(error);
    if (options.help)
    {
        std::fputs(FlashUsageText(), stdout);
        return ExitCode(ExitStatus::Done);
    }
    if (options.version)
    {
        std::printf("rxx4-flash %s\n", RXX4_VERSION);
        return ExitCode(ExitStatus::Done);
    }

    wxInitializer toolkit;
    if (!toolkit.IsOk())
    {
        std::fprintf(stderr, "rxx4-flash: cannot start the toolkit\n");
        return ExitCode(ExitStatus::Failed);
    }
    InstallFlashStopHandlers();
    CFlashLog* log = new CFlashLog; // the process's log target from here on
    wxLogMessage("program start: %s", LogText(wxString::FromUTF8(argv[0])));
    if (!log->GetPlaceNote().empty())
        wxLogMessage("%s", LogText(log->GetPlaceNote()));
    if (argc > 1)
    {
        wxString line;
        for (int i = 0; i < argc; ++i)
            line += (i > 0 ? " " : "") + LogText(wxString::FromUTF8(argv[i]));
        wxLogMessage("command line: %s", line);
    }

    // Files and values that cannot be used end the run before any port opens.
    {
        wxLogNull quiet;
        CUpgradeSetup check;
        if (!CFlashUnit::ApplyOptions(check, options, error))
        {
            wxLog::SetActiveTarget(log);
            wxLogMessage("%s", LogText(wxString::FromUTF8(error.c_str())));
            delete wxLog::SetActiveTarget(nullptr);
            return Usage(error);
        }
    }

    if (!options.traceFile.empty())
    {
        const wxString path = wxString::FromUTF8(options.traceFile.c_str());
        wxString why;
        if (CByteTrace::Start(path, why))
            wxLogMessage("byte trace to %s", LogText(path));
        else
            wxLogMessage("no byte trace: cannot open %s: %s", LogText(path), why);
    }

    std::vector<std::string> ports = options.ports;
    if (ports.empty())
        ports.push_back(std::string()); // every port, as Auto Detect
    const bool several = ports.size() > 1;
    const bool terminal = StdoutIsTerminal();
    const CFlashReport::Mode mode = options.json ? CFlashReport::Mode::Json
                                    : terminal   ? CFlashReport::Mode::Terminal
                                                 : CFlashReport::Mode::Plain;
    std::vector<std::string> labels;
    for (const std::string& port : ports)
        labels.push_back(port.empty() ? "auto" : port);
    CFlashReport report(mode, stdout, labels);
    // A person can switch one unit off and on when asked; a bench of several cannot.
    const bool interactive = !several && terminal && !options.json && StdinIsTerminal();

    std::vector<std::unique_ptr<CFlashUnit>> units;
    for (size_t i = 0; i < ports.size(); ++i)
        units.push_back(std::make_unique<CFlashUnit>(static_cast<int>(i), ports[i], options, report,
                                                     interactive));
    std::vector<std::thread> workers;
    for (size_t i = 0; i < units.size(); ++i)
    {
        const wxString prefix = several ? wxString::FromUTF8(labels[i].c_str()) + ": " : "";
        CFlashUnit* unit = units[i].get();
        workers.emplace_back(
            [unit, log, prefix]
            {
                log->AttachUnit(prefix);
                unit->Run();
                CFlashLog::DetachUnit();
            });
    }
    for (std::thread& worker : workers)
        worker.join();

    std::vector<int> statuses;
    std::vector<CFlashReport::UnitSummary> rows;
    for (const auto& unit : units)
    {
        statuses.push_back(unit->Status());
        rows.push_back(unit->Summary());
    }
    const int status = several ? CombinedStatus(statuses) : statuses.front();
    report.Summary(rows, status);
    wxLogMessage("exit status %d", status);
    CByteTrace::Stop();
    delete wxLog::SetActiveTarget(nullptr);
    return status;
}
