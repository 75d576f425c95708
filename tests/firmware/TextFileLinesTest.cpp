// The text-file line reader hands lines over chunk by chunk: line ends, the
// byte-order mark and refusals must come out as if the whole file were one
// piece, wherever a chunk boundary (64 KiB) falls.

#include "TextFileLines.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    const std::string filler(Chunk - 3, 'x');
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
        {"CR LF across chunks", filler + "ab\r\nc", {filler + "ab", "c"}},
        {"CR at the chunk's end", filler + "ab\rc", {filler + "ab", "c"}},
        {"line across chunks", filler + "abcdef\n", {filler + "abcdef"}},
        {"end exactly at the chunk's end", filler + "a\r\n", {filler + "a"}},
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
    EXPECT_FALSE(ReadLines(dir.Write("bin.txt", std::string(Chunk + 10, 'a') + '\0'), lines));
    EXPECT_TRUE(ReadLines(dir.Write("eof.txt", "a\n\x1A"), lines));

    int calls = 0;
    EXPECT_FALSE(CTextFileLines::Read(dir.Write("stop.txt", "a\nb\nc\n"),
                                      [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

} // namespace
