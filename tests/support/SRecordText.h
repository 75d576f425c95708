#pragma once

// S-record text for tests that read module files.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace rxx4test
{

// One S2 record (24-bit address) with a correct count and check byte, without
// a line end.
inline std::string S2Record(uint32_t address, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes = {
        static_cast<uint8_t>(data.size() + 4), static_cast<uint8_t>(address >> 16),
        static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    bytes.push_back(static_cast<uint8_t>(~sum));
    std::string line = "S2";
    char hex[3];
    for (uint8_t b : bytes)
    {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

} // namespace rxx4test
