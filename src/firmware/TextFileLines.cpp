#include "TextFileLines.h"

#include <wx/ffile.h>
#include <wx/log.h>

#include <cstdint>
#include <string>

namespace
{
// What each byte is to the reader. Text is every byte from 0x20 up, tab, the line ends,
// vertical tab, form feed and the DOS end-of-file mark (0x1A); any other control
// character makes the file binary.
enum ByteKind : uint8_t
{
    Binary,
    Text,
    LineEnd,
};

struct ByteKinds
{
    ByteKind kind[256];
    constexpr ByteKinds() : kind{}
    {
        for (int c = 0; c < 256; ++c)
            kind[c] = c >= 0x20 ? Text : Binary;
        for (const unsigned char c : {'\t', '\v', '\f', '\x1A'})
            kind[c] = Text;
        for (const unsigned char c : {'\r', '\n'})
            kind[c] = LineEnd;
    }
};
constexpr ByteKinds Kinds;

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t ChunkSize = 65536;
} // namespace

bool CTextFileLines::Read(const wxString& path, const LineHandler& handler)
{
    wxLogNull noLog; // a missing or unreadable file is the caller's to report
    wxFFile file;
    if (!file.Open(path, "rb"))
        return false;

    // pending: the start of a line whose end has not been read yet (with the
    // chunk just read behind it).
    std::string pending;
    bool firstChunk = true;
    bool anyText = false;
    bool afterCr = false; // the last line ended with CR: an LF next belongs to it
    char chunk[ChunkSize];
    for (;;)
    {
        const size_t got = file.Read(chunk, sizeof chunk);
        if (file.Error())
            return false;
        std::string_view data(chunk, got);
        if (firstChunk)
        {
            // Windows editors may start UTF-8 text with a byte-order mark. It belongs to no
            // line: left in place it would hide the first record.
            if (data.substr(0, ByteOrderMark.size()) == ByteOrderMark)
                data.remove_prefix(ByteOrderMark.size());
            firstChunk = false;
        }
        anyText = anyText || !data.empty();

        size_t start = 0;
        if (afterCr && !data.empty())
        {
            if (data[0] == '\n')
                start = 1;
            afterCr = false;
        }
        // One pass over the chunk finds the line ends and refuses a binary file early
        // (or an endless device), before the rest of it is read.
        for (size_t end = start; end < data.size(); ++end)
        {
            const ByteKind kind = Kinds.kind[static_cast<unsigned char>(data[end])];
            if (kind == Text)
                continue;
            if (kind == Binary)
                return false;
            std::string_view line = data.substr(start, end - start);
            if (!pending.empty())
            {
                pending.append(line);
                line = pending;
            }
            if (!handler(line))
                return false;
            pending.clear();
            if (data[end] == '\r')
            {
                if (end + 1 == data.size())
                    afterCr = true;
                else if (data[end + 1] == '\n')
                    ++end;
            }
            start = end + 1;
        }
        if (start < data.size())
            pending.append(data.substr(start));
        if (got < sizeof chunk)
            break;
    }
    // A last line without an end of line.
    if (!pending.empty() && !handler(pending))
        return false;
    return anyText;
}
