#pragma once

// The service record: one JSON line per unit's job, appended to a file that a
// shop keeps for years, so that it can answer which units were updated,
// when, from which versions to which, from which files, and whether their
// settings came back. Both front ends write it the same way at the end of a
// job that found a unit (a job that found none has nothing to record).
//
// The line (keys always present, in this order; null where the job did not
// learn the value):
//   {"record":1, "time":"2026-12-18T09:44:07Z" (the job's start, UTC),
//    "duration_s":93.4, "program":"rxx4-flash 0.1", "port":"/dev/ttyUSB0",
//    "serial", "model", "build", "config" (eight hexadecimal digits), as the
//    unit was first read; "recovery" (it answered in its boot ROM);
//    "result": "done", "failed", "refused", "settings_missing" or
//    "interrupted"; "status": the job's exit status; "reached": where the job
//    ended, in words (rxx4-flash; null in the wizard);
//    "main", "dsp", "video": {"before": the version the unit ran, "after":
//    the version it runs now (null when a load failed, was stopped or never
//    ended, or the image came from a file: the unit must be read to know;
//    the version before when it was not selected), "result": the
//    load's result text (null: not loaded), "source": "built-in", "file" or
//    null (not selected), "file", "sha256": the module file and its SHA-256;
//    dsp also "slave_file", "slave_sha256"};
//    "settings": {"read": settings read from the unit (or the file written
//    back), "restored": confirmed by the unit, "reset": left at factory
//    values by a main load, "backup": the backup file of this job,
//    "restored_from": the settings file written back}}
//
// Writing (WholeLineAppend): the whole line is built first and appended in
// one write under a lock shared by every writer, then flushed to the disk: a
// crash, a power loss or several workers and programs writing at once never
// leave a broken or mixed line. A record that cannot be written never undoes
// or fails the job: the front end warns and goes on.
//
// Window-free. Threads: any; each call reads the setup of its own job.

#include "ExitStatus.h"

#include <wx/string.h>

#include <string>

class CUpgradeSetup;

namespace ServiceRecord
{

// The version of the line's layout ("record"); it changes when a field
// changes meaning or goes.
constexpr int kFormat = 1;

// The default file: service-record.jsonl in the user's data folder of the
// program (beside the settings/ folder of the backups); "" when the system
// names no data folder.
wxString DefaultPath();
// The file a job records to: the one the command line named, else DefaultPath().
wxString PathFor(const CUpgradeSetup& setup);

// How the job ended, as the front end knows it.
struct JobEnd
{
    std::string program; // the program ("rxx4-flash"); the line adds the version
    ExitStatus status = ExitStatus::Done;
    wxString reached; // where it ended, in words ("" = not said)
};

// Whether the job found a unit (a model answered, or the boot ROM): only then
// is there a line to write.
bool UnitFound(const CUpgradeSetup& setup);

// The job's line, "\n" at its end. nowMs: the time of writing (milliseconds
// since 1970 UTC), for the duration.
std::string Line(const CUpgradeSetup& setup, const JobEnd& end, long long nowMs);

// Appends the job's line to PathFor(setup) (the default file's folder is made
// when missing) and marks the job recorded (m_jobRecorded) once it is in.
// Logs "service record: <path>" or "service record not written: <path>:
// <why>". path gets the file; false with why set when the line is not in it
// (a later call tries again). Writes nothing and returns true for a job
// already recorded (path: its file) or one without a unit (path empty).
bool Write(CUpgradeSetup& setup, const JobEnd& end, wxString& path, wxString& why);

// Whether a record file named on the command line can take lines (made empty
// when it is missing), before any unit is touched. False with why set.
bool CheckFile(const wxString& path, wxString& why);

} // namespace ServiceRecord
