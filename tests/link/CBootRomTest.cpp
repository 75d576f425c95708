// The MCU boot ROM's wake-up against simulated units: the probe over several
// ports at once finds the one in recovery mode, and the single-port sync.
#include "CBootRom.h"
#include "CComPort.h"
#include "CPatientLink.h"
#include "LogCapture.h"
#include "PtyPeer.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using rxx4test::LogCapture;
using rxx4test::SimUnit;

namespace
{
// The probe's bytes as the unit received them, in order (the fillers and the
// speed command of the boot ROM; a running main firmware ignores them).
size_t CountRomEvents(const SimUnit& unit, const std::string& name)
{
    return unit.EventsNamed(name).size();
}
} // namespace

TEST(BootRom, ProbeFindsTheUnitInRecoveryAmongSeveralPortsAndSkipsAClosedOne)
{
    SimUnit running({"--model", "R544"});
    SimUnit recovering({"--recovery"});
    ASSERT_TRUE(running.IsRunning());
    ASSERT_TRUE(recovering.IsRunning());
    CComPort first, closed, second;
    ASSERT_TRUE(first.Open(running.LinkPath(), CBootRom::kBaudRate)) << first.GetLastErrorText();
    ASSERT_TRUE(second.Open(recovering.LinkPath(), CBootRom::kBaudRate))
        << second.GetLastErrorText();

    const std::vector<CComPort*> ports = {&first, &closed, nullptr, &second};
    EXPECT_EQ(3, CBootRom::Probe(ports, {}));

    // The unit in recovery counted the fillers, echoed 0xB0 and gave its status.
    ASSERT_TRUE(recovering.WaitForEvent("rom_status", 5000));
    EXPECT_EQ(1u, CountRomEvents(recovering, "rom_sync"));
    EXPECT_EQ(0u, CountRomEvents(running, "rom_sync"));
    // The running unit was not asked for a status: its echo never came.
    EXPECT_EQ(0u, CountRomEvents(running, "rom_status"));
}

TEST(BootRom, ProbeClosesAPortWhoseWriteFailsAndGoesOnWithTheOthers)
{
    // The far end of the first port hangs up (an adapter pulled out): its
    // first filler fails, it is closed, and the unit behind the second port
    // is still found.
    auto peer = std::make_unique<rxx4test::PtyPeer>();
    ASSERT_TRUE(peer->Ok());
    CComPort gone;
    ASSERT_TRUE(gone.Open(peer->Path(), CBootRom::kBaudRate)) << gone.GetLastErrorText();
    peer.reset();
    SimUnit recovering({"--recovery"});
    ASSERT_TRUE(recovering.IsRunning());
    CComPort rom;
    ASSERT_TRUE(rom.Open(recovering.LinkPath(), CBootRom::kBaudRate)) << rom.GetLastErrorText();

    EXPECT_EQ(1, CBootRom::Probe({&gone, &rom}, {}));
    EXPECT_FALSE(gone.IsOpen());
    EXPECT_TRUE(rom.IsOpen());
}

TEST(BootRom, ProbeWithoutABootRomFindsNothingAndAStopEndsItEarly)
{
    SimUnit running({"--model", "R544"});
    ASSERT_TRUE(running.IsRunning());
    CComPort port;
    ASSERT_TRUE(port.Open(running.LinkPath(), CBootRom::kBaudRate)) << port.GetLastErrorText();
    EXPECT_EQ(-1, CBootRom::Probe({&port}, {}));

    // Stopped before the first pause ends: nothing is found, and the second
    // filler never goes out.
    SimUnit recovering({"--recovery"});
    ASSERT_TRUE(recovering.IsRunning());
    CComPort rom;
    ASSERT_TRUE(rom.Open(recovering.LinkPath(), CBootRom::kBaudRate)) << rom.GetLastErrorText();
    std::atomic<int> asked{0};
    EXPECT_EQ(-1, CBootRom::Probe({&rom}, [&] { return ++asked > 0; }));
    EXPECT_EQ(0u, CountRomEvents(recovering, "rom_sync"));
    EXPECT_EQ(0u, CountRomEvents(recovering, "rom_status"));
}

TEST(BootRom, SyncOnOnePortSetsTheRomSpeedAndLogsOnlyOnSuccess)
{
    LogCapture log;
    SimUnit recovering({"--recovery"});
    ASSERT_TRUE(recovering.IsRunning());
    CComPort port;
    // Left at the main firmware's speed: the sync sets the boot ROM's own.
    ASSERT_TRUE(port.Open(recovering.LinkPath(), 115200)) << port.GetLastErrorText();
    CPatientLink link(port, {});
    EXPECT_TRUE(CBootRom::Sync(link));
    EXPECT_TRUE(log.Contains("synced with Renesas boot loader"));

    LogCapture quiet;
    SimUnit running({"--model", "R544"});
    ASSERT_TRUE(running.IsRunning());
    CComPort other;
    ASSERT_TRUE(other.Open(running.LinkPath(), 115200)) << other.GetLastErrorText();
    CPatientLink otherLink(other, {});
    EXPECT_FALSE(CBootRom::Sync(otherLink));
    EXPECT_FALSE(quiet.Contains("synced with Renesas boot loader"));

    // A port that takes no bytes reaches no boot ROM.
    CComPort unopened;
    CPatientLink dead(unopened, {});
    EXPECT_FALSE(CBootRom::Sync(dead));
}
