/*
 * Supplies the main-MCU flash image from either a row of the built-in table or an S-record file,
 * the file winning whenever one is loaded. LoadFile, SelectBuild and SetHardwareConfig only set
 * state; GetImageData then picks the source and passes it through PatchImage, which puts the
 * configuration word into a private copy. A changed selection or word therefore reaches the caller
 * only with the next GetImageData call.
 */
#include "CUpgradeDataMCU.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "FirmwareImages.h"

bool CUpgradeDataMCU::LoadFile(const wxString& path, int image)
{
    m_loadError.clear();
    if (image != 0)
        return false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[McuImageSize]);
    if (!buffer)
    {
        m_loadError = wxS("out of memory");
        return false;
    }
    // Addresses that no record covers keep 0xFF.
    std::fill_n(buffer.get(), McuImageSize, uint8_t{0xFF});
    const AddressRange range{McuImageBaseAddress, McuImageSize};
    if (!ReadSRecordFile(path, buffer.get(), &range, 1, nullptr, &m_loadError))
        return false;
    // The member changes only after a complete read, and catalogues sharing the earlier image keep
    // it alive through their own pointers.
    m_fileImage = std::move(buffer);
    return true;
}

const wxChar* CUpgradeDataMCU::GetVersion() const
{
    if (m_fileImage)
        return wxS("Unknown");
    if (m_index < 0)
        return nullptr;
    return McuImageTable[m_index].version;
}

uint32_t CUpgradeDataMCU::GetImageSize(int image) const
{
    if (image != 0)
        return 0;
    if (m_fileImage)
        return McuImageSize;
    if (m_index < 0)
        return 0;
    return McuImageTable[m_index].size;
}

const void* CUpgradeDataMCU::GetImageData(int image)
{
    if (image != 0)
        return nullptr;
    if (m_fileImage)
        return PatchImage(m_fileImage.get());
    if (m_index < 0)
        return nullptr;
    return PatchImage(McuImageTable[m_index].data);
}

bool CUpgradeDataMCU::SelectBuild(const wxString& name)
{
    for (int row = 0; row < McuImageCount; ++row)
    {
        if (name == McuImageTable[row].name)
        {
            m_index = row;
            return true;
        }
    }
    return false;
}

bool CUpgradeDataMCU::SetHardwareConfig(uint32_t value)
{
    m_hardwareConfig = value;
    return true;
}

// The main firmware reads the unit's hardware configuration (video board variant and
// options) from the word at addresses 0xFFFD8 to 0xFFFDB, most significant byte first.
// The word goes into a copy, so the built-in and file images stay as they were.
const uint8_t* CUpgradeDataMCU::PatchImage(const uint8_t* source)
{
    if (m_hardwareConfig == NoHardwareConfig)
        return source;
    // GetImageSize picks file or row in the same order as GetImageData, so the size belongs to
    // source.
    const uint32_t size = GetImageSize(0);
    // Below 40 the unsigned size - 40 would wrap round; above McuImageSize the copy would overrun
    // the buffer.
    if (size < 40 || size > McuImageSize)
        return source;
    // Allocated once at the largest accepted size, so it serves whichever image is chosen later.
    if (!m_patchedImage)
    {
        m_patchedImage.reset(new (std::nothrow) uint8_t[McuImageSize]);
        if (!m_patchedImage)
            return source;
    }
    std::memcpy(m_patchedImage.get(), source, size);
    // For a full image 196,608 - 40 = 0x2FFD8, which is address 0xD0000 + 0x2FFD8 = 0xFFFD8.
    uint8_t* word = m_patchedImage.get() + size - 40;
    word[0] = static_cast<uint8_t>(m_hardwareConfig >> 24);
    word[1] = static_cast<uint8_t>(m_hardwareConfig >> 16);
    word[2] = static_cast<uint8_t>(m_hardwareConfig >> 8);
    word[3] = static_cast<uint8_t>(m_hardwareConfig);
    return m_patchedImage.get();
}
