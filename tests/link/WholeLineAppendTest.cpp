// Lines appended to a file that many writers share: whole lines only, from
// threads and from processes at once; a fragment left by a crash stays a
// line of its own; what is no regular file is refused.
#include "WholeLineAppend.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

wxString Wx(const std::string& path)
{
    return wxString::FromUTF8(path.c_str());
}

std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A line long enough that a write of it could be split: writer and number,
// padded with the writer's letter.
std::string LineOf(int writer, int n)
{
    return "{\"w\":" + std::to_string(writer) + ",\"n\":" + std::to_string(n) + ",\"pad\":\"" +
           std::string(3000, static_cast<char>('a' + writer)) + "\"}\n";
}

} // namespace

TEST(WholeLineAppend, ThreadsAndProcessesAtOnceLeaveOnlyWholeLines)
{
    rxx4test::TempDir dir;
    const std::string path = dir.Path() + "/record.jsonl";
    constexpr int kLines = 60;
    auto writeAll = [&path](int writer)
    {
        for (int n = 0; n < kLines; ++n)
        {
            wxString why;
            if (!WholeLineAppend::Append(Wx(path), LineOf(writer, n), why))
                return false;
        }
        return true;
    };
    // Two processes of two threads each.
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            bool ok = true;
            std::thread other([&] { ok = writeAll(process * 2 + 1) && ok; });
            const bool mine = writeAll(process * 2);
            other.join();
            _exit(ok && mine ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children)
    {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::istringstream lines(Content(path));
    std::set<std::string> seen;
    std::string line;
    while (std::getline(lines, line))
    {
        bool known = false;
        for (int writer = 0; writer < 4 && !known; ++writer)
            for (int n = 0; n < kLines && !known; ++n)
                known = line + "\n" == LineOf(writer, n);
        EXPECT_TRUE(known) << "a mixed or broken line: " << line.substr(0, 80);
        seen.insert(line);
    }
    EXPECT_EQ(seen.size(), 4u * kLines);
}

TEST(WholeLineAppend, AFragmentOfAnEarlierWriteStaysALineOfItsOwn)
{
    rxx4test::TempDir dir;
    const std::string path = dir.Path() + "/record.jsonl";
    std::ofstream(path, std::ios::binary) << "{\"whole\":1}\n{\"cut\":";
    wxString why;
    ASSERT_TRUE(WholeLineAppend::Append(Wx(path), "{\"new\":2}\n", why)) << why;
    EXPECT_EQ(Content(path), "{\"whole\":1}\n{\"cut\":\n{\"new\":2}\n");
    // A file that ends whole gets nothing between.
    ASSERT_TRUE(WholeLineAppend::Append(Wx(path), "{\"new\":3}\n", why)) << why;
    EXPECT_EQ(Content(path), "{\"whole\":1}\n{\"cut\":\n{\"new\":2}\n{\"new\":3}\n");
}

TEST(WholeLineAppend, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    rxx4test::TempDir dir;
    const std::string fifo = dir.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        std::string path;
        const char* why;
    } cases[] = {
        {dir.Path(), "is a directory"},
        {fifo, "is not a regular file"},
        {"/dev/null", "is not a regular file"},
        {dir.Path() + "/missing/record.jsonl", "no such file or directory"},
    };
    for (const auto& c : cases)
    {
        wxString why;
        EXPECT_FALSE(WholeLineAppend::Append(Wx(c.path), "x\n", why)) << c.path;
        EXPECT_NE(why.Lower().Find(c.why), wxNOT_FOUND) << c.path << ": " << why;
        EXPECT_FALSE(WholeLineAppend::CheckWritable(Wx(c.path), why)) << c.path;
    }
    // A missing file in a folder that exists is made.
    wxString why;
    EXPECT_TRUE(WholeLineAppend::CheckWritable(Wx(dir.Path() + "/new.jsonl"), why)) << why;
    EXPECT_EQ(Content(dir.Path() + "/new.jsonl"), "");
}
