/*
 * Describes a load's image for the report: the sizes in the catalogue are added up, a word
 * counting as 4 bytes, and a total of 0 leaves the size unset.
 */
#include "FlashModuleImage.h"

#include "CUpgradeData.h"

CFlashReport::ModuleImage FlashModuleImage(CUpgradeData& data, bool fromFile, bool words)
{
    CFlashReport::ModuleImage image;
    image.source = fromFile ? "file" : "built-in";
    const wxChar* version = data.GetVersion();
    if (!fromFile && version != nullptr)
        image.version = std::string(wxString(version).utf8_str());
    uint64_t bytes = 0;
    for (int i = 0; i < data.GetImageCount(); ++i)
        bytes += static_cast<uint64_t>(data.GetImageSize(i)) * (words ? 4u : 1u);
    if (bytes > 0)
        image.bytes = bytes;
    return image;
}
