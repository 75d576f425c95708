// SHA-256 against the published test vectors (FIPS 180-4 examples, NIST
// CAVS), the padding boundaries, pieces of any size, and a file.
#include "Sha256.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace
{

// Hashes the whole message with one Update on a new CSha256, so no state carries over between
// calls. The vector test checks this one-shot path against fixed digests, and the piecewise test
// then uses it as its reference.
std::string Digest(const std::string& message)
{
    CSha256 sha;
    sha.Update(message.data(), message.size());
    return sha.HexDigest();
}

} // namespace

TEST(Sha256, KnownVectorsAndPaddingBoundaries)
{
    // 55 bytes plus the 0x80 marker and the 8-byte length make exactly 64; 64 bytes leave no room,
    // so all the padding goes into a block of its own.
    const struct
    {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // 55 bytes: the length still fits the block; 56: it needs a second one.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Digest(c.message), c.digest) << c.message.size() << " bytes";
}

TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
    std::string message;
    // The step 7 is odd, so the low byte runs through all 256 values, zero and those above 0x7F
    // included.
    for (int i = 0; i < 1000; ++i)
        message += static_cast<char>(i * 7 + 3);
    const std::string whole = Digest(message);
    // The sizes lie just below, at and just above the 64-byte block; 200 spans several blocks in
    // one call.
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u})
    {
        CSha256 sha;
        // The last piece is cut to what is left: with 63, fifteen pieces cover 945 bytes and the
        // sixteenth has 55.
        for (size_t at = 0; at < message.size(); at += piece)
            sha.Update(message.data() + at, std::min(piece, message.size() - at));
        EXPECT_EQ(sha.HexDigest(), whole) << piece;
    }
}

TEST(Sha256, FileDigestAndRefusals)
{
    rxx4test::TempDir dir;
    const std::string path = dir.Path() + "/image.s28";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is hashed.
    std::ofstream(path, std::ios::binary) << "abc";
    std::string hex;
    wxString why;
    ASSERT_TRUE(Sha256OfFile(wxString::FromUTF8(path.c_str()), 1024, hex, why)) << why;
    EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(Sha256OfFile(wxString::FromUTF8(dir.Path().c_str()), 1024, hex, why));
    EXPECT_FALSE(why.empty());
    // The file holds 3 bytes, one over the limit of 2.
    EXPECT_FALSE(Sha256OfFile(wxString::FromUTF8(path.c_str()), 2, hex, why)) << "too large";
    EXPECT_FALSE(Sha256OfFile(wxString::FromUTF8((path + ".missing").c_str()), 1024, hex, why));
}
