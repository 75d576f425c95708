// The settings backup file: where it goes, what it holds, that a unit's texts
// cannot move it, that failures only log, and that it reads back as written.
#include "SettingsBackup.h"

#include "CUnitSettings.h"
#include "LogCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <wx/regex.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

using rxx4test::LogCapture;
namespace fs = std::filesystem;

namespace
{

// Sets or unsets an environment variable for the life of the object.
class EnvVar
{
public:
    // A null value unsets the variable, while an empty string sets it to empty; the tests use
    // both. Nested objects for one variable work, because each restores what it found and they are
    // destroyed in reverse order.
    EnvVar(const char* name, const char* value) : m_name(name)
    {
        // Copied before the change, since setenv and unsetenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Not owned: the name must outlive the object, which string literals do.
    const char* m_name;
    // Empty when the variable was not set at all, which the destructor must tell apart from set to
    // an empty string.
    std::optional<std::string> m_old;
};

// Reads in binary so that line ends and high bytes arrive unchanged. A file that cannot be opened
// gives an empty string, so callers assert on the path first or compare the content.
std::string FileBytes(const wxString& path)
{
    std::ifstream in(path.ToStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A value as the unit sends it: one character per byte.
wxString Latin1(const std::string& bytes)
{
    // Byte 0xE9 becomes U+00E9 whatever the locale. Passing the size keeps the conversion from
    // depending on a terminating NUL.
    return wxString::From8BitData(bytes.data(), bytes.size());
}

// The bytes the restore sends for a value: one per character ('?' for one
// that does not fit, which no value may hold).
std::string UnitBytes(const wxString& value)
{
    // The inverse of Latin1(): U+00E9 goes back to byte 0xE9, while U+20AC would show up as '?'
    // and fail a comparison.
    std::string bytes;
    for (wxString::const_iterator it = value.begin(); it != value.end(); ++it)
        bytes += (*it).GetValue() < 256 ? static_cast<char>((*it).GetValue()) : '?';
    return bytes;
}

// The reported settings, key and the bytes the restore would send.
std::map<std::string, std::string> Reported(const CUnitSettings& settings)
{
    // GetMap also holds the defaults of keys nobody set, so IsReported filters them out. Comparing
    // the result with an expected map therefore catches surplus keys as well as missing ones.
    std::map<std::string, std::string> reported;
    for (const auto& entry : settings.GetMap())
        if (settings.IsReported(entry.first))
            reported[entry.first.ToStdString()] = UnitBytes(entry.second);
    return reported;
}

// Gives each test a fresh temporary directory and points XDG_DATA_HOME into it, so that backups
// never land in the data folder of whoever runs the tests.
class SettingsBackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = m_temp.Path();
        ASSERT_FALSE(m_dir.empty());
        // The temporary string only has to last for this call, because setenv copies the value.
        m_data.emplace("XDG_DATA_HOME", (m_dir + "/data").c_str());
        // Only the path is set here. The folder itself is not created, so Write has to make it
        // along with its parents.
        m_folder = m_dir + "/data/rxx4-loader/settings";

        // The four values are set out of key order to show that the file is sorted. They include
        // bytes above 127 and a value that contains the separator '='.
        ASSERT_TRUE(m_settings.SetReportedValue("Main.Volume", "-35"));
        ASSERT_TRUE(m_settings.SetReportedValue("Source8.Name", Latin1("Caf\xe9 \xff")));
        ASSERT_TRUE(m_settings.SetReportedValue("Main.Amp.Back", "Back"));
        ASSERT_TRUE(m_settings.SetReportedValue("Source1.Name", "A=B"));
    }
    // Restores the environment while the temporary directory still exists; the directory goes
    // later, with the fixture object.
    void TearDown() override { m_data.reset(); }

    const rxx4test::TempDir m_temp{"backup"}; // removed after the test
    std::string m_dir;
    std::string m_folder;
    // Optional because the value depends on m_dir, which is known only once SetUp runs.
    std::optional<EnvVar> m_data;
    CUnitSettings m_settings;
    const SettingsBackupHeader m_header{"R514", "0012345", "v1.40"};
};

} // namespace

TEST_F(SettingsBackupTest, FileNamesTheUnitAndHoldsTheReportedSettingsWithTheirBytes)
{
    LogCapture log;
    const wxString path = SettingsBackup::Write(m_settings, m_header);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(m_folder, fs::path(path.ToStdString()).parent_path().string());
    const wxRegEx name("^R514_0012345_[0-9]{8}-[0-9]{6}\\.txt$", wxRE_EXTENDED);
    EXPECT_TRUE(name.Matches(fs::path(path.ToStdString()).filename().string())) << path;
    // Comparing the whole list also proves that nothing else was logged.
    EXPECT_EQ((std::vector<wxString>{"settings backup: " + path}), log.Lines());

    const std::string bytes = FileBytes(path);
    const std::string header = "# rxx4-loader user settings backup\n"
                               "# encoding: UTF-8\n"
                               "# model: R514\n"
                               "# serial number: 0012345\n"
                               "# main version: v1.40\n"
                               "# saved: ";
    ASSERT_EQ(header, bytes.substr(0, header.size()));
    const wxRegEx saved("^# saved: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\n",
                        wxRE_EXTENDED);
    // The expected header ends with the nine characters "# saved: ", so stepping back nine gives
    // the start of that line. The time itself varies and can only be matched by pattern.
    const size_t savedAt = header.size() - 9;
    // One past the line feed, because the pattern includes it. The offset also marks where the
    // part that does not depend on the time begins.
    const size_t savedEnd = bytes.find('\n', savedAt) + 1;
    EXPECT_TRUE(saved.Matches(bytes.substr(savedAt, savedEnd - savedAt)));
    // Only what the unit reported, in restore order, its bytes 128-255 as UTF-8.
    EXPECT_EQ("# settings: 4 of 615\n"
              "Main.Amp.Back=Back\n"
              "Main.Volume=-35\n"
              "Source1.Name=A=B\n"
              "Source8.Name=Caf\xc3\xa9 \xc3\xbf\n",
              bytes.substr(savedEnd));

    // A second backup in the same second never replaces the first.
    const wxString again = SettingsBackup::Write(m_settings, m_header);
    ASSERT_FALSE(again.empty());
    EXPECT_NE(path, again);
    // The offset from the first file fits the second too, because the saved time has a fixed
    // width. Only the part after it is compared, as the clock may have moved on.
    EXPECT_EQ(bytes.substr(savedEnd), FileBytes(again).substr(savedEnd));
}

TEST_F(SettingsBackupTest, TextsFromTheUnitCannotMoveTheFile)
{
    // Each character outside the accepted set becomes one underscore, dots included: ".." turns
    // into "__", which with the separators on both sides gives "R514____". An empty text becomes
    // "unknown", and the 40-digit serial number is cut to 32 characters. In the last case each
    // accented letter is two bytes, hence two characters and two underscores.
    const struct
    {
        const char* model;
        const char* serial;
        const char* namePrefix;
    } cases[] = {
        {"R514", "../../../etc/cron.d/x", "R514__________etc_cron_d_x_"},
        {"R514", "/root/.ssh/authorized_keys", "R514__root__ssh_authorized_keys_"},
        {"../R514", "a\\b\nc\rd e", "___R514_a_b_c_d_e_"},
        {"R514", "..", "R514____"},
        {"R514", "", "R514_unknown_"},
        {"R514", "0123456789012345678901234567890123456789",
         "R514_01234567890123456789012345678901_"},
        {"", "\xc3\xa9t\xc3\xa9-2", "unknown___t__-2_"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        // The serial number is converted one character per byte, as it comes from the unit. The
        // main version is left empty on purpose, for the header check below.
        const wxString path =
            SettingsBackup::Write(m_settings, {wxString::FromUTF8(c.model), Latin1(c.serial), ""});
        ASSERT_FALSE(path.empty()) << c.serial;
        const fs::path file(path.ToStdString());
        EXPECT_EQ(m_folder, file.parent_path().string()) << c.serial;
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        // The time that follows the prefix is left open.
        EXPECT_EQ(0u, file.filename().string().rfind(c.namePrefix, 0))
            << c.serial << " gave " << file.filename();
        // The header keeps each value on its own line.
        const std::string bytes = FileBytes(path);
        EXPECT_EQ(0u,
                  bytes.find("# rxx4-loader user settings backup\n# encoding: UTF-8\n# model: "))
            << c.serial;
        // An empty version keeps its line with nothing after the label, directly followed by the
        // saved line.
        EXPECT_NE(std::string::npos, bytes.find("\n# main version: \n# saved: ")) << c.serial;
    }
    // Walks the whole temporary directory, not just the settings folder. One file per case means
    // that none went elsewhere within it and none overwrote another.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir))
        files += entry.is_regular_file();
    EXPECT_EQ(std::size(cases), files) << "no file anywhere but in the folder";
}

TEST_F(SettingsBackupTest, FailuresAreLoggedAndHarmless)
{
    // A file where a folder should be: the system's "File exists" would
    // puzzle anyone.
    std::ofstream(m_dir + "/blocker") << "x";
    fs::create_directories(m_dir + "/data");
    std::ofstream(m_dir + "/data/rxx4-loader") << "x";
    // The obstacle is the data home itself in the first case and a folder below it in the second.
    // The message must name the path that is in the way, not just the folder that was wanted.
    const struct
    {
        std::string dataHome;
        std::string file;
    } blocked[] = {{m_dir + "/blocker", m_dir + "/blocker"},
                   {m_dir + "/data", m_dir + "/data/rxx4-loader"}};
    for (const auto& c : blocked)
    {
        // Overrides the fixture's value for one round only. It must still be in force when
        // Folder() is called for the expected text.
        EnvVar data("XDG_DATA_HOME", c.dataHome.c_str());
        LogCapture log;
        EXPECT_TRUE(SettingsBackup::Write(m_settings, m_header).empty());
        EXPECT_EQ(
            (std::vector<wxString>{"settings backup not written: cannot create " +
                                   SettingsBackup::Folder() + ": " + c.file + " is not a folder"}),
            log.Lines());
    }
    // With the obstacle gone and the fixture's data home back in force, the settings folder could
    // be created again, which gives the final check its meaning.
    fs::remove(m_dir + "/data/rxx4-loader");
    {
        EnvVar data("XDG_DATA_HOME", nullptr);
        EnvVar home("HOME", nullptr);
        LogCapture log;
        EXPECT_TRUE(SettingsBackup::Folder().empty());
        EXPECT_TRUE(SettingsBackup::Write(m_settings, m_header).empty());
        EXPECT_EQ((std::vector<wxString>{"settings backup not written: no folder for it (neither "
                                         "XDG_DATA_HOME nor HOME is set)"}),
                  log.Lines());
    }
    {
        // A new CUnitSettings holds all the defaults but none counts as reported, so there is
        // nothing of the unit's to save.
        LogCapture log;
        EXPECT_TRUE(SettingsBackup::Write(CUnitSettings(), m_header).empty());
        EXPECT_EQ(
            (std::vector<wxString>{"settings backup not written: the unit reported no settings"}),
            log.Lines());
    }
    // The refusal for lack of reported settings comes before any folder is made, so no empty
    // folder is left behind.
    EXPECT_FALSE(fs::exists(m_folder));
}

TEST_F(SettingsBackupTest, FolderFollowsTheDataHome)
{
    // Set for the whole test, so that the first block shows XDG_DATA_HOME taking precedence over a
    // usable HOME.
    EnvVar home("HOME", "/home/ann");
    {
        EnvVar data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ("/srv/data/rxx4-loader/settings", SettingsBackup::Folder());
    }
    // An empty or relative data home is treated as if it were not set. A relative one would make
    // the place depend on the current directory.
    for (const char* ignored : {"", "relative/data"})
    {
        EnvVar data("XDG_DATA_HOME", ignored);
        EXPECT_EQ("/home/ann/.local/share/rxx4-loader/settings", SettingsBackup::Folder())
            << ignored;
    }
    EnvVar data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ("/home/ann/.local/share/rxx4-loader/settings", SettingsBackup::Folder());
}

TEST_F(SettingsBackupTest, ReadBackGivesTheSameReportedSettings)
{
    const wxString path = SettingsBackup::Write(m_settings, m_header);
    ASSERT_FALSE(path.empty());

    CUnitSettings read;
    // Zone2.Volume is not in the file, so reading must put it back to its default of -20 and clear
    // its reported mark. Otherwise the comparisons below would find -10.
    ASSERT_TRUE(read.SetReportedValue("Zone2.Volume", "-10")); // replaced by the file's view
    // Starts at a value that Read never reports, so a count left untouched would be noticed.
    int count = -1;
    LogCapture log;
    ASSERT_TRUE(SettingsBackup::Read(path, read, count));
    EXPECT_EQ(4, count);
    EXPECT_EQ(m_settings.GetMap(), read.GetMap());
    // Equal values are not enough: a reported value may equal its default, so the marks are
    // compared separately.
    for (const auto& entry : read.GetMap())
        EXPECT_EQ(m_settings.IsReported(entry.first), read.IsReported(entry.first)) << entry.first;
    EXPECT_EQ((std::vector<wxString>{wxString::Format("settings read from %s: 4", path)}),
              log.Lines());
}

TEST_F(SettingsBackupTest, ReadTakesTableKeysAndSkipsTheRest)
{
    const std::string path = m_dir + "/edited.txt";
    std::ofstream(path, std::ios::binary) << "# a comment\n"
                                          << "\n"
                                          << "Main.Volume=-30\r\n"
                                          << "Bogus.Key=1\n"
                                          << "no equals here\n"
                                          << "=x\n"
                                          << "MAIN.MUTE=On\n"
                                          << "Source1.Name=\xe9=\n"
                                          << "Source2.Name=x\rMain.Upgrade=Boot\r\n"
                                          << "Zone2.Volume=";
    CUnitSettings settings;
    int count = -1;
    LogCapture log;
    ASSERT_TRUE(SettingsBackup::Read(path, settings, count));
    // Taken are Main.Volume, Main.Mute, Source1.Name, Source2.Name and Zone2.Volume.
    EXPECT_EQ(5, count);
    EXPECT_EQ("-30", settings.GetValue("Main.Volume"));
    // The file says MAIN.MUTE, and the value is filed under the table's spelling.
    EXPECT_EQ("On", settings.GetValue("Main.Mute"));
    // Only the first '=' separates key and value; later ones belong to the value.
    EXPECT_EQ(Latin1("\xe9="), settings.GetValue("Source1.Name"));
    EXPECT_EQ("", settings.GetValue("Zone2.Volume"));
    // An empty value in the file is a real value, marked as reported, and not the same as a key
    // that is absent.
    EXPECT_TRUE(settings.IsReported("Zone2.Volume"));
    EXPECT_FALSE(settings.IsReported("Main.Amp.Back"));
    // A lone carriage return ends a line: what follows it is a line of its
    // own, never part of a value sent to the unit.
    EXPECT_EQ("x", settings.GetValue("Source2.Name"));
    EXPECT_EQ((std::vector<wxString>{
                  "settings file read as Latin-1 (it is not UTF-8)",
                  "settings file line 4 skipped: unknown key Bogus.Key",
                  "settings file line 5 skipped: no equals here",
                  "settings file line 6 skipped: =x",
                  "settings file line 10 skipped: unknown key Main.Upgrade",
                  wxString::Format("settings read from %s: 5", path),
              }),
              log.Lines());

    // A file that cannot be read leaves the settings as they were.
    LogCapture missing;
    // The count is reset to 0 on failure, but the five settings from the earlier read and their
    // marks stay.
    EXPECT_FALSE(SettingsBackup::Read(m_dir + "/none.txt", settings, count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(5u, settings.GetReportedCount());
    // The message ends with the system's own error text, so only the part before it is compared.
    ASSERT_EQ(1u, missing.Lines().size());
    EXPECT_TRUE(
        missing.Lines()[0].StartsWith("settings file cannot be read: " + m_dir + "/none.txt: "));
}

TEST_F(SettingsBackupTest, ReadTakesTheFileAsPeopleLeaveIt)
{
    // Blanks around key and value are dropped and those inside are kept. A value in a pair of
    // quotes loses the pair but keeps the blanks within, while a single quote is ordinary text. A
    // byte-order mark must be dropped as well, or it would become part of the first key and make
    // that key unknown.
    const struct
    {
        const char* name;
        std::string bytes;
        std::map<std::string, std::string> values; // every key taken, the unit's bytes
        std::vector<wxString> lines;               // logged before the count
    } cases[] = {
        {"UTF-8",
         "Source8.Name=Caf\xc3\xa9 \xc3\xbf\nMain.Volume=-30\n",
         {{"Main.Volume", "-30"}, {"Source8.Name", "Caf\xe9 \xff"}},
         {}},
        {"UTF-8 with a byte-order mark, CRLF",
         "\xef\xbb\xbfMain.Volume=-30\r\nSource8.Name=\xc3\xa9\r\n",
         {{"Main.Volume", "-30"}, {"Source8.Name", "\xe9"}},
         {}},
        // Not UTF-8 as a whole: every byte is one character, also where two
        // happen to look like UTF-8.
        {"Latin-1 (an earlier backup)",
         "# rxx4-loader user settings backup\n# model: R514\nSource8.Name=Caf\xe9\n"
         "Source1.Name=\xc3\xa9\n",
         {{"Source8.Name", "Caf\xe9"}, {"Source1.Name", "\xc3\xa9"}},
         {"settings file read as Latin-1 (it is not UTF-8)"}},
        {"CRLF line ends",
         "Main.Volume=-30\r\nMain.Mute=On\r\nZone2.Volume=\r\n",
         {{"Main.Volume", "-30"}, {"Main.Mute", "On"}, {"Zone2.Volume", ""}},
         {}},
        // Saved by an editor that ends lines with a carriage return alone:
        // read as one comment line, nothing would be restored.
        {"CR-only line ends, a backup's header first",
         "# rxx4-loader user settings backup\r# model: R514\rMain.Volume=-30\rMain.Mute=On\r\r"
         "Zone2.Volume=\r",
         {{"Main.Volume", "-30"}, {"Main.Mute", "On"}, {"Zone2.Volume", ""}},
         {}},
        {"line ends of all three kinds in one file",
         "Main.Volume=-30\rMain.Mute=On\r\nZone2.Volume=-10\n",
         {{"Main.Volume", "-30"}, {"Main.Mute", "On"}, {"Zone2.Volume", "-10"}},
         {}},
        {"spaces and tabs around the equals sign and at the line ends",
         " Main.Volume = -30 \t\n\tMain.Mute\t=\tOn\nSource1.Name =  My  DVD  \n"
         "Source2.Name = \" Quoted \"\nSource3.Name=\"\"\nSource4.Name=\"5\n",
         {{"Main.Volume", "-30"},
          {"Main.Mute", "On"},
          {"Source1.Name", "My  DVD"},
          {"Source2.Name", " Quoted "},
          {"Source3.Name", ""},
          {"Source4.Name", "\"5"}},
         {}},
        {"a key given again, also in other letter case: the later line wins",
         "Main.Volume=-30\nMain.Mute=On\nMain.Volume=-25\nMAIN.VOLUME = -20\n",
         {{"Main.Volume", "-20"}, {"Main.Mute", "On"}},
         {"settings file line 3 sets Main.Volume again (line 1 did first): the value of line 3 "
          "is used",
          "settings file line 4 sets Main.Volume again (line 3 did first): the value of line 4 "
          "is used"}},
        {"a character the unit cannot hold: the line is skipped, an earlier value stands",
         "Source1.Name=DVD\nSource1.Name=10 \xe2\x82\xac\nMain.Volume=-30\n",
         {{"Source1.Name", "DVD"}, {"Main.Volume", "-30"}},
         {"settings file line 2 skipped: the unit cannot hold U+20AC in Source1.Name (one byte "
          "per character, Latin-1)"}},
    };
    const std::string path = m_dir + "/edited.txt";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Read opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        CUnitSettings settings;
        int count = -1;
        LogCapture log;
        ASSERT_TRUE(SettingsBackup::Read(path, settings, count));
        EXPECT_EQ(c.values, Reported(settings));
        // The count is of distinct keys, not of lines: the case with four lines for Main.Volume
        // and Main.Mute gives 2.
        EXPECT_EQ(static_cast<int>(c.values.size()), count);
        std::vector<wxString> lines = c.lines;
        lines.push_back(wxString::Format("settings read from %s: %d", path, count));
        EXPECT_EQ(lines, log.Lines());
    }
}

TEST_F(SettingsBackupTest, EveryByteTheUnitSendsComesBackAsItWas)
{
    // The loops use int counters, because a signed char could not count from 0x80 to 0xFF. They
    // yield 128 high bytes and 125 low ones.
    std::string high, low;
    for (int b = 0x80; b <= 0xFF; ++b)
        high += static_cast<char>(b);
    // Everything but the line ends (which end the unit's reply) and NUL.
    for (int b = 0x01; b < 0x80; ++b)
        if (b != '\r' && b != '\n')
            low += static_cast<char>(b);
    // These are the values that plain key=value text would damage. Outer blanks would be trimmed,
    // and a value with its own pair of quotes would lose it, so Write has to protect both. A '#'
    // starts a comment only at the start of a line, and byte 0xA0, a no-break space, must not be
    // trimmed as a blank.
    const std::map<std::string, std::string> values = {
        {"Source8.Name", high},         {"Source1.Name", low},  {"Source2.Name", " \xe9 padded\t"},
        {"Source3.Name", "\"quoted\""}, {"Source4.Name", "\""}, {"Source5.Name", ""},
        {"Preset1.Name", "#1 = \xa0"},
    };
    CUnitSettings unit;
    for (const auto& value : values)
        ASSERT_TRUE(unit.SetReportedValue(value.first, Latin1(value.second)));
    const wxString path = SettingsBackup::Write(unit, m_header);
    ASSERT_FALSE(path.empty());
    // The file is UTF-8: what an editor shows is what the unit holds.
    const std::string bytes = FileBytes(path);
    // In UTF-8, bytes 0x80 and 0x81 become C2 80 and C2 81, while 0xFE and 0xFF become C3 BE and
    // C3 BF.
    EXPECT_NE(std::string::npos, bytes.find("Source8.Name=\xc2\x80\xc2\x81"));
    EXPECT_NE(std::string::npos, bytes.find("\xc3\xbe\xc3\xbf\n"));
    // The value begins with a space and ends with a tab, so it is written in quotes that keep both
    // through the trimming on reading.
    EXPECT_NE(std::string::npos, bytes.find("\nSource2.Name=\" \xc3\xa9 padded\t\"\n"));

    CUnitSettings read;
    int count = -1;
    ASSERT_TRUE(SettingsBackup::Read(path, read, count));
    EXPECT_EQ(static_cast<int>(values.size()), count);
    EXPECT_EQ(values, Reported(read));
}

TEST_F(SettingsBackupTest, AFileOfAnotherModelIsReadWithAWarning)
{
    const std::string path = m_dir + "/r514.txt";
    std::ofstream(path) << "# rxx4-loader user settings backup\n# model: R514\nMain.Volume=-30\n";
    // An unknown unit model gives no ground for a warning, and letter case does not count as a
    // difference. The result is the same in each case: the file is read and one setting is taken.
    const struct
    {
        const char* unitModel;
        bool warned;
    } cases[] = {{"", false}, {"R514", false}, {"r514", false}, {"R544", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.unitModel);
        CUnitSettings settings;
        int count = -1;
        LogCapture log;
        ASSERT_TRUE(SettingsBackup::Read(path, settings, count, c.unitModel));
        EXPECT_EQ(1, count);
        EXPECT_EQ(c.warned, log.Contains("warning: settings file is for model R514, the unit is "
                                         "R544: restoring anyway"));
        // One line is the summary and the second, if there is one, the warning, so nothing else
        // may be logged.
        EXPECT_EQ(c.warned ? 2u : 1u, log.Lines().size());
    }
}

TEST_F(SettingsBackupTest, OnlyARegularFileOfABackupsSizeIsRead)
{
    fs::create_directory(m_dir + "/folder");
    ASSERT_EQ(0, ::mkfifo((m_dir + "/fifo").c_str(), 0600));
    std::ofstream(m_dir + "/big.txt") << "Main.Volume=-30\n";
    // Extends the file with zero bytes to one byte over the limit. The valid first line shows that
    // the file is refused for its size and not for its text.
    fs::resize_file(m_dir + "/big.txt", SettingsBackup::kMaxFileBytes + 1);
    // Saved as "Unicode" by a text editor: UTF-16 with its byte-order mark.
    std::ofstream(m_dir + "/utf16.txt", std::ios::binary)
        << std::string("\xFF\xFEM\0a\0i\0n\0.\0V\0o\0l\0=\0-\0003\0000\0", 26);
    // The FIFO has no writer: opening it as a file would wait for ever.
    const struct
    {
        std::string path;
        const char* why;
    } cases[] = {
        {m_dir + "/folder", "is a folder"},
        {m_dir + "/fifo", "is not a regular file (a FIFO)"},
        {"/dev/null", "is not a regular file (a device)"},
        {m_dir + "/big.txt",
         "is larger than a settings backup can be (1048577 bytes, at most 1048576)"},
        {m_dir + "/utf16.txt", "is UTF-16 text (save it as UTF-8)"},
    };
    CUnitSettings settings;
    // A value that differs from the one in big.txt, so that even a partial read before the refusal
    // would be seen.
    ASSERT_TRUE(settings.SetReportedValue("Main.Volume", "-35"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        int count = -1;
        LogCapture log;
        EXPECT_FALSE(SettingsBackup::Read(c.path, settings, count));
        // A refusal sets the count to 0, as an unreadable file does, and logs its reason without a
        // summary line.
        EXPECT_EQ(0, count);
        EXPECT_EQ((std::vector<wxString>{"settings file refused: " + c.path + " " + c.why}),
                  log.Lines());
        EXPECT_EQ(Reported(settings), (std::map<std::string, std::string>{{"Main.Volume", "-35"}}));
    }

    // At the bound, a file is read like any other.
    std::string exact = "Main.Volume=-30\n#";
    // The text so far is 17 bytes, so 1048559 more reach exactly 1048576. They extend the '#'
    // line, which makes the filler one long comment.
    exact.append(static_cast<size_t>(SettingsBackup::kMaxFileBytes) - exact.size(), 'x');
    std::ofstream(m_dir + "/big.txt", std::ios::binary | std::ios::trunc) << exact;
    int count = -1;
    ASSERT_TRUE(SettingsBackup::Read(m_dir + "/big.txt", settings, count));
    EXPECT_EQ(Reported(settings), (std::map<std::string, std::string>{{"Main.Volume", "-30"}}));
}

// A unit that reads at factory values is pointed to its newest backup that
// holds something of its owner's: not another unit's, not one of factory values.
TEST_F(SettingsBackupTest, NewestBackupOfTheSameUnitWithTheOwnersSettings)
{
    fs::create_directories(m_folder);
    const auto write = [&](const std::string& name, const std::string& text, int hoursAgo)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        // The files are all written within moments, so their times are set by hand. For the two
        // backups of this unit they agree with the times in the names: the one from 2 January is
        // the later either way.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
        return path;
    };
    EXPECT_TRUE(SettingsBackup::Newest("R514", "0012345").empty()) << "none yet";
    // Main.Volume is -20 by default, so this backup holds nothing of the owner's, while the -25 in
    // the next one does.
    write("R514_0012345_20240101-100000.txt", "Main.Volume=-20\n", 30);
    const std::string owners = write("R514_0012345_20240102-100000.txt", "Main.Volume=-25\n", 20);
    write("R514_0099999_20240104-100000.txt", "Main.Volume=-30\n", 5); // another unit
    write("R544_0012345_20240105-100000.txt", "Main.Volume=-30\n", 5); // another model
    // The newest of all: saved by a run after the settings were lost.
    CUnitSettings factory;
    // A copy, so that the loop does not walk the same map that SetReportedValue is changing.
    const std::map<wxString, wxString> values = factory.GetMap();
    // Marks each default as reported, which makes Write accept the settings although none differs
    // from its factory value.
    for (const auto& entry : values)
        factory.SetReportedValue(entry.first, entry.second);
    SettingsBackupHeader header;
    header.model = "R514";
    header.serialNumber = "0012345";
    ASSERT_FALSE(SettingsBackup::Write(factory, header).empty());
    // The factory backup just written is newer by name and by file time, and the files of the
    // other units are newer as well, yet all are passed over.
    EXPECT_EQ(SettingsBackup::Newest("R514", "0012345"), owners);
    // Without a serial number no file can be tied to the unit, so none is offered even though the
    // folder holds backups of the same model.
    EXPECT_TRUE(SettingsBackup::Newest("R514", "").empty());
}
