#pragma once

// Small helpers of the rxx4-flash tests: the JSON lines of an output, counts in texts.

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace rxx4test
{

// Every line of text parsed as JSON; a line that is not valid JSON becomes a
// string value holding the line (so that a test can fail on it).
inline std::vector<nlohmann::json> JsonLines(const std::string& text)
{
    std::vector<nlohmann::json> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty())
            continue;
        lines.push_back(nlohmann::json::parse(line, nullptr, false));
        if (lines.back().is_discarded())
            lines.back() = line;
    }
    return lines;
}

inline size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace rxx4test
