#pragma once

// A service record file as CSV, for spreadsheet imports: a header row, then
// one row per record line, one column per field (nested fields flattened:
// "main_before", "main_after", ..., "settings_backup"; RecordJson::Flatten).
// The columns are those of the first record, then any other field in the
// order it first appears (an older or newer layout leaves its cells empty).
// Fields are written as RFC 4180 asks: in double quotes when they hold a
// comma, a quote, a line end or a blank at either end, a quote doubled;
// rows end with CR LF. A line that is no complete record (left by an old
// crash, or edited) is skipped with a note; blank lines are skipped quietly.
//
// Window-free; any thread.

#include <wx/string.h>

#include <functional>
#include <string>

namespace ServiceRecordCsv
{

// A line longer than this is no record (one is under 4 KiB).
constexpr size_t kMaxLineBytes = 1024 * 1024;

// Reads the record file at path (a regular file; it is read twice: for the
// columns, then for the rows) and hands the CSV to out in whole rows, and a
// note per skipped line to note ("line 7 skipped: ends inside a string").
// False with why set (a short lower-case text) when the file cannot be read;
// out may have had rows by then. rows gets the number of records converted.
bool Convert(const wxString& path, const std::function<void(const std::string&)>& out,
             const std::function<void(const std::string&)>& note, int& rows, wxString& why);

// One CSV field as RFC 4180 writes it (quoted when needed; see above).
std::string CsvField(const std::string& value);

} // namespace ServiceRecordCsv
