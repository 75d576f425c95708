// How much rxx4-flash says and where its log goes: -q (errors and the
// summary only), -v (the log lines on standard error too), --log FILE.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace rxx4test;
using nlohmann::json;

namespace
{

// A file that cannot be opened reads as an empty string, so a log that was not written fails the
// caller's searches there and raises no error here.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// stat follows links, so a dangling link counts as absent, as does any path that stat fails on for
// another reason.
bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
}

} // namespace

// Each case runs the same video load with its own extra options. The checks read captured output,
// so they run only after Wait has returned the exit status.
TEST(FlashOutputControl, QuietVerboseAndTheLogFile)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> sim;
        std::vector<std::string> args;
        int status;
        std::function<void(FlashProcess&)> check;
    };
    const std::vector<Case> cases = {
        {"-q: no progress, no notes; the summary stays",
         {},
         {"-q"},
         0,
         [](FlashProcess& flash)
         {
             const std::string out = flash.Output();
             EXPECT_EQ(out.find("started"), std::string::npos) << out;
             EXPECT_EQ(out.find("%"), std::string::npos) << out;
             EXPECT_EQ(out.find("model "), std::string::npos) << out;
             // rfind with position 0 matches only at the very start, so this asserts that nothing
             // is printed ahead of the summary; a find would accept it further down.
             EXPECT_EQ(out.rfind("summary:\n", 0), 0u) << out;
             EXPECT_NE(out.find("video: Program OK"), std::string::npos) << out;
             EXPECT_TRUE(flash.Errors().empty()) << flash.Errors();
         }},
        {"-q: a failed load is an error and shows",
         {"--drop-ack", "ZN782:100"},
         {"--quiet", "--retries", "0"},
         1,
         [](FlashProcess& flash)
         {
             const std::string out = flash.Output();
             // The text starts at the colon because the port's name stands before it and differs
             // from run to run; the newline pins the end of the line.
             EXPECT_NE(out.find(": video: Program Error\n"), std::string::npos) << out;
             EXPECT_EQ(out.find("%"), std::string::npos) << out;
         }},
        {"-q --json: the start and the summary",
         {},
         {"-q", "--json"},
         0,
         [](FlashProcess& flash)
         {
             const auto lines = JsonLines(flash.Output());
             // ASSERT and not EXPECT, since the next two lines index the vector. Inside the lambda
             // it leaves only the check, and the loop goes on to the next case.
             ASSERT_EQ(lines.size(), 2u) << flash.Output();
             EXPECT_EQ(lines[0]["event"], "start");
             EXPECT_EQ(lines[1]["event"], "summary");
         }},
        {"-v: every log line on standard error as in the file",
         {},
         {"-v"},
         0,
         [](FlashProcess& flash)
         {
             const std::string err = flash.Errors();
             EXPECT_NE(err.find("]: program start: "), std::string::npos) << err;
             EXPECT_NE(err.find("]: exit status 0\n"), std::string::npos) << err;
             // The number of "]: " marks must match on both sides, so a line that reaches only one
             // of standard error and the file is noticed even if the start and exit lines are in
             // both.
             EXPECT_EQ(Count(err, "]: "), Count(flash.Log(), "]: ")) << err;
             EXPECT_NE(flash.Output().find("video: Program OK"), std::string::npos);
         }},
        {"--log FILE: the log there, no log.txt",
         {},
         {"--log", "bench.log"},
         0,
         [](FlashProcess& flash)
         {
             // The name given was relative and is looked for in the process's own folder, where
             // log.txt would otherwise be.
             EXPECT_FALSE(Exists(flash.Dir() + "/log.txt"));
             const std::string log = ReadAll(flash.Dir() + "/bench.log");
             EXPECT_NE(log.find("]: program start: "), std::string::npos) << log;
             EXPECT_NE(log.find("]: exit status 0\n"), std::string::npos) << log;
         }},
        {"--log in a folder that does not exist: usage, nothing touched",
         {},
         {"--log", "no-such-folder/bench.log"},
         2,
         [](FlashProcess& flash)
         {
             // The match is anchored at the start and stops before the reason, so the wording of
             // the system's error stays open.
             EXPECT_EQ(flash.Errors().rfind("rxx4-flash: --log no-such-folder/bench.log: cannot "
                                            "write it: ",
                                            0),
                       0u)
                 << flash.Errors();
             EXPECT_FALSE(Exists(flash.Dir() + "/log.txt"));
         }},
    };
    // Unit and process are built anew in every round, so the events and logs that a check sees
    // belong to its own case alone.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SimUnit unit(c.sim);
        ASSERT_TRUE(unit.IsRunning());
        std::vector<std::string> args = {"--port", unit.LinkPath(), "--hx400",
                                         ExampleImages() + "/ZN782.bin"};
        // The case's options follow the common ones, so each run is a complete load job that
        // differs only by what is being tested.
        args.insert(args.end(), c.args.begin(), c.args.end());
        FlashProcess flash(args);
        EXPECT_EQ(flash.Wait(), c.status) << flash.Output() << flash.Errors();
        c.check(flash);
        // Status 2 is a usage error, which has to be found before the port is used: the simulated
        // unit must not have seen a single command.
        if (c.status == 2)
        {
            EXPECT_TRUE(unit.EventsNamed("command").empty());
        }
    }
}

TEST(FlashOutputControl, OptionsThatDoNotGoTogetherAreUsageErrors)
{
    // Each row needs at least two entries, because the failure message prints args[0] and args[1].
    // The last two rows give an option an empty value, which is refused like a missing one.
    const std::vector<std::vector<std::string>> refused = {
        {"-q", "-v"},
        {"--list", "--modules", "dsp"},
        {"--list", "--serial", "1"},
        {"--dry-run", "--detect"},
        {"--serial", ""},
        {"--log", ""},
    };
    for (const auto& args : refused)
    {
        std::string err;
        EXPECT_EQ(RunFlash(args, nullptr, &err), 2) << args[0] << " " << args[1];
        // Anchored at position 0: the message has to open with the program's name.
        EXPECT_EQ(err.rfind("rxx4-flash: ", 0), 0u) << err;
    }
}

// The last constructor argument, true, gives the process a terminal. There the escape sequences
// that redraw rows could appear, so the checks look for "\x1b[", which begins them.
TEST(FlashOutputControl, QuietOnATerminalDrawsNoRowsAndAListingIsLines)
{
    SimUnit unit;
    ASSERT_TRUE(unit.IsRunning());
    {
        // The inner block ends the life of the first process object before the second one is
        // started on the same port.
        FlashProcess flash(
            {"-q", "--port", unit.LinkPath(), "--hx400", ExampleImages() + "/ZN782.bin"}, {}, true);
        EXPECT_EQ(flash.Wait(), 0) << flash.Output();
        const std::string screen = flash.Output();
        EXPECT_EQ(screen.find("\x1b["), std::string::npos) << screen;
        EXPECT_EQ(screen.find("%"), std::string::npos) << screen;
        EXPECT_NE(screen.find("video: Program OK"), std::string::npos) << screen;
    }
    FlashProcess flash({"--list", "--port", unit.LinkPath()}, {}, true);
    EXPECT_EQ(flash.Wait(), 0) << flash.Output();
    EXPECT_EQ(flash.Output().find("\x1b["), std::string::npos) << flash.Output();
    EXPECT_NE(flash.Output().find(unit.LinkPath() + "  no USB details"), std::string::npos);
}
