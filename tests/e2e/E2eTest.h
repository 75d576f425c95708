#pragma once

// What the end-to-end fixtures share: a test is skipped without an X display,
// and gets a scratch folder of its own, removed with everything in it
// afterwards. Plus the checks on the program's log that most tests make.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rxx4test
{

class E2eTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string m_folder;
};

// Whether the lines appear in this order in log (others may lie between). A
// wanted line ending in "*" matches every line that starts with what comes
// before it (for lines that carry the unit's bytes).
bool InOrder(const std::vector<std::string>& log, const std::vector<std::string>& lines);

// The log, a line each, indented: for failure messages.
std::string Joined(const std::vector<std::string>& log);

} // namespace rxx4test
