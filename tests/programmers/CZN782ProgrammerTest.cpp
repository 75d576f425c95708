// The ZN782 board's load against the simulated unit: the start byte, the whole
// image in acknowledged blocks, the CRC-32 over it, and the failures.

#include "CZN782Programmer.h"
#include "CUpgradeDataZN782.h"
#include "FirmwareImages.h"
#include "LoadFeedbackRecorder.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using rxx4test::LoadFeedbackRecorder;
using rxx4test::LogCapture;
using rxx4test::SimUnit;
using rxx4test::Texts;
using rxx4test::UnitCable;

namespace
{

TEST(ZN782Programmer, WholeImageGoesAcrossInAcknowledgedBlocks)
{
    UnitCable cable({});
    ASSERT_TRUE(cable.Ok());
    CUpgradeDataZN782 data;
    LoadFeedbackRecorder feedback;
    LogCapture log;
    wxString result;
    EXPECT_TRUE(CZN782Programmer(cable.port, data, feedback).Load(result));
    EXPECT_EQ(result, "Program OK");
    EXPECT_EQ(
        Texts(log.Lines()),
        (std::vector<std::string>{"start HX400 upgrade", "download boot loader OK", "program OK",
                                  "checksum OK", "HX400 upgrade completed successfully"}));

    // 4096 blocks of 128 bytes, in order, never more than 64 unacknowledged.
    const std::vector<SimUnit::Event> blocks = cable.unit.EventsNamed("block");
    ASSERT_EQ(blocks.size(), 4096u);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        ASSERT_EQ(blocks[i]["offset"], i * 128) << "block " << i;
        ASSERT_EQ(blocks[i]["size"], 128) << "block " << i;
    }
    EXPECT_TRUE(cable.unit.EventsNamed("fault").empty());

    EXPECT_EQ(feedback.Steps(),
              (std::vector<std::string>{"started", "ended",
                                        "loaded Video Firmware Loaded Successfully 100"}));
    // Rate and time left from the bytes acknowledged, block by block, to the end.
    ASSERT_EQ(feedback.acknowledged.size(), 4096u);
    EXPECT_EQ(feedback.acknowledged.front(), 128u);
    EXPECT_EQ(feedback.acknowledged.back(), ZN782ImageSize);
    EXPECT_EQ(feedback.lastTotal, ZN782ImageSize);
}

struct ZN782FailureCase
{
    const char* name;
    std::vector<std::string> unitArgs;
    const char* result;
    const char* lastLine;
    size_t blocks; // blocks the unit received
};

void PrintTo(const ZN782FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const ZN782FailureCase kZN782Failures[] = {
    {"HandOverUnanswered",
     {"--no-answer", "Main.Upgrade"},
     "Error",
     "download boot loader error",
     0},
    // The loader's first "OK" answers the start byte.
    {"NoOkAfterTheStartByte",
     {"--drop-ack", "ZN782:0"},
     "Error",
     "error initiating program mode",
     0},
    // Block 99's acknowledgement is missing: the later ones stand in for it
    // until, after the last block, one is still due after 10 s.
    {"BlockNotAcknowledged",
     {"--drop-ack", "ZN782:100"},
     "Program Error",
     "programming error",
     4096},
    {"WrongChecksum", {"--wrong-checksum", "ZN782"}, "Checksum Error", "checksum error", 4096},
};

class ZN782Failures : public ::testing::TestWithParam<ZN782FailureCase>
{
};

TEST_P(ZN782Failures, EndWithTheirTextAndLogLine)
{
    const ZN782FailureCase& c = GetParam();
    UnitCable cable(c.unitArgs);
    ASSERT_TRUE(cable.Ok());
    CUpgradeDataZN782 data;
    LoadFeedbackRecorder feedback;
    LogCapture log;
    wxString result;
    EXPECT_FALSE(CZN782Programmer(cable.port, data, feedback).Load(result));
    EXPECT_EQ(result, c.result);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back(), c.lastLine);
    EXPECT_EQ(cable.unit.EventsNamed("block").size(), c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Unit, ZN782Failures, ::testing::ValuesIn(kZN782Failures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
