// Image files: Motorola S-records and DSP word lists, as a technician hands
// them to the loader on its command line.
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "CUpgradeData.h"
#include "CUpgradeDataDSP.h"
#include "CUpgradeDataMCU.h"
#include "FirmwareImages.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace rxx4fuzz
{

bool SRecord(const uint8_t* data, size_t size)
{
    bool ok = true;

    // The hexadecimal decoder alone, into a buffer of exactly its capacity.
    {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        const size_t capacity = std::min<size_t>(size / 2, 64);
        std::vector<uint8_t> bytes(capacity);
        const size_t got = CUpgradeData::HexToBytes(text, bytes.data(), capacity);
        ok = ok && got <= capacity && (got == 0 || got * 2 == size);
    }

    const wxString path = WriteTempFile("image.s28", data, size);

    // Three ranges, one of them at the very top of the 24-bit space; the buffer
    // is exactly their sum, so a write outside shows.
    const CUpgradeData::AddressRange ranges[] = {
        {0x000000, 0x40}, {0x0D0000, 0x100}, {0xFFFFC0, 0x40}};
    const size_t total = 0x40 + 0x100 + 0x40;
    std::vector<uint8_t> buffer(total, 0xFF);
    uint32_t highest = 0xDEADBEEF;
    if (CUpgradeData::ReadSRecordFile(path, buffer.data(), ranges, 3, &highest))
    {
        bool inside = false;
        for (const auto& r : ranges)
            inside = inside || (highest >= r.start && highest - r.start < r.length);
        ok = ok && inside;
    }

    // The main catalogue keeps what it answered when a file is refused.
    CUpgradeDataMCU mcu;
    const uint32_t sizeBefore = mcu.GetImageSize(0);
    const bool loaded = mcu.LoadFile(path, 0);
    ok = ok && (loaded ? mcu.GetImageSize(0) == McuImageSize : mcu.GetImageSize(0) == sizeBefore);
    if (loaded)
        ok = ok && mcu.GetImageData(0) != nullptr;
    return ok;
}

bool DspWordList(const uint8_t* data, size_t size)
{
    bool ok = true;
    const wxString path = WriteTempFile("dsp.txt", data, size);
    for (int image = 0; image < 2; ++image)
    {
        CUpgradeDataDSP dsp;
        const int countBefore = dsp.GetImageCount();
        const bool loaded = dsp.LoadFile(path, image);
        if (!loaded)
        {
            ok = ok && dsp.GetImageCount() == countBefore;
            continue;
        }
        // A file that loaded is what gets sent: every image counted has words.
        // (A list with no word after its header loads as an absent image.)
        const int count = dsp.GetImageCount();
        ok = ok && count >= 0 && count <= 2;
        for (int i = 0; i < count; ++i)
            ok = ok && dsp.GetImageSize(i) > 0 && dsp.GetImageWords(i) != nullptr;
    }
    return ok;
}

} // namespace rxx4fuzz
