#include "E2eTest.h"

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>

namespace rxx4test
{

void E2eTest::SetUp()
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test runs under xvfb-run)";
    char folder[] = "/tmp/rxx4-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
}

void E2eTest::TearDown()
{
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder);
}

namespace
{
bool Matches(const std::string& line, const std::string& wanted)
{
    if (!wanted.empty() && wanted.back() == '*')
        return line.rfind(wanted.substr(0, wanted.size() - 1), 0) == 0;
    return line == wanted;
}
} // namespace

bool InOrder(const std::vector<std::string>& log, const std::vector<std::string>& lines)
{
    size_t next = 0;
    for (const std::string& line : log)
        if (next < lines.size() && Matches(line, lines[next]))
            ++next;
    return next == lines.size();
}

std::string Joined(const std::vector<std::string>& log)
{
    std::string text;
    for (const std::string& line : log)
        text += "  " + line + "\n";
    return text;
}

} // namespace rxx4test
