// Outside text in a log line: control bytes escaped, everything else as it was.
#include "LogText.h"

#include <gtest/gtest.h>

TEST(LogText, ControlBytesAreEscapedAndOrdinaryTextStays)
{
    struct Case
    {
        wxString in;
        wxString out;
    };
    const Case cases[] = {
        {"R514_ZN782M_XM v1.40", "R514_ZN782M_XM v1.40"},
        {"SN\x1b[31m42", "SN\\x1B[31m42"},
        {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
        {wxString("nul\0in", 6), "nul\\x00in"},
        {"del\x7f", "del\\x7F"},
        // C1 controls (0x9B is a CSI to some terminals); Latin-1 letters stay.
        {wxString::FromUTF8("\xc2\x9b"
                            "2J caf\xc3\xa9 \xc2\xa0"),
         wxString::FromUTF8("\\x9B2J caf\xc3\xa9 \xc2\xa0")},
        {"C:\\units\\x1B.txt", "C:\\units\\x1B.txt"},
        {wxString::FromUTF8("/home/j\xc3\xbcrgen/\xe2\x82\xac"),
         wxString::FromUTF8("/home/j\xc3\xbcrgen/\xe2\x82\xac")},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogText(c.in), c.out) << c.in;
}
