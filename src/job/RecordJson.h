#pragma once

// The little JSON that the service record needs: string literals for the
// lines it writes, and a strict reader that flattens one line into named
// fields for the CSV conversion (the record file's lines are single-line JSON
// objects; readers like jq take them as they are).
//
// Threads: any. Texts are UTF-8.

#include <string>
#include <vector>

namespace RecordJson
{

// The JSON string literal (quotes included) of UTF-8 text: quotes,
// backslashes and control characters (C0, DEL and C1) escaped, the rest as it
// is. rxx4-flash's JSON events use it too.
std::string Quoted(const std::string& text);

// One value of a line, under its name: the keys from the outer object down,
// joined by "_" ({"main":{"before":"v1.40"}} gives "main_before"); elements
// of an array are numbered from 1 ("files_1"). Strings unescaped, numbers as
// written, true and false as those words, null as "".
struct Field
{
    std::string name;
    std::string value;
};

// Reads line as one JSON object (blanks around it allowed, nothing else) into
// fields, in the line's order. False with why set (a short lower-case text,
// for example "ends inside a string") when the line is no complete JSON
// object; fields are then incomplete. Nesting deeper than 32 is refused.
bool Flatten(const std::string& line, std::vector<Field>& fields, std::string& why);

} // namespace RecordJson
