#pragma once

#include <string>

// ASCII letter case of the unit's command texts: the firmware compares keys
// without regard to case, and the scenario names loaders in any case.
std::string SimLower(std::string text);
std::string SimUpper(std::string text);
