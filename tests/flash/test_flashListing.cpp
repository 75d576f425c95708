// Listings and searches over three units: --list (with --detect what answers
// on each, all probed at once), --serial picking one unit among the ports
// (none matching, two matching), and --dry-run, which sends nothing that
// changes a unit.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "JsonSchema.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

using namespace rxx4test;
using nlohmann::json;

namespace
{

// Every line of a --json output against the installed schema file: "" when all follow it.
std::string SchemaFaults(const std::string& output)
{
    // Static, so the schema file is read once, at the first call, and serves every later check in
    // the process.
    static const JsonSchema schema(RXX4_FLASH_SCHEMA_PATH);
    // An unreadable schema comes back as fault text, so callers that expect "" fail instead of
    // passing without a check.
    if (!schema.Loaded())
        return "the schema file cannot be read";
    // Faults are gathered from all lines, one per row, so one failed check shows them together.
    // Output without any line also gives "", so this result alone does not show that something was
    // printed.
    std::string faults;
    for (const json& line : JsonLines(output))
    {
        const std::string fault = schema.Fault(line);
        if (!fault.empty())
            faults += fault + "\n";
    }
    return faults;
}

// The lines of a --json output whose "event" equals name, in the order printed; tests index the
// result by position, so that order counts.
std::vector<json> Events(const std::string& output, const std::string& name)
{
    std::vector<json> found;
    // value() throws on JSON that is not an object, hence the is_object() test before it. An
    // object without "event" yields "" and is passed over.
    for (const json& line : JsonLines(output))
        if (line.is_object() && line.value("event", "") == name)
            found.push_back(line);
    return found;
}

// What a unit's event log shows of anything that changes it: a loader, an
// image, a setting written, a new configuration word, the boot ROM's program.
std::vector<std::string> Changes(const SimUnit& unit)
{
    // Plain queries are logged as "command", which is not in this set: a unit that was only asked
    // things counts as unchanged.
    static const std::set<std::string> changing = {
        "loader_received", "loader",       "block",       "sector_map",      "sector",
        "dsp_image",       "checksum",     "setting",     "upgrade_request", "config",
        "settings_reset",  "rom_id_check", "rom_download"};
    std::vector<std::string> found;
    // Each match is kept as its whole JSON text, so that a failing test can print what was done to
    // the unit.
    for (const json& event : unit.Events())
        if (changing.count(event.value("event", "")))
            found.push_back(event.dump());
    return found;
}

// Starts one simulated unit per argument list, in the order given, so units[i] belongs to args[i].
// The pointers keep each SimUnit at its address while the vector grows.
std::vector<std::unique_ptr<SimUnit>> ThreeUnits(const std::vector<std::vector<std::string>>& args)
{
    std::vector<std::unique_ptr<SimUnit>> units;
    for (const auto& a : args)
    {
        units.push_back(std::make_unique<SimUnit>(a));
        // EXPECT rather than ASSERT: an ASSERT returns without a value, which a function with a
        // result does not allow. A unit that failed to start stays in the list, and the indexes
        // still fit.
        EXPECT_TRUE(units.back()->IsRunning());
    }
    return units;
}

} // namespace

TEST(FlashListing, ListsEveryPortAndWithDetectWhatAnswersOnEachAtOnce)
{
    auto units = ThreeUnits({{"--serial", "1001"}, {"--serial", "1002"}, {"--recovery"}});
    // A path inside the first unit's own folder, where nothing of that name was made, so opening
    // it fails on any machine.
    const std::string missing = units[0]->Dir() + "/no-such-port";
    const std::vector<std::string> ports = {units[0]->LinkPath(), units[1]->LinkPath(),
                                            units[2]->LinkPath(), missing};

    // The system's list (here RXX4_PORTS) with a network port: nothing is opened.
    {
        // Colons separate the ports in RXX4_PORTS, yet the network address has colons of its own.
        // Three listed ports, not more, show that it was kept in one piece.
        FlashProcess flash({"--list", "--json"},
                           {{"RXX4_PORTS", ports[0] + ":" + ports[1] + ":rfc2217://127.0.0.1:9"}});
        EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Errors();
        EXPECT_EQ(SchemaFaults(flash.Output()), "");
        const auto listed = Events(flash.Output(), "port_listed");
        ASSERT_EQ(listed.size(), 3u) << flash.Output();
        EXPECT_EQ(listed[0]["port"], ports[0]);
        EXPECT_EQ(listed[0]["kind"], "device");
        EXPECT_TRUE(listed[0]["usb"].is_null()); // a pseudo-terminal is no USB device
        // Without --detect the key is absent altogether, not null as "usb" is.
        EXPECT_FALSE(listed[0].contains("answer"));
        EXPECT_EQ(listed[2]["kind"], "network");
        EXPECT_EQ(JsonLines(flash.Output()).back()["event"], "summary");
        // No "command" event on any unit: listing the ports asked them nothing.
        for (const auto& unit : units)
            EXPECT_TRUE(unit->EventsNamed("command").empty());
    }

    // --detect: every port at once.
    std::vector<std::string> args = {"--list", "--detect", "--json"};
    // The checks below rely on the rows coming in this order: listed[i] describes ports[i].
    for (const std::string& port : ports)
        args.insert(args.end(), {"--port", port});
    FlashProcess flash(args);
    // Status 0 although one port cannot be opened and another unit is in recovery mode. The run
    // further down, with the missing port alone, ends with 3.
    EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Errors();
    EXPECT_EQ(SchemaFaults(flash.Output()), "");
    const auto listed = Events(flash.Output(), "port_listed");
    ASSERT_EQ(listed.size(), 4u) << flash.Output();
    EXPECT_EQ(listed[0]["answer"], "unit");
    EXPECT_EQ(listed[0]["unit"]["serial"], "1001");
    EXPECT_EQ(listed[1]["unit"]["serial"], "1002");
    EXPECT_TRUE(listed[1]["unit"]["model"].is_string());
    EXPECT_TRUE(listed[1]["unit"]["versions"]["dsp"].is_string());
    EXPECT_TRUE(listed[1]["unit"]["boards"]["video"].is_string());
    EXPECT_EQ(listed[2]["answer"], "recovery");
    EXPECT_EQ(listed[3]["answer"], "port_error");
    EXPECT_NE(listed[3]["text"].get<std::string>().find("no such file"), std::string::npos);
    // At once: the second unit was asked before the first one's boards had
    // woken (about ten seconds after its first query).
    const std::string log = flash.Log();
    // Probed one after the other, the log would hold 1001's serial number, then its DSP version,
    // and only then 1002's serial number, making secondAsked the larger position.
    const size_t secondAsked = log.find(ports[1] + ": serial number: 1002");
    const size_t firstBoards = log.find(ports[0] + ": DSP version");
    ASSERT_NE(secondAsked, std::string::npos) << log;
    // Needed before the comparison: npos is the largest size_t, so a missing DSP line would let
    // the "less than" pass.
    ASSERT_NE(firstBoards, std::string::npos) << log;
    EXPECT_LT(secondAsked, firstBoards) << log;
    for (const auto& unit : units)
        EXPECT_TRUE(Changes(*unit).empty());

    // Without a unit anywhere: "no unit found".
    std::string out;
    EXPECT_EQ(RunFlash({"--list", "--detect", "--port", missing}, &out), 3) << out;
    EXPECT_NE(out.find(missing + "  no USB details"), std::string::npos) << out;
    EXPECT_NE(out.find("  cannot open the port: "), std::string::npos) << out;
}

TEST(FlashListing, SerialPicksTheOneUnitWithItAmongThePorts)
{
    auto units = ThreeUnits({{"--serial", "1001"}, {"--serial", "1002"}, {"--serial", "1003"}});
    std::vector<std::string> ports;
    for (const auto& unit : units)
        ports.push_back(unit->LinkPath());

    // Given ports: only the matching unit is loaded.
    {
        // The file is named outright, so whether it is loaded does not hang on the unit's version;
        // the serial number alone decides which unit gets it.
        std::vector<std::string> args = {"--serial", "1002", "--json", "--hx400",
                                         ExampleImages() + "/ZN782.bin"};
        for (const std::string& port : ports)
            args.insert(args.end(), {"--port", port});
        FlashProcess flash(args);
        EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();
        const json summary = JsonLines(flash.Output()).back();
        // Ports that were searched but did not match get no row when one unit does match.
        ASSERT_EQ(summary["units"].size(), 1u) << flash.Output();
        EXPECT_EQ(summary["units"][0]["port"], ports[1]);
        EXPECT_EQ(units[1]->EventsNamed("checksum").size(), 1u);
        EXPECT_TRUE(Changes(*units[0]).empty());
        EXPECT_TRUE(Changes(*units[2]).empty());
    }
    // Every port the program searches (RXX4_PORTS): --detect on the match.
    {
        // No --port here, so the ports to search come from the environment.
        FlashProcess flash({"--serial", "1003", "--detect", "--json"},
                           {{"RXX4_PORTS", ports[0] + ":" + ports[1] + ":" + ports[2]}});
        EXPECT_EQ(flash.Wait(), 0) << flash.Output() << flash.Log();
        const auto detected = Events(flash.Output(), "detected");
        ASSERT_EQ(detected.size(), 1u) << flash.Output();
        EXPECT_EQ(detected[0]["port"], ports[2]);
        EXPECT_EQ(detected[0]["serial"], "1003");
    }
    // None matching: no unit found, a row for each port.
    {
        std::vector<std::string> args = {"--serial", "9999", "--detect"};
        for (const std::string& port : ports)
            args.insert(args.end(), {"--port", port});
        std::string out;
        EXPECT_EQ(RunFlash(args, &out), 3) << out;
        EXPECT_NE(out.find("no unit found with serial 9999"), std::string::npos) << out;
        // The row tells what was found instead of the wanted serial number, so the user can see
        // which unit is on which port.
        EXPECT_NE(out.find("  " + ports[0] + "  status 3  a unit with serial 1001"),
                  std::string::npos)
            << out;
    }
}

TEST(FlashListing, SerialOnTwoPortsIsAnErrorNamingBoth)
{
    auto units = ThreeUnits({{"--serial", "7"}, {"--serial", "8"}, {"--serial", "7"}});
    // With one match this would load the DSP; the doubled serial number has to stop the run before
    // that.
    std::vector<std::string> args = {"--serial", "7", "--modules", "dsp"};
    for (const auto& unit : units)
        args.insert(args.end(), {"--port", unit->LinkPath()});
    std::string out, err;
    // Status 2, not the 3 of "no unit found": units did answer, but the choice between them is not
    // made for the user.
    EXPECT_EQ(RunFlash(args, &out, &err), 2) << out << err;
    // The ports are named in the order they were given; the unit with serial 8 between them is not
    // counted.
    EXPECT_NE(err.find("serial 7 answers on 2 ports, " + units[0]->LinkPath() + " and " +
                       units[2]->LinkPath()),
              std::string::npos)
        << err;
    // Neither of the two matching units is loaded, not even the first.
    for (const auto& unit : units)
        EXPECT_TRUE(Changes(*unit).empty());
}

TEST(FlashDryRun, TellsWhatWouldBeLoadedAndWhyAndChangesNothing)
{
    struct Road
    {
        const char* name;
        std::vector<std::string> sim;
        std::vector<std::string> args; // {I}: the images' folder
        // Anything but 0 means the run is refused, and then no plan is expected at all.
        int status;
        // In the order of the plan's rows, since the comparison below is of whole vectors.
        std::vector<std::pair<std::string, std::string>> modules; // module, reason (load)
    };
    // In the first road only the main version, v1.00, is below the built-in one; the 9.99 versions
    // keep DSP and video out of the loads. The named modules give "named" as their reason, not a
    // comparison of versions.
    const std::vector<Road> roads = {
        {"older firmware: the version rule",
         {"--main-version", "v1.00", "--dsp-version", "v9.99b", "--video-version", "v9.99"},
         {},
         0,
         {{"main", "newer"}}},
        {"named modules",
         {},
         {"--modules", "dsp,video"},
         0,
         {{"dsp", "named"}, {"video", "named"}}},
        {"a module file", {}, {"--mcu", "{I}/R514_ZN782M_XM.s28"}, 0, {{"main", "file"}}},
        {"recovery mode with a build",
         {"--recovery"},
         {"--build", "R544_ZN782M_XM"},
         0,
         {{"main", "recovery_build"}}},
        {"recovery mode without a build: refused as a real run is", {"--recovery"}, {}, 2, {}},
    };
    for (const Road& road : roads)
    {
        // Adds the road's name to each failure message. An ASSERT that fails still ends the whole
        // test, not just this road.
        SCOPED_TRACE(road.name);
        SimUnit unit(road.sim);
        ASSERT_TRUE(unit.IsRunning());
        std::vector<std::string> args = {"--dry-run", "--json", "--port", unit.LinkPath()};
        // rfind with position 0 matches only at the start. "{I}/R514_ZN782M_XM.s28" loses its
        // first three characters and becomes the images' folder followed by "/R514_ZN782M_XM.s28";
        // other arguments pass unchanged.
        for (std::string arg : road.args)
            args.push_back(arg.rfind("{I}", 0) == 0 ? ExampleImages() + arg.substr(3) : arg);
        FlashProcess flash(args);
        EXPECT_EQ(flash.Wait(), road.status) << flash.Output() << flash.Errors();
        EXPECT_EQ(SchemaFaults(flash.Output()), "");
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty vector.
        EXPECT_TRUE(Changes(unit).empty()) << Changes(unit).front();
        // No settings were read, so no backup was written.
        EXPECT_FALSE(std::filesystem::exists(flash.Dir() + "/data/rxx4-loader"));
        const auto plans = Events(flash.Output(), "plan");
        // A refused run has no plan to compare, and the checks of the summary are skipped with it.
        if (road.status != 0)
        {
            EXPECT_TRUE(plans.empty());
            continue;
        }
        ASSERT_EQ(plans.size(), 1u) << flash.Output();
        std::vector<std::pair<std::string, std::string>> loads;
        // A row with "load" false is a module the plan leaves alone; only those to be loaded are
        // compared with the road.
        for (const json& row : plans[0]["modules"])
            if (row["load"].get<bool>())
                loads.emplace_back(row["module"], row["reason"]);
        EXPECT_EQ(loads, road.modules) << plans[0].dump();
        const json summary = JsonLines(flash.Output()).back();
        EXPECT_EQ(summary["units"][0]["reached"].get<std::string>().rfind("dry run: ", 0), 0u);
        // A unit in recovery mode stays in its boot ROM, and the summary says so.
        const bool recovery = !road.sim.empty() && road.sim[0] == "--recovery";
        // Only the beginning of the text is compared. The mode is read from the first simulator
        // argument, so a recovery road must put "--recovery" first.
        EXPECT_EQ(summary["units"][0]["left"].get<std::string>().rfind(
                      recovery ? "left in its boot ROM" : "not touched", 0),
                  0u);
    }

    // The plain form says why in words.
    SimUnit unit({"--main-version", "v1.00"});
    ASSERT_TRUE(unit.IsRunning());
    std::string out;
    // Without --no-settings, so the plan has to mention the settings as well.
    EXPECT_EQ(RunFlash({"--dry-run", "--port", unit.LinkPath()}, &out), 0) << out;
    // The text stops at the "v", so a new built-in version does not break the test.
    EXPECT_NE(out.find(": main: would load the built-in v"), std::string::npos) << out;
    EXPECT_NE(out.find("(newer than the unit's v1.00)"), std::string::npos) << out;
    EXPECT_NE(out.find("settings: saved before the main load"), std::string::npos) << out;
    // Saving the settings and loading were both announced, and still nothing on the unit changed.
    EXPECT_TRUE(Changes(unit).empty());
}
