#include "RestoreCommand.h"

#include <wx/wxcrt.h>

namespace
{

// One word for the shell, whatever the text holds (spaces, $, quotes).
wxString Quoted(const wxString& text)
{
#ifdef __WINDOWS__
    return "\"" + text + "\"";
#else
    // Only paths that need it are quoted, so the usual command stays plain.
    bool plain = !text.empty();
    for (const wxUniChar c : text)
    {
        if (!(wxIsalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+' ||
              c == ':' || c == ',' || c == '='))
        {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    wxString quoted = text;
    quoted.Replace("'", "'\\''");
    return "'" + quoted + "'";
#endif
}

} // namespace

wxString RestoreCommand(const wxString& program, const wxString& file)
{
    return Quoted(program) + " -restore-settings " + Quoted(file);
}
