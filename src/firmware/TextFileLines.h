#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

// The lines of a small text file (S-record files, DSP word lists), read as 8-bit bytes.
// A line ends at CR, LF or CR LF; the end-of-line characters are not part of the line. A
// UTF-8 byte-order mark (EF BB BF) at the very start of the file is not part of the text;
// anywhere else it is.
class CTextFileLines
{
public:
    // Reads the whole file. Returns false when it cannot be opened or read, when it is
    // empty (or holds only the byte-order mark), or when it is not text: it holds a NUL
    // byte or another control character than tab, line feed, vertical tab, form feed,
    // carriage return and the DOS end-of-file mark (0x1A).
    bool Read(const wxString& path);

    // The lines, as views into the text held by this object (valid while it lives).
    const std::vector<std::string_view>& Lines() const { return m_lines; }

private:
    std::string m_text;
    std::vector<std::string_view> m_lines;
};
