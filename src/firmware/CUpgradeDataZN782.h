#pragma once

#include <memory>

#include "CUpgradeData.h"

// Catalogue of the ZN782 video board (HX400) image: the built-in image, or a raw file of
// exactly 524,288 bytes.
class CUpgradeDataZN782 : public CUpgradeData
{
public:
    CUpgradeDataZN782() = default;

    // Image 0 only; the file must be exactly 524,288 bytes long. On failure the earlier
    // image stays.
    bool LoadFile(const wxString& path, int image) override;
    // "Unknown" with a file image, else the built-in version. Never nullptr.
    const wxChar* GetVersion() const override;
    int GetImageCount() const override { return 1; }
    uint32_t GetImageSize(int image) const override;
    // The file image when loaded, else the built-in image, for any index.
    const void* GetImageData(int image) override;

    // Takes the file image of another catalogue, which stays read-only and is shared
    // with it (several units' workers load the same file). Nothing else is taken.
    void ShareFileImages(const CUpgradeDataZN782& loaded) { m_fileImage = loaded.m_fileImage; }

private:
    std::shared_ptr<const uint8_t[]> m_fileImage; // never changed once read
};
