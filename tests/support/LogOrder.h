#pragma once

// Whether lines appear in a log in a given order (others may lie between). A
// wanted line ending in "*" matches every line that starts with what comes
// before it (for lines that carry the unit's bytes).

#include <string>
#include <vector>

namespace rxx4test
{

inline bool LineMatches(const std::string& line, const std::string& wanted)
{
    if (!wanted.empty() && wanted.back() == '*')
        return line.rfind(wanted.substr(0, wanted.size() - 1), 0) == 0;
    return line == wanted;
}

inline bool InOrder(const std::vector<std::string>& log, const std::vector<std::string>& lines)
{
    size_t next = 0;
    for (const std::string& line : log)
        if (next < lines.size() && LineMatches(line, lines[next]))
            ++next;
    return next == lines.size();
}

} // namespace rxx4test
