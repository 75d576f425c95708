#pragma once

// What the end-to-end fixtures share: a test is skipped without an X display,
// and gets a scratch folder of its own, removed with everything in it
// afterwards, with a small main MCU image file in it. Plus the checks on the
// program's log that most tests make, and closing on the finished page.

#include "LoaderProcess.h"
#include "LogOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rxx4test
{

// The wizard's window and the questions the tests answer, by their titles.
inline constexpr const char* WIZARD = "RXX4 Firmware Loader";
inline constexpr const char* CONFIRM = "Confirm Exit";
inline constexpr const char* MISSING = "User Settings Not Read - Load Anyway?";
// The exit status of a wizard that refuses its command line at start-up.
inline constexpr int REFUSED = 255; // the toolkit's -1, as the parent sees it

class E2eTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string m_folder;
    // A main MCU image file in m_folder: two bytes at the start of the image
    // (the rest loads as erased), for runs that load the main firmware.
    std::string m_mcuFile;

    // The program's environment: settings backups go to the scratch folder.
    LoaderProcess::Environment Env() const { return {{"XDG_DATA_HOME", m_folder}}; }
};

// The log, a line each, indented: for failure messages.
std::string Joined(const std::vector<std::string>& log);

// Waits for the finished page (the program logs its summary, "summary: ...",
// as it puts the page up), then closes the wizard there, where the close box
// ends the program without a question. False when the page or the program's
// exit did not come within timeoutMs; status gets the exit status.
bool CloseFinishedPage(LoaderProcess& loader, Window wizard, int* status, int timeoutMs = 60000);

} // namespace rxx4test
