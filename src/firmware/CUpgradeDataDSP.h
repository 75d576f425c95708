#pragma once

#include <memory>
#include <vector>

#include "CUpgradeData.h"

// Catalogue of the DSP images: one of the four built-in image sets (one image per DSP of
// the board), chosen by DSP board index, or images read from word-list files. Image 0 is
// the master DSP, image 1 the slave DSP; sizes are counted in 32-bit words. As soon as a
// file image holds at least one word, the file images replace the table for count, sizes,
// data, download mask and weights (a lone slave file is image 0); the version and the burn
// time stay those of the selected row.
class CUpgradeDataDSP : public CUpgradeData
{
public:
    CUpgradeDataDSP() = default;

    // Reads a DSP word-list file into image 0 (master) or 1 (slave). The path "null" (any
    // letter case) loads nothing and returns true. Lines are trimmed; lines without a comma
    // and lines starting with "//" are ignored; the first remaining line is a header; every
    // later line starts with an unsigned 32-bit number (decimal, 0x hexadecimal or 0
    // octal) ending at its first comma. False for an image other than 0 or 1, a file that
    // cannot be read, is empty or is not text, and for a number that does not convert; on
    // failure the earlier image stays. A file with no number loads as an absent image.
    bool LoadFile(const wxString& path, int image) override;
    // nullptr when no row is selected, otherwise the row's version (file images do not
    // change it).
    const wxChar* GetVersion() const override;
    int GetImageCount() const override;
    uint32_t GetImageSize(int image) const override;
    // Points at 32-bit words in host order (see GetImageWords).
    const void* GetImageData(int image) override { return GetImageWords(image); }
    const uint32_t* GetImageWords(int image) const;

    // Selects a row by DSP board index; a negative index selects none. False for an index
    // above 3.
    bool SelectEntry(int index);
    int GetIndex() const { return m_index; }
    // Bit 0 = program the master DSP, bit 1 = the slave DSP.
    uint8_t GetDownloadMask() const;
    // Three gauge phase weights (images, then flash write time); nullptr with neither a
    // file image nor a row. Static data.
    const double* GetProgressWeights() const;
    // Milliseconds the loader needs to write the flash: the row's, or 30000 without a row.
    int GetBurnTime() const;

    // Takes the file images of another catalogue, which stay read-only and are shared
    // with it (several units' workers load the same files; each keeps its own row). The
    // catalogues may then live on different threads.
    void ShareFileImages(const CUpgradeDataDSP& loaded);

private:
    bool HasFileImages() const { return !FileWords(0).empty() || !FileWords(1).empty(); }
    const std::vector<uint32_t>& FileWords(int image) const; // empty = no file image

    int m_index = -1;
    // Master, slave; null or empty = no file image. Never changed once made.
    std::shared_ptr<const std::vector<uint32_t>> m_fileWords[2];
};
