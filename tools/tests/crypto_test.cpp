// The gateway's cryptography against published vectors, byte for byte: the
// same tests run on OpenSSL (Linux) and on CNG and crypt32 (Windows, Wine).
#include <gtest/gtest.h>

#include <string>

#include "crypto.h"

namespace ptztools::crypto {
namespace {

template <std::size_t N> std::string hexOf(const std::array<unsigned char, N> &digest)
{
    std::string out;
    for (const unsigned char byte : digest) {
        out += "0123456789abcdef"[byte >> 4];
        out += "0123456789abcdef"[byte & 0xF];
    }
    return out;
}

constexpr std::string_view kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

TEST(Crypto, Sha1MatchesFips180)
{
    EXPECT_EQ(hexOf(sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hexOf(sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hexOf(sha1(kTwoBlocks)), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(hexOf(sha1(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Crypto, Sha256MatchesFips180AndTakesItsPartsAsOneText)
{
    EXPECT_EQ(hexOf(sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hexOf(sha256("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hexOf(sha256(kTwoBlocks)),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hexOf(sha256(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(sha256({"a", "", "bc"}), sha256("abc"));
    EXPECT_EQ(sha256({kTwoBlocks.substr(0, 30), kTwoBlocks.substr(30)}), sha256(kTwoBlocks));
    EXPECT_EQ(sha256({}), sha256(""));
    // Bytes of every value, zero included, are hashed as they are.
    EXPECT_EQ(hexOf(sha256(std::string_view("\0", 1))),
              "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
}

TEST(Crypto, HmacSha256MatchesRfc4231)
{
    struct Case {
        std::string key;
        std::string data;
        std::string_view mac;
    };
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        // A key longer than SHA-256's block is hashed first.
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        // No key and no message (the value every implementation agrees on).
        {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hexOf(hmacSha256(c.key, c.data)), c.mac) << "data " << c.data;
}

TEST(Crypto, Base64MatchesRfc4648BothWays)
{
    using namespace std::string_view_literals;
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\0"sv, "//4A"},
    };
    for (const auto &[bytes, text] : vectors) {
        EXPECT_EQ(encodeBase64(bytes), text);
        EXPECT_EQ(decodeBase64(text), bytes);
    }
    EXPECT_EQ(encodeBase64(""), "");
    std::string every;
    for (int value = 0; value < 256; ++value)
        every += static_cast<char>(value);
    const std::string text = encodeBase64(every);
    EXPECT_EQ(text.size(), 344u); // one line: no line breaks however long
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(decodeBase64(text), every);
    // The blanks an XML text may have around it.
    EXPECT_EQ(decodeBase64(" \tZm9v\r\n"), "foo");
}

TEST(Crypto, Base64RefusesWhatIsNotWholeGroupsOfItsAlphabet)
{
    for (const std::string_view text : {"", "Zm9", "Zm9vY", "Zm=v", "Z===", "====", "Zg=a", "Zm 9v",
                                        "Zm9v!A==", "Zm9-", "Zm9_", "\xffm9v", "Zm9v\n=A="})
        EXPECT_FALSE(decodeBase64(text)) << "text \"" << text << '"';
    EXPECT_FALSE(decodeBase64(std::string_view("Zm\0v", 4)));
}

TEST(Crypto, RandomBytesComeFromTheSystem)
{
    std::array<unsigned char, 32> first{};
    std::array<unsigned char, 32> second{};
    ASSERT_TRUE(fillRandom(first));
    ASSERT_TRUE(fillRandom(second));
    // 256 bits alike twice, or all zero, is no chance: a generator left out.
    EXPECT_NE(first, second);
    EXPECT_NE(first, decltype(first){});
    EXPECT_TRUE(fillRandom(std::span<unsigned char>()));
}

TEST(Crypto, ConstantTimeComparisonTellsEqualTextsOnly)
{
    EXPECT_TRUE(equalInConstantTime("digest", "digest"));
    EXPECT_TRUE(equalInConstantTime("", ""));
    EXPECT_FALSE(equalInConstantTime("digest", "Digest"));
    EXPECT_FALSE(equalInConstantTime("digest", "digesT"));
    EXPECT_FALSE(equalInConstantTime("digest", "digest "));
    EXPECT_FALSE(equalInConstantTime("", "d"));
    EXPECT_FALSE(equalInConstantTime(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

TEST(Crypto, WipeOverwritesTheSecret)
{
    std::string secret = "password";
    wipe(secret);
    EXPECT_EQ(secret, std::string(8, '\0'));
}

} // namespace
} // namespace ptztools::crypto
