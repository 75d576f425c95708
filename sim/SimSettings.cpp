/*
 * Holds the settings as an ordered list copied from the default table, plus a lower-case index
 * into it, so lookups ignore case while positions and spelling stay the table's.
 */
#include "SimSettings.h"

#include "SimDefaultTable.h"
#include "SimText.h"

SimSettings::SimSettings() : m_entries(SimDefaultTable())
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_index[SimLower(m_entries[i].first)] = static_cast<int>(i);
}

int SimSettings::Find(const std::string& key) const
{
    const auto it = m_index.find(SimLower(key));
    return it == m_index.end() ? -1 : it->second;
}

std::vector<int> SimSettings::Group(const std::string& group) const
{
    const std::string g = SimLower(group);
    std::vector<int> found;
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const std::string& key = m_entries[i].first;
        // For a key without a dot, find gives npos and substr keeps the whole key as its group.
        if (SimLower(key.substr(0, key.find('.'))) == g)
            found.push_back(static_cast<int>(i));
    }
    return found;
}
