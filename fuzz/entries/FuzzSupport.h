#pragma once

// Helpers of the fuzz entry points: the private folder, input files, text.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rxx4fuzz
{

// The process's private temporary folder (made on first use, under $TMPDIR or /tmp).
const std::string& TempFolder();
// Writes the bytes to the file name inside the temporary folder; returns its path.
wxString WriteTempFile(const char* name, const uint8_t* data, size_t size);
// Bytes as text, one character per byte (as the port and the file readers make it).
wxString Latin1(const char* data, size_t size);
// Splits the input at CR and LF; empty pieces are kept when keepEmpty is set.
std::vector<std::string> SplitLines(const uint8_t* data, size_t size, bool keepEmpty);

} // namespace rxx4fuzz
