#pragma once

#include <cstdint>
#include <string>

// Writes firmware images in the file formats the loader reads from its command line:
// Motorola S-record files (S2 records, 24-bit addresses) for the main MCU and the ZN782M
// video board, raw files for the ZN782 video board, word lists for the DSPs. Loading a
// written file back gives the same bytes. Each operation returns false when the file
// cannot be written completely; it throws nothing.
class CImageExporter
{
public:
    // Creates the folder dir and every missing folder above it (as "mkdir -p"); true
    // when it exists as a folder afterwards. On false `why` says which part could not
    // be made and why ("out/images: not a folder", "out: permission denied").
    static bool MakeFolder(const std::string& dir, std::string& why);
    // S0 header with `title`, S2 records of 32 data bytes from `address` on, S8 end record.
    static bool WriteSRecordFile(const std::string& path, const uint8_t* data, uint32_t size,
                                 uint32_t address, const std::string& title);
    // The bytes as they are.
    static bool WriteRawFile(const std::string& path, const uint8_t* data, uint32_t size);
    // A comment line, the header line `header` (must contain a comma), then one line per
    // word: "0x" and eight hexadecimal digits, followed by a comma.
    static bool WriteDspWordList(const std::string& path, const uint32_t* words, uint32_t count,
                                 const std::string& header);
};
