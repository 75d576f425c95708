// The MCU boot ROM of a unit in recovery mode, and the line-speed awareness of
// every part of the unit.

#include "SimTestData.h"

using rxx4test::SimUnit;
using namespace simtest;

namespace
{
// The same seven bytes that some tests give the unit as --id-code 01020304050607. A unit started
// without that option accepts them too.
const std::string kId = "\x01\x02\x03\x04\x05\x06\x07";

std::string IdCheck(const std::string& id)
{
    // The tests learn the verdict from the status command 0x70 that follows, not from a reply to
    // this one.
    return std::string("\xF5\xDF\xFF\x0F\x07", 5) + id;
}

// checkDelta shifts the check byte so that a bad download can be made: 1 makes it wrong by one, 0
// leaves it right.
std::string Download(uint8_t checkDelta = 0)
{
    const std::vector<uint8_t> program = Bytes(165, 3);
    unsigned sum = 0;
    for (uint8_t b : program)
        sum += b;
    // The explicit length keeps the zero byte in the string. A5 00 is the program length, 165, low
    // byte first, and has to change together with Bytes(165, 3).
    std::string cmd("\xFA\xA5\x00", 3);
    cmd.push_back(static_cast<char>((sum + checkDelta) & 0xFF));
    return cmd + std::string(program.begin(), program.end());
}

// Synchronisation as the program's probe does it; returns the echo.
std::string Sync(SimTestPort& port)
{
    port.Write(std::string(16, '\0'));
    port.Write(std::string(1, '\xB0'));
    // Gives an empty string when no echo came within the time limit.
    return port.Read(1, 2000);
}
} // namespace

TEST(SimBootRom, RecoverySequenceEndsInTheMainLoader)
{
    SimUnit unit(
        {"--recovery", "--id-code", "01020304050607", "--model", "R516", "--rom-version", "V2"});
    SimTestPort port(unit.LinkPath(), 9600);
    ASSERT_EQ(Sync(port), "\xB0");
    port.Write(std::string(1, '\x70'));
    const std::string status = port.Read(2, 2000);
    ASSERT_EQ(status.size(), 2u);
    // Before the ID check the test looks at the ready bit 0x80 alone.
    EXPECT_NE(status[0] & 0x80, 0);
    port.Write(std::string(1, '\xFB'));
    // The version is padded with spaces to eight characters.
    EXPECT_EQ(port.Read(8, 2000), "V2      ");
    port.Write(std::string(1, '\xB4'));
    ASSERT_EQ(port.Read(1, 2000), "\xB4");
    // The echo still comes at 9600, so it must be read before the port changes speed.
    port.SetBaud(115200);

    port.Write(IdCheck(kId));
    port.Write(std::string(1, '\x70'));
    // 0C in the second byte is the answer to the right ID; the wrong ID in the next test gives 04.
    EXPECT_EQ(port.Read(2, 2000), std::string("\x80\x0C", 2));
    port.Write(Download());
    SimUnit::Event ev;
    ASSERT_TRUE(unit.WaitForEvent("rom_download", 2000, &ev));
    EXPECT_EQ(ev["length"], 165);
    EXPECT_EQ(ev["started"], true);
    port.Write(Loader("MCU"));
    ASSERT_EQ(port.WaitForLine("Main.Upgrade=", 1000), "Main.Upgrade=MCU");

    // The loaded image brings the main firmware back.
    const std::vector<uint8_t> image = Bytes(196608, 4);
    ASSERT_TRUE(SendMcuImage(port, image, 1));
    uint32_t crc = 0;
    ASSERT_TRUE(port.ReadUInt32(crc, 10000));
    EXPECT_EQ(crc, Crc(image));
    port.Command("Main.Model?");
    EXPECT_EQ(port.WaitForLine("Main.Model=", 2000), "Main.Model=R516");
}

TEST(SimBootRom, RefusesWrongIdAndWrongCheckByte)
{
    SimUnit unit({"--recovery", "--id-code", "01020304050607"});
    SimTestPort port(unit.LinkPath(), 9600);
    ASSERT_EQ(Sync(port), "\xB0");
    port.Write(IdCheck("\x01\x02\x03\x04\x05\x06\x08"));
    port.Write(std::string(1, '\x70'));
    EXPECT_EQ(port.Read(2, 2000), std::string("\x80\x04", 2)); // ID mismatch
    // The check byte is right here, so the refused ID alone keeps the program from starting.
    port.Write(Download());
    SimUnit::Event ev;
    ASSERT_TRUE(unit.WaitForEvent("rom_download", 2000, &ev));
    EXPECT_EQ(ev["started"], false);

    port.Write(IdCheck(kId));
    port.Write(std::string(1, '\x70'));
    EXPECT_EQ(port.Read(2, 2000), std::string("\x80\x0C", 2));
    // Marks the end of the events so far; without it the wait could match the rom_download of the
    // first attempt.
    const size_t from = unit.EventCount();
    port.Write(Download(1));
    ASSERT_TRUE(unit.WaitForEvent("rom_download", 2000, &ev, nullptr, from));
    EXPECT_EQ(ev["check_ok"], false);
    EXPECT_EQ(ev["started"], false);
}

TEST(SimBootRom, NeedsSixteenFillersBeforeTheFirstBaudCommand)
{
    SimUnit unit({"--recovery"});
    SimTestPort port(unit.LinkPath(), 9600);
    // Three fillers instead of sixteen. The unit stays silent but is not stuck: a full
    // synchronisation afterwards works.
    port.Write(std::string(3, '\0') + "\xB0");
    EXPECT_EQ(port.Drain(300), "");
    EXPECT_EQ(Sync(port), "\xB0");
}

TEST(SimLineSpeed, MainFirmwareIgnoresBytesAt9600)
{
    SimUnit unit;
    SimTestPort port(unit.LinkPath(), 9600);
    port.Command("Main.Model?");
    EXPECT_EQ(port.Drain(300), "");
    ASSERT_TRUE(unit.WaitForEvent("ignored", 2000));
    port.SetBaud(115200);
    port.Command("Main.Model?");
    EXPECT_EQ(port.ReadLine(2000), "Main.Model=R514");

    SimUnit::Event ev;
    ASSERT_TRUE(
        unit.WaitForEvent("speed", 2000, &ev, [](const auto& e) { return e["baud"] == 9600; }));
}

TEST(SimLineSpeed, BootRomListensAt9600UntilItEchoed0xB4)
{
    SimUnit unit({"--recovery"});
    SimTestPort port(unit.LinkPath(), 115200);
    port.Write(std::string(16, '\0') + "\xB0");
    EXPECT_EQ(port.Drain(300), ""); // wrong speed: the ROM hears nothing
    port.SetBaud(9600);
    ASSERT_EQ(Sync(port), "\xB0");
    port.Write(std::string(1, '\xB4'));
    ASSERT_EQ(port.Read(1, 2000), "\xB4");
    port.Write(std::string(1, '\x70')); // still at 9600: now ignored
    EXPECT_EQ(port.Drain(300), "");
    port.SetBaud(115200);
    port.Write(std::string(1, '\x70'));
    EXPECT_EQ(port.Read(2, 2000).size(), 2u);
}

TEST(SimBootRom, StatusAndEchoFaults)
{
    // Two faults are planted: status 40 0C for one request, and no echo for B4.
    SimUnit unit(nlohmann::json{{"recovery", true},
                                {"rom_status", {{"bytes", "40 0C"}, {"times", 1}}},
                                {"rom_ignore", "B4"}});
    SimTestPort port(unit.LinkPath(), 9600);
    ASSERT_EQ(Sync(port), "\xB0");
    port.Write(std::string(1, '\x70'));
    EXPECT_EQ(port.Read(2, 2000), std::string("\x40\x0C", 2)); // not ready
    port.Write(std::string(1, '\x70'));
    // No ID was sent in this test, hence 00 in the second byte and not 0C.
    EXPECT_EQ(port.Read(2, 2000), std::string("\x80\x00", 2)); // the fault was once
    port.Write(std::string(1, '\xB4'));
    EXPECT_EQ(port.Read(1, 300), "");
}

TEST(SimBootRom, PowerCycleRestartsTheRomAt9600ForARetry)
{
    // A failed attempt leaves the ROM at 115200 bit/s; only switching the unit
    // off and on brings it back to 9600, where the program's retry starts.
    SimUnit unit(
        nlohmann::json{{"recovery", true}, {"rom_status", {{"bytes", "80 04"}, {"times", 1}}}});
    SimTestPort port(unit.LinkPath(), 9600);
    // The planted 80 04 answers the first attempt although its ID is right; the second round gets
    // the unit's real answer, 80 0C.
    for (const std::string& expected : {std::string("\x80\x04", 2), std::string("\x80\x0C", 2)})
    {
        ASSERT_EQ(Sync(port), "\xB0");
        port.Write(std::string(1, '\xB4'));
        ASSERT_EQ(port.Read(1, 2000), "\xB4");
        port.SetBaud(115200);
        port.Write(IdCheck(kId));
        port.Write(std::string(1, '\x70'));
        EXPECT_EQ(port.Read(2, 2000), expected);

        port.SetBaud(9600);
        EXPECT_EQ(Sync(port), ""); // still at 115200: the retry's sync is not heard
        // Counted before the power cycle, so the second round waits for its own event and not the
        // one of the first.
        const size_t from = unit.EventCount();
        ASSERT_TRUE(unit.PowerCycle());
        ASSERT_TRUE(unit.WaitForEvent("power_cycle", 2000, nullptr, nullptr, from));
    }
}
