#pragma once

#include <cstddef>

// The unit's user settings with their factory defaults: 615 rows of key and
// value, grouped by the 22 groups that the settings retrieval queries. Keys are
// letters, digits and "." only, and unique; the text before the first "." is
// the group. The simulated unit reuses this table.
struct SettingDefault
{
    const wchar_t* key;
    const wchar_t* value;
};

extern const SettingDefault kDefaultSettings[];
extern const size_t kDefaultSettingsCount; // 615

// The groups in the order the retrieval queries them.
extern const wchar_t* const kSettingGroups[];
extern const size_t kSettingGroupsCount; // 22
