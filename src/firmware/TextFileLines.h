#pragma once

#include <functional>
#include <string_view>

#include <wx/string.h>

// The lines of a text file (S-record files, DSP word lists), read as 8-bit bytes and
// handed over one at a time, so that only a piece of the file is held at any moment
// (the text of a video image is 17 MB; its image is 7 MiB).
//
// A line ends at CR, LF or CR LF; the end-of-line characters are not part of the line. A
// UTF-8 byte-order mark (EF BB BF) at the very start of the file is not part of the text;
// anywhere else it is.
class CTextFileLines
{
public:
    // Gets one line; false stops the reading (Read then answers false).
    using LineHandler = std::function<bool(std::string_view line)>;

    // Reads the file and hands each line to handler, in order. Returns false when the
    // file cannot be opened or read, when it is empty (or holds only the byte-order
    // mark), when handler refused a line, or when the file is not text: it holds a NUL
    // byte or another control character than tab, line feed, vertical tab, form feed,
    // carriage return and the DOS end-of-file mark (0x1A). Lines before such a byte have
    // been handed over already: a caller builds its result aside and keeps it only when
    // Read answers true.
    static bool Read(const wxString& path, const LineHandler& handler);
};
