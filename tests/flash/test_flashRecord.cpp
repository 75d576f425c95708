// The service record through the real rxx4-flash against simulated units:
// one complete JSON line per unit's job after a normal job, a failed one
// among several units writing at once, and Ctrl+C; its conversion to CSV;
// and a record file that cannot be written.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "Sha256.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

using namespace rxx4test;

namespace
{

// Read in binary, so line ends arrive as they were written. A file that cannot be opened gives an
// empty string, which RecordLines reports through its check for the closing newline.
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every line of a record file: complete JSON with every field of a record.
std::vector<nlohmann::json> RecordLines(const std::string& path)
{
    const std::string text = Content(path);
    // The empty test comes first because back() must not be called on an empty string. The final
    // newline shows that the last record was written to its end.
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << "ends with a whole line";
    std::vector<nlohmann::json> lines = JsonLines(text);
    for (const nlohmann::json& line : lines)
    {
        EXPECT_TRUE(line.is_object()) << "not JSON: " << line;
        // Looking up a key in something that is not an object would throw, so a broken line is
        // reported once and the rest are still checked.
        if (!line.is_object())
            continue;
        // Only presence is required here, not a value: a field that does not apply is written as
        // null and must still be there. The tests check the values themselves.
        for (const char* key : {"record", "time", "duration_s", "program", "port", "serial",
                                "model", "build", "config", "recovery", "result", "status",
                                "reached", "main", "dsp", "video", "settings"})
            EXPECT_TRUE(line.contains(key)) << key << " missing in " << line;
        for (const char* module : {"main", "dsp", "video"})
            for (const char* key : {"before", "after", "result", "source", "file", "sha256"})
                EXPECT_TRUE(line[module].contains(key)) << module << "." << key;
        for (const char* key : {"read", "restored", "reset", "backup", "restored_from"})
            EXPECT_TRUE(line["settings"].contains(key)) << "settings." << key;
    }
    return lines;
}

// The expected hash is worked out from the file itself, so replacing an example image does not
// break the tests. A file that cannot be read is a failed check with its reason.
std::string FileSha256(const std::string& path)
{
    std::string hex;
    wxString why;
    EXPECT_TRUE(Sha256OfFile(wxString::FromUTF8(path.c_str()), 1ull << 30, hex, why)) << why;
    return hex;
}

} // namespace

TEST(FlashRecord, ANormalJobIsOneLineInTheDefaultRecordAndConvertsToCsv)
{
    // The volume is set to -17, away from the factory -20, so the unit holds an owner's setting
    // for the load to bring back.
    SimUnit unit({"--serial", "SN0042", "--set", "Main.Volume=-17"});
    ASSERT_TRUE(unit.IsRunning());
    const std::string image = ExampleImages() + "/R514_ZN782M_XM.s28";
    FlashProcess flash({"--port", unit.LinkPath(), "--mcu", image});
    // ASSERT, because without a finished job there is no record for the rest of the test to read.
    ASSERT_EQ(flash.Wait(), 0) << flash.Output() << flash.Errors();

    // Beside the settings backups, in the user's data folder.
    const std::string record = flash.Dir() + "/data/rxx4-loader/service-record.jsonl";
    const auto lines = RecordLines(record);
    ASSERT_EQ(lines.size(), 1u) << Content(record);
    const nlohmann::json& line = lines[0];
    EXPECT_EQ(line["port"], unit.LinkPath());
    EXPECT_EQ(line["serial"], "SN0042");
    EXPECT_EQ(line["model"], "R514");
    EXPECT_EQ(line["result"], "done");
    EXPECT_EQ(line["status"], 0);
    EXPECT_EQ(line["reached"], "loaded");
    // Only the name and the space after it are fixed; what follows may change without touching
    // this test.
    EXPECT_EQ(line["program"].get<std::string>().rfind("rxx4-flash ", 0), 0u);
    EXPECT_EQ(line["main"]["before"], "v1.40");
    EXPECT_EQ(line["main"]["result"], "Program OK");
    EXPECT_EQ(line["main"]["source"], "file");
    EXPECT_EQ(line["main"]["file"], image);
    EXPECT_EQ(line["main"]["sha256"], FileSha256(image));
    EXPECT_TRUE(line["dsp"]["source"].is_null());
    // The counts hang together through the 615 settings in all: if 612 were read, then 612 must be
    // restored and 615 - 612 = 3 reset. The exact number read is left open above 600.
    EXPECT_GT(line["settings"]["read"].get<int>(), 600);
    EXPECT_EQ(line["settings"]["restored"], line["settings"]["read"]);
    EXPECT_EQ(line["settings"]["reset"], 615 - line["settings"]["restored"].get<int>());
    // The backup's name begins with model and serial number, here as set with --serial; the time
    // stamp after them is not compared.
    EXPECT_NE(line["settings"]["backup"].get<std::string>().find("R514_SN0042_"),
              std::string::npos);
    EXPECT_NE(flash.Log().find("]: service record: " + record + "\n"), std::string::npos)
        << flash.Log();

    // A fragment an old crash left, then the CSV: header, one row, a note.
    {
        std::ofstream(record, std::ios::app) << "{\"time\":\"2026-";
    }
    std::string csv, err;
    ASSERT_EQ(RunFlash({"--record-csv", record}, &csv, &err), 0) << err;
    const size_t headerEnd = csv.find("\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << csv;
    const std::string header = csv.substr(0, headerEnd);
    // The commas are part of the search: they check the order of neighbouring columns and keep a
    // name from matching inside a longer one.
    for (const char* column : {"time,duration_s,program,port,serial,", "main_before,main_after,",
                               ",main_sha256,", ",dsp_slave_sha256,", ",settings_restored_from"})
        EXPECT_NE(header.find(column), std::string::npos) << column << " in " << header;
    // Two line ends are the header and the one good record. The fragment gives no row, only the
    // note on standard error, and the conversion still ends with status 0.
    EXPECT_EQ(Count(csv, "\r\n"), 2u) << csv;
    EXPECT_NE(csv.find(",SN0042,R514,"), std::string::npos) << csv;
    EXPECT_NE(err.find("line 2 skipped: ends inside a string"), std::string::npos) << err;
}

// All four workers append to one record file. Lines that ran into each other would fail
// RecordLines, and a lost or doubled one would show in the counts of lines and ports.
TEST(FlashRecord, SeveralUnitsWritingAtOnceGiveWholeLinesAndAFailedJobSaysSo)
{
    std::vector<std::unique_ptr<SimUnit>> units;
    for (int i = 0; i < 4; ++i)
    {
        std::vector<std::string> args = {"--serial", "U" + std::to_string(i)};
        if (i == 2)
            args.insert(args.end(), {"--drop-ack", "ZN782:100"});
        units.push_back(std::make_unique<SimUnit>(args));
        ASSERT_TRUE(units.back()->IsRunning());
    }
    const std::string image = ExampleImages() + "/ZN782.bin";
    // The relative name puts the record in the process's own folder, and --retries 0 lets the
    // dropped acknowledgement at index 2 fail the job at once.
    std::vector<std::string> args = {"--hx400", image, "--retries", "0", "--record", "shift.jsonl"};
    for (const auto& unit : units)
        args.insert(args.end(), {"--port", unit->LinkPath()});
    FlashProcess flash(args);
    EXPECT_EQ(flash.Wait(), 1) << flash.Output();

    const auto lines = RecordLines(flash.Dir() + "/shift.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    // A run of module files reads only the main version: the serial number
    // comes with a main load, so these lines name their units by port.
    std::set<std::string> ports;
    // The lines stand in the order in which the jobs ended, which is not fixed, so the failing
    // unit is recognised by its port and not by its place in the file.
    for (const nlohmann::json& line : lines)
    {
        const std::string port = line["port"];
        ports.insert(port);
        EXPECT_TRUE(line["serial"].is_null()) << line;
        const bool failing = port == units[2]->LinkPath();
        EXPECT_EQ(line["result"], failing ? "failed" : "done") << line;
        EXPECT_EQ(line["status"], failing ? 1 : 0);
        EXPECT_EQ(line["video"]["result"], failing ? "Program Error" : "Program OK");
        EXPECT_EQ(line["video"]["source"], "file");
        EXPECT_EQ(line["video"]["sha256"], FileSha256(image));
        // A failed image leaves the board's version unknown; a file's is unknown too.
        EXPECT_TRUE(line["video"]["after"].is_null());
        // Only a video image was given, so the main version must be the same before and after, on
        // the failed unit too.
        EXPECT_EQ(line["main"]["after"], line["main"]["before"]) << "main was not touched";
    }
    // With four lines, four different ports mean that each unit wrote exactly one.
    EXPECT_EQ(ports.size(), 4u);
}

TEST(FlashRecord, CtrlCIsRecordedAsInterruptedWithWhatTheJobReached)
{
    SimUnit unit({"--late", "Main.Upgrade=2000", "--serial", "SN7"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash({"--port", unit.LinkPath(), "--mcu", ExampleImages() + "/R514_ZN782M_XM.s28",
                        "--no-settings", "--record", "record.jsonl"});
    // The signal goes out only after the unit has accepted the upgrade request. Sent earlier, it
    // could stop the job before the main load and "stopped during main" would not be reached.
    ASSERT_TRUE(unit.WaitForEvent("upgrade_request", 20000, nullptr,
                                  [](const SimUnit::Event& e) { return e["accepted"] == true; }));
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(20000), 5) << flash.Output();

    const auto lines = RecordLines(flash.Dir() + "/record.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["result"], "interrupted");
    EXPECT_EQ(lines[0]["status"], 5);
    EXPECT_EQ(lines[0]["reached"], "stopped during main");
    EXPECT_EQ(lines[0]["main"]["result"], "Stopped");
    // After a stopped load the version on the board is not known, so it is null and not the old
    // one. The settings count is null because --no-settings leaves them unread.
    EXPECT_TRUE(lines[0]["main"]["after"].is_null());
    EXPECT_TRUE(lines[0]["settings"]["read"].is_null());
}

TEST(FlashRecord, UnusableRecordFilesAndConversionsEndWithUsageBeforeAnyUnit)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    // Each error is a fragment searched for anywhere in standard error. The first two end at the
    // colon, before the system's own reason.
    const struct
    {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        // A folder cannot take lines: refused before the port opens.
        {{"--port", unit.LinkPath(), "--record", "/tmp"}, "--record /tmp: cannot write it: "},
        {{"--record-csv", "/nonexistent/record.jsonl"},
         "--record-csv /nonexistent/record.jsonl: cannot read it: "},
        {{"--record-csv", "r.jsonl", "--port", unit.LinkPath()},
         "--record-csv converts a record file and ends"},
    };
    // One unit serves all the cases, so the single check after the loop covers every one of them.
    // Each args needs two entries, as the message prints args[1].
    for (const auto& c : cases)
    {
        std::string out, err;
        EXPECT_EQ(RunFlash(c.args, &out, &err), 2) << c.args[1];
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
    EXPECT_TRUE(unit.EventsNamed("command").empty()) << "nothing reached the unit";
}

// A unit that does not answer ends the run with status 3, apart from the 1 of a failed load. The
// record file is opened all the same but stays empty, as there was no job on a unit to describe.
TEST(FlashRecord, AJobThatFindsNoUnitWritesNoLine)
{
    SimUnit unit({"--silent"});
    ASSERT_TRUE(unit.IsRunning());
    FlashProcess flash({"--port", unit.LinkPath(), "--record", "record.jsonl"});
    EXPECT_EQ(flash.Wait(), 3) << flash.Output();
    EXPECT_EQ(Content(flash.Dir() + "/record.jsonl"), "") << "made empty, nothing written";
}
