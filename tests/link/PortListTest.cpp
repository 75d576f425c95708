// The port list: the system's ports, extra ones from RXX4_EXTRA_PORTS, or only
// those of RXX4_PORTS.

#include "PortList.h"
#include "CComPort.h"
#include "NetworkPort.h"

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
    // The old value is copied into a std::string before the variable is changed, because the
    // pointer from getenv may no longer be valid after setenv or unsetenv. m_had keeps a variable
    // that was set but empty apart from one that was not set at all.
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
        // Objects in nested scopes end in reverse order, so an inner one puts back what the outer
        // one had set.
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

// The environment counts as it stands at the moment of the call, so the ScopedEnv objects a test
// relies on must still be alive here.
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
        // Split at its colons this value gives five pieces, three of them empty. The two names
        // left stand with unitB first, so a sorted list would fail below.
        ScopedEnv only("RXX4_PORTS", ":/tmp/unitB::/tmp/unitA:");
        const wxArrayString ports = Ports();
        ASSERT_EQ(ports.size(), 2u);
        EXPECT_EQ(ports[0], "/tmp/unitB"); // as given, empty entries dropped
        EXPECT_EQ(ports[1], "/tmp/unitA");
    }
    // RXX4_EXTRA_PORTS still names /tmp/bridge0 here, so the empty list also shows that the extra
    // port is not added when RXX4_PORTS is set to nothing.
    ScopedEnv none("RXX4_PORTS", "");
    EXPECT_TRUE(Ports().empty()) << "set but empty: no port at all";
}

TEST(PortList, ExtraPortsFollowTheSystemsOnce)
{
    // A value inherited from the developer's shell would replace the system's ports and hide the
    // extra ones, so it is removed for the whole test.
    ScopedEnv only("RXX4_PORTS", nullptr);
    wxArrayString system;
    {
        // The inner scope ends before the extra ports are set below, so this list is the baseline
        // without them.
        ScopedEnv extra("RXX4_EXTRA_PORTS", nullptr);
        system = Ports();
    }
    // A bridge's pseudo-terminal, named twice, and a port the system lists already.
    wxString value = "/dev/pts/77:/dev/pts/77";
    // On a machine without ports there is no first entry to repeat, and only the doubled
    // pseudo-terminal is checked.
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

TEST(PortList, SplitKeepsTheColonsOfNetworkPortNames)
{
    const wxArrayString parts =
        PortList::Split("rfc2217://127.0.0.1:7001:/dev/pts/3:socket://bench-3.local:4001::"
                        "RFC2217://[::1]:7002:rfc2217://host:7003x:/dev/ttyS0");
    // The colon after the scheme, those inside the brackets and the one before the port number
    // belong to the name; the next one separates. The doubled colon after 4001 leaves an empty
    // entry, which is dropped.
    ASSERT_EQ(parts.size(), 6u);
    EXPECT_EQ(parts[0], "rfc2217://127.0.0.1:7001");
    EXPECT_EQ(parts[1], "/dev/pts/3");
    EXPECT_EQ(parts[2], "socket://bench-3.local:4001");
    EXPECT_EQ(parts[3], "RFC2217://[::1]:7002");
    // Whatever follows a port number stays with the name, whose open says why
    // it is wrong.
    EXPECT_EQ(parts[4], "rfc2217://host:7003x");
    EXPECT_EQ(parts[5], "/dev/ttyS0");
}

TEST(NetworkPort, NamesAreParsedOrRefusedWithAReason)
{
    struct Case
    {
        const char* name;
        bool ok;
        NetworkPort::Scheme scheme;
        const char* host;
        int port;
        // A refused row's scheme, host and port are fillers that are not compared; an accepted
        // row's reason is not compared either.
        const char* reason; // a fragment of why, when refused
    };
    const NetworkPort::Scheme r = NetworkPort::Scheme::Rfc2217;
    const NetworkPort::Scheme s = NetworkPort::Scheme::Socket;
    // Ports 1 and 65535 are accepted, 0 and 65536 lie just outside. The rows 70a and +70 show that
    // a number with anything but digits is refused too.
    const Case cases[] = {
        {"rfc2217://127.0.0.1:7001", true, r, "127.0.0.1", 7001, ""},
        {"Socket://bench-3.local:1", true, s, "bench-3.local", 1, ""},
        {"rfc2217://[fe80::1]:65535", true, r, "fe80::1", 65535, ""},
        {"rfc2217://host", false, r, "", 0, "no port number"},
        {"rfc2217://:7000", false, r, "", 0, "host"},
        {"rfc2217://host:0", false, r, "", 0, "1 to 65535"},
        {"rfc2217://host:65536", false, r, "", 0, "1 to 65535"},
        {"rfc2217://host:70a", false, r, "", 0, "1 to 65535"},
        {"rfc2217://host:+70", false, r, "", 0, "1 to 65535"},
        {"rfc2217://fe80::1:7000", false, r, "", 0, "brackets"},
        {"rfc2217://[fe80::1]7000", false, r, "", 0, "malformed"},
        {"rfc2217://user@host:7000", false, r, "", 0, "host"},
        {"rfc2217://host/x:7000", false, r, "", 0, "host"},
        {"/dev/ttyUSB0", false, r, "", 0, "not a network port"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkPort::Address address;
        wxString why;
        ASSERT_EQ(NetworkPort::Parse(c.name, address, why), c.ok) << why;
        if (c.ok)
        {
            EXPECT_EQ(address.scheme, c.scheme);
            EXPECT_EQ(address.host, c.host);
            EXPECT_EQ(address.port, c.port);
        }
        else
        {
            EXPECT_TRUE(why.Contains(c.reason)) << why;
        }
    }
}
