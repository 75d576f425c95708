#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

// A file named on the command line, opened for reading without surprises: the
// open never blocks (a FIFO with no writer would hold the program before any
// window appears), only a regular file is taken (not a folder, a FIFO or a
// device such as /dev/zero that never ends), and its size is bounded.
//
// One thread at a time; closes the file when destroyed. Nothing is logged: the
// reason of a failure is handed to the caller as a short lower-case text.
class CInputFile
{
public:
    CInputFile() = default;
    ~CInputFile();
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    // Opens path. False, with why set ("no such file or directory", "is a
    // folder", "is not a regular file", "is larger than 67108864 bytes", ...),
    // when it is not a regular file of at most maxBytes bytes.
    bool Open(const wxString& path, uint64_t maxBytes, wxString& why);
    // The file's size when it was opened.
    uint64_t Size() const { return m_size; }
    // Reads up to size bytes: the count read, 0 at the end, -1 on an error
    // (why then says which).
    long Read(void* buffer, size_t size, wxString& why);

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};
