// What rxx4-flash prints: the JSON lines against their schema, and the
// progress line redrawn on a terminal.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

using namespace rxx4test;
using nlohmann::json;

namespace
{

// Checks one line against the schema of its event; returns what is wrong ("" when nothing).
std::string SchemaFault(const json& line)
{
    static const std::regex time(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
    static const std::map<std::string, std::map<std::string, json::value_t>> fields = {
        {"detected",
         {{"model", json::value_t::string},
          {"serial", json::value_t::string},
          {"build", json::value_t::string},
          {"config", json::value_t::string},
          {"recovery", json::value_t::boolean},
          {"versions", json::value_t::object}}},
        {"module_started", {{"module", json::value_t::string}}},
        {"progress",
         {{"module", json::value_t::string}, {"percent", json::value_t::number_unsigned}}},
        {"retry",
         {{"module", json::value_t::string},
          {"attempt", json::value_t::number_unsigned},
          {"after", json::value_t::string}}},
        {"result",
         {{"module", json::value_t::string},
          {"result", json::value_t::string},
          {"loaded", json::value_t::boolean}}},
        {"summary", {{"status", json::value_t::number_unsigned}, {"units", json::value_t::array}}},
    };
    if (!line.is_object())
        return "not a JSON object: " + line.dump();
    if (!line.contains("event") || !line["event"].is_string())
        return "no event: " + line.dump();
    const std::string event = line["event"];
    const auto known = fields.find(event);
    if (known == fields.end())
        return "unknown event: " + event;
    if (!line.contains("time") || !line["time"].is_string() ||
        !std::regex_match(line["time"].get<std::string>(), time))
        return "bad time: " + line.dump();
    if (event != "summary" && !(line.contains("port") && line["port"].is_string()))
        return "no port: " + line.dump();
    for (const auto& [name, type] : known->second)
        if (!line.contains(name) || line[name].type() != type)
            return "field " + name + " missing or of another type: " + line.dump();
    if (event == "progress" && line["percent"].get<int>() > 100)
        return "percent over 100: " + line.dump();
    if (event == "summary")
        for (const json& unit : line["units"])
            if (!unit["port"].is_string() || !unit["status"].is_number_unsigned() ||
                !unit["reached"].is_string() || !unit["modules"].is_object())
                return "bad summary row: " + unit.dump();
    return std::string();
}

} // namespace

TEST(FlashJson, EveryLineFollowsTheSchemaThroughALoad)
{
    SimUnit unit({"--ack-delay-ms", "3"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash(
        {"--json", "--port", unit.LinkPath(), "--mcu", ExampleImages() + "/R514_ZN782M_XM.s28"});
    ASSERT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();

    const std::vector<json> lines = JsonLines(flash.Output());
    ASSERT_FALSE(lines.empty());
    std::multiset<std::string> events;
    for (const json& line : lines)
    {
        EXPECT_EQ(SchemaFault(line), "");
        if (line.is_object())
            events.insert(line.value("event", ""));
    }
    EXPECT_EQ(events.count("module_started"), 1u);
    EXPECT_EQ(events.count("result"), 1u);
    EXPECT_EQ(lines.back()["event"], "summary");
    EXPECT_EQ(lines.back()["status"], 0);
    EXPECT_EQ(lines.back()["units"][0]["modules"]["main"], "Program OK");
    EXPECT_EQ(lines.back()["units"][0]["modules"]["settings"], "615 of 615");

    // Progress at most four times a second, plus the end of the module once.
    ASSERT_GE(events.count("progress"), 2u);
    std::vector<double> times;
    for (const json& line : lines)
        if (line.is_object() && line["event"] == "progress" && line["percent"] != 100)
            times.push_back(std::stod(line["time"].get<std::string>().substr(17, 6)));
    for (size_t i = 1; i < times.size(); ++i)
    {
        double gap = times[i] - times[i - 1];
        if (gap < 0)
            gap += 60;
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
    const std::vector<json> lines = JsonLines(flash.Output());
    ASSERT_EQ(lines.size(), 2u) << flash.Output();
    EXPECT_EQ(SchemaFault(lines[0]), "");
    EXPECT_EQ(lines[0]["event"], "detected");
    EXPECT_EQ(lines[0]["model"], "R544");
    EXPECT_EQ(lines[0]["serial"], "S\"N\x01\xc3\xa9");
    EXPECT_EQ(lines[0]["build"], "R544_ZN782M_XM");
    EXPECT_EQ(lines[0]["config"], "00000000");
    EXPECT_EQ(lines[0]["versions"]["main"], "v1.40");
    EXPECT_EQ(lines[1]["event"], "summary");
    EXPECT_EQ(lines[1]["units"][0]["reached"], "detected");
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
    EXPECT_NE(out.find("kB/s"), std::string::npos) << out;
    EXPECT_NE(out.find("video: Program OK"), std::string::npos) << out;
}
