// Pieces of the simulated unit that need no pty: pacing arithmetic and the
// scenario reader.

#include "SimPacer.h"
#include "SimScenario.h"

#include <gtest/gtest.h>

TEST(SimPacer, BytesCrossBackToBackAtTheRate)
{
    SimPacer pacer(11520); // 86.8 us a byte
    const double byteUs = 1e6 / 11520;
    EXPECT_NEAR(pacer.ByteUs(), byteUs, 1e-9);
    EXPECT_EQ(pacer.StartUs(1000), 1000);
    EXPECT_EQ(pacer.Crossed(1000, 1000 + byteUs - 1, 13), 0u); // the first byte is not through
    EXPECT_EQ(pacer.Crossed(1000, 1000 + byteUs, 13), 1u);
    EXPECT_EQ(pacer.Crossed(1000, 1000 + 13 * byteUs, 13), 13u);
    EXPECT_EQ(pacer.Crossed(1000, 1e9, 13), 13u);
    pacer.Book(1000, 13);
    // Bytes ready while the line is busy follow without a gap; later ones start when ready.
    EXPECT_NEAR(pacer.StartUs(1100), 1000 + 13 * byteUs, 1e-9);
    EXPECT_EQ(pacer.StartUs(5000), 5000);
    // A million bytes booked in small runs add up to the exact time (no rounding per run).
    SimPacer stream(11520);
    double start = 0;
    for (int i = 0; i < 250000; ++i)
    {
        start = stream.StartUs(0);
        stream.Book(start, 4);
    }
    EXPECT_NEAR(stream.StartUs(0), 1e6 * 1e6 / 11520, 1.0);
    stream.Restart(1e12); // held-back bytes start afresh
    EXPECT_EQ(stream.StartUs(0), 1e12);

    // The line rate is given for 115200 bit/s; at 9600 bit/s a cable moves a twelfth.
    EXPECT_EQ(SimPacer::RateAt(11520, 115200), 11520);
    EXPECT_EQ(SimPacer::RateAt(11520, 9600), 960);
    EXPECT_EQ(SimPacer::RateAt(0, 9600), 0); // unpaced stays unpaced
    EXPECT_EQ(SimPacer::RateAt(11520, 0), 11520);

    SimPacer unpaced;
    EXPECT_EQ(unpaced.Crossed(0, 0, 100000), 100000u);
    unpaced.Book(0, 100000);
    EXPECT_EQ(unpaced.StartUs(0), 0);
}

TEST(SimScenario, ReadsFaultCountsAndRejectsBadKeys)
{
    SimScenario sc;
    std::string error;
    ASSERT_TRUE(sc.Apply(nlohmann::json::parse(R"({
        "refuse_upgrade": 2, "no_announce": true,
        "drop_ack": [{"loader": "zn782", "index": 4, "times": 1}],
        "wrong_checksum": ["MCU", {"loader": "ZN782M", "sector": 9}],
        "late": {"Main.Model": 300}, "answers": {"Main.Build": null},
        "line_end": "lf"})"),
                         error))
        << error;
    EXPECT_EQ(sc.refuseUpgrade.remaining, 2);
    EXPECT_TRUE(sc.refuseUpgrade.Take());
    EXPECT_TRUE(sc.refuseUpgrade.Take());
    EXPECT_FALSE(sc.refuseUpgrade.Take()); // a retry then succeeds
    EXPECT_EQ(sc.noAnnounce.remaining, -1);
    ASSERT_EQ(sc.ackDrops.size(), 1u);
    EXPECT_EQ(sc.ackDrops[0].loader, "ZN782");
    EXPECT_EQ(sc.ackDrops[0].fault.remaining, 1);
    EXPECT_TRUE(sc.wrongChecksum["MCU"].Active());
    EXPECT_EQ(sc.wrongSector, 9);
    EXPECT_EQ(sc.late["main.model"], 300);
    EXPECT_FALSE(sc.answers["main.build"].has_value());
    EXPECT_EQ(sc.lineEnd, "\n");

    const char* bad[] = {R"({"no_such_key": 1})",
                         R"({"model": 5})",
                         R"({"line_end": "x"})",
                         R"({"missing_sector_crcs": {"phase": "during"}})",
                         R"({"wrong_checksum": {"loader": "ZN782M", "sector": 112}})",
                         "[]"};
    for (const char* text : bad)
    {
        SimScenario s;
        error.clear();
        EXPECT_FALSE(s.Apply(nlohmann::json::parse(text), error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}
