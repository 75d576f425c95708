// The text-file line reader hands lines over chunk by chunk: line ends, the
// byte-order mark and refusals must come out as if the whole file were one
// piece, wherever a chunk boundary (64 KiB) falls.

#include "TextFileLines.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr size_t Chunk = 65536;

bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    return CTextFileLines::Read(path,
                                [&](std::string_view line)
                                {
                                    lines.emplace_back(line);
                                    return true;
                                });
}

TEST(TextFileLines, SplitsAtEveryLineEndWhereverTheChunksEnd)
{
    // Lines of 100 bytes up to 3 bytes before the chunk's end; the last line's
    // start (60 bytes) is followed by what each case puts across the boundary.
    std::string filler;
    std::vector<std::string> fillerLines;
    while (filler.size() + 100 <= Chunk - 3 - 60)
    {
        fillerLines.push_back(std::string(99, 'f'));
        filler += fillerLines.back() + "\n";
    }
    const std::string tail(Chunk - 3 - filler.size(), 'x');
    filler += tail;
    const auto with = [&](std::vector<std::string> last)
    {
        std::vector<std::string> all = fillerLines;
        all.insert(all.end(), last.begin(), last.end());
        return all;
    };
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"empty lines kept", "a\n\n\r\nb\n", {"a", "", "", "b"}},
        {"byte-order mark", "\xEF\xBB\xBFS0\r\n", {"S0"}},
        {"mark later is text", "a\n\xEF\xBB\xBF", {"a", "\xEF\xBB\xBF"}},
        // CR as the chunk's last byte, its LF the next chunk's first.
        {"CR LF across chunks", filler + "ab\r\nc", with({tail + "ab", "c"})},
        {"CR at the chunk's end", filler + "ab\rc", with({tail + "ab", "c"})},
        {"line across chunks", filler + "abcdef\n", with({tail + "abcdef"})},
        {"end exactly at the chunk's end", filler + "a\r\n", with({tail + "a"})},
    };
    TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadLines(dir.Write("f.txt", c.text), lines));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TextFileLines, RefusesEmptyBinaryAndMissingFilesAndAStopByTheReader)
{
    TempDir dir;
    std::vector<std::string> lines;
    EXPECT_FALSE(ReadLines(dir.Write("empty.txt", ""), lines));
    EXPECT_FALSE(ReadLines(dir.Write("mark.txt", "\xEF\xBB\xBF"), lines));
    EXPECT_FALSE(ReadLines(dir.File("missing.txt"), lines));
    // A NUL in the second chunk: refused, though lines went over before it.
    std::string text;
    while (text.size() < Chunk + 10)
        text += std::string(99, 'a') + "\n";
    EXPECT_FALSE(ReadLines(dir.Write("bin.txt", text + '\0'), lines));
    EXPECT_TRUE(ReadLines(dir.Write("eof.txt", "a\n\x1A"), lines));

    int calls = 0;
    EXPECT_FALSE(CTextFileLines::Read(dir.Write("stop.txt", "a\nb\nc\n"),
                                      [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

// What is not a text file of bounded size is refused with its reason, and a
// FIFO is refused without waiting for a writer.
TEST(TextFileLines, RefusesWhatIsNoBoundedTextFileAndSaysWhy)
{
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.File("huge.s28");
    {
        std::ofstream(huge) << "S0";
    }
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(CTextFileLines::kMaxFileBytes + 1)), 0);
    struct Case
    {
        std::string path;
        std::string why;
    };
    const std::vector<Case> cases = {
        {dir.Path(), "is a folder"},
        {fifo, "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {huge, "is larger than 67108864 bytes"},
        {dir.File("missing.txt"), "no such file or directory"},
        {dir.Write("endless.txt", std::string(5000, 'S')), "line 1 is longer than 4096 bytes"},
        {dir.Write("long.txt", "S0\n" + std::string(4097, 'S') + "\n"),
         "line 2 is longer than 4096 bytes"},
        {dir.Write("bin.txt", "S0\n\x01"), "is not a text file (byte 0x01 on line 2)"},
        {dir.Write("empty.txt", ""), "is empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        wxString why;
        EXPECT_FALSE(CTextFileLines::Read(
            c.path, [](std::string_view) { return true; }, &why));
        EXPECT_EQ(why.ToStdString(), c.why);
    }
    // A line of exactly the bound is still a line.
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadLines(dir.Write("bound.txt", std::string(4096, 'S')), lines));
}

} // namespace
