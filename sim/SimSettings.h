#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// The unit's own copy of its user settings: the 615 keys of the settings table
// with their values, in table order. Keys are looked up without regard to case,
// as the firmware does; answers use the table's spelling.
//
// Threads: one thread.
class SimSettings
{
public:
    // Fills the store with the default table.
    SimSettings();

    size_t Size() const { return m_entries.size(); }
    // Index of key (any case), or -1.
    int Find(const std::string& key) const;
    const std::string& Key(int index) const { return m_entries[index].first; }
    const std::string& Value(int index) const { return m_entries[index].second; }
    void Set(int index, const std::string& value) { m_entries[index].second = value; }
    // Indexes of the keys of a group (the text before the first "."; any case),
    // in table order; empty when no key has that group.
    std::vector<int> Group(const std::string& group) const;

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
    std::map<std::string, int> m_index; // lower-case key -> index
};
