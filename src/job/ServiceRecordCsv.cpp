/*
 * Turns a file with one JSON record per line into CSV in two streamed passes, so memory holds the
 * columns and a line at a time, not the whole file. The first pass collects field names, and the
 * second puts each record's values under them through the same index. Both skip lines that do not
 * flatten, but only the second notes them, so a bad line is reported once.
 */
#include "ServiceRecordCsv.h"

#include "InputFile.h"
#include "RecordJson.h"

#include <map>
#include <vector>

namespace
{

// A record file may hold years of a shop's jobs; it is bounded all the same.
constexpr uint64_t kMaxFileBytes = 4ull * 1024 * 1024 * 1024;

// Hands each line of the file to handler with its number (from 1); a line
// longer than ServiceRecordCsv::kMaxLineBytes arrives cut, with its too-long
// flag set.
bool EachLine(const wxString& path,
              const std::function<void(int number, const std::string& line, bool tooLong)>& handler,
              wxString& why)
{
    CInputFile file;
    if (!file.Open(path, kMaxFileBytes, why))
        return false;
    std::vector<char> buffer(64 * 1024);
    // Kept outside the read loop because a line may straddle two chunks.
    std::string line;
    bool tooLong = false;
    int number = 0;
    for (;;)
    {
        const long got = file.Read(buffer.data(), buffer.size(), why);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        for (long i = 0; i < got; ++i)
        {
            const char c = buffer[static_cast<size_t>(i)];
            if (c == '\n')
            {
                handler(++number, line, tooLong);
                line.clear();
                tooLong = false;
            }
            else if (line.size() < ServiceRecordCsv::kMaxLineBytes)
                line += c;
            else
                tooLong = true;
        }
    }
    // The last line may lack its line feed; a file that ends in one leaves nothing here, so no
    // extra empty line is reported.
    if (!line.empty() || tooLong)
        handler(++number, line, tooLong);
    return true;
}

bool Blank(const std::string& line)
{
    // A carriage return counts as blank because EachLine removes only the line feed.
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

} // namespace

std::string ServiceRecordCsv::CsvField(const std::string& value)
{
    const bool quote = value.find_first_of(",\"\r\n") != std::string::npos ||
                       (!value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                           value.back() == ' ' || value.back() == '\t'));
    if (!quote)
        return value;
    std::string out = "\"";
    for (char c : value)
    {
        // Doubles an inner quote: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

bool ServiceRecordCsv::Convert(const wxString& path,
                               const std::function<void(const std::string&)>& out,
                               const std::function<void(const std::string&)>& note, int& rows,
                               wxString& why)
{
    rows = 0;
    // First the columns: every field name, in the order it first appears.
    std::vector<std::string> columns;
    std::map<std::string, size_t> index;
    std::vector<RecordJson::Field> fields;
    std::string broken;
    const bool read = EachLine(
        path,
        [&](int, const std::string& line, bool tooLong)
        {
            if (tooLong || Blank(line) || !RecordJson::Flatten(line, fields, broken))
                return;
            // emplace leaves a known name alone, so records with fields b, a and then a, c give
            // the columns b, a, c.
            for (const RecordJson::Field& field : fields)
                if (index.emplace(field.name, columns.size()).second)
                    columns.push_back(field.name);
        },
        why);
    if (!read)
        return false;

    std::string header;
    for (size_t i = 0; i < columns.size(); ++i)
        header += (i > 0 ? "," : "") + CsvField(columns[i]);
    out(header + "\r\n");

    return EachLine(
        path,
        [&](int number, const std::string& line, bool tooLong)
        {
            // An overlong line gets its note even if the part that was kept is all blanks.
            if (Blank(line) && !tooLong)
                return;
            if (tooLong)
                broken = "is longer than a record can be";
            if (tooLong || !RecordJson::Flatten(line, fields, broken))
            {
                note("line " + std::to_string(number) + " skipped: " + broken);
                return;
            }
            // Every cell starts empty, so a field this record lacks still takes its place and
            // later values stay under their headers.
            std::vector<std::string> cells(columns.size());
            for (const RecordJson::Field& field : fields)
            {
                // The file is opened anew for this pass, so a field added to it since the first
                // has no column and is left out.
                const auto at = index.find(field.name);
                if (at != index.end())
                    cells[at->second] = field.value;
            }
            std::string row;
            for (size_t i = 0; i < cells.size(); ++i)
                row += (i > 0 ? "," : "") + CsvField(cells[i]);
            out(row + "\r\n");
            ++rows;
        },
        why);
}
