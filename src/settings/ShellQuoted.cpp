/*
 * Returns a path unchanged when every character is on a short list of plain ones, and quotes it
 * otherwise.
 */
#include "ShellQuoted.h"

namespace
{
bool PlainCharacter(wxUniChar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
#ifdef _WIN32
    if (c == '\\')
        return true;
#endif
    return wxString("/._-:+,@=").Find(c) != wxNOT_FOUND;
}
} // namespace

wxString ShellQuoted(const wxString& path)
{
    // An empty path is quoted too, so it still counts as an argument.
    bool plain = !path.empty();
    for (wxString::const_iterator it = path.begin(); it != path.end() && plain; ++it)
        plain = PlainCharacter(*it);
    if (plain)
        return path;
#ifdef _WIN32
    return "\"" + path + "\"";
#else
    wxString quoted = path;
    // it's becomes 'it'\''s': close, escaped quote, reopen.
    quoted.Replace("'", "'\\''");
    return "'" + quoted + "'";
#endif
}
