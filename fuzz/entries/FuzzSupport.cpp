/*
 * Prepares the process for the entry points and turns raw input bytes into what the readers take:
 * files, text and lines. WriteTempFile gets its directory from TempFolder, which creates it on the
 * first call and keeps it until exit. Failing to create the folder or write a file aborts the
 * process, so no entry point runs on missing input.
 */
#include "FuzzSupport.h"
#include "FuzzEntries.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace rxx4fuzz
{

namespace
{

// Formats every message (so format faults show) and drops it.
class DropLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        m_lastLength = msg.length();
    }

private:
    size_t m_lastLength = 0;
};

} // namespace

void Initialize()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static wxInitializer initializer;
    // SetActiveTarget hands back the previous target, which now belongs to the caller.
    delete wxLog::SetActiveTarget(new DropLog);
    wxLog::SetTimestamp(wxString());
}

const std::string& TempFolder()
{
    // Never destroyed: the exit handler that removes the folder runs after the
    // destructors of function statics made before it was registered.
    static const std::string* const folder = []
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/rxx4-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
        std::vector<char> buffer(templ.begin(), templ.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data()))
            std::abort();
        return new std::string(buffer.data());
    }();
    static const bool removeAtExit = []
    {
        // The folder and the files in it go when the process ends normally.
        std::atexit(
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all(*folder, ignored);
            });
        return true;
    }();
    (void)removeAtExit;
    return *folder;
}

wxString WriteTempFile(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = TempFolder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    // Empty input skips the write but still leaves an empty file.
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    return wxString::FromUTF8(path.c_str());
}

wxString Latin1(const char* data, size_t size)
{
    wxString text;
    text.reserve(size);
    // Going through unsigned char keeps high bytes positive: 0xE9 becomes U+00E9.
    for (size_t i = 0; i < size; ++i)
        text += static_cast<wxChar>(static_cast<unsigned char>(data[i]));
    return text;
}

std::vector<std::string> SplitLines(const uint8_t* data, size_t size, bool keepEmpty)
{
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < size; ++i)
    {
        const char c = static_cast<char>(data[i]);
        // CR LF counts as two ends: "a\r\nb" gives "a", "", "b" with keepEmpty, otherwise "a",
        // "b".
        if (c == '\r' || c == '\n')
        {
            if (keepEmpty || !current.empty())
                lines.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    // With keepEmpty even empty input yields one empty piece, and "a\n" yields "a" and "".
    if (keepEmpty || !current.empty())
        lines.push_back(current);
    return lines;
}

} // namespace rxx4fuzz
