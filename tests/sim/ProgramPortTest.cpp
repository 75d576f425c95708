// The program's own serial port class against the simulated unit: the two
// must agree on speeds, breaks and line framing.

#include "CComPort.h"
#include "SimTestData.h"

using rxx4test::SimUnit;

// Sends the same bytes to a recovery unit and to a normal one. Each pass expects exactly one of
// the two probes to be answered: 0xB0 by the recovery unit, the model query by the normal one.
TEST(SimWithProgramPort, RecoveryProbeAndModelQueryReachOnlyTheListeningPart)
{
    for (const bool recovery : {false, true})
    {
        SCOPED_TRACE(recovery ? "recovery" : "normal");
        SimUnit unit(recovery ? std::vector<std::string>{"--recovery"}
                              : std::vector<std::string>{});
        CComPort port;
        ASSERT_TRUE(port.Open(wxString(unit.LinkPath()), 9600));
        for (int i = 0; i < 16; ++i)
            port.WriteByte(0x00);
        port.WriteByte(0xB0);
        EXPECT_EQ(port.ExpectByte(0xB0, 1000), recovery);
        if (recovery)
        {
            // Only the recovery unit gets this second request; its reply is two bytes, and the top
            // bit of the first must be set.
            port.WriteByte(0x70);
            unsigned char status[2] = {0, 0};
            ASSERT_TRUE(port.Read(status, 2, 1000));
            EXPECT_NE(status[0] & 0x80, 0);
        }
        port.SetBaudRate(115200);
        port.SendBreak(50);
        port.WriteCommand("Main.Model?");
        wxString line;
        EXPECT_EQ(port.WaitForLine(line, "^Main\\.Model=", true, 1000), !recovery);
        if (!recovery)
        {
            EXPECT_EQ(line, "Main.Model=R514");
        }
    }
}

TEST(SimWithProgramPort, PortCanBeOpenedAgainAfterClose)
{
    SimUnit unit;
    // The port leaves scope at the end of each pass while the unit stays, so passes two and three
    // open the same link again.
    for (int i = 0; i < 3; ++i)
    {
        CComPort port;
        ASSERT_TRUE(port.Open(wxString(unit.LinkPath()), 115200)) << port.GetLastErrorText();
        port.WriteCommand("Main.Version?");
        wxString line;
        EXPECT_TRUE(port.WaitForLine(line, "^Main\\.Version=", true, 2000));
    }
}
