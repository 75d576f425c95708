// The port list: the system's ports, extra ones from RXX4_EXTRA_PORTS, or only
// those of RXX4_PORTS.

#include "PortList.h"
#include "CComPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Sets (or, with null, removes) an environment variable for one test and puts
// the old state back afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
        {
            m_had = true;
            m_old = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

wxArrayString Ports()
{
    wxArrayString ports;
    CComPort::EnumeratePorts(ports);
    return ports;
}

TEST(PortList, OnlyPortsReplaceTheSystemsAndTheExtraOnes)
{
    ScopedEnv extra("RXX4_EXTRA_PORTS", "/tmp/bridge0");
    {
        ScopedEnv only("RXX4_PORTS", ":/tmp/unitB::/tmp/unitA:");
        const wxArrayString ports = Ports();
        ASSERT_EQ(ports.size(), 2u);
        EXPECT_EQ(ports[0], "/tmp/unitB"); // as given, empty entries dropped
        EXPECT_EQ(ports[1], "/tmp/unitA");
    }
    ScopedEnv none("RXX4_PORTS", "");
    EXPECT_TRUE(Ports().empty()) << "set but empty: no port at all";
}

TEST(PortList, ExtraPortsFollowTheSystemsOnce)
{
    ScopedEnv only("RXX4_PORTS", nullptr);
    wxArrayString system;
    {
        ScopedEnv extra("RXX4_EXTRA_PORTS", nullptr);
        system = Ports();
    }
    // A bridge's pseudo-terminal, named twice, and a port the system lists already.
    wxString value = "/dev/pts/77:/dev/pts/77";
    if (!system.empty())
        value += ":" + system[0];
    ScopedEnv extra("RXX4_EXTRA_PORTS", value.c_str());
    wxArrayString expected = system;
    expected.Add("/dev/pts/77");
    EXPECT_EQ(Ports(), expected);
}

TEST(PortList, SplitKeepsNamesAsWritten)
{
    const wxArrayString parts = PortList::Split("/dev/ttyUSB0:/tmp/My Unit::COM3");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "/dev/ttyUSB0");
    EXPECT_EQ(parts[1], "/tmp/My Unit");
    EXPECT_EQ(parts[2], "COM3");
}

} // namespace
