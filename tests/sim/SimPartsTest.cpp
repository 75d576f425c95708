// Pieces of the simulated unit that need no pty: pacing arithmetic and the
// scenario reader.

#include "SimPacer.h"
#include "SimScenario.h"

#include <gtest/gtest.h>

TEST(SimPacer, HandsOutTenMillisecondSlicesAtTheRate)
{
    SimPacer pacer(11520);
    EXPECT_EQ(pacer.Allowed(0, 100000), 115u); // 10 ms worth
    pacer.Used(0, 115);
    EXPECT_EQ(pacer.Allowed(5, 100), 0u); // the line is busy for 115 / 11.52 ms
    EXPECT_NEAR(pacer.NextFreeMs(5), 115 * 1000.0 / 11520, 1e-9);
    EXPECT_EQ(pacer.Allowed(10, 100), 100u);

    // The line rate is given for 115200 bit/s; at 9600 bit/s a cable moves a twelfth.
    EXPECT_EQ(SimPacer::RateAt(11520, 115200), 11520);
    EXPECT_EQ(SimPacer::RateAt(11520, 9600), 960);
    EXPECT_EQ(SimPacer::RateAt(0, 9600), 0); // unpaced stays unpaced
    EXPECT_EQ(SimPacer::RateAt(11520, 0), 11520);

    SimPacer unpaced;
    EXPECT_EQ(unpaced.Allowed(0, 100000), 100000u);
    unpaced.Used(0, 100000);
    EXPECT_EQ(unpaced.NextFreeMs(0), 0);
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
