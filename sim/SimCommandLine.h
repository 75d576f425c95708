#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The simulated unit's command line. Options that describe the unit become a
// scenario object (the same keys as a scenario file), applied after the file, so
// the command line wins.
struct SimCommandLine
{
    std::string link;
    std::string events;
    std::string scenarioFile;
    nlohmann::json scenario = nlohmann::json::object();
    bool help = false;
    long long appearAfterMs = 0; // --appear-after-ms: the link is made this late

    // Parses argv; on false, error says what was wrong.
    bool Parse(int argc, char** argv, std::string& error);
    // The text of --help.
    static std::string HelpText();
};
