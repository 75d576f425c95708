#include "CComPort.h"
#include "LogCapture.h"
#include "PtyPeer.h"
#include "SerialDevicePosix.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using rxx4test::LogCapture;
using rxx4test::PtyPeer;
using Clock = std::chrono::steady_clock;

namespace
{

int MsSince(Clock::time_point start)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class ComPortPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        ASSERT_TRUE(port.Open(peer.Path(), 115200)) << port.GetLastErrorText();
    }

    PtyPeer peer;
    CComPort port;
};

} // namespace

TEST_F(ComPortPty, ReplyEndedByCrLfGivesOneLineAndTheLfIsSkipped)
{
    ASSERT_TRUE(peer.Send("Main.Model=R514\r\n"));
    wxString line;
    EXPECT_TRUE(port.ReadLine(line, 1000));
    EXPECT_EQ("Main.Model=R514", line);
    // Only the LF (and blank lines) are left: the next read waits for a new line.
    ASSERT_TRUE(peer.Send("\r\n\n"));
    ASSERT_TRUE(peer.WaitQueued(3));
    EXPECT_FALSE(port.ReadLine(line, 100));
    EXPECT_TRUE(line.empty());
    ASSERT_TRUE(peer.Send("\nMain.Version=v1.44\n"));
    EXPECT_TRUE(port.ReadLine(line, 1000));
    EXPECT_EQ("Main.Version=v1.44", line);
}

TEST_F(ComPortPty, TimeoutZeroTakesOnlyWhatIsQueued)
{
    wxString line;
    EXPECT_FALSE(port.ReadLine(line, 0)); // nothing queued
    EXPECT_TRUE(line.empty());

    // A whole line with its terminator already queued is returned at once.
    ASSERT_TRUE(peer.Send("Main.Model=R544\r"));
    ASSERT_TRUE(peer.WaitQueued(16));
    EXPECT_TRUE(port.ReadLine(line, 0));
    EXPECT_EQ("Main.Model=R544", line);

    // Without its terminator: false, the partial text in the line.
    ASSERT_TRUE(peer.Send("Main.Se"));
    ASSERT_TRUE(peer.WaitQueued(7));
    EXPECT_FALSE(port.ReadLine(line, 0));
    EXPECT_EQ("Main.Se", line);

    // Read with time-out 0 reports what is queued.
    ASSERT_TRUE(peer.Send("AB"));
    ASSERT_TRUE(peer.WaitQueued(2));
    unsigned char buf[8];
    int got = -1;
    EXPECT_FALSE(port.Read(buf, 8, &got, 0));
    EXPECT_EQ(2, got);
    EXPECT_EQ('A', buf[0]);
    EXPECT_EQ('B', buf[1]);
}

TEST_F(ComPortPty, LineWhoseTerminatorComesAfterTheDeadlineIsSplit)
{
    ASSERT_TRUE(peer.Send("Main.Vers"));
    ASSERT_TRUE(peer.WaitQueued(9));
    wxString line;
    EXPECT_FALSE(port.ReadLine(line, 100));
    EXPECT_EQ("Main.Vers", line);
    ASSERT_TRUE(peer.Send("ion=v1.44\r\n"));
    EXPECT_TRUE(port.ReadLine(line, 1000));
    EXPECT_EQ("ion=v1.44", line);
}

TEST_F(ComPortPty, ReceivedBytesBecomeOneCharacterEach)
{
    ASSERT_TRUE(peer.Send("Name=Caf\xe9\x7f\r"));
    wxString line;
    ASSERT_TRUE(port.ReadLine(line, 1000));
    ASSERT_EQ(10u, line.length());
    EXPECT_EQ(0xE9, static_cast<int>(line[8].GetValue()));
    EXPECT_EQ(0x7F, static_cast<int>(line[9].GetValue()));
}

TEST_F(ComPortPty, WriteCommandFramesTextAndReplacesNonAsciiByUnderscore)
{
    struct Case
    {
        wxString text;
        bool before, after;
        std::string wire;
    } cases[] = {
        {"Main.Model?", true, true, "\rMain.Model?\r"},
        {wxString::FromUTF8("Source1.Name=Caf\xc3\xa9 \xe2\x82\xac"), true, true,
         "\rSource1.Name=Caf_ _\r"},
        {"Main?\rZone2?\r", true, true, "\rMain?\rZone2?\r\r"},
        {"x", false, true, "x\r"},
        {"y", true, false, "\ry"},
        {"z", false, false, "z"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(port.WriteCommand(c.text, c.before, c.after));
        EXPECT_EQ(c.wire, peer.Receive(c.wire.size())) << c.text;
    }
    EXPECT_TRUE(port.WriteByte(0x1B5));
    EXPECT_EQ(std::string("\xb5"), peer.Receive(1));
}

TEST_F(ComPortPty, WriteCommandLatin1SendsReceivedBytesBackUnchanged)
{
    // A line received with bytes 0x80..0xFF, written back as it came.
    const std::string name = "Source8.Name=Caf\xe9 \x80\xff";
    ASSERT_TRUE(peer.Send(name + "\r"));
    wxString line;
    ASSERT_TRUE(port.ReadLine(line, 1000));
    EXPECT_TRUE(port.WriteCommandLatin1(line));
    EXPECT_EQ("\r" + name + "\r", peer.Receive(name.size() + 2));
    // Only characters no received byte can make still become "_".
    EXPECT_TRUE(port.WriteCommandLatin1(wxString::FromUTF8("x\xe2\x82\xac"), false, false));
    EXPECT_EQ("x_", peer.Receive(2));
    // The ordinary command text keeps its 7-bit rule.
    EXPECT_TRUE(port.WriteCommand(line, false, false));
    EXPECT_EQ("Source8.Name=Caf_ __", peer.Receive(name.size()));
}

TEST_F(ComPortPty, ReadOf256ReceivingTwoWaitsTheWholeTimeAndReportsTwo)
{
    ASSERT_TRUE(peer.Send("OK"));
    unsigned char buf[256];
    int got = -1;
    const auto start = Clock::now();
    EXPECT_FALSE(port.Read(buf, 256, &got, 1000));
    EXPECT_GE(MsSince(start), 990);
    EXPECT_EQ(2, got);
    EXPECT_EQ('O', buf[0]);
    EXPECT_EQ('K', buf[1]);
}

TEST_F(ComPortPty, ReadCompletesAcrossChunksAndKeepsTheRestForLater)
{
    std::thread writer(
        [this]
        {
            peer.Send("0123");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            peer.Send("4567\rtail\r");
        });
    unsigned char buf[8];
    int got = 0;
    EXPECT_TRUE(port.Read(buf, 8, &got, 5000));
    writer.join();
    EXPECT_EQ(8, got);
    EXPECT_EQ("01234567", std::string(reinterpret_cast<char*>(buf), 8));
    wxString line;
    EXPECT_TRUE(port.ReadLine(line, 1000));
    EXPECT_EQ("tail", line);
}

TEST_F(ComPortPty, ExpectComparesTheBytesReceived)
{
    ASSERT_TRUE(peer.Send("OKOX"));
    EXPECT_TRUE(port.Expect("OK", 2, 1000));
    EXPECT_FALSE(port.Expect("OK", 2, 1000));
    ASSERT_TRUE(peer.Send("\x5a"));
    EXPECT_TRUE(port.ExpectByte(0x15a, 1000));
    EXPECT_FALSE(port.ExpectByte(0x5a, 50)); // nothing more came
}

TEST_F(ComPortPty, WaitForLineMatchesExtendedPatternsAnywhereIgnoringCase)
{
    ASSERT_TRUE(peer.Send("Main.Volume=-20\r\nMAIN.VERSION=v1.44\r\n"));
    wxString line;
    EXPECT_TRUE(port.WaitForLine(line, "^Main\\.Version=", true, 1000));
    EXPECT_EQ("MAIN.VERSION=v1.44", line);

    ASSERT_TRUE(peer.Send("noise\rMain.Upgrade=DSP\r"));
    EXPECT_TRUE(port.WaitForLine(line, "^Main\\.Upgrade=(MCU|DSP|ZN782M?)$", true, 1000));
    EXPECT_EQ("Main.Upgrade=DSP", line);

    // Not anchored: the key anywhere in the line; "." matches any character.
    ASSERT_TRUE(peer.Send("ack Zone2xVolume=-30\r"));
    EXPECT_TRUE(port.WaitFor("Zone2.Volume", true, 1000));

    // Case matters when asked for.
    ASSERT_TRUE(peer.Send("main.model=r514\r"));
    EXPECT_FALSE(port.WaitForLine(line, "^Main\\.Model=", false, 100));

    // "$" is the end of the text, terminators excluded.
    ASSERT_TRUE(peer.Send("Main.Upgrade=OK \rMain.Upgrade=OK\r\n"));
    EXPECT_TRUE(port.WaitForLine(line, "^Main\\.Upgrade=OK$", true, 1000));
    EXPECT_EQ("Main.Upgrade=OK", line);
}

TEST_F(ComPortPty, WaitForLineFailsWhenALineDoesNotComeInTime)
{
    ASSERT_TRUE(peer.Send("Main.Volume=-20\r"));
    wxString line;
    EXPECT_FALSE(port.WaitForLine(line, "^Main\\.Version=", true, 200));
    EXPECT_TRUE(line.empty());
    // A line cut off by the time-out is handed back unfinished, as it came.
    ASSERT_TRUE(peer.Send("Main.Version=v1."));
    ASSERT_TRUE(peer.WaitQueued(16));
    EXPECT_FALSE(port.WaitForLine(line, "^Main\\.Version=", true, 100));
    EXPECT_EQ("Main.Version=v1.", line);
    EXPECT_FALSE(port.WaitFor("(unbalanced", true, 0)); // a bad pattern is a failure
}

// A peer that sends non-matching lines without pause until stopped.
class Flooder
{
public:
    explicit Flooder(PtyPeer& peer, std::string text = "Main.Noise=1\r\n")
        : m_thread([this, &peer, text] { peer.Flood(text, m_stop); })
    {
    }
    ~Flooder()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(ComPortPty, WaitForLineGivesUpAfterItsLineBound)
{
    LogCapture log;
    port.SetWaitBounds(200, 600000);
    {
        Flooder flood(peer);
        wxString line;
        EXPECT_FALSE(port.WaitForLine(line, "^Main\\.Model=", true, 1000));
        EXPECT_TRUE(line.empty()) << line; // no value to be taken from a non-matching line
    }
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_TRUE(log.Lines()[0].StartsWith("wait for line gave up after 200 lines"))
        << log.Lines()[0];
}

TEST_F(ComPortPty, WaitForLineGivesUpAfterItsTimeBound)
{
    LogCapture log;
    port.SetWaitBounds(1000000000, 300);
    {
        Flooder flood(peer);
        EXPECT_FALSE(port.WaitFor("^Main\\.Model=", true, 1000));
    }
    EXPECT_TRUE(log.Contains("wait for line gave up after"));
}

// A peer that sends without pause but never a line end must not hold a line read
// (nor a wait for a line, which reads lines) past its bounds: the time-out plus
// the late margin, or the longest line.
TEST_F(ComPortPty, LineReadStopsTakingAFloodWithoutLineEnds)
{
    struct Case
    {
        const char* name;
        int maxBytes;
        int lateMarginMs;
        int timeoutMs;
        const char* logged;
        // The flood comes from another thread and may leave the queue empty for
        // a moment after the time-out, which ends the read as a plain time-out
        // (nothing logged): the time bound can only be checked by the duration.
        bool mustLog;
    };
    const Case cases[] = {
        {"time bound", 100000000, 100, 200, "bytes without a line end", false},
        {"length bound", 4096, 600000, 600000, "more than 4096 bytes without a line end", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        port.SetLineBounds(c.maxBytes, c.lateMarginMs);
        const auto start = Clock::now();
        wxString line;
        bool readOk = true;
        bool waitOk = true;
        {
            Flooder flood(peer, std::string(16384, 'x'));
            readOk = port.ReadLine(line, c.timeoutMs);
            wxString waited;
            waitOk = port.WaitForLine(waited, "^Main\\.Model=", true, c.timeoutMs);
        }
        EXPECT_FALSE(readOk);
        EXPECT_FALSE(waitOk);
        EXPECT_LT(MsSince(start), c.mustLog ? 5000 : 2 * (c.timeoutMs + c.lateMarginMs) + 3000);
        EXPECT_FALSE(line.empty());
        EXPECT_LE(static_cast<int>(line.length()), c.maxBytes);
        EXPECT_EQ(wxString(line.length(), 'x'), line);
        if (c.mustLog)
        {
            EXPECT_EQ(2u, log.Lines().size());
        }
        for (const wxString& logged : log.Lines())
        {
            EXPECT_TRUE(logged.StartsWith("line read from " + peer.Path() + " gave up")) << logged;
            EXPECT_TRUE(logged.Contains(c.logged)) << logged;
        }
        port.Purge();
    }
}

TEST_F(ComPortPty, LineOfTheLongestLengthIsStillALine)
{
    port.SetLineBounds(16, 0);
    ASSERT_TRUE(peer.Send(std::string(16, 'a') + "\r" + std::string(17, 'b') + "\r"));
    ASSERT_TRUE(peer.WaitQueued(35));
    wxString line;
    EXPECT_TRUE(port.ReadLine(line, 0));
    EXPECT_EQ(wxString(16, 'a'), line);
    EXPECT_FALSE(port.ReadLine(line, 0));
    EXPECT_EQ(wxString(16, 'b'), line);
    EXPECT_TRUE(port.ReadLine(line, 0)); // the rest arrives as a line of its own
    EXPECT_EQ("b", line);
}

// A peer that stops reading fills the pseudo-terminal's buffer; the write must
// give up at its bound instead of waiting for ever.
TEST_F(ComPortPty, WriteToAPeerThatNeverReadsGivesUp)
{
    LogCapture log;
    port.SetWriteBound(200, false);
    const std::string bytes(1 << 20, 'u'); // far more than a pty buffers
    const auto start = Clock::now();
    EXPECT_FALSE(port.Write(bytes.data(), static_cast<int>(bytes.size())));
    const int took = MsSince(start);
    EXPECT_GE(took, 150);
    EXPECT_LT(took, 5000);
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_TRUE(log.Lines()[0].StartsWith("write to " + peer.Path() + " gave up after "))
        << log.Lines()[0];
    EXPECT_TRUE(log.Lines()[0].EndsWith(
        wxString::Format(" of %d bytes still to go", static_cast<int>(bytes.size()))))
        << log.Lines()[0];
    EXPECT_FALSE(log.Lines()[0].Contains(": 0 of")) << log.Lines()[0];

    // Once the peer reads again, writing works again (the bound is per call).
    port.Purge();
    std::string received;
    std::thread reader([this, &received] { received = peer.ReceiveUntil("ok\r", 10000); });
    EXPECT_TRUE(port.Write("ok\r", 3));
    reader.join();
    EXPECT_TRUE(received.size() >= 3 && received.compare(received.size() - 3, 3, "ok\r") == 0);
}

TEST_F(ComPortPty, PurgeDropsQueuedAndReadAheadBytes)
{
    ASSERT_TRUE(peer.Send("old line\rand more"));
    ASSERT_TRUE(peer.WaitQueued(17));
    unsigned char one;
    ASSERT_TRUE(port.Read(&one, 1, 1000)); // the rest now sits in the read-ahead
    EXPECT_TRUE(port.Purge());
    wxString line;
    EXPECT_FALSE(port.ReadLine(line, 0));
    EXPECT_TRUE(line.empty());
    ASSERT_TRUE(peer.Send("new\r"));
    EXPECT_TRUE(port.ReadLine(line, 1000));
    EXPECT_EQ("new", line);
}

TEST_F(ComPortPty, BitRateChangeReachesTheLine)
{
    struct termios tio;
    ASSERT_EQ(0, ::tcgetattr(peer.SlaveFd(), &tio));
    EXPECT_EQ(B115200, cfgetospeed(&tio));
    EXPECT_EQ(CS8, tio.c_cflag & CSIZE);
    EXPECT_EQ(0u, tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    EXPECT_EQ(0u, tio.c_lflag & (ICANON | ECHO));
    EXPECT_EQ(0u, tio.c_iflag & (IXON | IXOFF | ICRNL));

    EXPECT_TRUE(port.SetBaudRate(9600));
    ASSERT_EQ(0, ::tcgetattr(peer.SlaveFd(), &tio));
    EXPECT_EQ(B9600, cfgetospeed(&tio));
    EXPECT_EQ(B9600, cfgetispeed(&tio));
    EXPECT_FALSE(port.SetBaudRate(12345));
}

TEST_F(ComPortPty, BreakOnAPseudoTerminalIsNotAnError)
{
    EXPECT_TRUE(port.SendBreak(50));
}

TEST_F(ComPortPty, SecondOpenOfTheSamePortIsRefused)
{
    CComPort other;
    EXPECT_FALSE(other.Open(peer.Path(), 115200));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_TRUE(other.GetLastErrorText().Contains("in use")) << other.GetLastErrorText();
    port.Close();
    EXPECT_TRUE(other.Open(peer.Path(), 115200)) << other.GetLastErrorText();
}

TEST(ComPort, PortNamesAreUsedExactlyAsWritten)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    rxx4test::TempDir dir("link"); // links with names of our choosing
    ASSERT_FALSE(dir.Path().empty());
    const std::string mixed = dir.Path() + "/Unit-COM10";
    ASSERT_EQ(0, ::symlink(peer.Path().c_str(), mixed.c_str()));

    CComPort port;
    EXPECT_FALSE(port.Open(dir.Path() + "/unit-com10", 115200)); // another name
    EXPECT_FALSE(port.GetLastErrorText().empty());
    EXPECT_FALSE(port.Open(dir.Path() + "/UNIT-COM10", 115200));
    ASSERT_TRUE(port.Open(mixed, 115200)) << port.GetLastErrorText();
    EXPECT_EQ(wxString(mixed), port.GetPortName());
    EXPECT_TRUE(port.GetLastErrorText().empty());
    EXPECT_TRUE(port.WriteCommand("Main.Model?"));
    EXPECT_EQ("\rMain.Model?\r", peer.Receive(13));

    // Reopening closes first; a failed open leaves the port closed.
    ASSERT_TRUE(port.Open(mixed, 9600));
    EXPECT_FALSE(port.Open(dir.Path() + "/missing", 9600));
    EXPECT_FALSE(port.IsOpen());
}

TEST(ComPort, OpenSaysWhyItFailed)
{
    rxx4test::TempDir dir("link"); // links with names of our choosing
    const std::string file = dir.Path() + "/plain";
    ASSERT_EQ(0, ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0644)));
    CComPort port;
    EXPECT_FALSE(port.Open(file, 115200));
    EXPECT_TRUE(port.GetLastErrorText().Contains("not a serial device")) << port.GetLastErrorText();
    EXPECT_FALSE(port.Open(dir.Path() + "/none", 115200));
    EXPECT_TRUE(port.GetLastErrorText().Contains("no such file")) << port.GetLastErrorText();
    EXPECT_TRUE(port.GetLastErrorText().Contains("unplugged or the port name is wrong"))
        << port.GetLastErrorText();

    PtyPeer peer;
    EXPECT_FALSE(port.Open(peer.Path(), 12345));
    EXPECT_TRUE(port.GetLastErrorText().Contains("bit rate")) << port.GetLastErrorText();
}

TEST(ComPort, ClosedPortRefusesEverythingWithoutTheSystem)
{
    CComPort port;
    EXPECT_FALSE(port.IsOpen());
    unsigned char buf[4] = {};
    int got = 77;
    wxString line = "x";
    EXPECT_FALSE(port.SetBaudRate(115200));
    EXPECT_FALSE(port.SetReadTimeout(100));
    EXPECT_FALSE(port.Write("ab", 2));
    EXPECT_FALSE(port.WriteByte(1));
    EXPECT_FALSE(port.WriteCommand("Main.Model?"));
    EXPECT_FALSE(port.WriteCommandLatin1("Main.Model?"));
    EXPECT_FALSE(port.Read(buf, 4, &got, 1000));
    EXPECT_EQ(77, got); // untouched
    EXPECT_FALSE(port.ReadLine(line, 1000));
    EXPECT_FALSE(port.WaitFor("x", true, 1000));
    EXPECT_FALSE(port.Expect("OK", 2, 1000));
    EXPECT_FALSE(port.Purge());
    EXPECT_FALSE(port.SetBreak());
    EXPECT_FALSE(port.ClearBreak());
    const auto start = Clock::now();
    EXPECT_FALSE(port.SendBreak(50)); // still sleeps
    EXPECT_GE(MsSince(start), 50);
    port.Close(); // no effect
    EXPECT_FALSE(port.IsOpen());
}

TEST(ComPort, PeerHangUpCountsAsNothingReceivedAndIsLoggedOnceAsThePortGoingAway)
{
    auto peer = std::make_unique<PtyPeer>();
    CComPort port;
    ASSERT_TRUE(port.Open(peer->Path(), 115200));
    const std::string path = peer->Path();
    rxx4test::LogCapture log;
    wxString line;
    EXPECT_FALSE(port.ReadLine(line, 0)); // nothing yet: a silent peer is no failure
    EXPECT_FALSE(port.HasPortFailed());
    peer.reset(); // the cable is gone
    const auto start = Clock::now();
    EXPECT_FALSE(port.ReadLine(line, 3000));
    EXPECT_LT(MsSince(start), 2500); // a read error ends the read at once
    unsigned char b;
    EXPECT_FALSE(port.Read(&b, 1, 0));
    EXPECT_TRUE(port.HasPortFailed());
    EXPECT_EQ(log.Lines(), std::vector<wxString>{"port " + path +
                                                 " went away: the device failed or hung up (a "
                                                 "USB adapter unplugged?)"});
    port.Purge();
    EXPECT_FALSE(port.HasPortFailed()); // a retry starts afresh
}

TEST(ComPort, EnumerateListsDevicePathsOnly)
{
    wxArrayString ports;
    ports.Add("existing");
    CComPort::EnumeratePorts(ports);
    ASSERT_GE(ports.size(), 1u);
    EXPECT_EQ("existing", ports[0]); // appended, not replaced
    for (size_t i = 1; i < ports.size(); ++i)
    {
        EXPECT_TRUE(ports[i].StartsWith("/dev/")) << ports[i];
        EXPECT_FALSE(ports[i].StartsWith("/dev/pts/")) << ports[i];
    }
}

TEST(ComPort, PermissionDeniedNamesTheGroupThatOwnsTheDeviceAndHowToJoinIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to open the pty as another user";
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    const struct group* gr = ::getgrnam("dialout");
    if (gr == nullptr)
        GTEST_SKIP() << "no dialout group";
    ASSERT_EQ(0, ::chown(peer.Path().c_str(), 0, gr->gr_gid));
    ASSERT_EQ(0, ::chmod(peer.Path().c_str(), 0660));
    const std::string groupName = gr->gr_name;

    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(fds[0]);
        std::string result = "setuid failed";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
        {
            CComPort port;
            result = port.Open(peer.Path(), 115200) ? std::string("opened")
                                                    : port.GetLastErrorText().ToStdString();
        }
        (void)!::write(fds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(text, "permission denied; the device belongs to the group " + groupName +
                        ": add the user to it (sudo adduser $USER " + groupName +
                        "), then log out and in again");
}

// The fix the reason names depends on who owns the device, its mode and
// where the user stands to its group: joining a group that may not use the
// device helps nothing, nor does joining root's group; a user who joined the
// group already only has to log in again.
TEST(ComPort, PermissionDeniedGivesTheFixThatHelps)
{
    using M = CSerialDevicePosix::GroupMembership;
    struct Case
    {
        bool userOwns;
        mode_t mode;
        const char* group;
        bool joinable;
        M inGroup;
        M inDialout;
        const char* fix; // after "permission denied"
    };
    const std::string udev = "(to keep this after the adapter is plugged in again, add a udev "
                             "rule: echo 'KERNEL==\"ttyUSB0\", GROUP=\"dialout\", MODE=\"0660\"' "
                             "| sudo tee /etc/udev/rules.d/70-rxx4-serial.rules)";
    const std::string giveToDialout = "; the device belongs to the group root, which is not for "
                                      "users: give it to the group dialout with sudo chgrp "
                                      "dialout /dev/ttyUSB0 && sudo chmod 660 /dev/ttyUSB0 " +
                                      udev;
    const std::string onlyOwner = "; only the owner root may use the device (mode 600): give its "
                                  "group dialout access with sudo chmod 660 /dev/ttyUSB0";
    const std::string join = "; the device belongs to the group dialout: add the user to it "
                             "(sudo adduser $USER dialout), then log out and in again";
    const std::string joined =
        "; the user joined the group dialout after logging in: log out and in again";
    const std::string ownDevice = "; the device belongs to the user, but its mode 000 does not "
                                  "allow reading and writing: chmod u+rw /dev/ttyUSB0";
    const Case cases[] = {
        // The usual device: group dialout may read and write it.
        {false, 020660, "dialout", true, M::None, M::None, join.c_str()},
        {false, 020660, "dialout", true, M::Listed, M::Listed, joined.c_str()},
        // In the group and still refused (an access list, a security module):
        // no guess at a fix.
        {false, 020660, "dialout", true, M::Active, M::Active, ""},
        // Only the owner may use it; read-only for the group is no better.
        {false, 020600, "dialout", true, M::Active, M::Active, onlyOwner.c_str()},
        {false, 020640, "dialout", true, M::None, M::None,
         "; only the owner root may use the device (mode 640): give its group dialout access "
         "with sudo chmod 660 /dev/ttyUSB0, add the user to that group (sudo adduser $USER "
         "dialout), then log out and in again"},
        {false, 020600, "dialout", true, M::Listed, M::Listed,
         "; only the owner root may use the device (mode 600): give its group dialout access "
         "with sudo chmod 660 /dev/ttyUSB0, then log out and in again (the user joined the group "
         "after logging in)"},
        // root:root: whatever the mode, the device must go to dialout first.
        {false, 020600, "root", false, M::None, M::Active, giveToDialout.c_str()},
        {false, 020660, "root", false, M::None, M::None, nullptr},
        {false, 020600, "root", false, M::None, M::Listed, nullptr},
        // The user's own device without read and write for the owner.
        {true, 020000, "dialout", true, M::Active, M::Active, ownDevice.c_str()},
        {true, 020600, "dialout", true, M::None, M::None, ""},
    };
    const std::string joinDialout = giveToDialout + ", add the user to the group dialout (sudo "
                                                    "adduser $USER dialout), then log out and "
                                                    "in again";
    const std::string joinedDialout = giveToDialout + ", then log out and in again (the user "
                                                      "joined the group dialout after logging in)";
    for (const Case& c : cases)
    {
        CSerialDevicePosix::DeviceAccess access;
        access.path = "/dev/ttyUSB0";
        access.kernelName = "ttyUSB0";
        access.mode = c.mode;
        access.userOwns = c.userOwns;
        access.owner = c.userOwns ? "tech" : "root";
        access.group = c.group;
        access.groupJoinable = c.joinable;
        access.inGroup = c.inGroup;
        access.serialGroup = "dialout";
        access.inSerialGroup = c.inDialout;
        std::string fix = c.fix != nullptr         ? c.fix
                          : c.inDialout == M::None ? joinDialout
                                                   : joinedDialout;
        SCOPED_TRACE(fix);
        EXPECT_EQ(CSerialDevicePosix::AccessDeniedAdvice(access).Text().ToStdString(),
                  "permission denied" + fix);
    }
}

// Another program holds the port in exclusive mode but takes no lock: root
// would get in (the kernel lets it), and both would talk to the unit.
TEST(ComPort, PortInExclusiveModeIsInUseAlsoForRoot)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    ASSERT_EQ(0, ::ioctl(peer.SlaveFd(), TIOCEXCL));
    CComPort port;
    EXPECT_FALSE(port.Open(peer.Path(), 115200));
    EXPECT_EQ(port.GetLastErrorText(), "in use by another program");
    ASSERT_EQ(0, ::ioctl(peer.SlaveFd(), TIOCNXCL));
    EXPECT_TRUE(port.Open(peer.Path(), 115200)) << port.GetLastErrorText();
}

// A bare name is looked for in /dev: the reason says where it looked.
TEST(ComPort, BareNameFailureSaysThePathItTried)
{
    CComPort port;
    EXPECT_FALSE(port.Open("rxx4-no-such-unit", 115200));
    EXPECT_TRUE(port.GetLastErrorText().StartsWith("/dev/rxx4-no-such-unit: no such file"))
        << port.GetLastErrorText();
}
