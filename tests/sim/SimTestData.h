#pragma once

#include "SimTestPort.h"
#include "SimUnit.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Test data for the simulated unit: deterministic pseudo-random images and
// loaders that carry their announcement line, and the start of a loader run.
namespace simtest
{
inline std::vector<uint8_t> Bytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(gen());
    return v;
}

inline uint32_t Crc(const uint8_t* data, size_t n)
{
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(n)));
}

inline uint32_t Crc(const std::vector<uint8_t>& v)
{
    return Crc(v.data(), v.size());
}

inline size_t LoaderSize(const std::string& module)
{
    return module == "MCU" ? 2683 : module == "DSP" ? 2261 : module == "ZN782" ? 2297 : 2443;
}

// A loader image of the module's size with its announcement line at offset.
inline std::vector<uint8_t> Loader(const std::string& module, size_t offset = 16)
{
    std::vector<uint8_t> image = Bytes(LoaderSize(module), 7);
    for (auto& b : image)
        if (b == '\r')
            b = 0; // no stray line ends
    const std::string line = "Main.Upgrade=" + module + "\r";
    std::copy(line.begin(), line.end(), image.begin() + static_cast<long>(offset));
    return image;
}

// "Main.Upgrade=Boot", its "OK", the loader bytes and the loader's announcement,
// as the program does it. Returns the announcement line ("" when none came).
inline std::string StartLoader(SimTestPort& port, const std::string& module)
{
    port.Command("Main.Upgrade=Boot");
    const std::string ok = port.WaitForLine("Main.Upgrade=", 3000);
    if (ok != "Main.Upgrade=OK")
        return ok;
    port.Write(Loader(module));
    return port.WaitForLine("Main.Upgrade=", 3000);
}

inline std::string Be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// The windowed block transfer of the program: at most window blocks
// unacknowledged, each block acknowledged by "OK".
inline bool SendBlocks(SimTestPort& port, const uint8_t* data, size_t length, size_t block,
                       size_t windowBlocks)
{
    size_t outstanding = 0;
    for (size_t pos = 0; pos < length; pos += block)
    {
        if (outstanding >= windowBlocks)
        {
            if (port.Read(2, 10000) != "OK")
                return false;
            --outstanding;
        }
        port.Write(
            std::string(reinterpret_cast<const char*>(data) + pos, std::min(block, length - pos)));
        ++outstanding;
    }
    for (; outstanding > 0; --outstanding)
        if (port.Read(2, 10000) != "OK")
            return false;
    return true;
}

// The main image as the MCU loader takes it: 1024-byte blocks from the last to
// the first, at most windowBlocks unacknowledged.
inline bool SendMcuImage(SimTestPort& port, const std::vector<uint8_t>& image, size_t windowBlocks)
{
    constexpr size_t kBlock = 1024;
    size_t outstanding = 0;
    for (size_t end = image.size(); end >= kBlock; end -= kBlock)
    {
        if (outstanding >= windowBlocks)
        {
            if (port.Read(2, 10000) != "OK")
                return false;
            --outstanding;
        }
        port.Write(std::string(image.begin() + static_cast<long>(end - kBlock),
                               image.begin() + static_cast<long>(end)));
        ++outstanding;
    }
    for (; outstanding > 0; --outstanding)
        if (port.Read(2, 10000) != "OK")
            return false;
    return true;
}
} // namespace simtest
