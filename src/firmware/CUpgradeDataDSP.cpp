#include "CUpgradeDataDSP.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "FirmwareImages.h"
#include "TextFileLines.h"

namespace
{
constexpr double BothFileWeights[3] = {0.5, 0.4, 0.1};
constexpr double OneFileWeights[3] = {0.9, 0.1, 0.0};
constexpr int NoRowBurnTime = 30000;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// An unsigned 32-bit number with the base given by its form: "0x" or "0X" hexadecimal, a
// leading "0" octal, otherwise decimal. The whole text must be the number: no sign, no
// white space, nothing left over, and a value that fits 32 bits.
bool ParseWord(std::string_view text, uint32_t& value)
{
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(copy.c_str(), &end, 0);
    if (errno != 0 || end != copy.c_str() + copy.size() || number > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}
} // namespace

// A DSP word-list file is text: comment lines starting with "//", a header line, then one
// line per 32-bit word with the word before the first comma. Lines without a comma are
// ignored wherever they are.
bool CUpgradeDataDSP::LoadFile(const wxString& path, int image)
{
    m_loadError.clear();
    if (image != 0 && image != 1)
        return false;
    if (path.IsSameAs(wxS("null"), false))
        return true;

    std::vector<uint32_t> words;
    bool headerSeen = false;
    const auto takeLine = [&](std::string_view raw)
    {
        const std::string_view line = Trim(raw);
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos || line.substr(0, 2) == "//")
            return true;
        if (!headerSeen)
        {
            headerSeen = true;
            return true;
        }
        uint32_t word = 0;
        if (!ParseWord(line.substr(0, comma), word))
            return false;
        words.push_back(word);
        return true;
    };
    if (!CTextFileLines::Read(path, takeLine, &m_loadError))
        return false;
    words.shrink_to_fit();
    m_fileWords[image] = std::make_shared<const std::vector<uint32_t>>(std::move(words));
    return true;
}

const wxChar* CUpgradeDataDSP::GetVersion() const
{
    if (m_index < 0)
        return nullptr;
    return DspImageTable[m_index].version;
}

int CUpgradeDataDSP::GetImageCount() const
{
    if (!FileWords(0).empty())
        return FileWords(1).empty() ? 1 : 2;
    if (!FileWords(1).empty())
        return 1;
    if (m_index < 0)
        return 0;
    return DspImageTable[m_index].data[1] ? 2 : 1;
}

uint32_t CUpgradeDataDSP::GetImageSize(int image) const
{
    if (image != 0 && image != 1)
        return 0;
    if (!FileWords(0).empty())
        return static_cast<uint32_t>(FileWords(image).size());
    // A lone slave file is the only image, whatever the index asked for.
    if (!FileWords(1).empty())
        return static_cast<uint32_t>(FileWords(1).size());
    if (m_index < 0)
        return 0;
    return DspImageTable[m_index].words[image];
}

const uint32_t* CUpgradeDataDSP::GetImageWords(int image) const
{
    if (image != 0 && image != 1)
        return nullptr;
    if (!FileWords(0).empty())
        return FileWords(image).empty() ? nullptr : FileWords(image).data();
    if (!FileWords(1).empty())
        return FileWords(1).data();
    if (m_index < 0)
        return nullptr;
    return DspImageTable[m_index].data[image];
}

const std::vector<uint32_t>& CUpgradeDataDSP::FileWords(int image) const
{
    static const std::vector<uint32_t> none;
    return m_fileWords[image] ? *m_fileWords[image] : none;
}

void CUpgradeDataDSP::ShareFileImages(const CUpgradeDataDSP& loaded)
{
    m_fileWords[0] = loaded.m_fileWords[0];
    m_fileWords[1] = loaded.m_fileWords[1];
}

bool CUpgradeDataDSP::SelectEntry(int index)
{
    if (index >= DspImageCount)
        return false;
    m_index = index < 0 ? -1 : index;
    return true;
}

uint8_t CUpgradeDataDSP::GetDownloadMask() const
{
    if (HasFileImages())
        return static_cast<uint8_t>((FileWords(0).empty() ? 0 : 1) |
                                    (FileWords(1).empty() ? 0 : 2));
    return static_cast<uint8_t>((1u << GetImageCount()) - 1);
}

const double* CUpgradeDataDSP::GetProgressWeights() const
{
    if (!FileWords(0).empty() && !FileWords(1).empty())
        return BothFileWeights;
    if (HasFileImages())
        return OneFileWeights;
    if (m_index < 0)
        return nullptr;
    return DspImageTable[m_index].weights;
}

int CUpgradeDataDSP::GetBurnTime() const
{
    if (m_index < 0)
        return NoRowBurnTime;
    return DspImageTable[m_index].burnTime;
}
