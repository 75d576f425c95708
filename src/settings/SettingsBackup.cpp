// The settings backup file: what the unit told us about its owner's settings,
// kept on the PC before the main firmware is replaced.
#include "SettingsBackup.h"

#include "CUnitSettings.h"
#include "LogFile.h"
#include "LogText.h"
#include "PlatformFile.h"

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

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
// The unit stores one byte per character: Latin-1.
const wxUniChar::value_type kLastUnitCharacter = 0xFF;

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

// The text as UTF-8; the unit's characters 128..255 take two bytes each.
void AppendUtf8(std::string& bytes, const wxString& text)
{
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const uint32_t c = (*it).GetValue();
        if (c < 0x80)
            bytes += static_cast<char>(c);
        else if (c < 0x800)
        {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            bytes += '_'; // no character at all
        else if (c < 0x10000)
        {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

bool IsBlank(wxUniChar c)
{
    return c == ' ' || c == '\t';
}

// Spaces and tabs at a value's ends would be taken for the file's layout when
// it is read back: such a value, and one that starts with a quote, is quoted.
wxString QuotedIfNeeded(const wxString& value)
{
    if (!value.empty() && (IsBlank(value[0]) || IsBlank(value.Last()) || value[0] == '"'))
        return "\"" + value + "\"";
    return value;
}

std::string FileContents(const CUnitSettings& settings, const SettingsBackupHeader& header)
{
    std::string bytes;
    AppendUtf8(bytes, wxString(kHeaderTitle) + "\n");
    AppendUtf8(bytes, "# encoding: UTF-8\n");
    AppendUtf8(bytes, "# model: " + HeaderValue(header.model) + "\n");
    AppendUtf8(bytes, "# serial number: " + HeaderValue(header.serialNumber) + "\n");
    AppendUtf8(bytes, "# main version: " + HeaderValue(header.mainVersion) + "\n");
    AppendUtf8(bytes, "# saved: " + wxDateTime::Now().Format("%Y-%m-%d %H:%M:%S") + "\n");
    AppendUtf8(bytes, wxString::Format("# settings: %d of %d\n",
                                       static_cast<int>(settings.GetReportedCount()),
                                       static_cast<int>(settings.GetMap().size())));
    for (const auto& entry : settings.GetMap())
        if (settings.IsReported(entry.first))
            AppendUtf8(bytes, entry.first + "=" + QuotedIfNeeded(entry.second) + "\n");
    return bytes;
}

void NotWritten(const wxString& reason, wxString* why = nullptr)
{
    wxLogMessage("settings backup not written: %s", LogText(reason));
    if (why != nullptr)
        *why = reason;
}

// "<what>: <the system's reason>"; a failure the system gave no reason for
// (a write that took nothing) is named as such.
wxString WriteError(const wxString& what, int error)
{
    return what + ": " +
           (error != 0 ? wxString(wxSysErrorMsgStr(error))
                       : wxString("the disk took no more bytes"));
}

// The first folder on the way to folder that exists but is no folder (a file
// in its place), or an empty text.
wxString FileInPlaceOfFolder(const wxString& folder)
{
    const wxFileName name(folder, "");
    wxString path = name.GetVolume().empty() ? wxString() : name.GetVolume() + ":";
    const wxArrayString& dirs = name.GetDirs();
    for (size_t i = 0; i < dirs.size(); ++i)
    {
        path += wxFileName::GetPathSeparator() + dirs[i];
        if (!wxFileName::Exists(path))
            return wxString(); // nothing further down exists either
        if (!wxFileName::DirExists(path))
            return path;
    }
    return wxString();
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

// What a path names when it is not a regular file, for the log.
wxString KindOf(unsigned mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "not a regular file (a FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "not a regular file (a device)";
#ifdef S_ISSOCK
    if (S_ISSOCK(mode))
        return "not a regular file (a socket)";
#endif
    return "not a regular file";
}

void Refused(const wxString& path, const wxString& why)
{
    wxLogMessage("settings file refused: %s %s", LogText(path), why);
}

void CannotRead(const wxString& path, int error)
{
    wxLogMessage("settings file cannot be read: %s: %s", LogText(path), wxSysErrorMsgStr(error));
}

// Whether what stat says may be read as a backup; logs why not.
bool Acceptable(const wxString& path, const PlatformFile::Info& info)
{
    if (!S_ISREG(info.st_mode))
    {
        Refused(path, "is " + KindOf(info.st_mode));
        return false;
    }
    if (info.st_size > SettingsBackup::kMaxFileBytes)
    {
        Refused(path, wxString::Format("is larger than a settings backup can be (%lld bytes, at "
                                       "most %lld)",
                                       static_cast<long long>(info.st_size),
                                       SettingsBackup::kMaxFileBytes));
        return false;
    }
    return true;
}

// The whole file, when it is a regular file of at most kMaxFileBytes. Nothing
// else is opened at all (opening a device can act on it; opening a FIFO
// waits for a writer): the type is checked first, and once more on what was
// opened, without waiting, in case the name was swapped meanwhile.
bool ReadWholeFile(const wxString& path, std::string& bytes)
{
    // A name the system's file names cannot spell names no file.
    PlatformFile::Info info;
    if (!PlatformFile::Spellable(path))
    {
        CannotRead(path, ENOENT);
        return false;
    }
    if (PlatformFile::StatPath(path, info) != 0)
    {
        CannotRead(path, errno);
        return false;
    }
    if (!Acceptable(path, info))
        return false;
    const int fd = PlatformFile::OpenForReading(path);
    if (fd < 0)
    {
        CannotRead(path, errno);
        return false;
    }
    bool ok = PlatformFile::StatOpen(fd, info) == 0;
    if (!ok)
        CannotRead(path, errno);
    else
        ok = Acceptable(path, info);
    // The file may still grow while it is read: never more than the bound.
    if (ok)
        bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[16384];
    while (ok)
    {
        const long got = PlatformFile::Read(fd, chunk, sizeof chunk);
        if (got > 0)
        {
            bytes.append(chunk, static_cast<size_t>(got));
            if (bytes.size() > static_cast<size_t>(SettingsBackup::kMaxFileBytes))
            {
                Refused(path, wxString::Format("grew beyond %lld bytes while it was read",
                                               SettingsBackup::kMaxFileBytes));
                ok = false;
            }
        }
        else if (got == 0)
            break;
        else if (errno != EINTR)
        {
            CannotRead(path, errno);
            ok = false;
        }
    }
    PlatformFile::Close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) from
// bytes[start]; false at the first byte that breaks it.
bool DecodeUtf8(const std::string& bytes, size_t start, wxString& text)
{
    text.clear();
    size_t i = start;
    while (i < bytes.size())
    {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80)
        {
            text += wxUniChar(static_cast<wxUniChar::value_type>(lead));
            ++i;
            continue;
        }
        // The lead byte says how many continuation bytes follow, and the
        // least character that needs that many.
        size_t extra = 3;
        uint32_t c = lead & 0x07, least = 0x10000;
        if ((lead & 0xE0) == 0xC0)
        {
            extra = 1;
            c = lead & 0x1F;
            least = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            c = lead & 0x0F;
            least = 0x800;
        }
        else if ((lead & 0xF8) != 0xF0)
            return false;
        if (bytes.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        text += wxUniChar(static_cast<wxUniChar::value_type>(c));
        i += extra + 1;
    }
    return true;
}

// The file's text: UTF-8 (a byte-order mark dropped), else one character per
// byte. Latin-1 text with letters beyond ASCII is practically never valid UTF-8.
wxString FileText(const std::string& bytes)
{
    const size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    wxString text;
    if (DecodeUtf8(bytes, start, text))
        return text;
    wxLogMessage("settings file read as Latin-1 (it is not UTF-8)");
    return wxString::From8BitData(bytes.data() + start, bytes.size() - start);
}

wxString TrimBlanks(const wxString& text, const wxString& blanks = " \t")
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == wxString::npos)
        return wxString();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The first character the unit cannot hold, or 0.
wxUniChar::value_type BeyondLatin1(const wxString& value)
{
    for (wxString::const_iterator it = value.begin(); it != value.end(); ++it)
        if ((*it).GetValue() > kLastUnitCharacter)
            return (*it).GetValue();
    return 0;
}

// The table's spelling of key (matched as CUnitSettings matches it), or "".
class TableKeys
{
public:
    explicit TableKeys(const CUnitSettings& settings) : m_settings(settings)
    {
        for (const auto& entry : settings.GetMap())
            m_byLowerCase.emplace(entry.first.Lower(), entry.first);
    }
    wxString Spelling(const wxString& key) const
    {
        if (m_settings.GetMap().count(key) != 0)
            return key;
        const auto it = m_byLowerCase.find(key.Lower());
        return it == m_byLowerCase.end() ? wxString() : it->second;
    }

private:
    const CUnitSettings& m_settings;
    std::map<wxString, wxString> m_byLowerCase;
};

} // namespace

namespace SettingsBackup
{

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

wxString Folder()
{
    const wxString data = LogFile::DataFolder();
    if (data.empty())
        return data;
    wxFileName folder(data, "");
    folder.AppendDir("settings");
    return folder.GetPath();
}

wxString Write(const CUnitSettings& settings, const SettingsBackupHeader& header, wxString* why)
{
    if (settings.GetReportedCount() == 0)
    {
        NotWritten("the unit reported no settings", why);
        return wxString();
    }
    const wxString folder = Folder();
    if (folder.empty())
    {
        NotWritten("no folder for it (neither XDG_DATA_HOME nor HOME is set)", why);
        return wxString();
    }
    bool made = false;
    int error = 0;
    {
        wxLogNull quiet;
        made = wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        error = wxSysErrorCode();
    }
    if (!made)
    {
        // The system's word for a file where a folder should be is "File exists".
        const wxString file = FileInPlaceOfFolder(folder);
        NotWritten(wxString::Format("cannot create %s: %s", folder,
                                    file.empty() ? wxSysErrorMsgStr(error)
                                                 : wxString(file + " is not a folder")),
                   why);
        return wxString();
    }

    const wxString stem = FileNamePart(header.model) + "_" + FileNamePart(header.serialNumber) +
                          "_" + wxDateTime::Now().Format("%Y%m%d-%H%M%S");
    wxFile file;
    wxString path;
    wxString reason;
    if (!CreateNewFile(folder, stem, file, path, reason))
    {
        NotWritten(reason, why);
        return wxString();
    }

    const std::string bytes = FileContents(settings, header);
    wxString failure;
    {
        wxLogNull quiet;
        // A short write says nothing about why: the next one, for the rest,
        // fails with the system's reason (a full disk, a file size limit).
        size_t done = 0;
        while (done < bytes.size() && failure.empty())
        {
            errno = 0;
            const size_t wrote = file.Write(bytes.data() + done, bytes.size() - done);
            error = wxSysErrorCode();
            if (wrote == 0)
                failure = WriteError("cannot write " + path, error);
            done += wrote;
        }
        // On the disk, not in a cache that a crash or a pulled plug would lose.
        if (failure.empty() && !file.Flush())
            failure = WriteError("cannot flush " + path, wxSysErrorCode());
        if (!file.Close() && failure.empty())
            failure = WriteError("cannot close " + path, wxSysErrorCode());
    }
    // What the disk gives back is what a restore would read.
    std::string back;
    if (failure.empty() && (!ReadWholeFile(path, back) || back != bytes))
        failure = "cannot read back " + path + ": it differs from what was written";
    if (!failure.empty())
    {
        {
            wxLogNull quiet;
            wxRemoveFile(path); // half a backup would look like a whole one
        }
        NotWritten(failure, why);
        return wxString();
    }
    wxLogMessage("settings backup: %s", LogText(path));
    return path;
}

wxString Newest(const wxString& model, const wxString& serialNumber)
{
    const wxString folder = Folder();
    if (serialNumber.empty() || folder.empty() || !wxDirExists(folder))
        return wxString();
    const wxString prefix = FileNamePart(model) + "_" + FileNamePart(serialNumber) + "_";
    wxArrayString files;
    {
        wxLogNull quiet;
        wxDir::GetAllFiles(folder, &files, prefix + "*.txt", wxDIR_FILES);
    }
    std::vector<std::pair<time_t, wxString>> byAge;
    for (const wxString& file : files)
        byAge.emplace_back(wxFileModificationTime(file), file);
    std::sort(byAge.rbegin(), byAge.rend());
    // A backup of factory values (saved by a run after the settings were
    // lost) holds nothing of the owner's: the newest one that does.
    const size_t kMaxLooked = 20;
    for (size_t i = 0; i < byAge.size() && i < kMaxLooked; ++i)
    {
        CUnitSettings settings;
        int count = 0;
        bool read = false;
        {
            wxLogNull quiet;
            read = Read(byAge[i].second, settings, count);
        }
        if (read && count > 0 && !settings.ReportedAtDefaults())
            return byAge[i].second;
    }
    return wxString();
}

bool Read(const wxString& path, CUnitSettings& settings, int& count, const wxString& unitModel)
{
    count = 0;
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    // A text editor's "Unicode" is UTF-16: every line would read as an unknown
    // key and nothing would be written, without a word why.
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)
    {
        Refused(path, "is UTF-16 text (save it as UTF-8)");
        return false;
    }
    const wxString text = FileText(bytes);
    bytes.clear();

    settings.ResetToDefaults();
    const TableKeys keys(settings);
    std::map<wxString, int> takenOnLine; // table key -> line whose value it holds
    wxString fileModel;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size())
    {
        // Editors end lines with "\n", "\r\n" or a lone "\r" (older Mac
        // editors): each is one line end. So no line holds a carriage return,
        // which on the unit's side would end a command inside a value.
        size_t end = text.find_first_of("\r\n", start);
        if (end == wxString::npos)
            end = text.size();
        // Blanks at both ends are the file's layout.
        const wxString line = TrimBlanks(text.substr(start, end - start));
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        ++lineNumber;
        if (line.empty())
            continue;
        if (line[0] == '#')
        {
            const wxString comment = TrimBlanks(line.Mid(1));
            if (fileModel.empty() && comment.Lower().StartsWith("model:"))
                fileModel = TrimBlanks(comment.Mid(6));
            continue;
        }
        const size_t equals = line.find('=');
        const wxString key = equals == wxString::npos ? wxString() : TrimBlanks(line.Left(equals));
        if (key.empty())
        {
            wxLogMessage("settings file line %d skipped: %s", lineNumber,
                         LogText(line.Left(kMaxLoggedLine)));
            continue;
        }
        const wxString spelling = keys.Spelling(key);
        if (spelling.empty())
        {
            wxLogMessage("settings file line %d skipped: unknown key %s", lineNumber,
                         LogText(key.Left(kMaxLoggedLine)));
            continue;
        }
        wxString value = TrimBlanks(line.Mid(equals + 1));
        if (value.length() >= 2 && value[0] == '"' && value.Last() == '"')
            value = value.Mid(1, value.length() - 2);
        if (const wxUniChar::value_type c = BeyondLatin1(value))
        {
            wxLogMessage("settings file line %d skipped: the unit cannot hold U+%04X in %s (one "
                         "byte per character, Latin-1)",
                         lineNumber, static_cast<unsigned>(c), spelling);
            continue;
        }
        const auto earlier = takenOnLine.find(spelling);
        if (earlier != takenOnLine.end())
            wxLogMessage("settings file line %d sets %s again (line %d did first): the value of "
                         "line %d is used",
                         lineNumber, spelling, earlier->second, lineNumber);
        takenOnLine[spelling] = lineNumber;
        settings.SetReportedValue(spelling, value);
    }
    if (!unitModel.empty() && !fileModel.empty() && !fileModel.IsSameAs(unitModel, false))
        wxLogMessage("warning: settings file is for model %s, the unit is %s: restoring anyway",
                     LogText(fileModel.Left(kMaxLoggedLine)), LogText(unitModel));
    count = static_cast<int>(settings.GetReportedCount());
    wxLogMessage("settings read from %s: %d", LogText(path), count);
    return true;
}

} // namespace SettingsBackup
