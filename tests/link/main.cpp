// Test main: the toolkit's base library is started once so that logging and
// thread checks behave as in the program.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk())
        return 2;
    return RUN_ALL_TESTS();
}
