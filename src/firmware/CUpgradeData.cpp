#include "CUpgradeData.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "TextFileLines.h"

namespace
{
// An S2 record holds at most 64 bytes: count, three address bytes, data and checksum.
constexpr size_t MaxRecordBytes = 64;
// Count, three address bytes and checksum: a record with no data.
constexpr size_t MinRecordBytes = 5;

// The value of each character as a hexadecimal digit, or -1. An image file is
// megabytes of digits: a table beats comparisons.
struct HexTable
{
    int value[256];
    constexpr explicit HexTable(bool lowerCase) : value{}
    {
        for (int c = 0; c < 256; ++c)
            value[c] = -1;
        for (int d = 0; d < 10; ++d)
            value['0' + d] = d;
        for (int d = 0; d < 6; ++d)
        {
            value['A' + d] = 10 + d;
            if (lowerCase)
                value['a' + d] = 10 + d;
        }
    }
};
constexpr HexTable UpperDigits(false);
constexpr HexTable AnyCaseDigits(true);

size_t DecodeHex(std::string_view text, uint8_t* buffer, size_t capacity, const HexTable& table)
{
    const size_t n = text.size();
    if (n == 0 || n % 2 != 0 || capacity < n / 2)
        return 0;
    for (size_t k = 0; k < n / 2; ++k)
    {
        const int high = table.value[static_cast<unsigned char>(text[2 * k])];
        const int low = table.value[static_cast<unsigned char>(text[2 * k + 1])];
        if ((high | low) < 0)
            return 0;
        buffer[k] = static_cast<uint8_t>(high * 16 + low);
    }
    return n / 2;
}
} // namespace

size_t CUpgradeData::HexToBytes(std::string_view text, uint8_t* buffer, size_t capacity)
{
    return DecodeHex(text, buffer, capacity, UpperDigits);
}

bool CUpgradeData::ReadSRecordFile(const wxString& path, uint8_t* buffer,
                                   const AddressRange* ranges, int rangeCount,
                                   uint32_t* highestAddress, wxString* why)
{
    bool wroteData = false;
    uint64_t highest = 0;
    const auto takeRecord = [&](std::string_view line)
    {
        // Header (S0), 16- and 32-bit address records, counts, end records and any other
        // text are not part of the image. Letter case does not matter.
        if (line.size() < 2 || (line[0] != 'S' && line[0] != 's') || line[1] != '2')
            return true;

        uint8_t record[MaxRecordBytes];
        const size_t n = DecodeHex(line.substr(2), record, sizeof record, AnyCaseDigits);
        if (n < MinRecordBytes || n != static_cast<size_t>(record[0]) + 1)
            return false;
        unsigned sum = 0;
        for (size_t k = 0; k < n; ++k)
            sum += record[k];
        if ((sum & 0xFF) != 0xFF)
            return false;

        const uint64_t address =
            (uint64_t{record[1]} << 16) | (uint64_t{record[2]} << 8) | uint64_t{record[3]};
        const size_t dataLength = n - MinRecordBytes;

        uint64_t offset = 0;
        bool placed = false;
        for (int r = 0; r < rangeCount && !placed; ++r)
        {
            const uint64_t start = ranges[r].start;
            const uint64_t end = start + ranges[r].length;
            if (start <= address && address + dataLength <= end)
            {
                std::copy(record + 4, record + 4 + dataLength, buffer + offset + (address - start));
                placed = true;
            }
            offset += ranges[r].length;
        }
        if (!placed)
            return false;
        if (dataLength > 0)
        {
            wroteData = true;
            highest = std::max(highest, address + dataLength - 1);
        }
        return true;
    };
    // The records go straight into the caller's buffer; on false the caller drops it.
    if (!CTextFileLines::Read(path, takeRecord, why))
        return false;
    // Without a single data byte the buffer would stay as the caller filled it: for a
    // module, an image of erased flash.
    if (!wroteData)
    {
        if (why)
            *why = wxS("holds no S2 data for this module");
        return false;
    }
    if (highestAddress)
        *highestAddress = static_cast<uint32_t>(highest);
    return true;
}
