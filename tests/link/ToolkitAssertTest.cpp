// The executables without windows share one test main; a toolkit assertion
// that fails inside a test must fail that test, not just print a line.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/debug.h>

TEST(ToolkitAssert, FailsTheRunningTest)
{
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("a broken invariant"), "a broken invariant");
}
