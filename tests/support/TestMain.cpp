// Test entry of every test executable that needs no windows: the toolkit's base
// library is started once, so that logging and thread checks behave as in the
// program, and a failed toolkit assertion fails the running test instead of
// printing and carrying on.
#include "ToolkitAssert.h"

#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk())
        return 2;
    rxx4test::InstallToolkitAssertHandler(); // wxInitializer may have set its own
    return RUN_ALL_TESTS();
}
