// The service record's line from a job's setup (checked with an independent
// JSON reader), the strict reader that flattens lines for the CSV, and the
// CSV conversion with its quoting and the lines it skips.
#include "ServiceRecord.h"

#include "CUpgradeSetup.h"
#include "LoadResults.h"
#include "RecordJson.h"
#include "ServiceRecordCsv.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace
{

// A unit read as an R514 that had its main and DSP firmware loaded from the
// built-in images; its settings read, written back and all confirmed.
void FillLoadedUnit(CUpgradeSetup& setup)
{
    setup.m_portName = "/dev/ttyUSB0";
    // The quote makes JSON escaping part of every test that parses this unit's line.
    setup.m_serialNumber = "SN\"0042";
    // ASSERT_TRUE returns from this helper only, which is why the helper must be void; the calling
    // test would go on with a half-filled setup.
    ASSERT_TRUE(setup.m_detected.SetModel("R514"));
    ASSERT_TRUE(setup.m_detected.ParseHardwareConfig("00000100"));
    setup.m_detected.m_build = "R514_ZN782M_XM";
    setup.m_detected.m_mainVersion = "v1.40";
    setup.m_detected.m_dspVersion = "v1.02c";
    setup.m_detected.m_videoVersion = "v2.10";
    setup.m_selected.m_mainVersion = "v1.41";
    setup.m_selected.m_dspVersion = "v1.03c";
    setup.m_selected.m_videoVersion = "v2.10";
    setup.m_loadModule[MODULE_MAIN] = true;
    setup.m_loadModule[MODULE_DSP] = true;
    setup.m_moduleResult[MODULE_MAIN] = LoadResults::kProgramOk;
    // This load was tried and failed, so the version now in the unit is unknown: dsp.after is
    // expected to be null, while main.after takes the selected v1.41.
    setup.m_moduleResult[MODULE_DSP] = LoadResults::kChecksumError;
    setup.m_mainLoaded = true;
    setup.m_settingsToRestore = 600;
    setup.m_settingsConfirmed = 600;
    setup.m_settingsBackupFile = "/home/tech/.local/share/rxx4-loader/settings/R514_SN_0042.txt";
}

nlohmann::json ParsedLine(const CUpgradeSetup& setup, ExitStatus status,
                          const wxString& reached = wxString())
{
    ServiceRecord::JobEnd end;
    end.program = "rxx4-flash";
    end.status = status;
    end.reached = reached;
    // The end time is passed in, which makes the duration predictable: 93449 ms is written as 93.4
    // s.
    const std::string line = ServiceRecord::Line(setup, end, setup.m_jobStartedMs + 93449);
    EXPECT_EQ(line.back(), '\n');
    // The first newline must also be the last character, because the CSV conversion reads one
    // record per line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    return nlohmann::json::parse(line);
}

} // namespace

TEST(ServiceRecordLine, ALoadedUnitGivesEveryFieldWithVersionsBeforeAndAfter)
{
    CUpgradeSetup setup;
    FillLoadedUnit(setup);
    setup.m_jobStartedMs = 1766051047123; // in UTC, whatever the machine's zone
    const nlohmann::json line = ParsedLine(setup, ExitStatus::Failed, "dsp load failed");

    EXPECT_EQ(line["record"], 1);
    EXPECT_EQ(line["time"], "2025-12-18T09:44:07Z");
    EXPECT_EQ(line["duration_s"], 93.4);
    EXPECT_EQ(line["program"].get<std::string>().rfind("rxx4-flash ", 0), 0u);
    EXPECT_EQ(line["port"], "/dev/ttyUSB0");
    EXPECT_EQ(line["serial"], "SN\"0042");
    EXPECT_EQ(line["model"], "R514");
    EXPECT_EQ(line["build"], "R514_ZN782M_XM");
    EXPECT_EQ(line["config"], "00000100");
    EXPECT_EQ(line["recovery"], false);
    EXPECT_EQ(line["result"], "failed");
    EXPECT_EQ(line["status"], 1);
    EXPECT_EQ(line["reached"], "dsp load failed");

    // Loaded: the built-in version. Failed: unknown. Not selected: as it was.
    EXPECT_EQ(line["main"]["before"], "v1.40");
    EXPECT_EQ(line["main"]["after"], "v1.41");
    EXPECT_EQ(line["main"]["result"], "Program OK");
    EXPECT_EQ(line["main"]["source"], "built-in");
    EXPECT_TRUE(line["main"]["file"].is_null());
    EXPECT_TRUE(line["main"]["sha256"].is_null());
    EXPECT_EQ(line["dsp"]["before"], "v1.02c");
    EXPECT_TRUE(line["dsp"]["after"].is_null());
    EXPECT_EQ(line["dsp"]["result"], "Checksum Error");
    // Tests only that the key is there, whatever its value. A const nlohmann object must not be
    // indexed with a key it lacks, so contains is the way to ask.
    EXPECT_TRUE(line["dsp"].contains("slave_sha256"));
    EXPECT_EQ(line["video"]["before"], "v2.10");
    EXPECT_EQ(line["video"]["after"], "v2.10");
    EXPECT_TRUE(line["video"]["result"].is_null());
    EXPECT_TRUE(line["video"]["source"].is_null());

    EXPECT_TRUE(line["settings"]["read"].is_null()) << "none reported in this setup";
    EXPECT_EQ(line["settings"]["restored"], 600);
    EXPECT_EQ(line["settings"]["reset"], 15);
    EXPECT_EQ(line["settings"]["backup"], setup.m_settingsBackupFile.utf8_str().data());
    EXPECT_TRUE(line["settings"]["restored_from"].is_null());
}

// After a second read the record draws on two reads: what the unit was comes from m_firstRead,
// what it became from m_detected. The configuration word belongs to the first, so 00000100 is
// expected although m_detected holds 00000000 by then.
TEST(ServiceRecordLine, FilesCarryTheirDigestsAndABuildChangeKeepsTheFirstRead)
{
    CUpgradeSetup setup;
    FillLoadedUnit(setup);
    setup.m_programFromFile = true;
    // wxString takes the character first and the count second, std::string the other way round;
    // both spell the same 64-character digest.
    setup.m_moduleFiles[MODULE_MAIN].push_back({"/srv/fw/main,1.s28", wxString('a', 64)});
    // Position tells the files apart: first the DSP's own, then the slave's. The empty entry keeps
    // the slave second and is written as a null dsp.file.
    setup.m_moduleFiles[MODULE_DSP].push_back({"", ""}); // "NULL": the slave only
    setup.m_moduleFiles[MODULE_DSP].push_back({"/srv/fw/slave.txt", wxString('b', 64)});
    // The main load changed the build: the unit was read again.
    setup.m_firstRead = setup.m_detected;
    setup.m_detected.ParseHardwareConfig("00000000");
    setup.m_detected.m_mainVersion = "v1.41";
    const nlohmann::json line = ParsedLine(setup, ExitStatus::Interrupted);

    EXPECT_EQ(line["config"], "00000100") << "as first read";
    EXPECT_EQ(line["main"]["before"], "v1.40");
    EXPECT_EQ(line["main"]["after"], "v1.41") << "read from the unit again";
    EXPECT_EQ(line["main"]["source"], "file");
    EXPECT_EQ(line["main"]["file"], "/srv/fw/main,1.s28");
    EXPECT_EQ(line["main"]["sha256"], std::string(64, 'a'));
    EXPECT_TRUE(line["dsp"]["file"].is_null());
    EXPECT_EQ(line["dsp"]["slave_file"], "/srv/fw/slave.txt");
    EXPECT_EQ(line["dsp"]["slave_sha256"], std::string(64, 'b'));
    EXPECT_EQ(line["result"], "interrupted");
    EXPECT_TRUE(line["reached"].is_null());
}

// Write also returns true when there is nothing to record; the empty path tells the caller that no
// line was written. A second call for the same setup succeeds too, but adds no line.
TEST(ServiceRecordLine, OnlyAJobThatFoundAUnitIsRecordedAndOnlyOnce)
{
    rxx4test::TempDir dir;
    CUpgradeSetup setup;
    setup.m_recordFile = wxString::FromUTF8((dir.Path() + "/record.jsonl").c_str());
    ServiceRecord::JobEnd end;
    end.program = "rxx4-loader";
    end.status = ExitStatus::NotFound;
    wxString path, why;
    EXPECT_TRUE(ServiceRecord::Write(setup, end, path, why));
    EXPECT_TRUE(path.empty()) << "no unit: no line";

    FillLoadedUnit(setup);
    end.status = ExitStatus::Done;
    EXPECT_TRUE(ServiceRecord::Write(setup, end, path, why)) << why;
    EXPECT_EQ(path, setup.m_recordFile);
    EXPECT_TRUE(ServiceRecord::Write(setup, end, path, why));
    std::ifstream in(dir.Path() + "/record.jsonl");
    std::string line;
    int lines = 0;
    while (std::getline(in, line))
        ++lines;
    EXPECT_EQ(lines, 1);

    // A new job (Reset) is a new line; one that cannot be written says why.
    setup.Reset();
    FillLoadedUnit(setup);
    // A folder cannot be opened as the record file. The Reset above matters here: without it the
    // setup would count as already recorded, and Write would return true without trying.
    setup.m_recordFile = wxString::FromUTF8(dir.Path().c_str());
    EXPECT_FALSE(ServiceRecord::Write(setup, end, path, why));
    EXPECT_FALSE(why.empty());
}

// Flatten joins nested names with underscores and numbers list items from 1, so l gives l_1 and
// l_2. Values come out as text: null as an empty string, numbers as they were spelled, strings
// decoded.
TEST(RecordJson, FlattensNestedObjectsAndRefusesWhatIsNoCompleteObject)
{
    std::vector<RecordJson::Field> fields;
    std::string why;
    ASSERT_TRUE(RecordJson::Flatten(
        R"( {"a":1,"m":{"before":"v1.40","after":null,"x":{"y":true}},"s":"q\"\\\u00e9\ud83d\ude00","l":[1,-2.5e3]} )",
        fields, why))
        << why;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "1"},
        {"m_before", "v1.40"},
        {"m_after", ""},
        {"m_x_y", "true"},
        {"s", "q\"\\\xC3\xA9\xF0\x9F\x98\x80"},
        {"l_1", "1"},
        {"l_2", "-2.5e3"}};
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_EQ(fields[i].name, expected[i].first);
        EXPECT_EQ(fields[i].value, expected[i].second);
    }

    // Besides cut-off text, the reader refuses a list at the top level, text after the object, a
    // leading zero, a trailing comma, a bare key, an unknown escape and a raw control byte.
    for (const char* broken :
         {"", "[1]", R"({"a":1)", R"({"a":"x)", R"({"a":1} x)", R"({"a" 1})", R"({"a":01})",
          R"({"a":tru})", "{\"a\":\"\x01\"}", R"({"a":1,})", R"({a:1})", R"({"a":"\q"})"})
        EXPECT_FALSE(RecordJson::Flatten(broken, fields, why)) << broken;

    // What the record writes, the reader takes back unchanged.
    const std::string text = "tab\there \"quoted\" \\ \x7F\x01 é";
    // The text holds the byte 01, which Flatten refuses raw inside a string, so the round trip
    // works only if Quoted escapes it.
    ASSERT_TRUE(RecordJson::Flatten("{\"t\":" + RecordJson::Quoted(text) + "}", fields, why));
    EXPECT_EQ(fields[0].value, text);
}

TEST(ServiceRecordCsv, OneRowPerRecordQuotedAsCsvAsksWithBrokenLinesSkipped)
{
    rxx4test::TempDir dir;
    const std::string path = dir.Path() + "/record.jsonl";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Convert opens it. The last line has no newline and must still give a row.
    std::ofstream(path, std::ios::binary)
        << R"({"time":"t1","port":"/dev/ttyUSB0","main":{"before":"v1.40","after":"v1.41"}})"
        << "\n"
        << R"({"time":"t2","port":"a,b","main":{"before":"say \"hi\"","after":null}})"
        << "\n"
        << R"({"time":"t3","port":"line1\nline2","main":{"before":" v1"},"new":7})"
        << "\n\n"
        << R"({"time":"t4","port":"cut)" // a crash's fragment
        << "\n"
        << R"({"time":"t5","port":"x","main":{"before":"v2","after":"v3"}})";
    std::string csv;
    std::vector<std::string> notes;
    int rows = -1;
    wxString why;
    ASSERT_TRUE(ServiceRecordCsv::Convert(
        wxString::FromUTF8(path.c_str()), [&csv](const std::string& row) { csv += row; },
        [&notes](const std::string& note) { notes.push_back(note); }, rows, why))
        << why;
    EXPECT_EQ(rows, 4);
    // Columns are the names of all records in order of first appearance. The name new occurs only
    // in t3 yet stands in the header, so the header cannot be settled from the first record. Cells
    // with a comma, a quote, a line break or a leading space are quoted; an absent name and a null
    // both give an empty cell.
    EXPECT_EQ(csv, "time,port,main_before,main_after,new\r\n"
                   "t1,/dev/ttyUSB0,v1.40,v1.41,\r\n"
                   "t2,\"a,b\",\"say \"\"hi\"\"\",,\r\n"
                   "t3,\"line1\nline2\",\" v1\",,7\r\n"
                   "t5,x,v2,v3,\r\n");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "line 5 skipped: ends inside a string");

    EXPECT_FALSE(ServiceRecordCsv::Convert(
        wxString::FromUTF8((path + ".missing").c_str()), [](const std::string&) {},
        [](const std::string&) {}, rows, why));
    EXPECT_FALSE(why.empty());
}
