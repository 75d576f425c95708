#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <wx/string.h>

// The firmware catalogue of one kind of module: which image is in use, its size, its bytes
// and its version, and the replacement of a built-in image by one read from a file.
//
// Threads: a catalogue is used by one thread at a time (the command line at start-up, then
// the current step's worker); it takes no lock. No operation throws.
class CUpgradeData
{
public:
    // One contiguous span of addresses of an S-record file. A list of ranges maps the
    // addresses into one buffer: the first range occupies the buffer from offset 0, the
    // second follows it, and so on.
    struct AddressRange
    {
        uint32_t start;
        uint32_t length;
    };

    CUpgradeData() = default;
    CUpgradeData(const CUpgradeData&) = delete;
    CUpgradeData& operator=(const CUpgradeData&) = delete;
    virtual ~CUpgradeData() = default;

    // Replaces one built-in image by the contents of the file at `path`. Returns true on
    // success. On failure the catalogue keeps what it answered before the call, and
    // GetLoadError says why.
    virtual bool LoadFile(const wxString& path, int image) = 0;
    // Why the last LoadFile failed, as a short lower-case text that follows the file's
    // name in a log line ("is a folder", "bad data on line 3", ...).
    const wxString& GetLoadError() const { return m_loadError; }

    // Version text of the image set in use, or nullptr when nothing is selected. The text
    // is static and lives as long as the program.
    virtual const wxChar* GetVersion() const = 0;

    // Number of images the programmer sends.
    virtual int GetImageCount() const = 0;

    // Size of one image: bytes, except for the DSP catalogue (32-bit words). 0 = none.
    virtual uint32_t GetImageSize(int image) const = 0;

    // First byte (first 32-bit word for the DSP catalogue) of one image, or nullptr. The
    // pointer stays valid until the catalogue is destroyed or loads another file.
    virtual const void* GetImageData(int image) = 0;

    // Decodes pairs of upper-case hexadecimal digits ("0"-"9", "A"-"F") into `buffer`.
    // Returns the number of bytes written; 0 means failure: no text, an odd number of
    // characters, more bytes than `capacity`, or any other character (lower case and white
    // space included). Never writes past `capacity`.
    static size_t HexToBytes(std::string_view text, uint8_t* buffer, size_t capacity);

    // Reads the S2 records (24-bit addresses) of a Motorola S-record file into `buffer`,
    // which holds the sum of the ranges' lengths. Other lines are skipped unchecked. A
    // record is applied where its whole data lies inside a range; later records overwrite
    // earlier ones; bytes no record writes keep their value. Returns false for a file that
    // cannot be read, is empty or is not text, and for any bad S2 record: a digit that is
    // not hexadecimal, an odd number of digits, more than 64 bytes, fewer than 5 bytes, a
    // count or checksum that does not match, or data outside every range; and for a file
    // that writes no data byte at all (no S2 record, or only records without data), which
    // would leave the buffer as it was. Records read before the bad one stay in the buffer.
    // On success `highestAddress`, when given, receives the highest address written; on
    // failure `why`, when given, the reason.
    static bool ReadSRecordFile(const wxString& path, uint8_t* buffer, const AddressRange* ranges,
                                int rangeCount, uint32_t* highestAddress = nullptr,
                                wxString* why = nullptr);

protected:
    wxString m_loadError;
};
