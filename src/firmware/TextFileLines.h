#pragma once

#include <cstddef>
#include <cstdint>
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
    // file cannot be opened or read, when it is not a regular file (a folder, a FIFO, a
    // device; the open never waits for a writer), when it is larger than kMaxFileBytes,
    // when it is empty (or holds only the byte-order mark), when a line is longer than
    // kMaxLineBytes, when handler refused a line, or when the file is not text: it holds
    // a NUL byte or another control character than tab, line feed, vertical tab, form
    // feed, carriage return and the DOS end-of-file mark (0x1A). Lines before such a
    // byte have been handed over already: a caller builds its result aside and keeps it
    // only when Read answers true. On false, why (when given) gets the reason as a short
    // lower-case text ("is a folder", "line 12 is longer than 4096 bytes", ...).
    static bool Read(const wxString& path, const LineHandler& handler, wxString* why = nullptr);

    // The largest image text is the ZN782M S-record file, about 17 MB; the longest
    // record line (S3 with 255 bytes) is 514 characters.
    static constexpr uint64_t kMaxFileBytes = 64ull * 1024 * 1024;
    static constexpr size_t kMaxLineBytes = 4096;
};
