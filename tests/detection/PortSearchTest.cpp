// The search over the ports against simulated units, each behind a port name
// of the test's choosing (RXX4_PORTS lists them, so no real port is touched).
// The boot-ROM probe is left out (a run that loads a video file): these tests
// are about the model query, whose outcome depends on the sort order of the
// ports and on what each unit answers within 100 ms.

#include "CComPort.h"
#include "CPortSearch.h"
#include "CUpgradeSetup.h"
#include "LogCapture.h"
#include "PtyPeer.h"
#include "SimUnit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using rxx4test::SimUnit;

// One port of an arrangement: its name and the unit behind it (no options:
// a name that leads nowhere, so the port cannot be opened).
struct Port
{
    std::string name;
    std::vector<std::string> unit;
    bool HasUnit() const { return !unit.empty(); }
};

class PortSearch : public testing::Test
{
protected:
    void TearDown() override { ::unsetenv("RXX4_PORTS"); }

    // Starts the units, names their ports and searches them all ("Auto Detect").
    bool Search(const std::vector<Port>& ports)
    {
        std::string list;
        for (const Port& port : ports)
        {
            const std::string path = m_temp.Path() + "/" + port.name;
            if (port.HasUnit())
            {
                m_units.push_back(std::make_unique<SimUnit>(port.unit));
                EXPECT_TRUE(m_units.back()->IsRunning()) << port.name;
                std::filesystem::create_symlink(m_units.back()->LinkPath(), path);
            }
            list += (list.empty() ? "" : ":") + path;
        }
        ::setenv("RXX4_PORTS", list.c_str(), 1);
        // A run that loads only a video module from a file: no boot-ROM probe.
        m_setup.m_programFromFile = true;
        std::fill(std::begin(m_setup.m_loadModule), std::end(m_setup.m_loadModule), false);
        m_setup.m_loadModule[MODULE_VIDEO_MCU] = true;
        CPortSearch search(m_setup, nullptr);
        return search.Run();
    }

    std::string PathOf(const std::string& name) const { return m_temp.Path() + "/" + name; }

    // The commands the unit behind the i-th started unit received.
    std::vector<std::string> Commands(size_t i) const
    {
        std::vector<std::string> texts;
        for (const SimUnit::Event& event : m_units.at(i)->EventsNamed("command"))
            texts.push_back(event.value("text", ""));
        return texts;
    }

    const rxx4test::TempDir m_temp{"port-search"};
    rxx4test::LogCapture m_log;
    CUpgradeSetup m_setup;
    std::vector<std::unique_ptr<SimUnit>> m_units;
};

std::string Joined(const std::vector<long>& values)
{
    std::string text;
    for (long v : values)
        text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

std::string Joined(const std::vector<wxString>& lines)
{
    std::string text;
    for (const wxString& line : lines)
        text += line.ToStdString() + "\n";
    return text;
}

// Collects the log and runs an action (once) when a given line is logged, on
// the thread that logs it.
class HangUpOnLine : public rxx4test::LogCapture
{
public:
    HangUpOnLine(const std::string& line, std::function<void()> action)
        : m_line(line), m_action(std::move(action))
    {
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        LogCapture::DoLogRecord(level, msg, info);
        if (m_action && msg == m_line)
        {
            m_action();
            m_action = nullptr;
        }
    }

private:
    wxString m_line;
    std::function<void()> m_action;
};

const std::vector<std::string> kR514{"--model", "R514"};
const std::vector<std::string> kR544{"--model", "R544"};

// The first port in sort order whose answer, complete within 100 ms, names a
// known model; a port before it that answers later within the window keeps its
// place, whatever later ports answered meanwhile.
TEST_F(PortSearch, ModelAnswerTakesTheFirstPortInSortOrderWithAKnownModelInTime)
{
    struct Case
    {
        const char* what;
        std::vector<Port> ports;
        const char* found; // the port's name, or "" for none
        const char* model;
    };
    const std::vector<Case> cases{
        {"character order", {{"COM2", {"--model", "R516"}}, {"COM10", kR544}}, "COM10", "R544"},
        {"an earlier port answering later in the window",
         {{"A", {"--model", "R514", "--late", "Main.Model=30"}}, {"B", kR544}},
         "A",
         "R514"},
        {"an answer after the window",
         {{"A", {"--late", "Main.Model=400"}}, {"B", kR544}},
         "B",
         "R544"},
        {"an unknown model", {{"A", {"--model", "R999"}}, {"B", kR544}}, "B", "R544"},
        {"silent and missing ports first",
         {{"A", {"--silent"}}, {"B", {}}, {"C", {"--model", "r534"}}},
         "C",
         "r534"},
        {"nobody in time",
         {{"A", {"--late", "Main.Model=400"}},
          {"B", {"--model", "R999"}},
          {"C", {"--silent"}},
          {"D", {}}},
         "",
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_units.clear();
        m_log.Clear();
        m_setup.Reset();
        m_setup.m_portName.clear();
        std::filesystem::remove_all(m_temp.Path());
        std::filesystem::create_directories(m_temp.Path());

        const bool found = Search(c.ports);
        EXPECT_EQ(found, *c.found != '\0');
        if (found)
        {
            EXPECT_EQ(m_setup.m_portName.ToStdString(), PathOf(c.found));
            EXPECT_EQ(m_setup.m_detected.m_model.ToStdString(), c.model);
            ASSERT_NE(m_setup.m_port, nullptr);
            EXPECT_TRUE(m_setup.m_port->IsOpen());
            EXPECT_EQ(m_setup.m_port->GetPortName().ToStdString(), PathOf(c.found));
            EXPECT_TRUE(m_log.Has(wxString("found ") + c.model + " on " + PathOf(c.found)));
        }
        else
        {
            EXPECT_EQ(m_setup.m_port, nullptr);
            EXPECT_FALSE(m_log.Contains("found R"));
        }
        EXPECT_FALSE(m_setup.m_recoveryMode);
        // Every unit was asked once, and nothing else (the search may end
        // before every unit has read its question).
        for (size_t i = 0; i < m_units.size(); ++i)
        {
            EXPECT_TRUE(m_units[i]->WaitForEvent("command", 5000)) << i;
            EXPECT_EQ(Commands(i), std::vector<std::string>{"Main.Model?"}) << i;
        }
        delete m_setup.m_port;
        m_setup.m_port = nullptr;
    }
}

// A port that stops taking bytes (its far end hung up after it was opened)
// drops out of the search; the next port with a unit is taken.
TEST_F(PortSearch, PortWhoseWritesFailDropsOut)
{
    auto peer = std::make_unique<rxx4test::PtyPeer>();
    ASSERT_TRUE(peer->Ok());
    // The simulated units started later must not keep the far end open.
    ::fcntl(peer->MasterFd(), F_SETFD, FD_CLOEXEC);
    ::fcntl(peer->SlaveFd(), F_SETFD, FD_CLOEXEC);
    std::filesystem::create_symlink(peer->Path(), PathOf("A"));
    // The far end goes as soon as the search has opened the port, before the
    // search writes anything to it.
    HangUpOnLine hangUp(PathOf("A") + " opened", [&] { peer.reset(); });
    ASSERT_TRUE(Search({{"A", {}}, {"B", kR544}}));
    EXPECT_EQ(peer, nullptr) << "the port was opened";
    EXPECT_EQ(m_setup.m_portName.ToStdString(), PathOf("B"));
    EXPECT_EQ(m_setup.m_detected.m_model.ToStdString(), "R544");
    EXPECT_TRUE(hangUp.Contains("port " + PathOf("A") + " went away")) << Joined(hangUp.Lines());
}

// Every port's 50 ms break comes at the same time: each unit hears its
// question the same while after the port was switched to 115200 bit/s (one
// break and the 500 ms pause). One break after another would give the first
// port 50 ms more for every port after it.
TEST_F(PortSearch, BreaksOfAllPortsOverlap)
{
    constexpr int kPorts = 8;
    std::vector<Port> ports;
    for (int i = 0; i < kPorts; ++i)
        ports.push_back({"port" + std::to_string(i), kR514});
    ASSERT_TRUE(Search(ports));
    EXPECT_EQ(m_setup.m_portName.ToStdString(), PathOf("port0"));

    std::vector<long> gaps;
    for (const std::unique_ptr<SimUnit>& unit : m_units)
    {
        // The search ends with the first port's answer, maybe before the
        // other units have read their question.
        ASSERT_TRUE(unit->WaitForEvent("command", 5000));
        long switched = -1;
        long asked = -1;
        for (const SimUnit::Event& event : unit->Events())
        {
            const std::string name = event.value("event", "");
            if (name == "speed" && asked < 0)
                switched = event.value("baud", 0) == 115200 ? event["t"].get<long>() : -1;
            if (name == "command" && asked < 0)
                asked = event["t"].get<long>();
        }
        ASSERT_GE(switched, 0) << "the port went to 115200 bit/s before the question";
        ASSERT_GE(asked, 0);
        gaps.push_back(asked - switched);
    }
    SCOPED_TRACE("ms from 115200 bit/s to the question, by port: " + Joined(gaps));
    const auto [least, most] = std::minmax_element(gaps.begin(), gaps.end());
    // The speed change is seen within a tick of the unit (10 ms).
    EXPECT_GE(*least, 500 + 50 - 20);
    // One after another the spread would be at least 7 breaks, 350 ms.
    EXPECT_LT(*most - *least, 150);
    // One after another the first port would wait for all eight breaks.
    EXPECT_LT(gaps.front(), 500 + 50 * kPorts / 2);
}

} // namespace
