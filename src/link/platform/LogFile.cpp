#include "LogFile.h"
#include "SystemErrorText.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/wxcrt.h>

#ifdef _WIN32
#include <shlobj.h>
#endif

#include <cerrno>
#include <cstring>

namespace
{

// Opens path for appending, with an empty line after an earlier run's lines;
// null with the system's reason in why.
std::FILE* OpenForAppending(const wxString& path, wxString& why)
{
    std::FILE* file = wxFopen(path, "a");
    if (file == nullptr)
    {
        why = ErrnoText(errno);
        return nullptr;
    }
    if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) > 0)
    {
        std::fputs("\n", file);
        std::fflush(file);
    }
    return file;
}

} // namespace

namespace LogFile
{

wxString UserFolder(const char* variable, const char* belowHome)
{
    wxString base;
    if (!wxGetEnv(variable, &base) || base.empty() || !wxIsAbsolutePath(base))
    {
        wxString home;
        if (!wxGetEnv("HOME", &home) || home.empty())
            return wxString();
        base = wxFileName(home, "").GetPathWithSep() + belowHome;
    }
    wxFileName folder(base, "");
    folder.AppendDir("rxx4-loader");
    return folder.GetPath();
}

#ifdef _WIN32
namespace
{
// HOME is normally unset on Windows: the user's folders come from the system,
// through the toolkit. %APPDATA% roams with the user between PCs,
// %LOCALAPPDATA% stays on this one.
wxString WindowsFolder(int csidl)
{
    const wxString base = wxStandardPaths::MSWGetShellDir(csidl);
    if (base.empty())
        return base;
    wxFileName folder(base, "");
    folder.AppendDir("rxx4-loader");
    return folder.GetPath();
}
} // namespace
#endif

wxString StateFolder()
{
#ifdef _WIN32
    return WindowsFolder(CSIDL_LOCAL_APPDATA);
#else
    return UserFolder("XDG_STATE_HOME", ".local/state");
#endif
}

wxString DataFolder()
{
#ifdef _WIN32
    return WindowsFolder(CSIDL_APPDATA);
#else
    return UserFolder("XDG_DATA_HOME", ".local/share");
#endif
}

Opened Open(const wxString& path, const char* program)
{
    wxFileName wanted(path);
    wanted.MakeAbsolute();
    Opened opened;
    wxString why;
    opened.file = OpenForAppending(path, why);
    if (opened.file != nullptr)
    {
        opened.path = wanted.GetFullPath();
        return opened;
    }

    const wxString refused = wxString::Format("cannot write %s in %s: %s", wanted.GetFullName(),
                                              wanted.GetPath(wxPATH_GET_VOLUME), why);
    const wxString folder = StateFolder();
    wxString fallbackWhy = "neither XDG_STATE_HOME nor HOME is set";
    if (!folder.empty())
    {
        bool made = false;
        {
            // A folder that cannot be made shows as the file's open failing.
            wxLogNull quiet;
            made = wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        }
        const wxString fallback = wxFileName(folder, wanted.GetFullName()).GetFullPath();
        opened.file = made ? OpenForAppending(fallback, fallbackWhy) : nullptr;
        if (opened.file != nullptr)
        {
            opened.path = fallback;
            opened.note = wxString::Format("log file: %s (%s)", fallback, refused);
            std::fprintf(stderr, "%s: %s; the log is in %s\n", program,
                         static_cast<const char*>(refused.utf8_str()),
                         static_cast<const char*>(fallback.utf8_str()));
            return opened;
        }
        fallbackWhy = made ? wxString::Format("%s: %s", fallback, fallbackWhy)
                           : wxString::Format("cannot make %s", folder);
    }
    opened.note = wxString::Format("no log file (%s, nor %s): the log goes to standard error",
                                   refused, fallbackWhy);
    std::fprintf(stderr, "%s: %s\n", program, static_cast<const char*>(opened.note.utf8_str()));
    return opened;
}

} // namespace LogFile
