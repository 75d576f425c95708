// The loader's command line: what each option leaves in the setup, which
// arguments bring up the help and which end the run without a word.

#include "CUpgradeSetup.h"

#include "FirmwareImages.h"
#include "LogCapture.h"
#include "SRecordText.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// One S2 record line (24-bit address) with its count and check byte.
std::string S2Record(uint32_t address, const std::vector<uint8_t>& data)
{
    return rxx4test::S2Record(address, data) + "\r\n";
}

// Image files of every kind in a fresh folder, removed afterwards.
class CommandLineFiles
{
public:
    CommandLineFiles()
    {
        // The record starts at the image base address, so 0x11 is expected at offset 0 of the
        // loaded image and 0x44 at offset 3.
        Write("mcu.s2", S2Record(McuImageBaseAddress, {0x11, 0x22, 0x33, 0x44}) + "S9030000FC\r\n");
        // Two bytes and no S9 end record; the loader is expected to take it all the same.
        Write("mcu2.s2", S2Record(McuImageBaseAddress, {0x55, 0x66}));
        // The three bytes in front are the UTF-8 byte-order mark, which puts the S of the first
        // record at offset 3 of the file.
        Write("mcu-bom.s2", "\xEF\xBB\xBF" + S2Record(McuImageBaseAddress, {0x77, 0x88}));
        // Records the MCU does not take: S1 and S3 addresses only.
        Write("mcu-s1-s3.s19", "S1050000AABB95\r\nS30900000000AABBCCDDE8\r\n");
        // The count byte FF announces 255 bytes, yet two follow.
        Write("mcu-bad.s2", "S2FFFFFF\r\n");
        Write("zn782m.s2", S2Record(ZN782MImageBaseAddress, {0xA5, 0x5A}));
        // Exactly the size the HX400 option accepts; mcu.s2 serves as the wrong-sized counterpart.
        Write("zn782.bin", std::string(ZN782ImageSize, '\x42'));
        // Comment and header lines do not count towards the image: two values remain here, three
        // in slave.txt, and the sizes checked later are 2 and 3.
        Write("master.txt", "// master DSP\nheader,1\n305419896,\n2,\n");
        Write("slave.txt", "header,1\n7,\n8,\n9,\n");
        Write("backup.txt", "# rxx4-loader user settings backup\nMain.Volume=-35\n");
        Write("notes.txt", "shopping list\n");
        Write("empty.txt", "");
    }
    // Also used for names no file was written under, in the missing-file and new-record cases.
    std::string Path(const std::string& name) const { return m_dir.File(name); }

private:
    void Write(const std::string& name, const std::string& content) const
    {
        m_dir.Write(name, content);
    }
    const rxx4test::TempDir m_dir{"cmdline"};
};

const CommandLineFiles& Files()
{
    // Created at the first "@name" and shared by all later cases until the program ends, so a case
    // must not change a file that others read.
    static const CommandLineFiles files;
    return files;
}

// Runs the command line "rxx4-loader <args>" on a fresh setup; "@name" stands
// for the path of that test file.
struct CommandLineRun
{
    CUpgradeSetup setup;
    CommandLineOutcome outcome = CommandLineOutcome::Go;
    std::vector<wxString> logged;

    explicit CommandLineRun(const std::vector<std::string>& args)
    {
        std::vector<wxString> texts{wxS("/usr/bin/rxx4-loader")};
        // The prefix test looks at position 0 alone: "@mcu.s2" becomes the path of mcu.s2, while
        // an empty argument fails it and is passed on as an empty string.
        for (const std::string& arg : args)
            texts.push_back(arg.rfind('@', 0) == 0 ? wxString(Files().Path(arg.substr(1)))
                                                   : wxString::FromUTF8(arg.c_str()));
        // Filled in a second pass once texts is complete: the pointers lead into its strings, and
        // growing the vector while collecting them could leave them dangling.
        std::vector<const wxChar*> argv;
        for (const wxString& text : texts)
            argv.push_back(text.wc_str());
        // The capture starts after the setup was built, so the lines come from the command line
        // alone. They are copied out before the capture ends with the constructor.
        rxx4test::LogCapture log;
        outcome = setup.ApplyCommandLine(static_cast<int>(argv.size()), argv.data());
        logged = log.Lines();
    }
};

const uint8_t* McuBytes(CUpgradeSetup& setup)
{
    return static_cast<const uint8_t*>(setup.m_mcuData.GetImageData(0));
}

struct Case
{
    // Also the source of the test's name, so two cases must differ in more than punctuation or
    // gtest refuses the duplicate.
    const char* name;
    std::vector<std::string> args;
    // Help is expected for an unknown argument or model and for an option without its value.
    // Refused is expected when the option is understood but its file or configuration word cannot
    // be used, or when a restore is combined with a module file.
    CommandLineOutcome outcome;
    // Null where the outcome is the whole check.
    std::function<void(CommandLineRun&)> check; // what the setup holds afterwards
};

// Built before main runs. Files appear as "@name" and are resolved in CommandLineRun, so the
// folder is not created until a case runs.
const Case Cases[] = {
    {"no arguments",
     {},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         // The program name alone leaves no log line; with arguments the first line repeats the
         // command line.
         EXPECT_TRUE(run.logged.empty());
         EXPECT_FALSE(run.setup.m_auto || run.setup.m_fast || run.setup.m_programFromFile);
     }},
    {"flags in capitals",
     {"-AUTO", "-Log-Settings", "-FAST"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         // Option names match in any letter case; a file path after them is kept as typed.
         EXPECT_TRUE(run.setup.m_auto && run.setup.m_logSettings && run.setup.m_fast);
         EXPECT_FALSE(run.setup.m_programFromFile);
     }},
    {"trace file as written",
     {"-TRACE", "/tmp/Field Trace.TXT"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run) { EXPECT_EQ(run.setup.m_traceFile, "/tmp/Field Trace.TXT"); }},
    {"no trace unless asked",
     {"-auto"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         EXPECT_TRUE(run.setup.m_traceFile.empty());
         EXPECT_TRUE(run.setup.m_restoreSettingsFile.empty());
     }},
    {"settings file as written, later one wins; one that cannot be read ends the run",
     {"-Restore-Settings", "/tmp/a.txt", "-RESTORE-SETTINGS", "/home/Ann/R514_0012345 Old.TXT"},
     CommandLineOutcome::Refused,
     [](CommandLineRun& run)
     {
         // The path stays in the setup even though the run is refused, so the check can still tell
         // which of the two options won.
         EXPECT_EQ(run.setup.m_restoreSettingsFile, "/home/Ann/R514_0012345 Old.TXT");
         EXPECT_FALSE(run.setup.m_programFromFile);
     }},
    {"model in lower case",
     {"-MODEL", "r514"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run) { EXPECT_EQ(run.setup.m_forcedModel, "R514"); }},
    {"later model wins",
     {"-model", "R514", "-model", "r544"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run) { EXPECT_EQ(run.setup.m_forcedModel, "R544"); }},
    {"windows port name upper-cased",
     {"-com", "com3"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run) { EXPECT_EQ(run.setup.m_commandLinePort, "COM3"); }},
    {"device path keeps its case",
     {"-COM", "/dev/serial/by-id/usb-Ab_0", "-com", "/dev/ttyUSB0"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run) { EXPECT_EQ(run.setup.m_commandLinePort, "/dev/ttyUSB0"); }},
    {"mcu file then an option",
     {"-mcu", "@mcu.s2", "-fast"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         EXPECT_TRUE(run.setup.m_loadModule[MODULE_MAIN] && run.setup.m_programFromFile);
         EXPECT_TRUE(run.setup.m_fast);
         // The optional configuration word may follow the file; "-fast" in that place must be read
         // as the next option, leaving the word at 0.
         EXPECT_EQ(run.setup.m_selected.m_hardwareConfig, 0u) << "no configuration word taken";
         ASSERT_NE(McuBytes(run.setup), nullptr);
         EXPECT_EQ(McuBytes(run.setup)[0], 0x11);
         EXPECT_EQ(McuBytes(run.setup)[3], 0x44);
     }},
    {"mcu file with configuration word",
     {"-mcu", "@mcu.s2", "1A0000B2"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         EXPECT_EQ(run.setup.m_selected.m_hardwareConfig, 0x1A0000B2u);
         // The word goes into the image the programmer sends.
         const uint8_t* image = McuBytes(run.setup);
         ASSERT_NE(image, nullptr);
         // The high byte comes first: 0x1A0000B2 puts 1A at the offset and B2 three bytes on.
         EXPECT_EQ(image[McuHardwareConfigOffset], 0x1A);
         EXPECT_EQ(image[McuHardwareConfigOffset + 3], 0xB2);
     }},
    {"later mcu file replaces the earlier",
     {"-mcu", "@mcu.s2", "-mcu", "@mcu2.s2"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         ASSERT_NE(McuBytes(run.setup), nullptr);
         EXPECT_EQ(McuBytes(run.setup)[0], 0x55);
         // mcu2.s2 covers offsets 0 and 1 only. Were it laid over the first image, offset 2 would
         // still hold 0x33 from mcu.s2; 0xFF shows that the image was cleared in between.
         EXPECT_EQ(McuBytes(run.setup)[2], 0xFF);
     }},
    {"mcu file with a byte-order mark",
     {"-mcu", "@mcu-bom.s2"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         ASSERT_NE(McuBytes(run.setup), nullptr);
         EXPECT_EQ(McuBytes(run.setup)[0], 0x77) << "the first record is not lost to the mark";
     }},
    {"dsp master and slave",
     {"-dsp", "@master.txt", "@slave.txt"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         EXPECT_EQ(run.setup.m_dspData.GetImageCount(), 2);
         EXPECT_EQ(run.setup.m_dspData.GetImageSize(0), 2u);
         EXPECT_EQ(run.setup.m_dspData.GetImageSize(1), 3u);
         EXPECT_TRUE(run.setup.m_loadModule[MODULE_DSP] && run.setup.m_programFromFile);
         // The service record names both files with their SHA-256.
         const auto& files = run.setup.m_moduleFiles[MODULE_DSP];
         ASSERT_EQ(files.size(), 2u);
         EXPECT_EQ(files[1].path, Files().Path("slave.txt"));
         EXPECT_EQ(files[0].sha256.length(), 64u);
         EXPECT_NE(files[0].sha256, files[1].sha256);
     }},
    {"dsp slave only",
     {"-dsp", "Null", "@slave.txt", "-fast"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         EXPECT_EQ(run.setup.m_dspData.GetImageCount(), 1);
         // The slave keeps index 1 although the count is 1, so the count must not be used as the
         // upper bound of an index.
         EXPECT_EQ(run.setup.m_dspData.GetImageSize(1), 3u);
         EXPECT_TRUE(run.setup.m_loadModule[MODULE_DSP] && run.setup.m_fast);
         const auto& files = run.setup.m_moduleFiles[MODULE_DSP];
         ASSERT_EQ(files.size(), 2u);
         // The master's entry stays in the list, empty, so that the slave's file is found at index
         // 1 with or without a master.
         EXPECT_TRUE(files[0].path.empty()) << "no master file";
         EXPECT_EQ(files[1].path, Files().Path("slave.txt"));
     }},
    {"hx400 file",
     {"-hx400", "@zn782.bin"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         // The option fixes the board as well as the file: index 2 here, 4 for -hx450, the same
         // number the video choice list gives the HX450.
         EXPECT_EQ(run.setup.m_selected.m_videoBoard, 2);
         EXPECT_TRUE(run.setup.m_loadModule[MODULE_VIDEO_MCU] && run.setup.m_programFromFile);
     }},
    {"hx450 file",
     {"-HX450", "@zn782m.s2"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     {
         EXPECT_EQ(run.setup.m_selected.m_videoBoard, 4);
         EXPECT_TRUE(run.setup.m_loadModule[MODULE_VIDEO_MCU] && run.setup.m_programFromFile);
         // The two data bytes of zn782m.s2 yield no version text, and the file is still accepted.
         EXPECT_STREQ(run.setup.m_zn782mData.GetVersion(), wxS("Unknown"));
     }},

    {"argument without a dash", {"auto"}, CommandLineOutcome::Help, nullptr},
    {"-h", {"-h"}, CommandLineOutcome::Help, nullptr},
    {"unknown option",
     {"-fast", "-turbo"},
     CommandLineOutcome::Help,
     [](CommandLineRun& run)
     { EXPECT_TRUE(run.setup.m_fast) << "options before it were applied"; }},
    {"auto followed by a word", {"-auto", "R514"}, CommandLineOutcome::Help, nullptr},
    {"model as the last argument", {"-model"}, CommandLineOutcome::Help, nullptr},
    {"unknown model",
     {"-model", "R999"},
     CommandLineOutcome::Help,
     [](CommandLineRun& run) { EXPECT_TRUE(run.setup.m_forcedModel.empty()); }},
    {"file option without its file", {"-hx450"}, CommandLineOutcome::Help, nullptr},
    {"trace without its file",
     {"-fast", "-trace"},
     CommandLineOutcome::Help,
     [](CommandLineRun& run) { EXPECT_TRUE(run.setup.m_traceFile.empty()); }},
    {"restore-settings without its file",
     {"-auto", "-restore-settings"},
     CommandLineOutcome::Help,
     [](CommandLineRun& run) { EXPECT_TRUE(run.setup.m_restoreSettingsFile.empty()); }},
    {"empty argument", {""}, CommandLineOutcome::Help, nullptr},

    {"missing file",
     {"-mcu", "@no-such-file.s2"},
     CommandLineOutcome::Refused,
     [](CommandLineRun& run) { EXPECT_FALSE(run.setup.m_loadModule[MODULE_MAIN]); }},
    {"bad record", {"-mcu", "@mcu-bad.s2"}, CommandLineOutcome::Refused, nullptr},
    {"file without a record for the mcu",
     {"-mcu", "@mcu-s1-s3.s19"},
     CommandLineOutcome::Refused,
     [](CommandLineRun& run) { EXPECT_FALSE(run.setup.m_programFromFile); }},
    {"seven-digit configuration word",
     {"-mcu", "@mcu.s2", "1A0000B"},
     CommandLineOutcome::Refused,
     nullptr},
    {"dsp NULL alone",
     {"-dsp", "NULL"},
     CommandLineOutcome::Refused,
     [](CommandLineRun& run) { EXPECT_FALSE(run.setup.m_loadModule[MODULE_DSP]); }},
    {"bad dsp slave", {"-dsp", "NULL", "@mcu.s2"}, CommandLineOutcome::Refused, nullptr},
    {"wrong-sized hx400 file", {"-hx400", "@mcu.s2"}, CommandLineOutcome::Refused, nullptr},

    // A restore that could not restore anything ends the run at start-up, as
    // does one that a module option would silently replace.
    {"settings backup to restore",
     {"-restore-settings", "@backup.txt"},
     CommandLineOutcome::Go,
     nullptr},
    {"settings file without a setting",
     {"-restore-settings", "@notes.txt"},
     CommandLineOutcome::Refused,
     nullptr},
    {"empty settings file",
     {"-restore-settings", "@empty.txt"},
     CommandLineOutcome::Refused,
     nullptr},
    // The service record goes where -record says; one that cannot take
    // lines ends the run before any unit is touched.
    {"record file",
     {"-record", "@new-record.jsonl"},
     CommandLineOutcome::Go,
     [](CommandLineRun& run)
     { EXPECT_EQ(run.setup.m_recordFile, Files().Path("new-record.jsonl")); }},
    {"record file that is a folder", {"-record", "/tmp"}, CommandLineOutcome::Refused, nullptr},
    {"settings file with a module file",
     {"-restore-settings", "@backup.txt", "-mcu", "@mcu.s2"},
     CommandLineOutcome::Refused,
     nullptr},
};

// gtest names a failing case by its name rather than by its bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class CommandLineTest : public testing::TestWithParam<Case>
{
};

TEST_P(CommandLineTest, Outcome)
{
    const Case& c = GetParam();
    CommandLineRun run(c.args);
    EXPECT_EQ(static_cast<int>(run.outcome), static_cast<int>(c.outcome));
    // Runs even after a wrong outcome, since EXPECT does not stop the test, so one run shows both
    // failures. An ASSERT inside a check leaves just that check.
    if (c.check)
        c.check(run);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info)
                         {
                             std::string name;
                             // gtest allows letters, digits and underscores in a test name: "flags
                             // in capitals" becomes flags_in_capitals. The cast is needed because
                             // isalnum is undefined for a negative char.
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(CommandLineLog, OneLineWithEveryArgumentAsWritten)
{
    CommandLineRun run({"-AUTO", "-model", "r514", "-com", "/dev/ttyUSB0"});
    ASSERT_EQ(run.logged.size(), 1u);
    // The model is stored as R514 but logged as r514, so the log shows what was typed and not what
    // became of it.
    EXPECT_EQ(run.logged[0],
              "command line: /usr/bin/rxx4-loader -AUTO -model r514 -com /dev/ttyUSB0");
}

} // namespace
