/*
 * Checks the MD5 helpers. Md5HexDigest hashes a byte buffer of the given length into 32 lowercase
 * hex characters plus a terminating zero, and Md5ToHex formats a 16-byte digest the same way.
 * Output buffers are filled with 'x' first, so the tests can see exactly how many bytes were
 * written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BX_Md5.h"

namespace {

struct Md5Case {
    const char* pszInput;
    const char* pszDigest;
};

// The test suite of RFC 1321.
const Md5Case s_rfcCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, RfcTestSuite)
{
    for (const Md5Case& c : s_rfcCases) {
        SCOPED_TRACE(c.pszInput);
        char out[40];
        std::memset(out, 'x', sizeof(out));
        ASSERT_TRUE(Md5HexDigest(c.pszInput, static_cast<unsigned>(std::strlen(c.pszInput)), out));
        // out[32] is the terminator and out[33] still holds 'x', so exactly 33 bytes were written.
        EXPECT_EQ(0, out[32]);
        EXPECT_STREQ(c.pszDigest, out);
        EXPECT_EQ('x', out[33]);
    }
}

TEST(Md5, EmptyBufferWithoutData)
{
    char out[33];
    // A null pointer with a zero length is treated as empty input and gives the digest of nothing.
    ASSERT_TRUE(Md5HexDigest(nullptr, 0, out));
    EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e", out);
}

TEST(Md5, MissingDataIsRefused)
{
    char out[33];
    std::memset(out, 'x', sizeof(out));
    // A null pointer with a nonzero length returns false and still writes an empty string.
    EXPECT_FALSE(Md5HexDigest(nullptr, 3, out));
    EXPECT_STREQ("", out);
}

TEST(Md5, BinaryBytesAndLargeInput)
{
    const unsigned char bytes[] = {0x00, 0xFF, 0x80, 0x7F};
    char out[33];
    ASSERT_TRUE(Md5HexDigest(bytes, sizeof(bytes), out));
    EXPECT_EQ(32u, std::strlen(out));
    // One million 'a': the long-message value that accompanies the RFC's suite.
    const std::string million(1000000, 'a');
    ASSERT_TRUE(Md5HexDigest(million.data(), static_cast<unsigned>(million.size()), out));
    EXPECT_STREQ("7707d6ae4e027c70eea2a935c2296f21", out);
}

TEST(Md5, HexIsLowercaseHighNibbleFirst)
{
    unsigned char digest[16];
    for (int i = 0; i < 16; ++i) {
        digest[i] = static_cast<unsigned char>(i * 0x11 ^ 0x0F);
    }
    // The first byte has a letter in its high nibble, and the last byte has a zero high nibble,
    // showing that the leading zero is kept.
    digest[0] = 0xAB;
    digest[15] = 0x0C;
    char out[34];
    out[33] = 'x';
    Md5ToHex(digest, out);
    std::string expected;
    static const char digits[] = "0123456789abcdef";
    for (unsigned char b : digest) {
        expected += digits[b >> 4];
        expected += digits[b & 15];
    }
    EXPECT_EQ(expected, std::string(out));
    EXPECT_EQ("ab", std::string(out, 2));
    EXPECT_EQ("0c", std::string(out + 30, 2));
    EXPECT_EQ(0, out[32]);
    EXPECT_EQ('x', out[33]);
}

}  // namespace
