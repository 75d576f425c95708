#pragma once

#include <memory>

#include "CUpgradeData.h"

// Catalogue of the ZN782M video board (HX420/HX450) image: the board's flash from address
// 0x100000 to 0x7FFFFF (112 sectors of 65,536 bytes), built in or read from an S-record
// file whose addresses cover 0 to 0x7FFFFF.
class CUpgradeDataZN782M : public CUpgradeData
{
public:
    CUpgradeDataZN782M() = default;

    // Image 0 only. Reads the S2 records into an 8 MiB image of 0xFF bytes (addresses 0 to
    // 0x7FFFFF). A file with no data byte from 0x100000 on is refused. On failure the
    // earlier image stays.
    bool LoadFile(const wxString& path, int image) override;
    // "Unknown" with a file image, else the built-in version. Never nullptr.
    const wxChar* GetVersion() const override;
    int GetImageCount() const override { return 1; }
    // 7,340,032 for any index.
    uint32_t GetImageSize(int image) const override;
    // From address 0x100000 of the file image when loaded, else the built-in image.
    const void* GetImageData(int image) override;

    // Takes the file image of another catalogue, which stays read-only and is shared
    // with it (several units' workers load the same file). Nothing else is taken.
    void ShareFileImages(const CUpgradeDataZN782M& loaded) { m_fileImage = loaded.m_fileImage; }

private:
    std::shared_ptr<const uint8_t[]> m_fileImage; // never changed once read
};
