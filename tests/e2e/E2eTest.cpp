/*
 * Keeps the state one test runs in and ends a run by polling the program's log before the wizard
 * is closed. The folder name stays empty until SetUp has made the folder, and TearDown goes by
 * that.
 */
#include "E2eTest.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <thread>

namespace rxx4test
{

void E2eTest::SetUp()
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test runs under xvfb-run)";
    char folder[] = "/tmp/rxx4-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
    m_mcuFile = WriteTestFile(m_folder, "main.s2", "S2060D00007788ED\r\n");
}

void E2eTest::TearDown()
{
    // TearDown also runs after a skipped SetUp; the name is then empty and nothing is removed.
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder);
}

std::string Joined(const std::vector<std::string>& log)
{
    std::string text;
    for (const std::string& line : log)
        text += "  " + line + "\n";
    return text;
}

bool CloseFinishedPage(LoaderProcess& loader, Window wizard, int* status, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (loader.LogMessageStartingWith("summary: ").empty())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    loader.Close(wizard);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // The exit gets what is left of timeoutMs but at least 10 seconds: a summary seen after 59 of
    // 60 seconds leaves 10000 ms, not 1000.
    return loader.WaitForExit(status, std::max<int>(10000, static_cast<int>(left.count())));
}

} // namespace rxx4test
