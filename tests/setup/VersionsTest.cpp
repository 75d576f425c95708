/*
 * Checks ParseVersion and CompareVersions against two tables, one of single texts and one of
 * pairs. Parsing splits a text such as "v1.44a beta 2" into major, minor, beta and letter, and
 * reports INT_MAX as the beta of a release so that it outranks real betas. Comparing gives 1, 0 or
 * -1, where 1 also covers pairs that have no order. Each loop names its current row in a trace, so
 * a failure can be followed to its text.
 */
#include "Versions.h"

#include <climits>
#include <gtest/gtest.h>

namespace
{

struct ParseCase
{
    const wxChar* text;
    // When false, the remaining fields are fillers and are not compared.
    bool ok;
    int major;
    int minor;
    int beta;
    // A space means that the text had no letter.
    wxChar letter;
};

// The minor number takes exactly two digits, so "v1.05" gives 5 while "v1.4" and "v1.411" are
// refused.
const ParseCase kParseCases[] = {
    {wxT("v1.41"), true, 1, 41, INT_MAX, wxT(' ')},
    {wxT("V1.05"), true, 1, 5, INT_MAX, wxT(' ')},
    {wxT("v9.99"), true, 9, 99, INT_MAX, wxT(' ')},
    {wxT("v1.02c"), true, 1, 2, INT_MAX, wxT('c')},
    {wxT("v1.05D"), true, 1, 5, INT_MAX, wxT('D')},
    {wxT("v1.44 beta 3"), true, 1, 44, 3, wxT(' ')},
    {wxT("v1.44 BETA 12"), true, 1, 44, 12, wxT(' ')},
    {wxT("v1.44 beta 007"), true, 1, 44, 7, wxT(' ')},
    {wxT("v1.44a beta 2"), true, 1, 44, 2, wxT('a')},
    // A beta without a number, or beta 0, ranks like the release.
    {wxT("v1.44 beta "), true, 1, 44, INT_MAX, wxT(' ')},
    {wxT("v1.44b beta "), true, 1, 44, INT_MAX, wxT('b')},
    {wxT("v1.44 beta 0"), true, 1, 44, INT_MAX, wxT(' ')},
    {wxT("v1.44 beta 2147483647"), true, 1, 44, INT_MAX, wxT(' ')},
    // Malformed.
    {wxT(""), false, 0, 0, 0, 0},
    {wxT("unknown"), false, 0, 0, 0, 0},
    {wxT("Unknown"), false, 0, 0, 0, 0},
    {wxT("1.41"), false, 0, 0, 0, 0},
    {wxT("v0.41"), false, 0, 0, 0, 0},
    {wxT("v10.41"), false, 0, 0, 0, 0},
    {wxT("v1.4"), false, 0, 0, 0, 0},
    {wxT("v1.411"), false, 0, 0, 0, 0},
    {wxT("v1,41"), false, 0, 0, 0, 0},
    {wxT("v1.41ab"), false, 0, 0, 0, 0},
    {wxT(" v1.41"), false, 0, 0, 0, 0},
    {wxT("v1.41 "), false, 0, 0, 0, 0},
    {wxT("v1.41\n"), false, 0, 0, 0, 0},
    {wxT("v1.41 beta"), false, 0, 0, 0, 0},
    {wxT("v1.41  beta 3"), false, 0, 0, 0, 0},
    {wxT("v1.41 beta x"), false, 0, 0, 0, 0},
    {wxT("v1.41 beta 3 "), false, 0, 0, 0, 0},
    {wxT("v1.41 beta -3"), false, 0, 0, 0, 0},
    {wxT("v1.41 alpha 3"), false, 0, 0, 0, 0},
    // A beta number beyond int is not a version this program can rank.
    {wxT("v1.44 beta 2147483648"), false, 0, 0, 0, 0},
    {wxT("v1.44 beta 99999999999999999999999"), false, 0, 0, 0, 0},
};

TEST(ParseVersionTest, TableOfTexts)
{
    for (const ParseCase& c : kParseCases)
    {
        SCOPED_TRACE(wxString(c.text).utf8_str().data());
        // Start values that no accepted row expects, so an output the parser failed to set shows
        // up as a mismatch.
        int major = -1, minor = -1, beta = -1;
        wxChar letter = wxT('?');
        ASSERT_EQ(c.ok, ParseVersion(c.text, major, minor, beta, letter));
        if (!c.ok)
            continue;
        EXPECT_EQ(c.major, major);
        EXPECT_EQ(c.minor, minor);
        EXPECT_EQ(c.beta, beta);
        EXPECT_EQ(c.letter, letter);
    }
}

struct CompareCase
{
    const wxChar* a;
    const wxChar* b;
    // The sign is seen from a: "v1.41" against "v1.44" gives -1.
    int expected;
};

// Pairs with different letters, or with an unreadable text, give 1 in both directions, as "v1.02c"
// and "v1.02e" do. The result is therefore no ordering to sort by.
const CompareCase kCompareCases[] = {
    {wxT("v1.44"), wxT("v1.41"), 1},
    {wxT("v1.41"), wxT("v1.44"), -1},
    {wxT("v1.44"), wxT("v1.44"), 0},
    {wxT("v1.44"), wxT("V1.44"), 0},
    {wxT("v2.00"), wxT("v1.99"), 1},
    {wxT("v1.99"), wxT("v2.00"), -1},
    // A release ranks above every beta of the same version.
    {wxT("v1.44"), wxT("v1.44 beta 3"), 1},
    {wxT("v1.44 beta 3"), wxT("v1.44"), -1},
    {wxT("v1.44 beta 3"), wxT("v1.44 beta 2"), 1},
    {wxT("v1.44 beta 2"), wxT("v1.44 beta 10"), -1},
    {wxT("v1.44 beta 3"), wxT("v1.41"), 1},
    {wxT("v1.44 beta "), wxT("v1.44"), 0},
    // Letters must be equal, letter case included, or the versions cannot be compared.
    {wxT("v1.44a"), wxT("v1.44"), 1},
    {wxT("v1.44"), wxT("v1.44a"), 1},
    {wxT("v1.02c"), wxT("v1.02e"), 1},
    {wxT("v1.02e"), wxT("v1.02c"), 1},
    {wxT("v1.02c"), wxT("v1.02C"), 1},
    {wxT("v1.05d"), wxT("v1.05d"), 0},
    {wxT("v1.05d"), wxT("v1.06d"), -1},
    // Whatever cannot be read is offered for loading.
    {wxT("v1.44"), wxT("unknown"), 1},
    {wxT("v1.44"), wxT(""), 1},
    {wxT("Unknown"), wxT("v1.44"), 1},
    {wxT("garbage"), wxT("garbage"), 1},
};

TEST(CompareVersionsTest, TableOfPairs)
{
    for (const CompareCase& c : kCompareCases)
    {
        SCOPED_TRACE((wxString(c.a) + wxT(" vs ") + c.b).utf8_str().data());
        EXPECT_EQ(c.expected, CompareVersions(c.a, c.b));
    }
}

} // namespace
