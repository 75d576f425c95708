// rxx4-flash on a technician's terminal: rows that fit its width, no cursor
// codes where the terminal takes none, and the unit's control bytes never
// reaching it.
#include "FlashProcess.h"
#include "FlashTestUtil.h"
#include "SimUnit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace rxx4test;

namespace
{

// The rows drawn in place (one unit): what follows each "erase line" code up
// to the next carriage return or code. What ends with a line end is a line
// of the run's story, printed once above the row (it may wrap: it is never
// drawn over).
std::vector<std::string> DrawnRows(const std::string& screen)
{
    std::vector<std::string> rows;
    const std::string erase = "\r\x1b[K";
    for (size_t at = screen.find(erase); at != std::string::npos; at = screen.find(erase, at + 1))
    {
        const size_t begin = at + erase.size();
        const size_t end = screen.find_first_of("\r\n\x1b", begin);
        // The terminal turns each line end into "\r\n".
        if (end != std::string::npos && screen.compare(end, 2, "\r\n") == 0)
            continue;
        rows.push_back(screen.substr(begin, end == std::string::npos ? end : end - begin));
    }
    return rows;
}

} // namespace

TEST(FlashTerminal, ALongPortNameOnANarrowTerminalKeepsEachRowOnOneLine)
{
    SimUnit unit({"--line-rate", "230400"});
    ASSERT_TRUE(unit.IsRunning());
    const std::string port =
        unit.Dir() + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0-of-the-bench-on-the-left";
    ASSERT_EQ(symlink(unit.LinkPath().c_str(), port.c_str()), 0);
    const int columns = 40;
    FlashProcess flash({"--port", port, "--hx400", ExampleImages() + "/ZN782.bin"}, {}, true,
                       columns);
    ASSERT_EQ(flash.Wait(), 0) << flash.Output();
    const std::vector<std::string> rows = DrawnRows(flash.Output());
    ASSERT_GE(rows.size(), 3u) << flash.Output();
    size_t withPercent = 0;
    for (const std::string& row : rows)
    {
        EXPECT_LT(row.size(), static_cast<size_t>(columns)) << row;
        if (row.find("video ") != std::string::npos && row.find('%') != std::string::npos)
            ++withPercent;
    }
    // The port gave way (its end stays), the module and its percent stayed.
    EXPECT_GE(withPercent, 2u) << flash.Output();
    EXPECT_NE(flash.Output().find("\r\x1b[K..."), std::string::npos) << flash.Output();
    EXPECT_NE(flash.Output().find("bench-on-the-left  video"), std::string::npos) << flash.Output();
}

TEST(FlashTerminal, NoCursorCodesWhenTermIsDumbOrUnsetAndTheUnitsBytesAreEscaped)
{
    for (const std::string term : {"dumb", ""})
    {
        SCOPED_TRACE("TERM=" + term);
        SimUnit unit({"--serial", "AB\x1b[2JC\x9b"});
        ASSERT_TRUE(unit.IsRunning());
        FlashProcess flash({"--port", unit.LinkPath(), "--detect"}, {{"TERM", term}}, true);
        ASSERT_EQ(flash.Wait(), 0) << flash.Output();
        const std::string out = flash.Output();
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        // As in the log: \xHH for the ESC and for the C1 control.
        EXPECT_NE(out.find("serial AB\\x1B[2JC\\x9B"), std::string::npos) << out;
    }
}

TEST(FlashTerminal, TheCtrlCNoticeStaysOnScreenAboveTheRows)
{
    // Two units, so that the block of rows is redrawn with the cursor moved up.
    SimUnit first({"--ack-delay-ms", "20"}), second({"--ack-delay-ms", "20"});
    ASSERT_TRUE(first.IsRunning() && second.IsRunning());
    FlashProcess flash({"--port", first.LinkPath(), "--port", second.LinkPath(), "--hx400",
                        ExampleImages() + "/ZN782.bin"},
                       {}, true);
    ASSERT_TRUE(flash.WaitForOutput("video 1", 60000)) << flash.Output();
    flash.Signal(SIGINT);
    EXPECT_EQ(flash.Wait(30000), 5) << flash.Output();
    const std::string screen = flash.Output();
    const size_t notice = screen.find("Ctrl+C again ends at once");
    ASSERT_NE(notice, std::string::npos) << screen;
    // After the notice the rows are drawn anew below it: no cursor movement up
    // (which would draw them over the notice) before a whole block is out.
    const size_t up = screen.find("A\r\x1b[", notice);
    const size_t rowsAfter = Count(screen.substr(notice, up - notice), "\r\x1b[K");
    EXPECT_TRUE(up == std::string::npos || rowsAfter >= 2) << screen.substr(notice);
}
