#pragma once

#include <memory>

#include "CUpgradeData.h"

// Catalogue of the main-MCU images: one of the twelve built-in images, chosen by build
// name, or an image read from an S-record file. The image handed out carries the hardware
// configuration word at offset size - 40 (most significant byte first) unless the word is
// NoHardwareConfig.
class CUpgradeDataMCU : public CUpgradeData
{
public:
    static constexpr uint32_t NoHardwareConfig = 0xFFFFFFFF; // -1: write nothing

    CUpgradeDataMCU() = default;

    // Image 0 only. Reads the S2 records of the file into a 196,608-byte image of 0xFF
    // bytes covering addresses 0xD0000 to 0xFFFFF; a file without a data byte there is
    // refused. On success the file image takes precedence over the table; on failure the
    // earlier state stays.
    bool LoadFile(const wxString& path, int image) override;
    // "Unknown" with a file image; nullptr when no row is selected; else the row's version.
    const wxChar* GetVersion() const override;
    int GetImageCount() const override { return 1; }
    // 196,608 for image 0 when a file image or a row is in use; otherwise 0.
    uint32_t GetImageSize(int image) const override;
    // The image in use, with the configuration word written into a private copy (the
    // built-in and file images are never modified). nullptr for an image other than 0 or
    // when nothing is in use. The returned copy is owned by the catalogue; each call
    // rewrites it in place, so the pointer stays valid until destruction or LoadFile.
    const void* GetImageData(int image) override;

    // Selects the row whose build name equals `name` exactly (case-sensitive). Returns
    // false, leaving the selection as it was, when there is none.
    bool SelectBuild(const wxString& name);
    int GetIndex() const { return m_index; }
    // The configuration word to write into handed-out images; NoHardwareConfig (-1) writes
    // nothing. Always true.
    bool SetHardwareConfig(uint32_t value);
    uint32_t GetHardwareConfig() const { return m_hardwareConfig; }

    // Takes the file image of another catalogue, which stays read-only and is shared
    // with it (several units' workers load the same file). Nothing else is taken.
    void ShareFileImages(const CUpgradeDataMCU& loaded) { m_fileImage = loaded.m_fileImage; }

private:
    const uint8_t* PatchImage(const uint8_t* source);

    int m_index = -1;
    uint32_t m_hardwareConfig = NoHardwareConfig;
    std::shared_ptr<const uint8_t[]> m_fileImage; // never changed once read
    std::unique_ptr<uint8_t[]> m_patchedImage;
};
