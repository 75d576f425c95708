// Ports on a serial server: rfc2217:// and socket:// through CComPort against a
// small scripted server on 127.0.0.1 (the whole road against a real serial
// server is in the end-to-end tests). The server plays the com-port option's
// side: it answers every command as a server does, or stays silent, or
// refuses the option, and it can send any bytes at any point.

#include "CBootRom.h"
#include "CComPort.h"
#include "LogCapture.h"
#include "TelnetBytes.h"
#include "TelnetStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;
using Event = CTelnetStream::Event;

class FakeServer
{
public:
    enum class Mode
    {
        Answer, // an RFC 2217 server
        Silent, // accepts the connection, never answers (not RFC 2217)
        Refuse, // says DONT to the com-port option
        Raw,    // a raw TCP port: bytes pass as they are
    };

    explicit FakeServer(Mode mode) : m_mode(mode)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listen, 1) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeServer()
    {
        m_stop = true;
        m_thread.join();
        if (m_client >= 0)
            ::close(m_client);
        ::close(m_listen);
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    wxString Url() const
    {
        return wxString::Format("%s://127.0.0.1:%d", m_mode == Mode::Raw ? "socket" : "rfc2217",
                                m_port);
    }
    int Port() const { return m_port; }

    // Sends raw bytes (telnet framing is the caller's).
    void Send(const Bytes& bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    }
    // Bytes sent with the purge's answer: before it and after it.
    void OnPurge(const Bytes& before, const Bytes& after)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_beforePurge = before;
        m_afterPurge = after;
    }
    // The bit rate the server claims to set, whatever is asked (0: as asked).
    void ClaimRate(uint32_t rate) { m_claimedRate = rate; }
    // Ends the connection; the next client is accepted again.
    void Hangup() { m_hangup = true; }
    // Sends telnet NOPs without pause from now on, as fast as the program
    // takes them (a server's flood).
    void Flood() { m_flood = true; }

    // The unit's bytes received from the program.
    Bytes Data() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_data;
    }
    // The program's commands so far ("WILL 44", "SB 44 01 00 01 c2 00").
    std::vector<std::string> Commands() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_commands;
    }
    // Waits up to 5 s until the server received n data bytes.
    bool WaitForData(size_t n) const
    {
        for (int i = 0; i < 500 && Data().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Data().size() >= n;
    }

private:
    void Serve()
    {
        CTelnetStream stream;
        while (!m_stop)
        {
            if (m_client < 0)
            {
                pollfd p = {m_listen, POLLIN, 0};
                if (::poll(&p, 1, 5) > 0)
                    m_client = ::accept(m_listen, nullptr, nullptr);
                continue;
            }
            if (m_hangup)
            {
                ::close(m_client);
                m_client = -1;
                m_hangup = false;
                stream.Reset();
                continue;
            }
            if (m_flood)
            {
                // As much as the connection takes, without a pause: the
                // program's receive queue is never empty.
                static const Bytes nops = []
                {
                    Bytes b;
                    for (int i = 0; i < 32768; ++i)
                        b.insert(b.end(), {IAC, 241}); // NOP
                    return b;
                }();
                ::send(m_client, nops.data(), nops.size(), MSG_NOSIGNAL);
            }
            Flush();
            pollfd p = {m_client, POLLIN, 0};
            if (::poll(&p, 1, m_flood ? 0 : 5) <= 0)
                continue;
            uint8_t raw[4096];
            const ssize_t n = ::recv(m_client, raw, sizeof raw, 0);
            if (n <= 0)
                continue;
            if (m_mode == Mode::Raw)
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_data.insert(m_data.end(), raw, raw + n);
                continue;
            }
            std::vector<Event> events;
            Bytes data;
            stream.Take(raw, static_cast<size_t>(n), data, events);
            std::lock_guard<std::mutex> lock(m_lock);
            m_data.insert(m_data.end(), data.begin(), data.end());
            for (const Event& e : events)
                Answer(e);
        }
    }

    // Under the lock.
    void Answer(const Event& e)
    {
        static const char* const kinds[] = {"WILL", "WONT", "DO", "DONT", "SB"};
        std::string text = kinds[static_cast<int>(e.kind)] + (" " + std::to_string(e.option));
        for (uint8_t b : e.payload)
        {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", b);
            text += hex;
        }
        m_commands.push_back(text);
        if (m_mode == Mode::Silent)
            return;
        if (e.kind == Event::Kind::Will && e.option == COM)
        {
            CTelnetStream::AppendCommand(
                m_mode == Mode::Refuse ? CTelnetStream::kDont : CTelnetStream::kDo, COM, m_out);
            return;
        }
        if (e.kind != Event::Kind::Subnegotiation || e.option != COM || e.payload.empty())
            return;
        Bytes reply = e.payload;
        reply[0] = static_cast<uint8_t>(reply[0] + 100);
        if (e.payload[0] == 1 && m_claimedRate != 0 && reply.size() == 5)
        {
            const uint32_t r = m_claimedRate;
            reply = {101, uint8_t(r >> 24), uint8_t(r >> 16), uint8_t(r >> 8), uint8_t(r)};
        }
        if (e.payload[0] == 12)
            m_out.insert(m_out.end(), m_beforePurge.begin(), m_beforePurge.end());
        CTelnetStream::AppendSubnegotiation(COM, reply, m_out);
        if (e.payload[0] == 12)
            m_out.insert(m_out.end(), m_afterPurge.begin(), m_afterPurge.end());
    }

    void Flush()
    {
        Bytes out;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            out.swap(m_out);
        }
        // One send, so that what is queued together arrives together.
        size_t at = 0;
        while (at < out.size())
        {
            const ssize_t n = ::send(m_client, out.data() + at, out.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
    }

    const Mode m_mode;
    int m_listen = -1;
    int m_client = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hangup{false};
    std::atomic<bool> m_flood{false};
    std::atomic<uint32_t> m_claimedRate{0};
    mutable std::mutex m_lock;
    Bytes m_out;
    Bytes m_data;
    Bytes m_beforePurge;
    Bytes m_afterPurge;
    std::vector<std::string> m_commands;
    std::thread m_thread;
};

Bytes Notice(uint8_t code, uint8_t value)
{
    Bytes b;
    CTelnetStream::AppendSubnegotiation(COM, {code, value}, b);
    return b;
}

Bytes ReadAll(CComPort& port, int n, int timeoutMs)
{
    Bytes got(static_cast<size_t>(n));
    int received = 0;
    port.Read(got.data(), n, &received, timeoutMs);
    got.resize(static_cast<size_t>(received));
    return got;
}

TEST(Rfc2217Port, OpensWithTheLocalLineSettingsAndCarriesTheUnitsBytesUntouched)
{
    FakeServer server(FakeServer::Mode::Answer);
    CComPort port;
    ASSERT_TRUE(port.Open(server.Url(), 115200)) << port.GetLastErrorText();
    EXPECT_TRUE(port.CanControlLine());
    EXPECT_EQ(port.GetPortName(), server.Url());
    ASSERT_TRUE(port.SetBaudRate(9600));
    ASSERT_TRUE(port.SendBreak(1));

    // Image bytes: 0xFF goes out doubled and reaches the unit once.
    const Bytes image = {0x00, 0xFF, 0xFF, 0x41, 0xFF};
    ASSERT_TRUE(port.Write(image.data(), static_cast<int>(image.size())));
    ASSERT_TRUE(server.WaitForData(image.size()));
    EXPECT_EQ(server.Data(), image);

    const std::vector<std::string> expected = {
        "WILL 0",
        "DO 0",
        "WILL 44",
        "SB 44 0a 00",
        "SB 44 0b 00",          // no line-state or modem-state notices
        "SB 44 01 00 01 c2 00", // 115200 bit/s
        "SB 44 02 08",
        "SB 44 03 01",
        "SB 44 04 01", // 8N1
        "SB 44 05 01",
        "SB 44 05 0e", // no flow control either way
        "SB 44 05 08",
        "SB 44 05 0c",          // DTR on, RTS off
        "SB 44 01 00 00 25 80", // 9600 bit/s
        "SB 44 05 05",
        "SB 44 05 06", // break on, off
    };
    EXPECT_EQ(server.Commands(), expected);

    // The server's notices and option traffic are not the unit's: only the
    // escaped 0xFF and the text come through.
    Bytes from = Notice(107, 0x30);
    from.insert(from.end(), {'O', IAC, IAC, 'K'});
    CTelnetStream::AppendCommand(CTelnetStream::kWill, CTelnetStream::kOptionEcho, from);
    const Bytes more = Notice(106, 0x60);
    from.insert(from.end(), more.begin(), more.end());
    from.insert(from.end(), {'\r', '\n'});
    server.Send(from);
    wxString line;
    ASSERT_TRUE(port.ReadLine(line, 2000));
    EXPECT_EQ(line, wxString("O\xFF"
                             "K",
                             wxConvISO8859_1));
}

TEST(Rfc2217Port, ReadsCountOnlyTheUnitsBytes)
{
    FakeServer server(FakeServer::Mode::Answer);
    CComPort port;
    ASSERT_TRUE(port.Open(server.Url(), 115200)) << port.GetLastErrorText();

    // Only server traffic has arrived: a read with time-out 0 takes nothing
    // and does not wait.
    server.Send(Notice(107, 0x20));
    ASSERT_TRUE(port.Purge()); // the fence: the notice has arrived
    uint8_t byte = 0;
    int received = -1;
    EXPECT_FALSE(port.Read(&byte, 1, &received, 0));
    EXPECT_EQ(received, 0);

    // Data queued behind notices is taken with time-out 0 once it is there.
    Bytes from = Notice(107, 0x10);
    from.insert(from.end(), {'a', 'b'});
    server.Send(from);
    EXPECT_EQ(ReadAll(port, 2, 2000), (Bytes{'a', 'b'}));
}

TEST(Rfc2217Port, PurgeDropsWhatArrivedBeforeTheServersAnswerAndKeepsWhatFollows)
{
    FakeServer server(FakeServer::Mode::Answer);
    CComPort port;
    ASSERT_TRUE(port.Open(server.Url(), 115200)) << port.GetLastErrorText();
    server.Send({'s', 't', 'a', 'l', 'e'});
    server.OnPurge({'o', 'l', 'd'}, {'n', 'e', 'w'});
    ASSERT_TRUE(port.Purge());
    EXPECT_EQ(ReadAll(port, 4, 500), (Bytes{'n', 'e', 'w'}));
}

TEST(Rfc2217Port, FailuresSayWhyAndWhatToDo)
{
    struct Case
    {
        const char* what;
        FakeServer::Mode mode;
        wxString url; // empty: the server's
        const char* reason;
    };
    const Case cases[] = {
        {"not an RFC 2217 server", FakeServer::Mode::Silent, "", "does not speak RFC 2217"},
        {"option refused", FakeServer::Mode::Refuse, "", "refused the com-port option"},
        {"nothing listens", FakeServer::Mode::Silent, "rfc2217://127.0.0.1:1",
         "connection refused by 127.0.0.1:1"},
        {"unknown host", FakeServer::Mode::Silent, "rfc2217://no-such-host.invalid:7000",
         "no-such-host.invalid"},
        {"malformed name", FakeServer::Mode::Silent, "rfc2217://host", "no port number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeServer server(c.mode);
        const wxString url = c.url.empty() ? server.Url() : c.url;
        CComPort port;
        EXPECT_FALSE(port.Open(url, 115200));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_TRUE(port.GetLastErrorText().Contains(c.reason)) << port.GetLastErrorText();
    }
}

TEST(Rfc2217Port, ARateTheServerCannotSetFailsTheOpen)
{
    FakeServer server(FakeServer::Mode::Answer);
    server.ClaimRate(57600);
    CComPort port;
    EXPECT_FALSE(port.Open(server.Url(), 115200));
    EXPECT_TRUE(port.GetLastErrorText().Contains("cannot set 115200 bit/s (it set 57600)"))
        << port.GetLastErrorText();
}

TEST(Rfc2217Port, AConnectionThatEndsIsAPortThatWentAwayUntilItIsMadeAgain)
{
    rxx4test::LogCapture log;
    FakeServer server(FakeServer::Mode::Answer);
    CComPort port;
    ASSERT_TRUE(port.Open(server.Url(), 115200)) << port.GetLastErrorText();
    EXPECT_TRUE(port.IsNetwork());
    EXPECT_TRUE(port.ReconnectIfLost()); // nothing lost: nothing done
    server.Hangup();
    wxString line;
    EXPECT_FALSE(port.ReadLine(line, 3000));
    EXPECT_TRUE(port.HasPortFailed());
    // The log names the network, not a USB adapter.
    const wxString address = server.Url().AfterFirst('/').AfterFirst('/');
    EXPECT_TRUE(log.Contains("port " + server.Url() + " went away: the serial server at " +
                             address + " closed the connection"))
        << log.Lines().size();
    EXPECT_FALSE(port.WriteCommand("Main.Model?"));

    // A retry connects again: the server is still there.
    EXPECT_TRUE(port.ReconnectIfLost());
    EXPECT_TRUE(log.Contains("reconnecting to " + server.Url()));
    EXPECT_FALSE(port.HasPortFailed());
    ASSERT_TRUE(port.WriteCommand("Main.Model?", false, true));
    ASSERT_TRUE(server.WaitForData(12));
}

TEST(Rfc2217Port, TimedReadsEndAtTheirDeadlineWhileTheServerFloodsTelnetCommands)
{
    FakeServer server(FakeServer::Mode::Answer);
    CComPort port;
    ASSERT_TRUE(port.Open(server.Url(), 115200)) << port.GetLastErrorText();
    server.Flood();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int timeoutMs : {0, 300})
    {
        SCOPED_TRACE(timeoutMs);
        uint8_t byte = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(port.Read(&byte, 1, timeoutMs));
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        // The flood never ends: only the deadline can end the read (with a
        // margin for a busy machine, far below the seconds the flood held it).
        EXPECT_LT(tookMs, timeoutMs + 700);
    }
    // The unit's bytes amid the flood still come through.
    server.Send({'o', 'k'});
    EXPECT_EQ(ReadAll(port, 2, 2000), (Bytes{'o', 'k'}));
}

TEST(Rfc2217Port, NoDataGoesWhileTheServerSaysSuspend)
{
    FakeServer server(FakeServer::Mode::Answer);
    CComPort port;
    ASSERT_TRUE(port.Open(server.Url(), 115200)) << port.GetLastErrorText();
    port.SetWriteBound(300, false);
    server.Send(Notice(108, 0)); // FLOWCONTROL-SUSPEND
    ASSERT_TRUE(port.Purge());   // the fence: the notice has arrived
    const Bytes data = {'a', 'b'};
    EXPECT_FALSE(port.Write(data.data(), 2)); // held until the write's bound
    EXPECT_FALSE(port.HasPortFailed());       // a held write is not a lost port
    EXPECT_TRUE(server.Data().empty());

    server.Send(Notice(109, 0)); // FLOWCONTROL-RESUME
    ASSERT_TRUE(port.Purge());
    ASSERT_TRUE(port.Write(data.data(), 2));
    ASSERT_TRUE(server.WaitForData(2));
    EXPECT_EQ(server.Data(), data);
}

TEST(SocketPort, ABytesStreamWithoutLineControl)
{
    rxx4test::LogCapture log;
    FakeServer server(FakeServer::Mode::Raw);
    CComPort port;
    ASSERT_TRUE(port.Open(server.Url(), 9600)) << port.GetLastErrorText();
    EXPECT_FALSE(port.CanControlLine());

    // Speed changes and breaks succeed without effect, said once.
    EXPECT_TRUE(port.SetBaudRate(115200));
    EXPECT_TRUE(port.SendBreak(1));
    EXPECT_TRUE(port.SetBaudRate(9600));
    const std::vector<wxString> lines = log.Lines();
    const auto said = std::count_if(lines.begin(), lines.end(),
                                    [](const wxString& l) { return l.Contains("is raw TCP"); });
    EXPECT_EQ(said, 1);

    // Bytes pass as they are: 0xFF once each way.
    const Bytes image = {0xFF, 0x00, 0xFF};
    ASSERT_TRUE(port.Write(image.data(), 3));
    ASSERT_TRUE(server.WaitForData(3));
    EXPECT_EQ(server.Data(), image);
    server.Send({0xFF, 0xFF});
    EXPECT_EQ(ReadAll(port, 2, 2000), (Bytes{0xFF, 0xFF}));

    // The boot ROM needs 9600 bit/s: refused, and said so.
    EXPECT_FALSE(CBootRom::Reachable(port));
    EXPECT_TRUE(log.Contains("boot ROM not reachable through " + server.Url()));
    CComPort* ports[] = {&port};
    EXPECT_EQ(CBootRom::Probe({ports[0]}, nullptr), -1);
    EXPECT_TRUE(server.Data() == image) << "the probe sent bytes over a raw TCP port";
}

} // namespace
