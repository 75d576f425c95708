#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

// A fresh folder under /tmp for one test, removed with everything in it afterwards.
class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/rxx4-firmware-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = made ? made : "/tmp";
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (m_path != "/tmp")
            std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

    // Writes `content` to the named file and returns its path.
    std::string Write(const std::string& name, const std::string& content) const
    {
        std::ofstream out(File(name), std::ios::binary);
        out << content;
        return File(name);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }

private:
    std::string m_path;
};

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
