// The program as the package installs it (unpacked from the .deb by the
// package test): it starts, shows its help for -h, and speaks German when the
// user's language is German and English for a language it has no catalogue
// for; its window titles tell from outside.

#include "LoaderProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace rxx4test
{
namespace
{

constexpr int REFUSED = 255; // the toolkit's failure status, -1

class InstalledProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (scripts/test runs under xvfb-run)";
    }
};

TEST_F(InstalledProgram, StartsAndShowsItsHelp)
{
    LoaderProcess loader({"-h"}, {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}});
    ASSERT_TRUE(loader.IsRunning());
    const Window help = loader.WaitForWindow("Command Line Options");
    ASSERT_NE(help, 0u) << "the installed program did not start";
    loader.Close(help);
    int status = 0;
    ASSERT_TRUE(loader.WaitForExit(&status));
    EXPECT_EQ(status, REFUSED);
}

TEST_F(InstalledProgram, SpeaksTheUsersLanguageOrEnglish)
{
    struct Case
    {
        LoaderProcess::Environment env;
        std::string help, agreement, wizard;
    };
    const Case cases[] = {
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}},
         "Befehlszeilenoptionen",
         "Lizenzvereinbarung",
         "RXX4-Firmware-Ladeprogramm"},
        // A German desktop whose system locale was never generated still gets German texts.
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ""}},
         "Befehlszeilenoptionen",
         "Lizenzvereinbarung",
         "RXX4-Firmware-Ladeprogramm"},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "xx"}},
         "Command Line Options",
         "License Agreement",
         "RXX4 Firmware Loader"},
    };
    for (Case c : cases)
    {
        // Empty is unset for the C library: the test's own locale must not leak in.
        c.env.push_back({"LC_ALL", ""});
        c.env.push_back({"LC_MESSAGES", ""});
        SCOPED_TRACE(c.agreement + " / " + c.env[0].second + " " + c.env[1].second);
        {
            LoaderProcess loader({"-bad-option"}, c.env);
            ASSERT_TRUE(loader.IsRunning());
            const Window help = loader.WaitForWindow(c.help);
            ASSERT_NE(help, 0u);
            loader.Close(help);
            int status = 0;
            EXPECT_TRUE(loader.WaitForExit(&status));
        }
        LoaderProcess loader({}, c.env);
        ASSERT_TRUE(loader.IsRunning());
        const Window agreement = loader.WaitForWindow(c.agreement);
        ASSERT_NE(agreement, 0u);
        loader.TypeKeys(agreement, {"Tab", "space"}); // "I Agree" follows the text

        const Window wizard = loader.WaitForWindow(c.wizard);
        ASSERT_NE(wizard, 0u);
        loader.Close(wizard);
        int status = -2;
        ASSERT_TRUE(loader.WaitForExit(&status));
        EXPECT_EQ(status, 0);
    }
}

} // namespace
} // namespace rxx4test
