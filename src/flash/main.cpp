// rxx4-flash: the firmware loader for scripts and service benches, without a
// display. See FlashOptions.cpp for the options and the README for the output
// and the exit statuses.
#include "CByteTrace.h"
#include "CFlashLog.h"
#include "CFlashReport.h"
#include "CFlashUnit.h"
#include "CFlashWatch.h"
#include "CUpgradeSetup.h"
#include "ExitStatus.h"
#include "FlashConsole.h"
#include "FlashListing.h"
#include "FlashOptions.h"
#include "FlashStatus.h"
#include "FlashStop.h"
#include "LogText.h"
#include "ServiceRecord.h"
#include "ServiceRecordCsv.h"
#include "WindowsConsole.h"

#include <wx/init.h>
#include <wx/log.h>

#include <atomic>
#include <chrono>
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

// The end of a run that loaded nothing: a listing, or a search by serial
// number that found no single unit.
int EndRun(int status)
{
    wxLogMessage("exit status %d", status);
    CByteTrace::Stop();
    SetFlashHardStopAction(nullptr);
    delete wxLog::SetActiveTarget(nullptr);
    return status;
}

// --record-csv: the record file as CSV on standard output; each line that
// is no complete record is skipped with a note on standard error.
int RecordToCsv(const std::string& file)
{
    int rows = 0;
    wxString why;
    const bool read = ServiceRecordCsv::Convert(
        wxString::FromUTF8(file.c_str()),
        [](const std::string& row) { std::fwrite(row.data(), 1, row.size(), stdout); },
        [&file](const std::string& note)
        { std::fprintf(stderr, "rxx4-flash: %s: %s\n", file.c_str(), note.c_str()); },
        rows, why);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
    {
        std::fprintf(stderr, "rxx4-flash: cannot write the CSV to standard output\n");
        return ExitCode(ExitStatus::Failed);
    }
    if (!read)
        return Usage("--record-csv " + file + ": cannot read it: " + std::string(why.utf8_str()));
    return ExitCode(ExitStatus::Done);
}

} // namespace

int main(int argc, char** argv)
{
    // From here on the arguments are UTF-8 on every system.
    Utf8Arguments arguments(argc, argv);
    argc = arguments.Count();
    argv = arguments.Values();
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
    // A record converted to CSV needs no unit, no log and no port.
    if (!options.recordCsv.empty())
        return RecordToCsv(options.recordCsv);
    // The process's log target from here on (--log: the file named, or none).
    CFlashLog* log = new CFlashLog(wxString::FromUTF8(options.logFile.c_str()));
    if (!log->OpenError().empty())
    {
        const std::string why(log->OpenError().utf8_str());
        delete wxLog::SetActiveTarget(nullptr);
        return Usage(why);
    }
    log->EchoToStderr(options.verbose);
    // A second Ctrl+C ends the run where it stands; the log still says so.
    SetFlashHardStopAction(
        [log]
        {
            log->WriteLine("second stop: ending at once");
            log->WriteLine("summary: stopped before any unit was searched for");
            log->WriteLine("exit status 5");
        });
    InstallFlashStopHandlers();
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
    // Each module file is read here once; every unit shares its images.
    CUpgradeSetup loaded;
    {
        wxLogNull quiet;
        if (!CFlashUnit::ApplyOptions(loaded, options, error))
        {
            wxLog::SetActiveTarget(log);
            wxLogMessage("%s", LogText(wxString::FromUTF8(error.c_str())));
            wxLogMessage("exit status 2");
            SetFlashHardStopAction(nullptr);
            delete wxLog::SetActiveTarget(nullptr);
            return Usage(error);
        }
    }

    // A trace that was asked for and cannot be written is no trace: refused
    // like a module file, before any port opens.
    if (!options.traceFile.empty())
    {
        const wxString path = wxString::FromUTF8(options.traceFile.c_str());
        wxString why;
        if (!CByteTrace::Start(path, why))
        {
            error = "--trace " + options.traceFile +
                    ": cannot write it: " + std::string(why.utf8_str());
            wxLogMessage("%s", LogText(wxString::FromUTF8(error.c_str())));
            delete wxLog::SetActiveTarget(nullptr);
            return Usage(error);
        }
        wxLogMessage("byte trace to %s", LogText(path));
    }

    // A record file that was asked for and cannot take lines: refused before
    // any port opens, so that no unit is loaded unrecorded. The default file
    // is only tried at each job's end (a warning when it fails).
    if (!options.record.empty())
    {
        const wxString path = wxString::FromUTF8(options.record.c_str());
        wxString why;
        if (!ServiceRecord::CheckFile(path, why))
        {
            error =
                "--record " + options.record + ": cannot write it: " + std::string(why.utf8_str());
            wxLogMessage("%s", LogText(wxString::FromUTF8(error.c_str())));
            wxLogMessage("exit status 2");
            CByteTrace::Stop();
            SetFlashHardStopAction(nullptr);
            delete wxLog::SetActiveTarget(nullptr);
            return Usage(error);
        }
    }

    // --watch: a shift of units plugged in one after another.
    if (options.watch)
        return RunFlashWatch(options, loaded, log, RXX4_VERSION);

    std::vector<std::string> ports = options.ports;
    if (ports.empty())
        ports.push_back(std::string()); // every port, as Auto Detect
    const bool several = ports.size() > 1;
    const bool terminal = StdoutIsTerminal();
    const CFlashReport::Mode mode = CFlashReport::ModeFor(options.json, options.quiet);
    // A listing, and the search for the one unit with a serial number.
    if (options.list)
        return EndRun(RunPortListing(options, *log, mode, RXX4_VERSION));
    if (!options.serial.empty())
    {
        int picked = 0;
        if (!PickSerialPort(options, *log, mode, RXX4_VERSION, ports, picked))
            return EndRun(picked);
    }
    std::vector<std::string> labels;
    for (const std::string& port : ports)
        labels.push_back(port.empty() ? "auto" : port);
    CFlashReport report(mode, stdout, labels);
    report.SetQuiet(options.quiet);
    report.Start(RXX4_VERSION);
    // A person can switch one unit off and on when asked; a bench of several cannot.
    const bool interactive = !several && terminal && !options.json && StdinIsTerminal();

    std::vector<std::unique_ptr<CFlashUnit>> units;
    for (size_t i = 0; i < ports.size(); ++i)
        units.push_back(std::make_unique<CFlashUnit>(static_cast<int>(i), ports[i], options, loaded,
                                                     report, interactive));
    SetFlashHardStopAction(
        [log, &units, &labels]
        {
            log->WriteLine("second stop: ending at once");
            for (size_t i = 0; i < units.size(); ++i)
                log->WriteLine("summary: " + LogText(wxString::FromUTF8(labels[i].c_str())) +
                               ": status 5: ended at once while " +
                               LogText(wxString::FromUTF8(units[i]->Doing().c_str())));
            log->WriteLine("exit status 5");
        });
    std::vector<std::thread> workers;
    std::atomic<size_t> finished{0};
    for (size_t i = 0; i < units.size(); ++i)
    {
        const wxString prefix = several ? wxString::FromUTF8(labels[i].c_str()) + ": " : "";
        CFlashUnit* unit = units[i].get();
        workers.emplace_back(
            [unit, log, prefix, &finished]
            {
                log->AttachUnit(prefix);
                unit->Run();
                CFlashLog::DetachUnit();
                ++finished;
            });
    }
    // The output notices a stop request even while every unit waits.
    while (finished.load() < workers.size())
    {
        report.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
    const int status = several ? CombinedFlashStatus(statuses) : statuses.front();
    report.Summary(rows, status);
    if (FlashStopRequested())
        wxLogMessage("stopped by Ctrl+C or SIGTERM: what had begun was finished");
    wxLogMessage("exit status %d", status);
    CByteTrace::Stop();
    SetFlashHardStopAction(nullptr);
    delete wxLog::SetActiveTarget(nullptr);
    return status;
}
