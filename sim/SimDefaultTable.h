#pragma once

#include <string>
#include <utility>
#include <vector>

// The factory defaults of the unit's user settings (key, value), in table order,
// taken from the program's own settings table so that unit and program agree.
std::vector<std::pair<std::string, std::string>> SimDefaultTable();
