/*
 * Looks at many ports at once and reports on them, either as a listing or to find the one unit
 * with a given serial number. Both runs take their ports from PortsToLook; the search, and the
 * listing with --detect, hand them to ProbeAll, which returns one finished probe per port in the
 * same order. That order lets a port, its probe and its report row share an index. Workers run
 * only inside ProbeAll; all reporting is done afterwards by the calling thread.
 */
#include "FlashListing.h"

#include "CFlashLog.h"
#include "CPortProbe.h"
#include "ExitStatus.h"
#include "FlashOptions.h"
#include "FlashStop.h"
#include "FlashText.h"
#include "LogText.h"
#include "PortList.h"
#include "UsbPortInfo.h"

#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <thread>

namespace
{

bool IsNetworkPort(const std::string& port)
{
    return port.find("://") != std::string::npos;
}

// Every port probed at once, each on its own worker; back when all are done.
std::vector<std::unique_ptr<CPortProbe>> ProbeAll(const std::vector<std::string>& ports, bool whole,
                                                  CFlashLog& log)
{
    std::vector<std::unique_ptr<CPortProbe>> probes;
    for (const std::string& port : ports)
        probes.push_back(std::make_unique<CPortProbe>(port, whole));
    std::vector<std::thread> workers;
    for (const auto& probe : probes)
    {
        // The worker gets a copy of the plain pointer, because the loop variable is gone before
        // the thread ends. The probe itself stays where it is on the heap, owned by probes.
        CPortProbe* p = probe.get();
        workers.emplace_back(
            [p, &log]
            {
                // The prefix must be attached on the worker's own thread and before Run, so that
                // the lines Run logs carry the port's name. It is detached on the same thread once
                // Run is back.
                log.AttachUnit(FromUtf8(p->Port()) + ": ");
                p->Run();
                CFlashLog::DetachUnit();
            });
    }
    // The workers use probes and log by address, so all must be joined before this function
    // returns. After the joins the callers can read the results without a lock.
    for (std::thread& worker : workers)
        worker.join();
    return probes;
}

const char* AnswerName(CPortProbe::Answer answer)
{
    switch (answer)
    {
    case CPortProbe::Answer::Unit:
        return "unit";
    case CPortProbe::Answer::Recovery:
        return "recovery";
    case CPortProbe::Answer::PortError:
        return "port_error";
    case CPortProbe::Answer::None:
    case CPortProbe::Answer::Stopped:
        // A stopped probe has no name of its own: it reads as "none", like a port where nothing
        // answered. The callers look for a stop with AnyStopped before they use the answers.
        break;
    }
    return "none";
}

// A listing is lines, never progress rows redrawn on a terminal.
CFlashReport::Mode LinesOnly(CFlashReport::Mode mode)
{
    return mode == CFlashReport::Mode::Json ? mode : CFlashReport::Mode::Plain;
}

bool AnyStopped(const std::vector<std::unique_ptr<CPortProbe>>& probes)
{
    for (const auto& probe : probes)
        if (probe->GetAnswer() == CPortProbe::Answer::Stopped)
            return true;
    // The request may also come after the last probe has finished, when no probe carries the
    // Stopped answer.
    return FlashStopRequested();
}

} // namespace

std::vector<std::string> PortsToLook(const FlashOptions& options)
{
    // Ports given by the user are taken as they are and keep their order; the system is asked only
    // when there are none.
    if (!options.ports.empty())
        return options.ports;
    wxArrayString found;
    PortList::Enumerate(found);
    std::vector<std::string> ports;
    for (const wxString& port : found)
        ports.push_back(Utf8(port));
    return ports;
}

int RunPortListing(const FlashOptions& options, CFlashLog& log, CFlashReport::Mode mode,
                   const std::string& programVersion)
{
    const std::vector<std::string> ports = PortsToLook(options);
    wxLogMessage("port listing: %d ports%s", static_cast<int>(ports.size()),
                 options.detect ? " (with what answers on each)" : "");
    // Stays empty without --detect, so probes[i] may be used only where options.detect has been
    // checked.
    std::vector<std::unique_ptr<CPortProbe>> probes;
    if (options.detect)
        probes = ProbeAll(ports, true, log);
    // Settled once, before the first row, so that a stop during the output cannot leave some rows
    // with an answer and others without.
    const bool stopped = options.detect && AnyStopped(probes);

    CFlashReport report(LinesOnly(mode), stdout, ports);
    report.Start(programVersion);
    if (ports.empty())
        report.RunNote("no port to list: the system has no serial port");
    bool answered = false;
    for (size_t i = 0; i < ports.size(); ++i)
    {
        CFlashReport::Listed listed;
        listed.kind = IsNetworkPort(ports[i]) ? "network" : "device";
        const UsbPortInfo usb = UsbPortDetails::Read(FromUtf8(ports[i]));
        listed.usbKnown = usb.known;
        listed.vendorId = Utf8(usb.vendorId);
        listed.productId = Utf8(usb.productId);
        listed.manufacturer = Utf8(usb.manufacturer);
        listed.product = Utf8(usb.product);
        listed.usbSerial = Utf8(usb.serial);
        // After a stop the ports are still listed with their USB details, but no answers are
        // given, since some probes were cut short.
        if (options.detect && !stopped)
        {
            const CPortProbe& probe = *probes[i];
            listed.answer = AnswerName(probe.GetAnswer());
            listed.identity = probe.GetIdentity();
            listed.dspBoard = probe.DspBoard();
            listed.videoBoard = probe.VideoBoard();
            listed.tuner = probe.Tuner();
            listed.portError = probe.PortError();
            answered = answered || probe.GetAnswer() == CPortProbe::Answer::Unit ||
                       probe.GetAnswer() == CPortProbe::Answer::Recovery;
        }
        wxLogMessage("port listing: %s: %s%s", LogText(FromUtf8(ports[i])),
                     usb.known
                         ? "USB " + LogText(usb.vendorId + ":" + usb.productId)
                         : wxString(listed.kind == "network" ? "network port" : "no USB details"),
                     listed.answer.empty() ? wxString() : "; " + FromUtf8(listed.answer));
        report.PortListed(static_cast<int>(i), listed);
    }
    // A stop outranks an empty result. With --detect, two ports answering "none" and "port_error"
    // give NotFound; a single unit or boot ROM among them gives Done. Without --detect an empty
    // list is Done too.
    int status = ExitCode(ExitStatus::Done);
    if (stopped)
        status = ExitCode(ExitStatus::Interrupted);
    else if (options.detect && !answered)
        status = ExitCode(ExitStatus::NotFound);
    // The text listing ends with its last port; JSON output also gets a closing summary, without
    // unit rows, that carries the exit status.
    if (mode == CFlashReport::Mode::Json)
        report.Summary({}, status);
    return status;
}

bool PickSerialPort(const FlashOptions& options, CFlashLog& log, CFlashReport::Mode mode,
                    const std::string& programVersion, std::vector<std::string>& ports, int& status)
{
    const std::vector<std::string> looked = PortsToLook(options);
    const wxString wanted = FromUtf8(options.serial);
    wxLogMessage("looking for serial %s on %d ports", LogText(wanted),
                 static_cast<int>(looked.size()));
    // The false asks for the short probe, which is enough to compare serial numbers.
    const std::vector<std::unique_ptr<CPortProbe>> probes = ProbeAll(looked, false, log);
    if (AnyStopped(probes))
    {
        status = ExitCode(ExitStatus::Interrupted);
        return false;
    }
    std::vector<std::string> matching;
    std::vector<CFlashReport::UnitSummary> rows;
    for (const auto& probe : probes)
    {
        CFlashReport::UnitSummary row;
        row.port = probe->Port();
        // The rows are shown only when no port matched, so NotFound fits each of them, also a port
        // where a unit with another serial number answered.
        row.status = ExitCode(ExitStatus::NotFound);
        row.left = "not touched";
        switch (probe->GetAnswer())
        {
        case CPortProbe::Answer::Unit:
        {
            const std::string serial = probe->GetIdentity().serial.value_or("");
            if (serial == options.serial)
                matching.push_back(probe->Port());
            row.reached = "a unit with serial " + serial;
            break;
        }
        case CPortProbe::Answer::Recovery:
            row.reached = "a unit in recovery mode (its serial number cannot be read)";
            break;
        case CPortProbe::Answer::PortError:
            row.reached = "port cannot be opened: " + probe->PortError();
            break;
        // Only None gets here: a Stopped probe has already ended the function above.
        default:
            row.reached = "no unit found";
        }
        wxLogMessage("serial search: %s: %s", LogText(FromUtf8(row.port)),
                     LogText(FromUtf8(row.reached)));
        rows.push_back(row);
    }
    if (matching.size() == 1)
    {
        wxLogMessage("serial %s answers on %s", LogText(wanted), LogText(FromUtf8(matching[0])));
        // ports is written only on this path, and status only on the paths that return false, so
        // the caller must look at the result before using either.
        ports = matching;
        return true;
    }
    if (matching.size() > 1)
    {
        std::string names;
        // Two ports read "A and B", three read "A, B and C".
        for (size_t i = 0; i < matching.size(); ++i)
            names += (i == 0 ? "" : i + 1 == matching.size() ? " and " : ", ") + matching[i];
        const std::string text = "serial " + options.serial + " answers on " +
                                 std::to_string(matching.size()) + " ports, " + names +
                                 ": name the port with --port; nothing was loaded";
        wxLogMessage("%s", LogText(FromUtf8(text)));
        std::fprintf(stderr, "rxx4-flash: %s\n", CFlashReport::ScreenText(text).c_str());
        status = ExitCode(ExitStatus::Usage);
        return false;
    }
    const std::string text = "no unit found with serial " + options.serial +
                             (looked.empty() ? std::string(" (no port to search)") : "");
    wxLogMessage("%s", LogText(FromUtf8(text)));
    status = ExitCode(ExitStatus::NotFound);
    // The report is built over the ports searched, not over the caller's list, so that the rows,
    // one per probe, line up with its ports.
    CFlashReport report(LinesOnly(mode), stdout, looked);
    report.Start(programVersion);
    report.RunNote(text);
    report.Summary(rows, status);
    return false;
}
