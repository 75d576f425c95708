#include "Versions.h"

#include <climits>
#include <wx/regex.h>

namespace
{

// True when the whole text matches pattern (extended syntax, case ignored). The
// expression is compiled on each call: a compiled expression keeps its last match
// inside it and must not be shared by two threads. "$" also matches before a final
// line feed, so the match must cover the whole text.
bool MatchesWhole(const wxString& text, const wxChar* pattern)
{
    wxRegEx re(pattern, wxRE_EXTENDED | wxRE_ICASE);
    size_t start = 0;
    size_t length = 0;
    return re.IsValid() && re.Matches(text) && re.GetMatch(&start, &length) && start == 0 &&
           length == text.length();
}

int DigitAt(const wxString& text, size_t pos)
{
    return static_cast<int>(text[pos].GetValue() - wxT('0'));
}

// The beta number from position pos to the end: 0 when empty, false when it does
// not fit an int.
bool BetaFrom(const wxString& text, size_t pos, int& beta)
{
    const wxString digits = text.Mid(pos);
    if (digits.empty())
    {
        beta = 0;
        return true;
    }
    unsigned long value = 0;
    if (!digits.ToULong(&value, 10) || value > static_cast<unsigned long>(INT_MAX))
        return false;
    beta = static_cast<int>(value);
    return true;
}

} // namespace

bool ParseVersion(const wxString& text, int& major, int& minor, int& beta, wxChar& letter)
{
    size_t betaPos = 0;
    if (MatchesWhole(text, wxT("^v[1-9]\\.[0-9][0-9]$")) ||
        MatchesWhole(text, wxT("^v[1-9]\\.[0-9][0-9] beta [0-9]*$")))
    {
        letter = wxT(' ');
        betaPos = 11;
    }
    else if (MatchesWhole(text, wxT("^v[1-9]\\.[0-9][0-9][a-z]$")) ||
             MatchesWhole(text, wxT("^v[1-9]\\.[0-9][0-9][a-z] beta [0-9]*$")))
    {
        letter = text[5].GetValue();
        betaPos = 12;
    }
    else
    {
        return false;
    }

    major = DigitAt(text, 1);
    minor = DigitAt(text, 3) * 10 + DigitAt(text, 4);
    if (!BetaFrom(text, betaPos, beta))
        return false;
    // A release outranks every beta of the same version.
    if (beta == 0)
        beta = INT_MAX;
    return true;
}

int CompareVersions(const wxString& a, const wxString& b)
{
    int majorA = 0, minorA = 0, betaA = 0;
    int majorB = 0, minorB = 0, betaB = 0;
    wxChar letterA = 0, letterB = 0;
    if (!ParseVersion(a, majorA, minorA, betaA, letterA) ||
        !ParseVersion(b, majorB, minorB, betaB, letterB) || letterA != letterB)
        return 1;

    const int pairs[3][2] = {{majorA, majorB}, {minorA, minorB}, {betaA, betaB}};
    for (const auto& pair : pairs)
    {
        if (pair[0] > pair[1])
            return 1;
        if (pair[0] < pair[1])
            return -1;
    }
    return 0;
}
