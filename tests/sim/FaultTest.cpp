// Faults the scenario injects, and the way loaders give the line back to the
// main firmware without a line break.

#include "SimTestData.h"

#include <chrono>
#include <map>
#include <thread>

using rxx4test::SimUnit;
using namespace simtest;

TEST(SimFaults, AnswerFaults)
{
    // Three kinds of answer fault in one scenario: a key listed as unknown, a null answer that
    // means silence, and a text put in place of the real value.
    SimUnit unit(nlohmann::json{{"unknown", {"Main.Serial"}},
                                {"answers", {{"Main.Build", nullptr}, {"Main.Model", "R999"}}},
                                {"unsolicited", {"Main.Volume=-20"}}});
    SimTestPort port(unit.LinkPath());
    // The unsolicited line arrives ahead of the real answer, so each answered query takes two
    // reads, in this order.
    port.Command("Main.Serial?");
    EXPECT_EQ(port.ReadLine(2000), "Main.Volume=-20");
    EXPECT_EQ(port.ReadLine(2000), "Unknown Command");
    port.Command("Main.Model?");
    EXPECT_EQ(port.ReadLine(2000), "Main.Volume=-20");
    EXPECT_EQ(port.ReadLine(2000), "Main.Model=R999");
    port.Command("Main.Build?");
    // ReadLine gives an empty string when its time runs out. With a null answer not even the
    // unsolicited line is sent.
    EXPECT_EQ(port.ReadLine(300), "");
}

TEST(SimFaults, QueryUnansweredOnlyTheFirstTimes)
{
    // A group that stays silent once, as a busy unit may; then it answers.
    SimUnit unit({"--no-answer-times", "Zone2=1", "--set", "Zone2.Volume=-30"});
    SimTestPort port(unit.LinkPath());
    port.Command("Zone2?");
    EXPECT_EQ(port.ReadLine(300), "");
    port.Command("Zone2?");
    EXPECT_EQ(port.ReadLine(2000), "Zone2.Mute=Off");
    // Zone2.Source comes between Mute and the volume, so WaitForLine is used here to pass over the
    // lines that do not match.
    EXPECT_EQ(port.WaitForLine("Zone2.Volume=", 2000), "Zone2.Volume=-30");
    const auto faults = unit.EventsNamed("fault");
    // The query that was answered must log no fault, so exactly one is left from the two.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0]["name"], "no_answer");
}

TEST(SimFaults, UnsolicitedLinesAlsoComeByThemselves)
{
    // The test sends no command at all, so both lines can only come from the 100 ms timer. The
    // second read shows that it repeats.
    SimUnit unit({"--unsolicited", "Zone2.Volume=-30", "--unsolicited-every-ms", "100"});
    SimTestPort port(unit.LinkPath());
    EXPECT_EQ(port.ReadLine(3000), "Zone2.Volume=-30");
    EXPECT_EQ(port.ReadLine(3000), "Zone2.Volume=-30");
}

TEST(SimFaults, UnsolicitedLinesDoNotPileUpWhileNobodyReads)
{
    // Nobody has the port open: once the pty is full (about 18 KiB, so some
    // twenty of these lines), no further line is queued.
    SimUnit unit({"--unsolicited", std::string(1000, 'U'), "--unsolicited-every-ms", "1"});
    // Waiting for the first line makes sure the timer is running before the sleep starts;
    // otherwise a slow start could pass as a bounded queue.
    ASSERT_TRUE(unit.WaitForEvent("unsolicited", 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // At one line per millisecond, an unbounded queue would log far more than 40 lines in 1500 ms.
    // The limit leaves room above the expected twenty or so.
    EXPECT_LT(unit.EventsNamed("unsolicited").size(), 40u);
}

TEST(SimFaults, SilentUnitAnswersNothing)
{
    SimUnit unit({"--silent"});
    SimTestPort port(unit.LinkPath());
    port.Command("Main.Model?");
    port.Command("Main.Upgrade=Boot");
    EXPECT_EQ(port.Drain(300), "");
    // The logged command shows that the unit did read the line, so the silence above is not that
    // of a dead link.
    EXPECT_TRUE(unit.WaitForEvent("command", 2000));
}

TEST(SimFaults, LateAnswerIsDueAfterItsDelay)
{
    SimUnit unit(nlohmann::json{{"late", {{"Main.Model", 400}}}});
    SimTestPort port(unit.LinkPath());
    port.Command("Main.Model?");
    EXPECT_EQ(port.ReadLine(3000), "Main.Model=R514");
    SimUnit::Event command, reply;
    ASSERT_TRUE(unit.WaitForEvent("command", 2000, &command));
    ASSERT_TRUE(unit.WaitForEvent("reply", 2000, &reply));
    // Both times come from the unit's own log, so a slow test machine cannot distort the
    // difference. Only a lower bound is checked.
    EXPECT_GE(reply["due"].get<int64_t>() - command["t"].get<int64_t>(), 400);
}

TEST(SimFaults, LateButTimelyHandOverStillTakesTheLoader)
{
    // "Main.Upgrade=OK" may take up to 3000 ms; the loader follows 100 ms after it.
    SimUnit unit(nlohmann::json{{"late", {{"Main.Upgrade", 1500}}}});
    // The 1500 ms delay is half of the time allowed, so the hand-over must go through as if the
    // answer had been prompt.
    SimTestPort port(unit.LinkPath());
    EXPECT_EQ(StartLoader(port, "ZN782"), "Main.Upgrade=ZN782");
}

TEST(SimFaults, RefusedHandOverOnceThenAccepted)
{
    // The number counts refusals: with 1, the first request gets the error and the next one is
    // accepted.
    SimUnit unit(nlohmann::json{{"refuse_upgrade", 1}});
    SimTestPort port(unit.LinkPath());
    port.Command("Main.Upgrade=Boot");
    EXPECT_EQ(port.ReadLine(3000), "Main.Upgrade=Error");
    // StartLoader makes the whole hand-over again on the same open port, which shows that a
    // refusal leaves the main firmware listening for commands.
    EXPECT_EQ(StartLoader(port, "DSP"), "Main.Upgrade=DSP");
}

TEST(SimFaults, UnansweredHandOverKeepsTheMainFirmware)
{
    // The other failure of the hand-over: no answer at all, and the loader
    // bytes that follow reach the main firmware, not a loader.
    SimUnit unit({"--no-answer", "Main.Upgrade"});
    SimTestPort port(unit.LinkPath());
    port.Command("Main.Upgrade=Boot");
    EXPECT_EQ(port.ReadLine(500), "");
    SimUnit::Event ev;
    // The request is logged even though it gets no answer, and its accepted flag tells a refused
    // hand-over from one whose answer was merely lost.
    ASSERT_TRUE(unit.WaitForEvent("upgrade_request", 2000, &ev));
    EXPECT_EQ(ev["accepted"], false);
    port.Command("Main.Model?");
    EXPECT_EQ(port.WaitForLine("Main.Model=", 2000), "Main.Model=R514");
    EXPECT_TRUE(unit.EventsNamed("loader_received").empty());
}

TEST(SimFaults, LoaderWithoutAnnouncementReturnsAfterIdleSecond)
{
    SimUnit unit({"--no-announce"});
    SimTestPort port(unit.LinkPath());
    // StartLoader returns the announcement line, or an empty string when none comes. The loader is
    // running all the same.
    EXPECT_EQ(StartLoader(port, "ZN782"), "");
    // The test must wait for this exit before it sends a query: until then the loader has the
    // line, not the main firmware.
    ASSERT_TRUE(unit.WaitForEvent("loader_exit", 5000, nullptr,
                                  [](const auto& e) { return e["reason"] == "idle"; }));
    port.Command("Main.Model?");
    EXPECT_EQ(port.WaitForLine("Main.Model=", 2000), "Main.Model=R514");
}

TEST(SimFaults, DroppedAcknowledgement)
{
    // Index 3 counts the start "OK" (0), so it is the acknowledgement of block 2.
    SimUnit unit({"--drop-ack", "ZN782:3"});
    // Acknowledgements are counted from 0 over the whole run: 0 answers the start byte, 1 is for
    // block 0, 2 for block 1 and 3 for block 2.
    SimTestPort port(unit.LinkPath());
    ASSERT_EQ(StartLoader(port, "ZN782"), "Main.Upgrade=ZN782");
    port.Write(std::string(1, '\0'));
    ASSERT_EQ(port.Read(2, 1000), "OK");
    const std::vector<uint8_t> block = Bytes(128, 1);
    for (int n = 0; n < 3; ++n)
    {
        port.Write(block);
        // Blocks 0 and 1 are acknowledged within 2000 ms. For block 2 the read has to run out, so
        // it gets a shorter limit.
        EXPECT_EQ(port.Read(2, n == 2 ? 500 : 2000), n == 2 ? "" : "OK") << "block " << n;
    }
    // Nothing is sent after the unacknowledged block, so the loader leaves by its idle timeout and
    // not as finished.
    ASSERT_TRUE(unit.WaitForEvent("loader_exit", 5000, nullptr,
                                  [](const auto& e) { return e["reason"] == "idle"; }));
}

TEST(SimFaults, WrongChecksums)
{
    SimUnit unit(nlohmann::json{{"wrong_checksum", {{{"loader", "DSP"}, {"times", 1}}}}});
    SimTestPort port(unit.LinkPath());
    // The image is the single word 42, so its true word sum is 42. The fault makes the first run
    // report 43, and with times set to 1 the second run is right.
    for (uint32_t expected : {43u, 42u}) // wrong once, then right
    {
        // The loader ends after each run, so every pass needs a hand-over of its own.
        ASSERT_EQ(StartLoader(port, "DSP"), "Main.Upgrade=DSP");
        port.Write(std::string(1, '\x01'));
        ASSERT_EQ(port.Read(2, 3000), "OK");
        port.Write(Be32(1) + Be32(42));
        uint32_t sum = 0;
        ASSERT_TRUE(port.ReadUInt32(sum, 5000));
        EXPECT_EQ(sum, expected);
    }
}

TEST(SimFaults, Zn782mWrongAndMissingSectorChecksums)
{
    // Erased flash against an erased image: nothing to send, so the run is quick.
    SimUnit unit(nlohmann::json{
        {"wrong_checksum", {{{"loader", "ZN782M"}, {"sector", 5}}}},
        {"missing_sector_crcs", {{{"phase", "before"}, {"count", 10}, {"times", 1}}}}});
    SimTestPort port(unit.LinkPath());
    const std::vector<uint8_t> erased(65536, 0xFF);
    const uint32_t sectorCrc = Crc(erased);

    ASSERT_EQ(StartLoader(port, "ZN782M"), "Main.Upgrade=ZN782M");
    port.Write(std::string(1, '\0'));
    // All 112 checksums would be 448 bytes. Ten of them make 40, and Read returns what it has when
    // the 1500 ms are over.
    EXPECT_EQ(port.Read(4 * 112, 1500).size(), 40u); // only 10 sector checksums
    ASSERT_TRUE(unit.WaitForEvent("loader_exit", 5000, nullptr,
                                  [](const auto& e) { return e["reason"] == "idle"; }));

    // The missing checksums were set for one time only, so this second run gets the full set. The
    // wrong checksum has no such limit and still applies.
    ASSERT_EQ(StartLoader(port, "ZN782M"), "Main.Upgrade=ZN782M");
    port.Write(std::string(1, '\0'));
    for (int s = 0; s < 112; ++s)
    {
        uint32_t crc = 0;
        ASSERT_TRUE(port.ReadUInt32(crc, 5000));
        // Every sector is right here, sector 5 included: its wrong checksum shows only in the
        // round after the sector map.
        EXPECT_EQ(crc, sectorCrc);
    }
    // The map has one byte per sector, and zero means that the sector is not sent. The loader
    // therefore goes from OK straight to the second round of checksums.
    port.Write(std::string(112, '\0'));
    ASSERT_EQ(port.Read(2, 1000), "OK");
    for (int s = 0; s < 112; ++s)
    {
        uint32_t crc = 0;
        ASSERT_TRUE(port.ReadUInt32(crc, 5000));
        EXPECT_EQ(crc == sectorCrc, s != 5) << "sector " << s;
    }
}

TEST(SimFaults, DelayedAcknowledgementsShowTheSendersWindow)
{
    // With acknowledgements held back, a sender that keeps its window of 8
    // blocks shows at most 8 blocks ahead of the acknowledgements in the log.
    SimUnit unit({"--ack-delay-ms", "30"});
    SimTestPort port(unit.LinkPath());
    ASSERT_EQ(StartLoader(port, "MCU"), "Main.Upgrade=MCU");
    const std::vector<uint8_t> image = Bytes(196608, 2);
    // The image makes 192 blocks of 1024 bytes, far more than the window, so the sender has to
    // fill the window and then wait for acknowledgements.
    ASSERT_TRUE(SendMcuImage(port, image, 8));
    uint32_t crc = 0;
    // The final checksum comes after the last block, so reading it first ensures that the log
    // holds the whole transfer.
    ASSERT_TRUE(port.ReadUInt32(crc, 10000));
    size_t maxAhead = 0;
    // Block numbers start at 0, so n + 1 is the number of blocks received. Block 7 with no
    // acknowledgement gives 8; block 8 after one acknowledgement gives 9 - 1 = 8. Adding 1 before
    // subtracting also keeps the unsigned result from wrapping when acks equals n + 1.
    for (const auto& block : unit.EventsNamed("block"))
        maxAhead = std::max(maxAhead, block["n"].get<size_t>() + 1 - block["acks"].get<size_t>());
    // Equality checks both sides: more than 8 means the sender overran its window, fewer that it
    // never filled it.
    EXPECT_EQ(maxAhead, 8u);
}

TEST(SimFaults, UnfinishedMainLoadLeavesOnlyTheBootRom)
{
    // The MCU loader has no start byte and no OK for one, so index 0 is the acknowledgement of the
    // first block.
    SimUnit unit({"--drop-ack", "MCU:0"});
    SimTestPort port(unit.LinkPath());
    ASSERT_EQ(StartLoader(port, "MCU"), "Main.Upgrade=MCU");
    port.Write(Bytes(1024, 1));
    EXPECT_EQ(port.Read(2, 500), "");
    ASSERT_TRUE(unit.WaitForEvent("recovery", 5000));
    port.Command("Main.Model?");
    // The main firmware is no longer there to answer. Only the exchange at 9600 baud below gets a
    // reply.
    EXPECT_EQ(port.ReadLine(300), "");
    port.SetBaud(9600);
    port.Write(std::string(16, '\0') + "\xB0");
    EXPECT_EQ(port.Read(1, 2000), "\xB0");
}

TEST(SimFaults, PowerCycleDuringAMainLoadLeavesOnlyTheBootRom)
{
    SimUnit unit;
    SimTestPort port(unit.LinkPath());
    ASSERT_TRUE(unit.PowerCycle()); // with the main firmware on the line: it comes back
    // The query must not go out before the power cycle has happened, or it could be answered by
    // the firmware from before it.
    ASSERT_TRUE(unit.WaitForEvent("power_cycle", 2000));
    port.Command("Main.Model?");
    EXPECT_EQ(port.WaitForLine("Main.Model=", 2000), "Main.Model=R514");

    ASSERT_EQ(StartLoader(port, "MCU"), "Main.Upgrade=MCU");
    port.Write(Bytes(1024, 1));
    // The acknowledged block shows that the load is under way, which is what makes this power
    // cycle differ from the first one.
    ASSERT_EQ(port.Read(2, 2000), "OK");
    ASSERT_TRUE(unit.PowerCycle());
    ASSERT_TRUE(unit.WaitForEvent("loader_exit", 2000, nullptr,
                                  [](const auto& e) { return e["reason"] == "power"; }));
    // There is no wait here: the recovery event must already be in the log once the loader's exit
    // has been seen.
    EXPECT_FALSE(unit.EventsNamed("recovery").empty());
    port.SetBaud(9600);
    port.Write(std::string(16, '\0') + "\xB0");
    EXPECT_EQ(port.Read(1, 2000), "\xB0");
}

TEST(SimFaults, SettingsGroupsCutShortOrPausedAndSettingsNoLongerTaken)
{
    // The scenario cuts Zone2 after two lines, pauses once within Terminal, and confirms one
    // setting only.
    SimUnit unit(nlohmann::json{{"partial_groups", {{"Zone2", 2}}},
                                {"group_pause", {{"Terminal", {{"ms", 1500}, {"times", 1}}}}},
                                {"confirm_settings", 1}});
    SimTestPort port(unit.LinkPath());
    port.Command("Zone2?");
    EXPECT_EQ(port.ReadLine(2000), "Zone2.Mute=Off");
    EXPECT_EQ(port.ReadLine(2000), "Zone2.Source=1");
    EXPECT_EQ(port.ReadLine(500), "") << "the rest of the group is left out";

    // The rest of the group follows the pause; the second answer has none.
    port.Command("Terminal?");
    EXPECT_EQ(port.ReadLine(2000), "Terminal.OSD.Enabled=Yes");
    EXPECT_EQ(port.ReadLine(5000), "Terminal.Source=Disabled");
    EXPECT_EQ(port.ReadLine(2000), "Terminal.VFD.Enabled=Yes");
    std::map<std::string, int64_t> due;
    // The times are collected before the second Terminal query. Its replies have the same texts
    // and would overwrite the entries that show the pause.
    for (const auto& e : unit.EventsNamed("reply"))
        due[e["text"]] = e["due"].get<int64_t>();
    EXPECT_GE(due["Terminal.Source=Disabled"] - due["Terminal.OSD.Enabled=Yes"], 1500);
    port.Command("Terminal?");
    EXPECT_EQ(port.ReadLine(2000), "Terminal.OSD.Enabled=Yes");
    EXPECT_EQ(port.ReadLine(2000), "Terminal.Source=Disabled");
    EXPECT_EQ(port.ReadLine(2000), "Terminal.VFD.Enabled=Yes");

    // The first setting is taken; the second is neither confirmed nor kept.
    port.Command("Main.Volume=-12");
    EXPECT_EQ(port.ReadLine(2000), "Main.Volume=-12");
    port.Command("Main.Mute=On");
    port.Command("Main.Mute?");
    // A confirmation of the setting would start with the same text and be returned first, so this
    // one read checks both that none came and that the old value stayed.
    EXPECT_EQ(port.WaitForLine("Main.Mute", 2000), "Main.Mute=Off");
    std::vector<std::string> faults;
    for (const auto& e : unit.EventsNamed("fault"))
        faults.push_back(e["name"]);
    // The list is in log order. The second Terminal answer and the first setting must add nothing
    // to it.
    EXPECT_EQ(faults, (std::vector<std::string>{"partial_group", "group_pause", "unconfirmed"}));
}

TEST(SimFaults, UnitFallsSilentAfterSomeSettings)
{
    SimUnit unit({"--silent-after-settings", "1"});
    SimTestPort port(unit.LinkPath());
    port.Command("Main.Volume=-12");
    EXPECT_EQ(port.ReadLine(2000), "Main.Volume=-12");
    port.Command("Main.Model?");
    port.Command("Main.Mute=On");
    EXPECT_EQ(port.ReadLine(500), "");
    // The setting sent after the unit fell silent is not logged either, so it was ignored and not
    // just left unconfirmed.
    EXPECT_EQ(unit.EventsNamed("setting").size(), 1u);
}
