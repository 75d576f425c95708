#pragma once

// What the firmware tests share: a scratch folder, deterministic bytes and
// running a command.

#include "TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

using rxx4test::TempDir;

// Deterministic test bytes (a simple linear congruential sequence).
inline std::vector<uint8_t> TestBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// Runs a shell command line; returns its exit status.
inline int RunCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
