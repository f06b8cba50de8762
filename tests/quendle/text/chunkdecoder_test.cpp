/*
 * One table of byte strings goes through zcChunkDecoder twice, first in a single final call and
 * then in pieces of one to four bytes, and both runs must give the same UTF-8. Output collects in
 * one string across the calls, so the decoder itself has to carry over a character or byte order
 * mark that is split between pieces. The encoding in a row is only the starting choice: a mark at
 * the front is dropped and may switch the decoder to UTF-16.
 */
#include "quendle/text/chunkdecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quendle/text/encoding.h"

namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

std::string DecodeWhole(const std::string& bytes, int encoding)
{
    zcChunkDecoder d(encoding);
    std::string out;
    d.Decode(bytes.data(), bytes.size(), out, true);
    return out;
}

// The same bytes fed in pieces of `step` bytes.
std::string DecodeInSteps(const std::string& bytes, int encoding, size_t step)
{
    zcChunkDecoder d(encoding);
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += step)
        d.Decode(bytes.data() + i, std::min(step, bytes.size() - i), out, false);
    // The loop passes false even for its last piece, so a cut sequence such as F0 9F 98 gets its
    // replacement only from this empty final call.
    d.Decode(nullptr, 0, out, true);
    return out;
}

struct Case
{
    const char* what;
    std::string bytes;
    int encoding;
    std::string utf8;
};

const std::vector<Case>& Cases()
{
    // E0 cannot be followed by 80, so both bytes are replaced singly, while E2 82 before an x is a
    // proper beginning and gives one R. Texts with zero bytes need the explicit length, or they
    // would end at the first zero.
    static const std::vector<Case> cases = {
        {"plain", "abc\r\ndef", zENCODING_UTF8, "abc\r\ndef"},
        {"valid multi-byte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", zENCODING_UTF8, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"mark dropped", "\xEF\xBB\xBFx", zENCODING_UTF8, "x"},
        {"mark chooses UTF-16", std::string("\xFF\xFEh\0i\0", 6), zENCODING_WINDOWS1252, "hi"},
        {"big-endian mark", std::string("\xFE\xFF\0h\x20\xAC", 6), zENCODING_UTF8, "h\xE2\x82\xAC"},
        {"bad second byte", "a\xE0\x80" "b", zENCODING_UTF8, "a" + R + R + "b"},
        {"encoded surrogate", "\xED\xA0\x80", zENCODING_UTF8, R + R + R},
        {"overlong", "\xC0\xAF", zENCODING_UTF8, R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", zENCODING_UTF8, R + R + R + R},
        {"maximal subpart", "\xE2\x82x", zENCODING_UTF8, R + "x"},
        {"cut at the end", "ok\xF0\x9F\x98", zENCODING_UTF8, "ok" + R},
        {"stray continuation", "\x80\x80z", zENCODING_UTF8, R + R + "z"},
        {"UTF-16 pair", std::string("=\xD8\0\xDE", 4), zENCODING_UTF16LE, "\xF0\x9F\x98\x80"},
        {"lone high surrogate", std::string("\x3D\xD8\x41\0", 4), zENCODING_UTF16LE, R + "A"},
        {"lone low surrogate", std::string("\0\xDE\x41\0", 4), zENCODING_UTF16LE, R + "A"},
        {"odd last byte", std::string("A\0B", 3), zENCODING_UTF16LE, "A" + R},
        {"windows-1252", "\x80 caf\xE9", zENCODING_WINDOWS1252, "\xE2\x82\xAC caf\xC3\xA9"},
        {"latin-1", "\xE9", zENCODING_ISO8859_1, "\xC3\xA9"},
    };
    return cases;
}

} // namespace

TEST(ChunkDecoder, DecodesAndReplacesAsPythonsReplaceHandler)
{
    for (const Case& c : Cases())
        EXPECT_EQ(DecodeWhole(c.bytes, c.encoding), c.utf8) << c.what;
}

TEST(ChunkDecoder, EveryWayOfCuttingTheInputGivesTheSameText)
{
    for (const Case& c : Cases())
        for (size_t step = 1; step <= 4; ++step)
            EXPECT_EQ(DecodeInSteps(c.bytes, c.encoding, step), c.utf8) << c.what << " in steps of " << step;
}
