#pragma once

// A fresh folder under /tmp for one test, removed with everything in it when
// the TempDir goes. Path() is empty (and a failure is recorded) when it could
// not be made.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rxx4test
{

class TempDir
{
public:
    // name goes into the folder's name (/tmp/rxx4-NAME-XXXXXX), to tell whose it is.
    explicit TempDir(const std::string& name = "test")
    {
        std::string pattern = "/tmp/rxx4-" + name + "-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr) << "cannot make a folder like " << pattern;
        if (made != nullptr)
            m_path = made;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!m_path.empty())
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

} // namespace rxx4test
