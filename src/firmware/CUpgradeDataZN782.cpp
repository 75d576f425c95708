#include "CUpgradeDataZN782.h"

#include <new>

#include "FirmwareImages.h"
#include "InputFile.h"

// The ZN782 image file is the board's flash as it is, byte for byte; a file of any other
// length is not an image for this board.
bool CUpgradeDataZN782::LoadFile(const wxString& path, int image)
{
    m_loadError.clear();
    if (image != 0)
        return false;
    CInputFile file;
    if (!file.Open(path, ZN782ImageSize, m_loadError))
        return false;
    if (file.Size() != ZN782ImageSize)
    {
        m_loadError = wxString::Format(wxS("is %llu bytes long, not %u"),
                                       static_cast<unsigned long long>(file.Size()),
                                       static_cast<unsigned>(ZN782ImageSize));
        return false;
    }
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[ZN782ImageSize]);
    if (!buffer)
    {
        m_loadError = wxS("out of memory");
        return false;
    }
    size_t got = 0;
    while (got < ZN782ImageSize)
    {
        const long n = file.Read(buffer.get() + got, ZN782ImageSize - got, m_loadError);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    // The length was checked at the open; a file that shrank or grew meanwhile is
    // refused too.
    char extra;
    if (got != ZN782ImageSize || file.Read(&extra, 1, m_loadError) != 0)
    {
        m_loadError = wxS("changed while it was read");
        return false;
    }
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
