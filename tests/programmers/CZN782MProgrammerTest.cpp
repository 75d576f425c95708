// The ZN782M board's load against the simulated unit: the board's sector CRCs,
// the map of sectors that differ, only those sectors on the wire, back to back,
// the CRCs again, and the failures.
//
// The test images are erased flash (0xFF) with a few bytes written into chosen
// sectors; the simulated board starts erased too, or holds the image already.

#include "CZN782MProgrammer.h"
#include "CUpgradeDataZN782M.h"
#include "FirmwareImages.h"
#include "LoadFeedbackRecorder.h"
#include "LogCapture.h"
#include "SRecordText.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

using rxx4test::LoadFeedbackRecorder;
using rxx4test::LogCapture;
using rxx4test::S2Record;
using rxx4test::SimUnit;
using rxx4test::Texts;
using rxx4test::UnitCable;

namespace
{

constexpr size_t kSector = ZN782MSectorSize;

std::vector<uint8_t> Mark(unsigned sector)
{
    std::vector<uint8_t> bytes(16);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(sector * 16 + i);
    return bytes;
}

// Where a sector's mark sits in the image.
size_t MarkOffset(unsigned sector)
{
    return sector * kSector + 1000;
}

// An S-record file of an image with a mark in each of sectors.
std::string ImageFile(const SimUnit& unit, const std::vector<unsigned>& sectors)
{
    std::string text = "S0030000FC\n";
    for (unsigned s : sectors)
        text +=
            S2Record(static_cast<uint32_t>(ZN782MImageBaseAddress + MarkOffset(s)), Mark(s)) + "\n";
    return unit.WriteFile("image.s28", text);
}

// The same image as the board's raw flash content.
std::string FlashFile(const std::string& path, const std::vector<unsigned>& sectors)
{
    std::string flash(ZN782MImageSize, '\xFF');
    for (unsigned s : sectors)
    {
        const std::vector<uint8_t> mark = Mark(s);
        flash.replace(MarkOffset(s), mark.size(), std::string(mark.begin(), mark.end()));
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return "";
    const bool ok = std::fwrite(flash.data(), 1, flash.size(), file) == flash.size();
    return std::fclose(file) == 0 && ok ? path : "";
}

// A unit whose board holds flashSectors' image (none: erased), and the image
// of imageSectors loaded as from the command line.
struct Board
{
    Board(const std::vector<unsigned>& imageSectors, const std::vector<unsigned>& flashSectors,
          std::vector<std::string> args)
        : cable(WithFlash(flashDir, flashSectors, args))
    {
        loaded = cable.Ok() && data.LoadFile(ImageFile(cable.unit, imageSectors), 0);
    }
    static std::vector<std::string> WithFlash(const rxx4test::TempDir& dir,
                                              const std::vector<unsigned>& sectors,
                                              std::vector<std::string> args)
    {
        if (!sectors.empty() && !dir.Path().empty())
        {
            args.push_back("--zn782m-flash");
            args.push_back(FlashFile(dir.File("flash.bin"), sectors));
        }
        return args;
    }
    const unsigned char* Image() { return static_cast<const unsigned char*>(data.GetImageData(0)); }

    const rxx4test::TempDir flashDir{"zn782m"}; // outlives the unit that reads it
    UnitCable cable;
    CUpgradeDataZN782M data;
    bool loaded = false;
};

struct SectorCase
{
    const char* name;
    std::vector<unsigned> image;
    std::vector<unsigned> flash; // empty: erased
    std::vector<unsigned> sent;
};

void PrintTo(const SectorCase& c, std::ostream* os)
{
    *os << c.name;
}

const SectorCase kSectorCases[] = {
    {"ImageAlreadyOnTheBoard", {5, 60}, {5, 60}, {}},
    {"OnlyTheLastSector", {111}, {}, {111}},
    {"TwoSectorsApart", {3, 7}, {}, {3, 7}},
    {"ChangedBesideKept", {3, 7, 50}, {50}, {3, 7}},
};

class ZN782MSectors : public ::testing::TestWithParam<SectorCase>
{
};

TEST_P(ZN782MSectors, OnlyChangedSectorsGoAcrossBackToBack)
{
    const SectorCase& c = GetParam();
    Board board(c.image, c.flash, {});
    ASSERT_TRUE(board.loaded);
    LoadFeedbackRecorder feedback;
    LogCapture log;
    wxString result;
    EXPECT_TRUE(CZN782MProgrammer(board.cable.port, board.data, feedback).Load(result));
    EXPECT_EQ(result, "Program OK");
    EXPECT_EQ(Texts(log.Lines()),
              (std::vector<std::string>{"start HX450 upgrade", "download boot loader OK",
                                        std::to_string(c.sent.size()) + " sector(s) to program",
                                        "program OK", "checksums OK",
                                        "HX450 upgrade completed successfully"}));
    const SimUnit& unit = board.cable.unit;

    // The board's 112 CRCs were read before and after, the map named the
    // changed sectors, and the "OK" after it was awaited also when it was empty.
    const std::vector<SimUnit::Event> crcs = unit.EventsNamed("sector_crcs");
    ASSERT_EQ(crcs.size(), 2u);
    EXPECT_EQ(crcs[0]["count"], 112);
    EXPECT_EQ(crcs[1]["count"], 112);
    const std::vector<SimUnit::Event> map = unit.EventsNamed("sector_map");
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0]["sectors"].get<std::vector<unsigned>>(), c.sent);

    // Exactly the changed sectors' bytes, in sector order, as one stream of
    // 128-byte blocks, the window kept.
    const std::vector<SimUnit::Event> blocks = unit.EventsNamed("block");
    ASSERT_EQ(blocks.size(), c.sent.size() * kSector / 128);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const size_t sector = c.sent[i / (kSector / 128)];
        ASSERT_EQ(blocks[i]["offset"], sector * kSector + (i % (kSector / 128)) * 128)
            << "block " << i;
    }
    EXPECT_TRUE(unit.EventsNamed("fault").empty());
    // The board now holds the image in every sector.
    const std::vector<uint32_t> after = crcs[1]["values"].get<std::vector<uint32_t>>();
    ASSERT_EQ(after.size(), 112u);
    for (unsigned s = 0; s < 112; ++s)
        ASSERT_EQ(after[s], CZN782MProgrammer::SectorCrc(board.Image(), s)) << "sector " << s;

    if (c.sent.empty())
        EXPECT_TRUE(feedback.acknowledged.empty());
    else
        EXPECT_EQ(feedback.acknowledged.back(), c.sent.size() * kSector);
    EXPECT_EQ(feedback.Steps(),
              (std::vector<std::string>{"started", "ended",
                                        "loaded Video Firmware Loaded Successfully 100"}));
}

INSTANTIATE_TEST_SUITE_P(Unit, ZN782MSectors, ::testing::ValuesIn(kSectorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZN782MProgrammer, LateAcknowledgementsAreAwaitedWithinTheWindow)
{
    // Every block's "OK" comes 250 ms late: the sender waits for them (the
    // loader says "OK" within 10 s), keeps up to 64 blocks in flight, and
    // never more.
    Board board({3, 7}, {}, {"--ack-delay-ms", "250"});
    ASSERT_TRUE(board.loaded);
    LoadFeedbackRecorder feedback;
    wxString result;
    EXPECT_TRUE(CZN782MProgrammer(board.cable.port, board.data, feedback).Load(result));
    EXPECT_EQ(result, "Program OK");
    const std::vector<SimUnit::Event> blocks = board.cable.unit.EventsNamed("block");
    ASSERT_EQ(blocks.size(), 1024u);
    long most = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
        most = std::max(most, static_cast<long>(i) + 1 - blocks[i]["acks"].get<long>());
    EXPECT_EQ(most, 64);
    EXPECT_TRUE(board.cable.unit.EventsNamed("fault").empty());
}

struct ZN782MFailureCase
{
    const char* name;
    std::vector<std::string> unitArgs;
    const char* result;
    const char* lastLine;
    bool mapSent;
    size_t blocks;
};

void PrintTo(const ZN782MFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const ZN782MFailureCase kZN782MFailures[] = {
    {"HandOverRefused", {"--refuse-upgrade"}, "Error", "download boot loader error", false, 0},
    // Nothing is written to a board that did not say what it holds.
    {"FewerThan112CurrentCrcs",
     {"--missing-sector-crcs", "before:50"},
     "Error",
     "error reading current checksums",
     false,
     0},
    // The loader's first "OK" answers the map.
    {"NoOkAfterTheMap",
     {"--drop-ack", "ZN782M:0"},
     "Error",
     "error initiating program mode",
     true,
     0},
    {"BlockNotAcknowledged",
     {"--drop-ack", "ZN782M:10"},
     "Program Error",
     "programming error",
     true,
     512},
    {"WrongFinalCrc",
     {"--wrong-checksum", "ZN782M", "--wrong-sector", "40"},
     "Checksum Error",
     "checksum error",
     true,
     512},
    {"FewerThan112FinalCrcs",
     {"--missing-sector-crcs", "after:111"},
     "Checksum Error",
     "checksum error",
     true,
     512},
};

class ZN782MFailures : public ::testing::TestWithParam<ZN782MFailureCase>
{
};

TEST_P(ZN782MFailures, EndWithTheirTextAndLogLine)
{
    const ZN782MFailureCase& c = GetParam();
    Board board({111}, {}, c.unitArgs);
    ASSERT_TRUE(board.loaded);
    LoadFeedbackRecorder feedback;
    LogCapture log;
    wxString result;
    EXPECT_FALSE(CZN782MProgrammer(board.cable.port, board.data, feedback).Load(result));
    EXPECT_EQ(result, c.result);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back(), c.lastLine);
    // The loader goes back to its firmware by itself a second after the last
    // byte; by then it has logged all it got.
    EXPECT_TRUE(board.cable.unit.WaitForEvent("loader_exit", 3000) ||
                board.cable.unit.EventsNamed("loader").empty());
    EXPECT_EQ(board.cable.unit.EventsNamed("sector_map").size(), c.mapSent ? 1u : 0u);
    EXPECT_EQ(board.cable.unit.EventsNamed("block").size(), c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Unit, ZN782MFailures, ::testing::ValuesIn(kZN782MFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A programmer whose sector buffer cannot be had.
class NoMemoryProgrammer : public CZN782MProgrammer
{
public:
    using CZN782MProgrammer::CZN782MProgrammer;

protected:
    std::unique_ptr<unsigned char[]> AllocateSectorBuffer(size_t) override { return nullptr; }
};

TEST(ZN782MProgrammer, NoMemoryForTheSectorsSendsNothing)
{
    Board board({3}, {}, {});
    ASSERT_TRUE(board.loaded);
    LoadFeedbackRecorder feedback;
    LogCapture log;
    wxString result;
    EXPECT_FALSE(NoMemoryProgrammer(board.cable.port, board.data, feedback).Load(result));
    EXPECT_EQ(result, "Error");
    EXPECT_EQ(Texts(log.Lines()),
              (std::vector<std::string>{"start HX450 upgrade", "download boot loader OK",
                                        "1 sector(s) to program", "memory allocation error"}));
    ASSERT_TRUE(board.cable.unit.WaitForEvent("loader_exit", 3000));
    EXPECT_TRUE(board.cable.unit.EventsNamed("block").empty());
    EXPECT_TRUE(feedback.Steps().empty());
}

} // namespace
