#include "CUpgradeDataZN782M.h"

#include <algorithm>
#include <new>

#include "FirmwareImages.h"

bool CUpgradeDataZN782M::LoadFile(const wxString& path, int image)
{
    m_loadError.clear();
    if (image != 0)
        return false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[ZN782MFlashSize]);
    if (!buffer)
    {
        m_loadError = wxS("out of memory");
        return false;
    }
    std::fill_n(buffer.get(), ZN782MFlashSize, uint8_t{0xFF});
    // The file covers the whole flash, but the board is loaded from 0x100000 on: a file
    // whose data all lie below would load as an image of erased flash.
    const AddressRange range{0, ZN782MFlashSize};
    uint32_t highest = 0;
    if (!ReadSRecordFile(path, buffer.get(), &range, 1, &highest, &m_loadError))
        return false;
    if (highest < ZN782MImageBaseAddress)
    {
        m_loadError = wxS("holds no S2 data for this module");
        return false;
    }
    m_fileImage = std::move(buffer);
    return true;
}

const wxChar* CUpgradeDataZN782M::GetVersion() const
{
    return m_fileImage ? wxS("Unknown") : ZN782MVersion;
}

uint32_t CUpgradeDataZN782M::GetImageSize(int) const
{
    return ZN782MImageSize;
}

// The file covers the whole flash; the first MiB (below 0x100000) is not part of the
// image the board is loaded with.
const void* CUpgradeDataZN782M::GetImageData(int)
{
    return m_fileImage ? m_fileImage.get() + ZN782MImageBaseAddress : ZN782MImage;
}
