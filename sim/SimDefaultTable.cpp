#include "SimDefaultTable.h"

#include "DefaultSettings.h"

namespace
{
// The table's texts are ASCII: one byte per character on the wire.
std::string Narrow(const wchar_t* text)
{
    std::string s;
    for (; text != nullptr && *text != 0; ++text)
        s.push_back(static_cast<char>(*text < 128 ? *text : '_'));
    return s;
}
} // namespace

std::vector<std::pair<std::string, std::string>> SimDefaultTable()
{
    std::vector<std::pair<std::string, std::string>> table;
    table.reserve(kDefaultSettingsCount);
    for (size_t i = 0; i < kDefaultSettingsCount; ++i)
        table.emplace_back(Narrow(kDefaultSettings[i].key), Narrow(kDefaultSettings[i].value));
    return table;
}
