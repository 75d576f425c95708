/*
 * Opens a log file for appending and finds the log another place when that file cannot be written.
 * Open() tries the wanted path, then the same file name in StateFolder(), and otherwise leaves
 * opened.file null, which Write() takes to mean standard error. Write() makes the same move when a
 * file fails during the run, so the same Opened must go into each call, and its file, path and
 * note may change there. OpenNamed() has no fallback and leaves the decision to its caller.
 */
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
    // Where the position stands after opening with "a" differs between systems, so the seek comes
    // before ftell(). A new or empty file gives 0 and gets no blank line.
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

// A relative path in the variable counts as unset. With XDG_STATE_HOME unset and HOME set to
// /home/user, the result is /home/user/.local/state/rxx4-loader; without HOME as well it is empty.
// The folder is only named here, not made.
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
    // Empty stays empty, which callers take as no folder; appending to it would give a relative
    // path.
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
    // The file is opened by path as given; the absolute form goes into the messages and into
    // opened.path, which Write() compares with its fallback.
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
    // This reason stands only if there is no folder to try; otherwise a failed Mkdir() or
    // OpenForAppending() replaces it.
    wxString fallbackWhy = "neither XDG_STATE_HOME nor HOME is set";
    if (!folder.empty())
    {
        bool made = false;
        {
            // A folder that cannot be made shows as the file's open failing.
            wxLogNull quiet;
            // Makes missing parents too; a folder that already exists counts as made.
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

bool OpenNamed(const wxString& path, Opened& opened, wxString& why)
{
    wxFileName wanted(path);
    wanted.MakeAbsolute();
    opened = Opened();
    opened.file = OpenForAppending(path, why);
    if (opened.file == nullptr)
        return false;
    opened.path = wanted.GetFullPath();
    return true;
}

// Returns true only when this call changed where the log goes, with opened.note telling where. An
// ordinary write returns false, and so does one to standard error even if it failed, as no other
// place is left.
bool Write(Opened& opened, const char* bytes, size_t length, const char* program)
{
    std::FILE* out = opened.file != nullptr ? opened.file : stderr;
    // Cleared so that an old errno is not given as the reason when the write fails without setting
    // one.
    errno = 0;
    const bool written = std::fwrite(bytes, 1, length, out) == length;
    // Kept before fflush() can overwrite it. On a full disk fwrite() may merely fill the buffer
    // and succeed, and the error first shows in flushError.
    const int writeError = errno;
    const bool flushed = std::fflush(out) == 0;
    const int flushError = errno;
    if ((written && flushed) || opened.file == nullptr)
        return false;

    // The file takes no more: what it got stays, the rest goes elsewhere.
    const int error = !written && writeError != 0 ? writeError : flushError;
    const wxString failed = opened.path;
    const wxString why = error != 0 ? ErrnoText(error) : wxString("the write failed");
    std::fclose(opened.file);
    opened.file = nullptr;
    opened.path.clear();

    const wxString folder = StateFolder();
    const wxString fallback =
        folder.empty() ? wxString()
                       : wxFileName(folder, wxFileName(failed).GetFullName()).GetFullPath();
    wxString fallbackWhy = "neither XDG_STATE_HOME nor HOME is set";
    // If the file that failed is already the fallback, opening it again would gain nothing, so the
    // log goes straight to standard error.
    if (!fallback.empty() && fallback != failed)
    {
        bool made = false;
        {
            wxLogNull quiet;
            made = wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        }
        std::FILE* file = made ? OpenForAppending(fallback, fallbackWhy) : nullptr;
        if (!made)
            fallbackWhy = wxString::Format("cannot make %s", folder);
        if (file != nullptr)
        {
            // The whole block is written again, so its beginning may stand in both files if the
            // old one took a part.
            errno = 0;
            const bool ok = std::fwrite(bytes, 1, length, file) == length && std::fflush(file) == 0;
            if (ok)
            {
                // Taken over only once the block has been flushed into it; until then opened.file
                // stays null.
                opened.file = file;
                opened.path = fallback;
                opened.note =
                    wxString::Format("log file: %s (cannot write %s: %s)", fallback, failed, why);
                std::fprintf(stderr, "%s: cannot write %s: %s; the log is in %s\n", program,
                             static_cast<const char*>(failed.utf8_str()),
                             static_cast<const char*>(why.utf8_str()),
                             static_cast<const char*>(fallback.utf8_str()));
                return true;
            }
            fallbackWhy = wxString::Format("cannot write %s: %s", fallback,
                                           errno != 0 ? ErrnoText(errno) : wxString("failed"));
            std::fclose(file);
        }
    }
    opened.note = fallback == failed
                      ? wxString::Format("no log file (cannot write %s: %s): the log goes to "
                                         "standard error",
                                         failed, why)
                      : wxString::Format("no log file (cannot write %s: %s, nor %s): the log "
                                         "goes to standard error",
                                         failed, why, fallbackWhy);
    std::fprintf(stderr, "%s: %s\n", program, static_cast<const char*>(opened.note.utf8_str()));
    // The block goes out here; later calls find opened.file null, write to standard error at once
    // and return false.
    std::fwrite(bytes, 1, length, stderr);
    std::fflush(stderr);
    return true;
}

} // namespace LogFile
