#pragma once

// Reading back a byte trace file ("-trace FILE") in tests.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rxx4test
{

inline std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The bytes of every line of port in direction ("->" or "<-"), in order, read
// back from their hexadecimal column.
inline std::string TracedBytes(const std::vector<std::string>& lines, const std::string& port,
                               const std::string& arrow)
{
    const std::string marker = " " + port + " " + arrow + " ";
    std::string bytes;
    for (const std::string& line : lines)
    {
        const size_t at = line.find(marker);
        if (at == std::string::npos)
            continue;
        std::istringstream hex(line.substr(at + marker.size(), 16 * 3));
        for (std::string pair; hex >> pair;)
            bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    }
    return bytes;
}

} // namespace rxx4test
