// Test entry for the wxBase tests: a failed toolkit assertion fails the test
// instead of printing and carrying on.
#include "ToolkitAssert.h"

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/string.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer wx;
    if (!wx.IsOk())
        return 1;
    rxx4test::InstallToolkitAssertHandler();
    return RUN_ALL_TESTS();
}
