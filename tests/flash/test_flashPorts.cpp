// The ports rxx4-flash is given: one that cannot be opened says why and has
// its own status, one port named twice is refused, a glob takes only serial
// devices, a port may be a plain argument, and a trace that cannot be
// written is refused before any port is touched.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rxx4test;
using nlohmann::json;

namespace
{

constexpr int kPortNotOpened = 6;

std::string Target(const std::string& link)
{
    char resolved[PATH_MAX];
    return realpath(link.c_str(), resolved) != nullptr ? resolved : link;
}

json Event(const std::string& output, const std::string& name)
{
    for (const json& line : JsonLines(output))
        if (line.is_object() && line.value("event", "") == name)
            return line;
    return json();
}

} // namespace

TEST(FlashPorts, EachReasonAPortCannotBeOpenedIsSaidWithItsStatus)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());

    // Missing: nothing by that name.
    {
        FlashProcess flash({"--json", "--port", unit.Dir() + "/no-such-port", "--detect"});
        EXPECT_EQ(flash.Wait(), kPortNotOpened) << flash.Output();
        const json error = Event(flash.Output(), "port_error");
        EXPECT_EQ(error["reason"], "missing") << flash.Output();
        EXPECT_NE(error["text"].get<std::string>().find("unplugged or the port name is wrong"),
                  std::string::npos);
        EXPECT_EQ(Event(flash.Output(), "summary")["units"][0]["reached"], "port cannot be opened");
    }
    // In use: another program holds the port.
    {
        const int holder = open(unit.LinkPath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        std::string out;
        EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--detect"}, &out), kPortNotOpened) << out;
        EXPECT_NE(out.find(unit.LinkPath() + ": cannot open the port: in use by another program"),
                  std::string::npos)
            << out;
        close(holder);
    }
    // Permission: a user who may not use the device (root may use any).
    if (geteuid() == 0)
    {
        ASSERT_EQ(chmod(Target(unit.LinkPath()).c_str(), 0600), 0);
        FlashProcess flash({"--json", "--port", unit.LinkPath(), "--detect"}, {}, false, 120, true);
        EXPECT_EQ(flash.Wait(), kPortNotOpened) << flash.Output() << flash.Errors();
        const json error = Event(flash.Output(), "port_error");
        EXPECT_EQ(error["reason"], "permission") << flash.Output();
        EXPECT_EQ(error["text"].get<std::string>().rfind("permission denied", 0), 0u);
    }
    // None of it touched the unit.
    EXPECT_TRUE(unit.EventsNamed("command").empty());
}

TEST(FlashPorts, OnePortNamedTwiceIsAUsageError)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    for (const std::string& second : {unit.LinkPath(), Target(unit.LinkPath())})
    {
        std::string out, err;
        EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--port", second, "--detect"}, &out, &err),
                  2)
            << second;
        EXPECT_NE(err.find("is given twice"), std::string::npos) << err;
    }
}

TEST(FlashPorts, AGlobOverAFolderTakesOnlyTheSerialDevices)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    const std::string dir = unit.Dir() + "/bench";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    unit.WriteFile("bench/u-notes.txt", "not a port\n");
    ASSERT_EQ(mkdir((dir + "/u-folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink(unit.LinkPath().c_str(), (dir + "/u-link").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/gone").c_str(), (dir + "/u-dangling").c_str()), 0);

    FlashProcess flash({"--json", "--port", dir + "/u-*", "--detect"});
    EXPECT_EQ(flash.Wait(), 0) << flash.Output();
    const json summary = Event(flash.Output(), "summary");
    ASSERT_EQ(summary["units"].size(), 1u) << flash.Output();
    EXPECT_EQ(summary["units"][0]["port"], dir + "/u-link");

    // A glob that matches files only matches no port, and says so.
    std::string err;
    EXPECT_EQ(RunFlash({"--port", dir + "/u-*.txt", "--detect"}, nullptr, &err), 2);
    EXPECT_NE(err.find("matches no serial device"), std::string::npos) << err;
}

TEST(FlashPorts, APortMayBeAPlainArgument)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    std::string out;
    EXPECT_EQ(RunFlash({unit.LinkPath(), "--json", "--detect"}, &out), 0) << out;
    EXPECT_EQ(Event(out, "detected")["port"], unit.LinkPath()) << out;
}

TEST(FlashPorts, ATraceThatCannotBeWrittenIsRefusedBeforeAnyPortOpens)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    std::string out, err;
    EXPECT_EQ(RunFlash({"--port", unit.LinkPath(), "--detect", "--trace",
                        unit.Dir() + "/no-such-folder/trace.txt"},
                       &out, &err),
              2);
    EXPECT_EQ(err.rfind("rxx4-flash: --trace ", 0), 0u) << err;
    EXPECT_EQ(Count(err, "\n"), 1u) << err;
    EXPECT_TRUE(unit.EventsNamed("command").empty());
}
