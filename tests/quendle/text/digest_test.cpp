/*
 * Holds zSHA256Hex against two well-known digests and shows that a zero byte does not end the
 * hashed text.
 */
#include "quendle/text/digest.h"

#include <gtest/gtest.h>

TEST(Digest, Sha256OfKnownTexts)
{
    EXPECT_EQ(zSHA256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(zSHA256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(zSHA256Hex(std::string("a\0b", 3)).size(), 64u);
    EXPECT_NE(zSHA256Hex(std::string("a\0b", 3)), zSHA256Hex("a"));
}
