// The unit's own texts as part of a file name: the model and the serial number
// name each settings backup.
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "SettingsBackup.h"

#include <algorithm>

namespace rxx4fuzz
{

namespace
{

bool SafeInName(wxUniChar::value_type c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// What holds for the part made of text: a plain word of at most 32 letters,
// digits, "-" and "_", the safe characters of text where they stood, and
// nothing left to clean.
bool NamePartHolds(const wxString& text)
{
    const wxString part = SettingsBackup::FileNamePart(text);
    if (text.empty())
        return part == "unknown";
    bool ok = !part.empty() && part.length() <= 32 &&
              part.length() == std::min<size_t>(text.length(), 32);
    for (size_t i = 0; ok && i < part.length(); ++i)
    {
        const wxUniChar::value_type c = part[i].GetValue();
        const wxUniChar::value_type from = text[i].GetValue();
        ok = SafeInName(from) ? c == from : c == '_';
    }
    return ok && SettingsBackup::FileNamePart(part) == part;
}

} // namespace

bool BackupFileNamePart(const uint8_t* data, size_t size)
{
    // The unit's bytes one character each, and the same input taken as UTF-8
    // (a text typed in a scenario), split at the first line end into model
    // and serial number.
    const std::vector<std::string> lines = SplitLines(data, size, true);
    bool ok = NamePartHolds(Latin1(reinterpret_cast<const char*>(data), size));
    ok = ok && NamePartHolds(wxString::FromUTF8(reinterpret_cast<const char*>(data), size));
    for (const std::string& line : lines)
        ok = ok && NamePartHolds(Latin1(line.data(), line.size()));
    return ok;
}

} // namespace rxx4fuzz
