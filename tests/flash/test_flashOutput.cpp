// What rxx4-flash prints: the JSON lines against their schema, and the
// progress line redrawn on a terminal.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "JsonSchema.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>

using namespace rxx4test;
using nlohmann::json;

namespace
{

// The schema file that is installed with the program.
const JsonSchema& Schema()
{
    // Read on the first call and then shared by all the tests of the process.
    static const JsonSchema schema(RXX4_FLASH_SCHEMA_PATH);
    return schema;
}

// What is wrong with one line against the schema file ("" when nothing).
std::string SchemaFault(const json& line)
{
    // A schema that cannot be read counts as a fault of the line, so the tests that expect "" fail
    // instead of passing unchecked.
    if (!Schema().Loaded())
        return "the schema file " RXX4_FLASH_SCHEMA_PATH " cannot be read";
    return Schema().Fault(line);
}

} // namespace

TEST(FlashJson, EveryLineFollowsTheSchemaThroughALoad)
{
    // The load has to last long enough for at least two progress lines, or there would be no
    // spacing to measure further down.
    SimUnit unit({"--ack-delay-ms", "3"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash(
        {"--json", "--port", unit.LinkPath(), "--mcu", ExampleImages() + "/R514_ZN782M_XM.s28"});
    ASSERT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();

    const std::vector<json> lines = JsonLines(flash.Output());
    ASSERT_FALSE(lines.empty());
    // A multiset keeps repeats, so count() tells how often an event was printed and not just
    // whether it was.
    std::multiset<std::string> events;
    for (const json& line : lines)
    {
        EXPECT_EQ(SchemaFault(line), "");
        // value() throws on anything but an object. A line of another kind is left to the schema
        // check above.
        if (line.is_object())
            events.insert(line.value("event", ""));
    }
    EXPECT_EQ(events.count("module_started"), 1u);
    EXPECT_EQ(events.count("result"), 1u);
    EXPECT_EQ(lines.back()["event"], "summary");
    EXPECT_EQ(lines.back()["status"], 0);
    EXPECT_EQ(lines.back()["units"][0]["modules"]["main"], "Program OK");
    EXPECT_EQ(lines.back()["units"][0]["modules"]["settings"], "615 of 615");
    // 0 means that every setting was written back after the load. Without a load the field is
    // null, as the --detect test below expects.
    EXPECT_EQ(lines.back()["units"][0]["settings_reset"], 0);
    EXPECT_EQ(lines.back()["units"][0]["settings_total"], 615);

    // Progress at most four times a second, plus the end of the module once.
    ASSERT_GE(events.count("progress"), 2u);
    std::vector<double> times;
    // The line at 100 percent is left out because the end of the module is reported at once,
    // however short the time since the last line. Characters 17 to 22 of the time are the seconds:
    // "2026-01-01T00:00:00.000Z" gives "00.000".
    for (const json& line : lines)
        if (line.is_object() && line["event"] == "progress" && line["percent"] != 100)
            times.push_back(std::stod(line["time"].get<std::string>().substr(17, 6)));
    for (size_t i = 1; i < times.size(); ++i)
    {
        // Only the seconds are compared, so a new minute makes the gap negative: from 59.900 to
        // 0.150 is -59.75, and adding 60 gives 0.25.
        double gap = times[i] - times[i - 1];
        if (gap < 0)
            gap += 60;
        // Four lines a second are 0.25 s apart; 0.24 leaves 10 ms of play in the printed times.
        EXPECT_GE(gap, 0.24) << "progress lines " << i - 1 << " and " << i;
    }
}

TEST(FlashJson, DetectedTextFromTheUnitIsEscaped)
{
    // A serial number with a quote, a control byte and a Latin-1 letter.
    SimUnit unit({"--serial", "S\"N\x01\xe9", "--model", "R544"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash({"--json", "--detect", "--port", unit.LinkPath()});
    ASSERT_EQ(flash.Wait(), 0) << flash.Output();
    std::vector<json> lines = JsonLines(flash.Output());
    ASSERT_EQ(lines.size(), 3u) << flash.Output();
    for (const json& line : lines)
        EXPECT_EQ(SchemaFault(line), "");
    EXPECT_EQ(lines[0]["event"], "start");
    // With the start line removed, index 0 is the detected event and index 1 the summary.
    lines.erase(lines.begin());
    EXPECT_EQ(lines[0]["event"], "detected");
    EXPECT_EQ(lines[0]["model"], "R544");
    // The unit's single Latin-1 byte E9 comes out as the two UTF-8 bytes C3 A9, since JSON text
    // must be UTF-8. The quote and the control byte are back to themselves after parsing.
    EXPECT_EQ(lines[0]["serial"], "S\"N\x01\xc3\xa9");
    EXPECT_EQ(lines[0]["build"], "R544_ZN782M_XM");
    EXPECT_EQ(lines[0]["config"], "00000000");
    EXPECT_EQ(lines[0]["versions"]["main"], "v1.40");
    EXPECT_EQ(lines[1]["event"], "summary");
    EXPECT_EQ(lines[1]["units"][0]["reached"], "detected");
    // Null, not 0: nothing was loaded, so there was no reset to count.
    EXPECT_EQ(lines[1]["units"][0]["settings_reset"], nullptr);
}

TEST(FlashTerminal, ProgressLineIsRedrawnInPlace)
{
    SimUnit unit({"--line-rate", "230400"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash({"--port", unit.LinkPath(), "--hx400", ExampleImages() + "/ZN782.bin"}, {},
                       true);
    ASSERT_EQ(flash.Wait(), 0) << flash.Output();
    const std::string out = flash.Output();
    // The line is rewritten after a carriage return and a clear to its end,
    // several times, with the port, the module and the percent.
    EXPECT_GE(Count(out, "\r\x1b[K" + unit.LinkPath() + "  video "), 3u) << out;
    // The rate is part of the row only where the terminal is wide enough for it.
    EXPECT_NE(out.find("kB/s"), std::string::npos) << out;
    EXPECT_NE(out.find("video: Program OK"), std::string::npos) << out;
}

// Every road's JSON lines against the installed schema file, and what each
// road must say that the screen says too.
TEST(FlashJson, EveryEventOnEveryRoadFollowsTheSchemaFile)
{
    // Each road runs against a simulated unit of its own, started with sim. args follow the common
    // --json and --port, and check gets all the printed lines once the exit status and the schema
    // have been tested.
    struct Road
    {
        const char* name;
        std::vector<std::string> sim;
        std::vector<std::string> args; // {L}: the unit's link, {I}: the images' folder
        int status;
        std::function<void(const std::vector<json>&)> check;
    };
    // Returns copies, in the order printed. The checks take .at(0) of the result, which throws
    // when the event is absent and so fails the test instead of reading past the end.
    auto only = [](const std::vector<json>& lines, const std::string& event)
    {
        std::vector<json> found;
        for (const json& line : lines)
            if (line.is_object() && line.value("event", "") == event)
                found.push_back(line);
        return found;
    };
    const std::vector<Road> roads = {
        {"a file load reads only the model and the main version",
         {"--config", "12345678"},
         {"--mcu", "{I}/R514_ZN782M_XM.s28", "--no-settings"},
         0,
         [&](const std::vector<json>& lines)
         {
             const json detected = only(lines, "detected").at(0);
             EXPECT_EQ(detected["model"], "R514");
             EXPECT_EQ(detected["versions"]["main"], "v1.40");
             // A file load does not ask the unit for these, and an unread value is given as null
             // rather than left out or empty.
             for (const char* unread : {"serial", "build", "config"})
                 EXPECT_TRUE(detected[unread].is_null()) << unread;
             EXPECT_TRUE(detected["versions"]["dsp"].is_null());
             const json started = only(lines, "module_started").at(0);
             EXPECT_EQ(started["source"], "file");
             EXPECT_TRUE(started["version"].is_null());
             EXPECT_EQ(started["bytes"], 196608);
             // No settings kept: every one is at its factory value.
             EXPECT_EQ(lines.back()["units"][0]["settings_reset"], 615);
         }},
        {"a built-in video image, retried after a checksum error",
         {"--model", "R514", "--build", "R514_ZN782_XM", "--wrong-checksum", "ZN782"},
         {"--modules", "video", "--retries", "1", "--no-settings"},
         1,
         [&](const std::vector<json>& lines)
         {
             // One retry is allowed and the checksum is wrong again, so the road ends with status
             // 1 after a single retry line with attempt 1. Unlike an image from a file, a built-in
             // one has a known version.
             const json started = only(lines, "module_started").at(0);
             EXPECT_EQ(started["source"], "built-in");
             EXPECT_TRUE(started["version"].is_string());
             EXPECT_EQ(started["bytes"], 524288);
             const json retry = only(lines, "retry").at(0);
             EXPECT_EQ(retry["cause"], "Checksum Error");
             EXPECT_EQ(retry["attempt"], 1);
         }},
        {"missing settings accepted: a note, and the summary counts the reset",
         {"--no-answer", "Zone2"},
         {"--mcu", "{I}/R514_ZN782M_XM.s28", "--accept-settings-loss"},
         0,
         [&](const std::vector<json>& lines)
         {
             std::string loss;
             for (const json& note : only(lines, "note"))
                 if (note["text"].get<std::string>().find("could not be read") != std::string::npos)
                     loss = note["text"];
             // ASSERT leaves only this lambda, not the test, but it keeps stoi below from throwing
             // on an empty string.
             ASSERT_FALSE(loss.empty());
             EXPECT_NE(loss.find("loading anyway"), std::string::npos) << loss;
             // The note begins with the number, and stoi stops at the first character that is not
             // a digit: a text starting "12 settings" would give 12.
             const int missing = std::stoi(loss);
             const json unit = lines.back()["units"][0];
             EXPECT_GT(missing, 0);
             // What could not be read cannot be written back, so exactly these settings stay at
             // their factory values.
             EXPECT_EQ(unit["settings_reset"], missing) << unit.dump();
         }},
        {"nothing newer: a note",
         {"--main-version", "v9.99", "--dsp-version", "v9.99b", "--video-version", "v9.99"},
         {"--no-settings"},
         0,
         [&](const std::vector<json>& lines)
         {
             // The unit reports versions above the built-in ones, so no module is due. That is a
             // success with status 0, and the note is the only sign of why nothing was loaded.
             ASSERT_EQ(only(lines, "note").size(), 1u);
             EXPECT_NE(only(lines, "note")[0]["text"].get<std::string>().find("nothing to load"),
                       std::string::npos);
         }},
        {"recovery mode tells nothing but that",
         {"--recovery"},
         {"--detect"},
         0,
         [&](const std::vector<json>& lines)
         {
             const json detected = only(lines, "detected").at(0);
             EXPECT_EQ(detected["recovery"], true);
             EXPECT_TRUE(detected["model"].is_null());
             EXPECT_TRUE(detected["versions"]["main"].is_null());
         }},
    };
    for (const Road& road : roads)
    {
        // Adds the road's name to every failure below, as the checks themselves don't say which
        // road they belong to.
        SCOPED_TRACE(road.name);
        SimUnit unit(road.sim);
        ASSERT_TRUE(unit.IsRunning());
        std::vector<std::string> args = {"--json", "--port", unit.LinkPath()};
        for (std::string arg : road.args)
        {
            // Only a leading {I} is replaced: "{I}/R514_ZN782M_XM.s28" becomes the images' folder
            // followed by "/R514_ZN782M_XM.s28".
            if (arg.rfind("{I}", 0) == 0)
                arg = ExampleImages() + arg.substr(3);
            args.push_back(arg);
        }
        FlashProcess flash(args);
        EXPECT_EQ(flash.Wait(), road.status) << flash.Output() << flash.Log();
        const std::vector<json> lines = JsonLines(flash.Output());
        // Start, at least one event of the road and the summary. The checks below use front() and
        // back(), which need lines to be there.
        ASSERT_GE(lines.size(), 3u) << flash.Output();
        for (const json& line : lines)
            EXPECT_EQ(SchemaFault(line), "");
        EXPECT_EQ(lines.front()["event"], "start");
        // The number of the output format: when the program's number changes, this line has to
        // follow.
        EXPECT_EQ(lines.front()["schema"], 2);
        EXPECT_EQ(lines.back()["event"], "summary");
        road.check(lines);
    }
}

// The schema file is strict: a field or an event it does not name fails.
TEST(FlashJson, SchemaFileRefusesWhatItDoesNotName)
{
    // Each text breaks one rule: an unknown event, an extra field, a percent above 100, a time
    // that is not a timestamp, and a config of four digits where the unit's has eight.
    const std::vector<std::string> refused = {
        R"({"event":"made_up","time":"2026-01-01T00:00:00.000Z"})",
        R"({"event":"note","time":"2026-01-01T00:00:00.000Z","text":"x","extra":1})",
        R"({"event":"progress","port":"p","time":"2026-01-01T00:00:00.000Z","module":"main","percent":101})",
        R"({"event":"detected","port":"p","time":"yesterday","recovery":false,"model":null,"serial":null,"build":null,"config":null,"versions":{"main":null,"dsp":null,"video":null}})",
        R"({"event":"detected","port":"p","time":"2026-01-01T00:00:00.000Z","recovery":false,"model":null,"serial":null,"build":null,"config":"1234","versions":{"main":null,"dsp":null,"video":null}})",
    };
    for (const std::string& text : refused)
        EXPECT_NE(SchemaFault(json::parse(text)), "") << text;
    // The counter-check: a correct line passes. Without it, a schema that could not be read would
    // look like one that refuses all of the texts above.
    EXPECT_EQ(SchemaFault(json::parse(
                  R"({"event":"note","time":"2026-01-01T00:00:00.000Z","text":"stop requested"})")),
              "");
}
