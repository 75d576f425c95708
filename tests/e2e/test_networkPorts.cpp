// The wizard with a unit on the network: rxx4-loader reaches the simulated unit
// through a real ser2net on 127.0.0.1 (RFC 2217), named with -com or found by
// Auto Detect in the port list, and loads its main firmware.

#include "E2eTest.h"
#include "LoaderProcess.h"
#include "LogOrder.h"
#include "Ser2net.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rxx4test
{
namespace
{

class NetworkPorts : public E2eTest
{
};

TEST_F(NetworkPorts, MainLoadFromAFileThroughRfc2217NamedOrFoundByAutoDetect)
{
    for (const bool autoDetect : {false, true})
    {
        SimUnit unit({"--model", "R544"});
        Ser2net server(unit.LinkPath(), Ser2net::Mode::Rfc2217);
        ASSERT_TRUE(unit.IsRunning() && server.IsRunning()) << server.Log();
        const std::string url = server.Url();
        std::vector<std::string> args = {"-fast", "-mcu", m_mcuFile};
        LoaderProcess::Environment env = Env();
        if (autoDetect) // a network name keeps its colons in the list
            env.push_back({"RXX4_PORTS", m_folder + "/no-such-port:" + url});
        else
            args.insert(args.end(), {"-com", url});
        LoaderProcess loader(args, env);
        ASSERT_TRUE(loader.IsRunning());
        if (autoDetect)
        {
            // The port page, "Auto Detect" chosen: Return presses Next.
            const Window wizard = loader.WaitForWindow("RXX4 Firmware Loader");
            ASSERT_NE(wizard, 0u);
            loader.TypeKeys(wizard, {"Return"});
        }
        int status = -2;
        ASSERT_TRUE(loader.WaitForExit(&status, 60000)) << Joined(loader.LogMessages());
        EXPECT_EQ(status, 0) << Joined(loader.LogMessages());
        EXPECT_TRUE(InOrder(loader.LogMessages(), {"found R544 on " + url, "start main upgrade",
                                                   "main upgrade completed successfully"}))
            << Joined(loader.LogMessages());
        EXPECT_EQ(unit.EventsNamed("checksum").size(), 1u);
        EXPECT_TRUE(unit.EventsNamed("fault").empty());
    }
}

} // namespace
} // namespace rxx4test
