// The option parser and the JSON text, without running the program.
#include "CFlashReport.h"
#include "FlashOptions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{

// The pointers in argv lead into args, which is this function's own copy and lives until it
// returns, so they hold for the whole parse. The count alone marks the end: unlike main's array,
// argv has no closing null pointer.
bool Parse(std::vector<std::string> args, FlashOptions& options, std::string& error)
{
    std::vector<const char*> argv{"rxx4-flash"};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return ParseFlashOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

} // namespace

TEST(FlashOptions, TakesValuesAfterEqualsOrAsNextArgumentAndRepeatsPorts)
{
    FlashOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--port", "/dev/a", "--port=/dev/b", "--retries=5", "--modules",
                       "MAIN,video", "/dev/c", "--json", "--power-cycle-wait", "7"},
                      options, error))
        << error;
    // /dev/c has no option in front of it: a bare argument counts as a port and keeps its place in
    // the order given.
    EXPECT_EQ(options.ports, (std::vector<std::string>{"/dev/a", "/dev/b", "/dev/c"}));
    EXPECT_EQ(options.retries, 5);
    // The list is split at the comma and put in lower case, so MAIN comes back as main.
    EXPECT_EQ(options.modules, (std::vector<std::string>{"main", "video"}));
    EXPECT_TRUE(options.json);
    EXPECT_EQ(options.powerCycleWaitS, 7);
}

TEST(FlashOptions, RefusesWhatCannotBeMeantWithAReason)
{
    // The two --video-config rows fail for different reasons: 12345678 has no image to go with,
    // while 1234 has one, so there the value itself is refused. The pattern that matches no port
    // is an error here, but not with --watch, as the next test shows.
    const std::vector<std::vector<std::string>> refused = {
        {"--frobnicate"},
        {"--port"},
        {"--retries", "-1"},
        {"--retries", "two"},
        {"--video-config", "12345678"}, // without --mcu or --build
        {"--build", "R544_ZN782M_XM", "--mcu", "m.s2"},
        {"--restore-settings", "s.txt", "--build", "R544_ZN782M_XM"},
        {"--detect", "--build", "R544_ZN782M_XM"},
        {"--mcu", "m.s2", "--video-config", "1234"},
        {"--dsp-slave", "s.txt"},                // without --dsp
        {"--hx400", "a.bin", "--hx450", "b.s2"}, // two boards
        {"--modules", "main,lcd"},
        {"--modules", "main", "--mcu", "m.s2"},
        {"--detect", "--mcu", "m.s2"},
        {"--restore-settings", "s.txt", "--modules", "dsp"},
        {"--json=yes"},
        {"--port", "/nonexistent-dir-*/tty*"},
        {"--port", "/dev/a", "/dev/a"}, // one port twice
        {"--watch"},                    // nothing to watch
        {"--watch", "--port", "/dev/a", "--restore-settings", "s.txt"},
        {"--watch", "--port", "/dev/a", "--build", "R544_ZN782M_XM"},
    };
    for (const auto& args : refused)
    {
        // Fresh for each row, so that nothing left by one parse can decide the next.
        FlashOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(FlashOptions, AShiftKeepsItsPatternsForLaterEvenWhenNothingMatchesYet)
{
    FlashOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--watch", "--port", "/nonexistent-dir-*/tty*", "rfc2217://bench:2000",
                       "--port", "/nonexistent-dir-*/tty*"},
                      options, error))
        << error;
    EXPECT_TRUE(options.watch);
    // Patterns are kept as written and in order, and the repeated one stays twice, whereas a plain
    // port given twice is refused without --watch.
    EXPECT_EQ(options.portPatterns,
              (std::vector<std::string>{"/nonexistent-dir-*/tty*", "rfc2217://bench:2000",
                                        "/nonexistent-dir-*/tty*"}));
}

TEST(FlashJson, EscapesQuotesBackslashesAndControlBytesAndKeepsUtf8)
{
    const std::string text = std::string("a\"b\\c\x01\x1b[31m\n\xc3\xa9") + "\x7f";
    const std::string literal = CFlashReport::JsonString(text);
    // A raw escape byte would reach a terminal as the start of a colour command. The parse below
    // then proves that the escaped text is valid JSON and gives back the same bytes.
    EXPECT_EQ(literal.find('\x1b'), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(literal).get<std::string>(), text);
}

TEST(FlashTerminalRow, ALongPortGivesWayFirstThenTheRateThenTheRestIsCut)
{
    const std::string port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const std::string rate = "11.5 kB/s, 0:41 left";
    struct Case
    {
        int columns;
        std::string row;
    };
    // A row fills at most columns - 1. At 50 the progress and the rate with their gaps take 33,
    // which leaves 16 of 49 for the port: three dots and its last 13 characters. At 30 the rate no
    // longer fits and is dropped, so the port gets 18. At 16 the port is down to 11 and the row is
    // cut after 15 characters. With 0 columns nothing is shortened.
    const std::vector<Case> cases = {
        {0, port + "  video 42%  " + rate},
        {120, port + "  video 42%  " + rate},
        {50, "...BI-if00-port0  video 42%  11.5 kB/s, 0:41 left"},
        {30, "...85BI-if00-port0  video 42%"},
        {16, "...00-port0  vi"},
    };
    for (const Case& c : cases)
    {
        const std::string row = CFlashReport::FitRow(port, "video 42%", rate, c.columns);
        EXPECT_EQ(row, c.row) << c.columns;
        // Without a width there is no limit to check. The port is plain ASCII here, so bytes and
        // columns are the same count.
        if (c.columns > 0)
        {
            EXPECT_LT(row.size(), static_cast<size_t>(c.columns)) << row;
        }
    }
    // Characters, not bytes: a UTF-8 port name is cut between characters.
    const std::string row = CFlashReport::FitRow("/dev/gerät-ü-" + port, "video 1%", "", 30);
    EXPECT_TRUE(nlohmann::json::parse(CFlashReport::JsonString(row)).is_string());
}
