#pragma once

// SHA-256 (FIPS 180-4) of module files, so that a service record names the
// exact file a unit was loaded from: a shop can match it against its archive
// with any sha256sum. Self-contained: neither zlib nor the toolkit has one.
//
// Threads: a CSha256 is used by one thread at a time; the functions below may
// be called from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

class CSha256
{
public:
    CSha256();
    // Adds size bytes at data to the message.
    void Update(const void* data, size_t size);
    // The digest of everything added, as 64 lower-case hexadecimal digits.
    // The object is spent afterwards: a new message needs a new object.
    std::string HexDigest();

private:
    void Block(const uint8_t* block);

    uint32_t m_state[8];
    uint64_t m_length = 0; // bytes added
    uint8_t m_buffer[64];
    size_t m_buffered = 0;
};

// The SHA-256 of a regular file of at most maxBytes bytes (CInputFile: never
// waits on a FIFO, refuses folders and devices). False with why set (a short
// lower-case reason) when it cannot be read whole.
bool Sha256OfFile(const wxString& path, uint64_t maxBytes, std::string& hex, wxString& why);
