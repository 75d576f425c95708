#include "TextFileLines.h"

#include <wx/ffile.h>
#include <wx/log.h>

namespace
{
bool IsTextByte(unsigned char c)
{
    if (c >= 0x20 || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
        return true;
    return c == 0x1A;
}
} // namespace

bool CTextFileLines::Read(const wxString& path)
{
    m_text.clear();
    m_lines.clear();

    wxLogNull noLog; // a missing or unreadable file is the caller's to report
    wxFFile file;
    if (!file.Open(path, "rb"))
        return false;
    // The text of a video image is 17 MB: room for all of it at once, where
    // growing by doubling would hold up to three times that for a moment.
    const wxFileOffset length = file.Length();
    if (length > 0 && length < (wxFileOffset{1} << 30))
        m_text.reserve(static_cast<size_t>(length));
    // Checked chunk by chunk, so a binary file (or an endless device) is refused early.
    char chunk[65536];
    for (;;)
    {
        const size_t got = file.Read(chunk, sizeof chunk);
        for (size_t i = 0; i < got; ++i)
        {
            if (!IsTextByte(static_cast<unsigned char>(chunk[i])))
                return false;
        }
        m_text.append(chunk, got);
        if (got < sizeof chunk)
            break;
    }
    if (file.Error())
        return false;
    // Windows editors may start UTF-8 text with a byte-order mark. It belongs to no line:
    // left in place it would hide the first record. A file that is only the mark is empty.
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (std::string_view(m_text).substr(0, ByteOrderMark.size()) == ByteOrderMark)
        m_text.erase(0, ByteOrderMark.size());
    if (m_text.empty())
        return false;

    const std::string_view text(m_text);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
        {
            m_lines.push_back(text.substr(start));
            break;
        }
        m_lines.push_back(text.substr(start, end - start));
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return true;
}
