// Reads and writes back the unit's 615 user settings through the simulated
// unit paced like a 115200 bit/s cable, and prints the wall time and the CPU
// time this process spent. The port must cost almost no CPU while it waits for
// a slow line: the goal is well under 5 % of one core.
//
//   build/bench_settings_transfer [--line-rate BYTES_PER_S]

#include "CComPort.h"
#include "CProgressSink.h"
#include "CUnitSettings.h"
#include "SimUnit.h"

#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace
{
struct NoProgress : CProgressSink
{
    void SetProgress(int) override {}
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Work> void Measure(const char* name, Work work)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    work();
    const double cpu = CpuSeconds() - cpuStart;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("%-10s wall %6.2f s   cpu %6.3f s   (%.2f %% of one core)\n", name, wall, cpu,
                100.0 * cpu / wall);
}
} // namespace

int main(int argc, char** argv)
{
    std::string rate = "11520"; // 115200 bit/s, 8N1
    if (argc == 3 && std::strcmp(argv[1], "--line-rate") == 0)
        rate = argv[2];

    wxInitializer toolkit;
    wxLog::EnableLogging(false);

    rxx4test::SimUnit unit({"--line-rate", rate});
    if (!unit.IsRunning())
    {
        std::fprintf(stderr, "the simulated unit did not start (see %s/sim.log)\n",
                     unit.Dir().c_str());
        return 1;
    }
    CComPort port;
    if (!port.Open(wxString(unit.LinkPath()), 115200))
    {
        std::fprintf(stderr, "cannot open %s\n", unit.LinkPath().c_str());
        return 1;
    }

    std::printf("line rate %s bytes/s\n", rate.c_str());
    CUnitSettings settings;
    Measure("retrieve", [&] { settings.RetrieveFromUnit(port, wxT("v1.40"), false); });
    NoProgress progress;
    Measure("restore", [&] { settings.RestoreToUnit(port, progress, false); });
    return 0;
}
