/*
 * Pins the built-in table of default settings and the behaviour of a CUnitSettings that has only
 * its defaults. One test walks the raw arrays to check key uniqueness, key spelling and group
 * sizes. The others construct a fresh CUnitSettings and read it through GetValue and GetMap, so
 * they also check that the table reaches the map. The order test matters beyond lookup, because
 * the map's iteration order is the order in which settings are restored.
 */
#include "DefaultSettings.h"
#include "CUnitSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
std::wstring GroupOf(const wchar_t* key)
{
    // Cuts at the first dot, so "Main.Amp.Back" gives "Main". A key without a dot is returned
    // whole and would then show up as an unexpected group in the count.
    const std::wstring k = key;
    return k.substr(0, k.find(L'.'));
}
} // namespace

TEST(DefaultSettings, TableHas615UniqueKeysInThe22QueriedGroups)
{
    ASSERT_EQ(615u, kDefaultSettingsCount);
    ASSERT_EQ(22u, kSettingGroupsCount);

    std::map<std::wstring, int> perGroup;
    std::set<std::wstring> keys;
    // Replies are matched without regard to letter case when no key fits
    // exactly, so no two keys may differ in case only.
    std::set<wxString> lowerKeys;
    for (size_t i = 0; i < kDefaultSettingsCount; ++i)
    {
        const std::wstring key = kDefaultSettings[i].key;
        EXPECT_TRUE(keys.insert(key).second) << "duplicate";
        EXPECT_TRUE(lowerKeys.insert(wxString(key).Lower()).second) << "differs in case only";
        // No key may hold '=', '#' or a blank, because the backup file writes key=value lines and
        // gives those characters a meaning of their own.
        EXPECT_EQ(std::wstring::npos,
                  key.find_first_not_of(L"abcdefghijklmnopqrstuvwxyz"
                                        L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."));
        EXPECT_NE(nullptr, kDefaultSettings[i].value);
        ++perGroup[GroupOf(kDefaultSettings[i].key)];
    }
    // The sizes add up to the table's total: 95 + 5 * 78 + 9 * 11 + 31 for the seven small groups
    // is 615. Adding or removing a default means changing both numbers.
    const std::map<std::wstring, int> expected = {
        {L"Main", 95},    {L"Preset1", 78}, {L"Preset2", 78}, {L"Preset3", 78}, {L"Preset4", 78},
        {L"Preset5", 78}, {L"Source1", 11}, {L"Source2", 11}, {L"Source3", 11}, {L"Source4", 11},
        {L"Source5", 11}, {L"Source6", 11}, {L"Source7", 11}, {L"Source8", 11}, {L"Source9", 11},
        {L"Source10", 4}, {L"Terminal", 3}, {L"Tuner", 1},    {L"Zone2", 5},    {L"Zone3", 6},
        {L"Zone4", 6},    {L"iPod", 6},
    };
    EXPECT_EQ(expected, perGroup);
    std::set<std::wstring> queried;
    for (size_t i = 0; i < kSettingGroupsCount; ++i)
        queried.insert(kSettingGroups[i]);
    // The set drops repeats, so 22 entries mean no group is listed twice. Together with the loop
    // below, this makes the two lists of names equal.
    EXPECT_EQ(22u, queried.size());
    for (const auto& g : expected)
        EXPECT_EQ(1u, queried.count(g.first));
}

TEST(DefaultSettings, SpotValues)
{
    const CUnitSettings settings;
    const struct
    {
        const char* key;
        const char* value;
    } cases[] = {
        {"Main.Volume", "-20"},
        {"Main.Amp.Back", "Back"},
        {"Main.DTS.CenterGain", "0.2"},
        {"Preset3.DTS.CenterGain", "0.2"},
        {"Preset3.Name", "Preset 3"},
        {"Preset5.Setup.Video", "No"},
        {"Preset1.Video.Aspect.Ratio", "4:3"},
        {"Source7.AnalogAudioFormat", "7.1"},
        {"Source8.Name", "Front Input"},
        {"Source9.Name", "Media Player"},
        {"Source9.AnalogAudioInput", "8"},
        {"Source10.VideoFormat", "Tuner"},
        {"Terminal.Source", "Disabled"},
        {"Tuner.AMStep", "10"},
        {"Zone2.Volume", "-20"},
        {"Zone4.Mode", "Record"},
        {"iPod.MenuTimeout", "30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wxString(c.value), settings.GetValue(c.key)) << c.key;
    EXPECT_TRUE(settings.GetValue("Main.Model").empty());
    // Main and every preset share 70 sub-keys with the same defaults.
    int shared = 0;
    for (const auto& kv : settings.GetMap())
    {
        if (!kv.first.StartsWith("Main."))
            continue;
        // Drops the five characters of "Main.", so "Main.DTS.CenterGain" is looked up as
        // "Preset1.DTS.CenterGain".
        const wxString sub = kv.first.Mid(5);
        const wxString p1 = settings.GetValue("Preset1." + sub);
        // An empty result is taken as "no such preset key"; such sub-keys are left out of the
        // count.
        if (p1.empty())
            continue;
        ++shared;
        for (int p = 2; p <= 5; ++p)
            EXPECT_EQ(kv.second, settings.GetValue(wxString::Format("Preset%d.", p) + sub)) << sub;
        EXPECT_EQ(kv.second, p1) << sub;
    }
    // Without this count, a renamed preset key would just be skipped above and its comparison
    // silently lost.
    EXPECT_EQ(70, shared);
}

TEST(UnitSettingsOrder, MapOrderIsPlainCodeUnitOrder)
{
    const CUnitSettings settings;
    const CUnitSettings::Map& map = settings.GetMap();
    // Has to stop the test on a mismatch, since the walk below indexes the sorted vector without a
    // bounds check.
    ASSERT_EQ(615u, map.size());

    std::vector<std::wstring> sorted;
    for (size_t i = 0; i < kDefaultSettingsCount; ++i)
        sorted.push_back(kDefaultSettings[i].key);
    // wcscmp compares character codes and ignores the locale, and a key that is a prefix of
    // another comes first.
    std::sort(sorted.begin(), sorted.end(),
              [](const std::wstring& a, const std::wstring& b)
              { return std::wcscmp(a.c_str(), b.c_str()) < 0; });
    size_t i = 0;
    for (const auto& kv : map)
        EXPECT_EQ(sorted[i++], kv.first.ToStdWstring());

    // The restore order that follows from it.
    std::vector<wxString> keys;
    std::vector<wxString> groups;
    for (const auto& kv : map)
    {
        keys.push_back(kv.first);
        const wxString g = kv.first.BeforeFirst('.');
        // Compares with the last group only, so a group whose keys were not contiguous would be
        // listed twice and fail the check below.
        if (groups.empty() || groups.back() != g)
            groups.push_back(g);
    }
    EXPECT_EQ("Main.Amp.Back", keys[0]);
    EXPECT_EQ("Main.Audyssey", keys[1]);
    EXPECT_EQ("Main.Audyssey.ADV", keys[2]);
    EXPECT_EQ("iPod.Shuffle", keys.back());
    // "Source10" precedes "Source2" because '1' sorts before '2', and "iPod" comes last because
    // lower case follows upper case.
    const std::vector<wxString> expectedGroups = {
        "Main",     "Preset1", "Preset2", "Preset3", "Preset4", "Preset5", "Source1", "Source10",
        "Source2",  "Source3", "Source4", "Source5", "Source6", "Source7", "Source8", "Source9",
        "Terminal", "Tuner",   "Zone2",   "Zone3",   "Zone4",   "iPod"};
    EXPECT_EQ(expectedGroups, groups);
    // Upper case before lower case: "Main.DTS..." before "Main.Dimmer".
    const auto dts = map.find("Main.DTS.DRC");
    const auto dimmer = map.find("Main.Dimmer");
    ASSERT_NE(map.end(), dts);
    ASSERT_NE(map.end(), dimmer);
    // Map iterators have no less-than, so positions are compared by distance from the start. The
    // keys part at the seventh character, 'T' (0x54) against 'i' (0x69).
    EXPECT_LT(std::distance(map.begin(), dts), std::distance(map.begin(), dimmer));
}
