/*
 * Turns images held in memory into files through C stdio. The three writers follow one path: open
 * the file, which empties an existing one, write only while the step before succeeded, then close
 * through Finish, whose outcome counts as much as the writes. Record builds each S-record line
 * whole before it is put out. A failure midway leaves the partial file on disk. The writers make
 * no folders, so MakeFolder has to run first where one may be missing.
 */
#include "CImageExporter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace
{
constexpr uint32_t RecordDataBytes = 32;
const char HexDigits[] = "0123456789ABCDEF";

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void AppendHex(std::string& line, uint8_t byte)
{
    line += HexDigits[byte >> 4];
    line += HexDigits[byte & 0x0F];
}

// One record: type, count (bytes after it), address, data, checksum (one's complement of
// the sum of count, address and data bytes).
std::string Record(char type, uint32_t address, int addressBytes, const uint8_t* data,
                   uint32_t length)
{
    std::string line = {'S', type};
    // The count includes the checksum byte, hence the 1: a full S2 record has 3 + 32 + 1 = 36,
    // written 24. It must fit in one byte.
    const uint8_t count = static_cast<uint8_t>(addressBytes + length + 1);
    unsigned sum = count;
    AppendHex(line, count);
    // Most significant byte first: three address bytes use the shifts 16, 8 and 0.
    for (int shift = 8 * (addressBytes - 1); shift >= 0; shift -= 8)
    {
        const uint8_t byte = static_cast<uint8_t>(address >> shift);
        sum += byte;
        AppendHex(line, byte);
    }
    for (uint32_t k = 0; k < length; ++k)
    {
        sum += data[k];
        AppendHex(line, data[k]);
    }
    // The cast keeps the low byte of the complement. An S8 record for 0x0D0000 sums 04 + 0D = 11,
    // so it ends in EE.
    AppendHex(line, static_cast<uint8_t>(~sum));
    line += '\n';
    return line;
}

// Closes the file even after a failed write. release() takes the pointer from its owner, which
// would otherwise close it a second time; buffered bytes may reach the disk only in fclose, so its
// result decides too.
bool Finish(File& file, bool written)
{
    const bool closed = std::fclose(file.release()) == 0;
    return written && closed;
}
} // namespace

bool CImageExporter::WriteSRecordFile(const std::string& path, const uint8_t* data, uint32_t size,
                                      uint32_t address, const std::string& title)
{
    // 24-bit addresses only.
    if (uint64_t{address} + size > 0x1000000)
        return false;
    // Opened after the range check, so a refused image leaves an existing file untouched.
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    const std::string header = Record(
        '0', 0, 2, reinterpret_cast<const uint8_t*>(title.data()),
        static_cast<uint32_t>(title.size() < RecordDataBytes ? title.size() : RecordDataBytes));
    bool ok = std::fputs(header.c_str(), file.get()) >= 0;
    for (uint32_t offset = 0; ok && offset < size; offset += RecordDataBytes)
    {
        // The last record takes what is left: 70 bytes give records of 32, 32 and 6.
        const uint32_t length = size - offset < RecordDataBytes ? size - offset : RecordDataBytes;
        ok = std::fputs(Record('2', address + offset, 3, data + offset, length).c_str(),
                        file.get()) >= 0;
    }
    ok = ok && std::fputs(Record('8', address, 3, nullptr, 0).c_str(), file.get()) >= 0;
    return Finish(file, ok);
}

bool CImageExporter::WriteRawFile(const std::string& path, const uint8_t* data, uint32_t size)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file.get()) == size;
    return Finish(file, ok);
}

bool CImageExporter::WriteDspWordList(const std::string& path, const uint32_t* words,
                                      uint32_t count, const std::string& header)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    bool ok = std::fprintf(file.get(), "// DSP image, %u words\n%s\n", count, header.c_str()) > 0;
    char line[16] = {'0', 'x', 0, 0, 0, 0, 0, 0, 0, 0, ',', '\n'};
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        // Highest digit first: k = 0 shifts by 28, k = 7 by 0.
        for (int k = 0; k < 8; ++k)
            line[2 + k] = HexDigits[(words[i] >> (28 - 4 * k)) & 0x0F];
        ok = std::fwrite(line, 1, 12, file.get()) == 12;
    }
    return Finish(file, ok);
}

bool CImageExporter::MakeFolder(const std::string& dir, std::string& why)
{
    if (dir.empty())
    {
        why = "no folder named";
        return false;
    }
    // Each prefix that ends before a "/" (and the whole path) in turn, from the top.
    for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1))
    {
        const std::string part = dir.substr(0, end);
        // A doubled or trailing "/" gives a prefix that ends in "/"; its folder was handled one
        // step earlier.
        if (!part.empty() && part.back() != '/')
        {
            // stat follows symbolic links, so a link to a folder counts as a folder.
            struct stat st = {};
            if (::stat(part.c_str(), &st) == 0)
            {
                if (!S_ISDIR(st.st_mode))
                {
                    why = part + ": not a folder";
                    return false;
                }
            }
            else if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            {
                why = part + ": " + std::strerror(errno);
                return false;
            }
        }
        if (end == std::string::npos)
            return true;
    }
}
