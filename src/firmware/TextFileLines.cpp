#include "TextFileLines.h"

#include "InputFile.h"

#include <cstdint>
#include <memory>
#include <new>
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

bool CTextFileLines::Read(const wxString& path, const LineHandler& handler, wxString* why)
{
    wxString reason;
    const auto fail = [&](const wxString& text)
    {
        if (why)
            *why = text;
        return false;
    };
    CInputFile file;
    if (!file.Open(path, kMaxFileBytes, reason))
        return fail(reason);

    // pending: the start of a line whose end has not been read yet (with the
    // chunk just read behind it).
    std::string pending;
    bool firstChunk = true;
    bool anyText = false;
    bool afterCr = false; // the last line ended with CR: an LF next belongs to it
    uint64_t total = 0;
    unsigned long lineNumber = 0;
    const auto tooLong = [&]()
    {
        return fail(wxString::Format(wxS("line %lu is longer than %zu bytes"), lineNumber + 1,
                                     kMaxLineBytes));
    };
    std::unique_ptr<char[]> chunk(new (std::nothrow) char[ChunkSize]);
    if (!chunk)
        return fail(wxS("out of memory"));
    for (;;)
    {
        const long got = file.Read(chunk.get(), ChunkSize, reason);
        if (got < 0)
            return fail(reason);
        total += static_cast<uint64_t>(got);
        // The size was checked at the open; a file that grows meanwhile is
        // bounded all the same.
        if (total > kMaxFileBytes)
            return fail(wxString::Format(wxS("is larger than %llu bytes"),
                                         static_cast<unsigned long long>(kMaxFileBytes)));
        std::string_view data(chunk.get(), static_cast<size_t>(got));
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
        // One pass over the chunk finds the line ends and refuses a binary file early,
        // before the rest of it is read.
        for (size_t end = start; end < data.size(); ++end)
        {
            const ByteKind kind = Kinds.kind[static_cast<unsigned char>(data[end])];
            if (kind == Text)
                continue;
            if (kind == Binary)
                return fail(wxString::Format(
                    wxS("is not a text file (byte 0x%02X on line %lu)"),
                    static_cast<unsigned>(static_cast<unsigned char>(data[end])), lineNumber + 1));
            std::string_view line = data.substr(start, end - start);
            if (pending.size() + line.size() > kMaxLineBytes)
                return tooLong();
            if (!pending.empty())
            {
                pending.append(line);
                line = pending;
            }
            if (!handler(line))
                return fail(wxString::Format(wxS("bad data on line %lu"), lineNumber + 1));
            ++lineNumber;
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
        {
            // Text without a line end may not grow a line without bound.
            if (pending.size() + (data.size() - start) > kMaxLineBytes)
                return tooLong();
            pending.append(data.substr(start));
        }
        if (got == 0)
            break;
    }
    // A last line without an end of line.
    if (!pending.empty() && !handler(pending))
        return fail(wxString::Format(wxS("bad data on line %lu"), lineNumber + 1));
    if (!anyText)
        return fail(wxS("is empty"));
    return true;
}
