// The settings backup file: what the unit told us about its owner's settings,
// kept on the PC before the main firmware is replaced.
#include "SettingsBackup.h"

#include "CUnitSettings.h"

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <string>

namespace
{

const char kHeaderTitle[] = "# rxx4-loader user settings backup";
// A serial number or model name is the unit's text: in a file name it may only
// carry characters that cannot change the path or confuse a shell.
const size_t kMaxNamePart = 32;
// Two runs within the same second get "-2", "-3", ...; beyond this something
// else is wrong with the folder.
const int kMaxNameTries = 100;
// How much of a skipped line the log shows.
const size_t kMaxLoggedLine = 80;

wxString FileNamePart(const wxString& text)
{
    wxString part;
    for (wxString::const_iterator it = text.begin();
         it != text.end() && part.length() < kMaxNamePart; ++it)
    {
        const wxUniChar::value_type c = (*it).GetValue();
        const bool safe =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
        part += safe ? wxUniChar(c) : wxUniChar('_');
    }
    return part.empty() ? wxString("unknown") : part;
}

// A header value on one line of its own.
wxString HeaderValue(const wxString& text)
{
    wxString value;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar::value_type c = (*it).GetValue();
        value += (c < 0x20 || c == 0x7F) ? wxUniChar('_') : wxUniChar(c);
    }
    return value;
}

// One byte per character, as the unit sent them.
void AppendLatin1(std::string& bytes, const wxString& text)
{
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar::value_type c = (*it).GetValue();
        bytes += c < 256 ? static_cast<char>(c) : '_';
    }
}

std::string FileContents(const CUnitSettings& settings, const SettingsBackupHeader& header)
{
    std::string bytes;
    AppendLatin1(bytes, wxString(kHeaderTitle) + "\n");
    AppendLatin1(bytes, "# model: " + HeaderValue(header.model) + "\n");
    AppendLatin1(bytes, "# serial number: " + HeaderValue(header.serialNumber) + "\n");
    AppendLatin1(bytes, "# main version: " + HeaderValue(header.mainVersion) + "\n");
    AppendLatin1(bytes, "# saved: " + wxDateTime::Now().Format("%Y-%m-%d %H:%M:%S") + "\n");
    AppendLatin1(bytes, wxString::Format("# settings: %d of %d\n",
                                         static_cast<int>(settings.GetReportedCount()),
                                         static_cast<int>(settings.GetMap().size())));
    for (const auto& entry : settings.GetMap())
        if (settings.IsReported(entry.first))
            AppendLatin1(bytes, entry.first + "=" + entry.second + "\n");
    return bytes;
}

wxString SystemError()
{
    return wxSysErrorMsgStr(wxSysErrorCode());
}

void NotWritten(const wxString& why)
{
    wxLogMessage("settings backup not written: %s", why);
}

// Creates a new file in folder (never an existing one). On success file is open
// and path names it; on failure why says what went wrong.
bool CreateNewFile(const wxString& folder, const wxString& stem, wxFile& file, wxString& path,
                   wxString& why)
{
    for (int n = 1; n <= kMaxNameTries; ++n)
    {
        path = wxFileName(folder, stem + (n > 1 ? wxString::Format("-%d", n) : wxString()) + ".txt")
                   .GetFullPath();
        bool created = false;
        int error = 0;
        {
            wxLogNull quiet; // the toolkit's own error lines would become message boxes
            created = file.Create(path, false);
            error = wxSysErrorCode();
        }
        if (created)
            return true;
        if (!wxFileExists(path))
        {
            why = wxString::Format("cannot create %s: %s", path, wxSysErrorMsgStr(error));
            return false;
        }
    }
    why = wxString::Format("too many backups named %s in %s", stem, folder);
    return false;
}

} // namespace

namespace SettingsBackup
{

wxString Folder()
{
    wxString base;
    // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
    if (!wxGetEnv("XDG_DATA_HOME", &base) || base.empty() || !wxIsAbsolutePath(base))
    {
        wxString home;
        if (!wxGetEnv("HOME", &home) || home.empty())
            return wxString();
        base = wxFileName(home, "").GetPathWithSep() + ".local/share";
    }
    wxFileName folder(base, "");
    folder.AppendDir("rxx4-loader");
    folder.AppendDir("settings");
    return folder.GetPath();
}

wxString Write(const CUnitSettings& settings, const SettingsBackupHeader& header)
{
    if (settings.GetReportedCount() == 0)
    {
        NotWritten("the unit reported no settings");
        return wxString();
    }
    const wxString folder = Folder();
    if (folder.empty())
    {
        NotWritten("no folder for it (neither XDG_DATA_HOME nor HOME is set)");
        return wxString();
    }
    bool made = false;
    {
        wxLogNull quiet;
        made = wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    if (!made)
    {
        NotWritten(wxString::Format("cannot create %s: %s", folder, SystemError()));
        return wxString();
    }

    const wxString stem = FileNamePart(header.model) + "_" + FileNamePart(header.serialNumber) +
                          "_" + wxDateTime::Now().Format("%Y%m%d-%H%M%S");
    wxFile file;
    wxString path, why;
    if (!CreateNewFile(folder, stem, file, path, why))
    {
        NotWritten(why);
        return wxString();
    }

    const std::string bytes = FileContents(settings, header);
    bool written = false;
    int error = 0;
    {
        wxLogNull quiet;
        written = file.Write(bytes.data(), bytes.size()) == bytes.size();
        error = wxSysErrorCode();
        written = file.Close() && written;
        if (!written)
            wxRemoveFile(path); // half a backup would look like a whole one
    }
    if (!written)
    {
        NotWritten(wxString::Format("cannot write %s: %s", path, wxSysErrorMsgStr(error)));
        return wxString();
    }
    wxLogMessage("settings backup: %s", path);
    return path;
}

bool Read(const wxString& path, CUnitSettings& settings, int& count)
{
    count = 0;
    std::string bytes;
    bool read = false;
    int error = 0;
    {
        wxLogNull quiet;
        wxFile file;
        if (file.Open(path))
        {
            const wxFileOffset length = file.Length();
            if (length >= 0)
            {
                bytes.resize(static_cast<size_t>(length));
                read = file.Read(bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            }
        }
        error = wxSysErrorCode();
    }
    if (!read)
    {
        wxLogMessage("settings file cannot be read: %s: %s", path, wxSysErrorMsgStr(error));
        return false;
    }

    settings.ResetToDefaults();
    size_t start = 0;
    int lineNumber = 0;
    while (start < bytes.size())
    {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string raw = bytes.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        if (raw.empty() || raw[0] == '#')
            continue;
        // A carriage return ends a command on the unit's side: inside a value it
        // would make the restore send whatever follows it as a command of its
        // own. No value the unit reports holds one (its replies end there).
        if (raw.find('\r') != std::string::npos)
        {
            wxLogMessage("settings file line %d skipped: carriage return inside the line",
                         lineNumber);
            continue;
        }
        // The file holds the unit's bytes: each is one character again.
        const wxString line = wxString::From8BitData(raw.data(), raw.size());
        const int equals = line.Find('=');
        if (equals <= 0)
        {
            wxLogMessage("settings file line %d skipped: %s", lineNumber,
                         line.Left(kMaxLoggedLine));
            continue;
        }
        const wxString key = line.Left(static_cast<size_t>(equals));
        if (!settings.SetReportedValue(key, line.Mid(static_cast<size_t>(equals) + 1)))
            wxLogMessage("settings file line %d skipped: unknown key %s", lineNumber,
                         key.Left(kMaxLoggedLine));
    }
    count = static_cast<int>(settings.GetReportedCount());
    wxLogMessage("settings read from %s: %d", path, count);
    return true;
}

} // namespace SettingsBackup
