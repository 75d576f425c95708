#include "CUpgradeDataZN782.h"

#include <new>

#include <wx/ffile.h>
#include <wx/log.h>

#include "FirmwareImages.h"

// The ZN782 image file is the board's flash as it is, byte for byte; a file of any other
// length is not an image for this board.
bool CUpgradeDataZN782::LoadFile(const wxString& path, int image)
{
    if (image != 0)
        return false;
    wxLogNull noLog; // the caller reports the failure
    wxFFile file;
    if (!file.Open(path, "rb") || file.Length() != static_cast<wxFileOffset>(ZN782ImageSize))
        return false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[ZN782ImageSize]);
    if (!buffer)
        return false;
    if (file.Read(buffer.get(), ZN782ImageSize) != ZN782ImageSize || file.Error())
        return false;
    // The length was checked before reading; a file that grew meanwhile is refused too.
    char extra;
    if (file.Read(&extra, 1) != 0)
        return false;
    m_fileImage = std::move(buffer);
    return true;
}

const wxChar* CUpgradeDataZN782::GetVersion() const
{
    return m_fileImage ? wxS("Unknown") : ZN782Version;
}

uint32_t CUpgradeDataZN782::GetImageSize(int) const
{
    return ZN782ImageSize;
}

const void* CUpgradeDataZN782::GetImageData(int)
{
    return m_fileImage ? m_fileImage.get() : ZN782Image;
}
