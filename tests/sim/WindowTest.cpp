// The loaders' receive windows: a sender that lets more blocks go out than a
// loader holds unacknowledged is caught in the event log, one that waits for
// an "OK" whenever the window is full is not.

#include "SimTestData.h"

#include <string>

using rxx4test::SimUnit;
using namespace simtest;

namespace
{

struct WindowCase
{
    const char* loader;
    size_t block;
    size_t window; // blocks
};

// Starts the loader and takes it to where it waits for its first block.
bool ReadyForBlocks(SimTestPort& port, const std::string& loader)
{
    if (StartLoader(port, loader) != "Main.Upgrade=" + loader)
        return false;
    if (loader == "MCU")
        return true;
    port.Write(std::string(1, '\0'));
    if (loader == "ZN782M")
    {
        if (port.Read(112 * 4, 5000).size() != 112 * 4)
            return false;
        port.Write(std::string(112, '\1'));
    }
    return port.Read(2, 3000) == "OK";
}

std::vector<SimUnit::Event> WindowFaults(const SimUnit& unit)
{
    std::vector<SimUnit::Event> faults;
    for (const auto& e : unit.EventsNamed("fault"))
        if (e["name"] == "window")
            faults.push_back(e);
    return faults;
}

class SimWindow : public ::testing::TestWithParam<WindowCase>
{
};

} // namespace

TEST_P(SimWindow, OneBlockBeyondTheWindowIsAFault)
{
    const WindowCase c = GetParam();
    // No "OK" leaves while the blocks arrive: the sender below never reads.
    SimUnit unit({"--ack-delay-ms", "5000"});
    SimTestPort port(unit.LinkPath());
    ASSERT_TRUE(ReadyForBlocks(port, c.loader));
    port.Write(Bytes(c.block * (c.window + 1), 3));

    SimUnit::Event fault;
    ASSERT_TRUE(unit.WaitForEvent("fault", 5000, &fault,
                                  [](const SimUnit::Event& e) { return e["name"] == "window"; }));
    EXPECT_EQ(fault["loader"], c.loader);
    EXPECT_EQ(fault["n"], c.window);
    EXPECT_EQ(fault["unacknowledged"], c.window);
    EXPECT_EQ(fault["window"], c.window);
    EXPECT_EQ(fault["count"], 1);
    // The blocks that fitted were no fault.
    EXPECT_EQ(WindowFaults(unit).size(), 1u);
}

TEST_P(SimWindow, SenderThatKeepsTheWindowIsNoFault)
{
    const WindowCase c = GetParam();
    // Late acknowledgements keep the window full for most of the transfer.
    SimUnit unit({"--ack-delay-ms", "200"});
    SimTestPort port(unit.LinkPath());
    ASSERT_TRUE(ReadyForBlocks(port, c.loader));
    const size_t blocks = 2 * c.window + 5;
    const std::vector<uint8_t> data = Bytes(c.block * blocks, 4);
    ASSERT_TRUE(SendBlocks(port, data.data(), data.size(), c.block, c.window));

    const auto blockEvents = unit.EventsNamed("block");
    ASSERT_EQ(blockEvents.size(), blocks);
    size_t maxAhead = 0;
    for (const auto& b : blockEvents)
        maxAhead = std::max(maxAhead, b["n"].get<size_t>() + 1 - b["acks"].get<size_t>());
    EXPECT_EQ(maxAhead, c.window); // the window was used to its full width
    EXPECT_TRUE(WindowFaults(unit).empty());
}

INSTANTIATE_TEST_SUITE_P(Loaders, SimWindow,
                         ::testing::Values(WindowCase{"ZN782", 128, 64},
                                           WindowCase{"ZN782M", 128, 64},
                                           WindowCase{"MCU", 1024, 8}),
                         [](const auto& info) { return std::string(info.param.loader); });
