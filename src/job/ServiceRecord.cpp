/*
 * Builds the one-line JSON record of a unit's job from its setup and appends it to the record
 * file. Write is the entry: it passes over jobs without a unit or already recorded, picks the
 * path, makes the default folder if needed, has Line build the text and appends it under a lock
 * shared by the process. Line puts the object together from Member pieces, with ModuleJson for
 * each of the three modules and SettingsJson for the settings. The setup's m_jobRecorded is set
 * only after a successful append, so a failed write can be tried again.
 */
#include "ServiceRecord.h"

#include "CUpgradeSetup.h"
#include "LoadResults.h"
#include "LogFile.h"
#include "LogText.h"
#include "RecordJson.h"
#include "SettingsWhereabouts.h"
#include "WholeLineAppend.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/time.h>

#include <cstdio>
#include <mutex>

#ifndef RXX4_VERSION
// Used when the build defines no version. It must be a string literal or other text, as Line
// appends it to the program's name.
#define RXX4_VERSION "0.1"
#endif

namespace
{

std::string Utf8(const wxString& text)
{
    // The bytes are copied into the result while the temporary UTF-8 buffer still exists.
    return std::string(text.utf8_str());
}

// A text, or null when there is none.
std::string TextOrNull(const wxString& text)
{
    return text.empty() ? std::string("null") : RecordJson::Quoted(Utf8(text));
}

// A negative count stands for "not known" and gives null; 0 is a real count and is written as 0.
std::string NumberOrNull(int value)
{
    return value < 0 ? std::string("null") : std::to_string(value);
}

// The json text goes in unquoted, so it must already be valid JSON: a number, null, a literal from
// Quoted or a whole object. Pass first for the member after the opening brace, or the object would
// start with a comma.
std::string Member(const char* key, const std::string& json, bool first = false)
{
    return std::string(first ? "" : ",") + RecordJson::Quoted(key) + ":" + json;
}

// The time in ISO 8601, UTC, to the second.
std::string IsoTime(long long ms)
{
    // The value counts milliseconds since 1970 UTC. Formatting in UTC is what makes the literal Z
    // true; the part below a second is dropped.
    const wxDateTime time{wxLongLong(ms)};
    return Utf8(time.Format(wxS("%Y-%m-%dT%H:%M:%SZ"), wxDateTime::UTC));
}

const char* ResultWord(ExitStatus status)
{
    switch (status)
    {
    case ExitStatus::Done:
        return "done";
    case ExitStatus::Failed:
        return "failed";
    case ExitStatus::Usage:
        return "refused";
    case ExitStatus::NotFound:
        return "not_found";
    case ExitStatus::SettingsMissing:
        return "settings_missing";
    case ExitStatus::Interrupted:
        return "interrupted";
    case ExitStatus::PortNotOpened:
        break;
    }
    // Stands after the switch so that a value outside the listed ones also returns a word.
    return "port_not_opened";
}

// The versions of one module kind in a build.
const wxString& VersionOf(const CBuildInfo& build, int kind)
{
    // The result refers into build, which must outlive it. A kind other than main or DSP gets the
    // video version.
    if (kind == MODULE_MAIN)
        return build.m_mainVersion;
    if (kind == MODULE_DSP)
        return build.m_dspVersion;
    return build.m_videoVersion;
}

// One module's object: its versions, its load and where the image came from.
std::string ModuleJson(const CUpgradeSetup& setup, int kind)
{
    // CUnitJob::ReadAgain copies m_detected to m_firstRead before it clears and reads again. A
    // model there therefore means that m_detected now holds the later state, and m_firstRead what
    // the unit ran before the job.
    const bool readAgain = !setup.m_firstRead.m_model.empty();
    const CBuildInfo& first = readAgain ? setup.m_firstRead : setup.m_detected;
    // A unit in recovery mode tells no version.
    const wxString before = setup.m_recoveryMode ? wxString() : VersionOf(first, kind);
    const wxString& result = setup.m_moduleResult[kind];
    const bool selected = setup.m_loadModule[kind];
    const bool fromFile = selected && setup.m_programFromFile;

    wxString after;
    // After a good load the main version comes from the second read if there was one, even for an
    // image from a file. Otherwise a file gives null, and a built-in image gives the selected
    // build's version. A module not selected or not loaded keeps what was last read.
    if (result == LoadResults::kProgramOk)
        after = readAgain && kind == MODULE_MAIN ? setup.m_detected.m_mainVersion
                : fromFile                       ? wxString()
                                                 : VersionOf(setup.m_selected, kind);
    else if (!selected || result == LoadResults::kNotLoaded)
        after = readAgain ? VersionOf(setup.m_detected, kind) : before;
    // A module selected without a result was cut off or never reached: the
    // program cannot tell which, so its version is unknown.

    std::string json = "{" + Member("before", TextOrNull(before), true);
    json += Member("after", TextOrNull(after));
    json += Member("result", TextOrNull(result));
    json += Member("source", !selected  ? std::string("null")
                             : fromFile ? std::string("\"file\"")
                                        : std::string("\"built-in\""));
    const std::vector<CUpgradeSetup::ModuleFileSource>& files = setup.m_moduleFiles[kind];
    // An empty source for the references below, so that both branches yield an object and the
    // paths come out as null. It must live as long as they do.
    const CUpgradeSetup::ModuleFileSource none;
    const CUpgradeSetup::ModuleFileSource& file = files.empty() || !fromFile ? none : files[0];
    json += Member("file", TextOrNull(file.path));
    json += Member("sha256", TextOrNull(file.sha256));
    // Only the DSP has a second file, at index 1. With just one file given, both slave keys are
    // still written, as null.
    if (kind == MODULE_DSP)
    {
        const CUpgradeSetup::ModuleFileSource& slave =
            files.size() < 2 || !fromFile ? none : files[1];
        json += Member("slave_file", TextOrNull(slave.path));
        json += Member("slave_sha256", TextOrNull(slave.sha256));
    }
    return json + "}";
}

std::string SettingsJson(const CUpgradeSetup& setup)
{
    const int reported = static_cast<int>(setup.m_settings.GetReportedCount());
    const SettingsWhereabouts where = FindSettingsWhereabouts(setup);
    // A count of 0 is turned into -1 and so into null: nothing reported is recorded as not read.
    std::string json = "{" + Member("read", NumberOrNull(reported > 0 ? reported : -1), true);
    json += Member("restored", NumberOrNull(setup.m_settingsConfirmed));
    json += Member("reset", NumberOrNull(SettingsResetCount(setup)));
    json += Member("backup", TextOrNull(setup.m_settingsBackupFile));
    json += Member("restored_from", TextOrNull(setup.m_restoreSettingsFile));
    return json + "}";
}

// Lines of one process go out one at a time (on Windows the file has no lock).
std::mutex& WriteLock()
{
    // Made on the first call, and C++ guarantees that threads calling together get the same one.
    static std::mutex lock;
    return lock;
}

} // namespace

wxString ServiceRecord::DefaultPath()
{
    // An empty folder must give an empty path; otherwise the separator would make it a file in the
    // root folder. Write reports the empty path as a failure.
    const wxString folder = LogFile::DataFolder();
    if (folder.empty())
        return wxString();
    return folder + wxFileName::GetPathSeparator() + wxS("service-record.jsonl");
}

wxString ServiceRecord::PathFor(const CUpgradeSetup& setup)
{
    return setup.m_recordFile.empty() ? DefaultPath() : setup.m_recordFile;
}

bool ServiceRecord::UnitFound(const CUpgradeSetup& setup)
{
    // A unit in its boot ROM may have told no model, so recovery mode alone is enough.
    return setup.m_recoveryMode || !setup.m_detected.m_model.empty();
}

std::string ServiceRecord::Line(const CUpgradeSetup& setup, const JobEnd& end, long long nowMs)
{
    const bool readAgain = !setup.m_firstRead.m_model.empty();
    const CBuildInfo& first = readAgain ? setup.m_firstRead : setup.m_detected;
    const bool recovery = setup.m_recoveryMode;
    // Rounds to the nearest tenth in whole numbers: 93449 ms gives 934 and so "93.4", 93450 ms
    // gives 935 and "93.5".
    const long long tenths = (nowMs - setup.m_jobStartedMs + 50) / 100;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%lld.%lld", tenths / 10, tenths % 10);

    std::string line = "{" + Member("record", std::to_string(kFormat), true);
    line += Member("time", RecordJson::Quoted(IsoTime(setup.m_jobStartedMs)));
    // The clock may have been set back during the job. A negative duration is then written as
    // null.
    line += Member("duration_s", tenths >= 0 ? duration : "null");
    line += Member("program", RecordJson::Quoted(end.program + " " + RXX4_VERSION));
    line += Member("port", TextOrNull(setup.m_portName));
    line += Member("serial", TextOrNull(setup.m_serialNumber));
    // A unit in recovery mode tells nothing: it is the build it was made.
    const CBuildInfo& unit = recovery ? setup.m_selected : first;
    line += Member("model", TextOrNull(unit.m_model));
    line += Member("build", TextOrNull(unit.m_build));
    // Without a build the word would be a meaningless number, so null is written. Otherwise it is
    // a string, which keeps the leading zeros: 0x100 gives "00000100".
    line += Member("config", unit.m_build.empty() ? std::string("null")
                                                  : RecordJson::Quoted(Utf8(wxString::Format(
                                                        wxS("%08X"), unit.m_hardwareConfig))));
    line += Member("recovery", recovery ? "true" : "false");
    line += Member("result", RecordJson::Quoted(ResultWord(end.status)));
    line += Member("status", std::to_string(ExitCode(end.status)));
    line += Member("reached", TextOrNull(end.reached));
    line += Member("main", ModuleJson(setup, MODULE_MAIN));
    line += Member("dsp", ModuleJson(setup, MODULE_DSP));
    line += Member("video", ModuleJson(setup, MODULE_VIDEO_MCU));
    line += Member("settings", SettingsJson(setup));
    // The line break ends the record, so the next append starts a new line.
    return line + "}\n";
}

bool ServiceRecord::Write(CUpgradeSetup& setup, const JobEnd& end, wxString& path, wxString& why)
{
    path.clear();
    if (!UnitFound(setup))
        return true;
    path = PathFor(setup);
    // Comes after path is set, so that a repeated call still names the file but appends no second
    // line.
    if (setup.m_jobRecorded)
        return true;
    // Only the default file's folder is made, with its missing parents. For a file named by the
    // user a missing folder is left to show up as a failed append.
    if (path.empty())
        why = wxS("the system names no folder for the user's data");
    else if (setup.m_recordFile.empty() && !wxFileName::DirExists(LogFile::DataFolder()) &&
             !wxFileName::Mkdir(LogFile::DataFolder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        why = wxS("cannot make the folder ") + LogFile::DataFolder();
    else
    {
        // Built before the lock is taken, so other threads wait only for the append. A later
        // attempt computes the duration anew up to its own time.
        const std::string line = Line(setup, end, wxGetUTCTimeMillis().GetValue());
        std::lock_guard<std::mutex> lock(WriteLock());
        if (WholeLineAppend::Append(path, line, why))
        {
            // Set only once the line is in the file; set earlier, a failed append would keep later
            // calls from trying again.
            setup.m_jobRecorded = true;
            wxLogMessage("service record: %s", LogText(path));
            return true;
        }
    }
    // Reached by all three failures, with m_jobRecorded still false. path may be empty here.
    wxLogMessage("service record not written: %s: %s", LogText(path), why);
    return false;
}

bool ServiceRecord::CheckFile(const wxString& path, wxString& why)
{
    // Goes through the same module as Write's append, so the early check and the later write share
    // one set of file rules.
    return WholeLineAppend::CheckWritable(path, why);
}
