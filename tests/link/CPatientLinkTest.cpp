// Waits that let go when told to stop, against the simulated unit.
#include "CPatientLink.h"
#include "CComPort.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using rxx4test::SimUnit;

TEST(PatientLink, ReadsWhatComesAndStopsEarlyWhenAsked)
{
    SimUnit unit({"--model", "R544"});
    ASSERT_TRUE(unit.IsRunning());
    CComPort port;
    ASSERT_TRUE(port.Open(unit.LinkPath(), 115200)) << port.GetLastErrorText();

    std::atomic<bool> stop{false};
    CPatientLink link(port, [&] { return stop.load(); });
    // A reply that takes longer than one slice still arrives whole.
    port.WriteCommand("Main.Model?");
    char reply[16] = {};
    int got = 0;
    EXPECT_TRUE(link.Read(reply, 15, &got, 2000));
    EXPECT_EQ(got, 15);
    EXPECT_EQ(std::string(reply, 15), "Main.Model=R544");

    // Nothing more comes: a long wait ends soon after stop is said.
    std::thread stopper(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stop = true;
        });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.Expect("OK", 2, 10000));
    stopper.join();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    EXPECT_FALSE(link.Pause(1000));
    EXPECT_TRUE(link.Stopped());
}
