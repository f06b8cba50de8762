/*
 * Plain texts are written to a temporary directory, encrypted with zEncryptFile and read back
 * through zcXTEAInputStream. The size constants mirror the file layout, which lets the tests aim a
 * changed bit at one header field or one part of a chunk. Over a source that can seek, a damaged
 * file is refused while the stream is being constructed. Over one that cannot, reading stops at
 * the damaged chunk, and HasFailedCheck tells this from a normal end.
 */
#include "quendle/text/encryptedfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "temp_dir.h"

namespace {

// The lowest count accepted as an argument here keeps the many encryptions quick; one test leaves
// the argument out and runs with the default.
constexpr uint32_t kFast = zENCRYPTED_FILE_MIN_ITERATIONS;
// Header 32 bytes; each chunk: 4 length + 12 nonce + data + 16 tag.
constexpr size_t kHeader = 32;
// Chunk i of a file starts at kHeader + i * kFullChunk as long as the chunks before it are full.
constexpr size_t kFullChunk = 4 + 12 + zENCRYPTED_FILE_CHUNK + 16;

// The term i / 251 breaks the period of 26 letters: index 251 gives (1757 + 1) % 26 = 16, a q,
// where the plain step would give a p. A byte depends only on its index, so a shorter pattern is
// the beginning of a longer one, which the last test relies on.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + (i * 7 + i / 251) % 26);
    return s;
}

// Everything the stream hands out, or the exception's text.
std::string DecryptAll(const std::string& bytes, const std::wstring& password)
{
    zcMemoryInStream in(bytes);
    zcXTEAInputStream dec(in, password);
    std::string out;
    char buf[10000];
    for (size_t n; (n = dec.Read(buf, sizeof buf)) > 0;)
        out.append(buf, n);
    // Read returns 0 at a failed check as well as at the proper end, so the loop alone cannot tell
    // a complete text from a cut one.
    EXPECT_FALSE(dec.HasFailedCheck());
    return out;
}

class EncryptedFile : public ::testing::Test
{
protected:
    // Repeated calls in one test reuse the same two files; the result is a copy of the bytes,
    // which later calls leave alone.
    std::string Encrypt(const std::string& plain, const std::wstring& password = L"s3cret")
    {
        const std::wstring src = m_dir.File(L"plain.txt"), dst = m_dir.File(L"text.zecrypt");
        EXPECT_TRUE(zWriteFileAtomic(src, plain));
        std::string error;
        EXPECT_TRUE(zEncryptFile(src, dst, password, &error, kFast)) << error;
        std::string bytes;
        EXPECT_TRUE(zReadFileBytes(dst, bytes));
        return bytes;
    }
    TempDir m_dir;
};

} // namespace

TEST_F(EncryptedFile, RoundTripsTextsOfEveryChunkShape)
{
    for (size_t n : {size_t(0), size_t(1), zENCRYPTED_FILE_CHUNK - 1, zENCRYPTED_FILE_CHUNK,
                     zENCRYPTED_FILE_CHUNK + 1, 3 * zENCRYPTED_FILE_CHUNK + 17}) {
        const std::string plain = Pattern(n);
        const std::string bytes = Encrypt(plain);
        // There is one chunk more than n / zENCRYPTED_FILE_CHUNK even for exact multiples: an
        // empty text still has one chunk, and a text of exactly one chunk's size has two, the
        // second without data.
        EXPECT_EQ(bytes.size(), kHeader + (n / zENCRYPTED_FILE_CHUNK + 1) * (4 + 12 + 16) + n) << n;
        // An empty text would be found at position 0 and a single letter could turn up by chance,
        // so only longer texts are searched for.
        if (n >= 64) {
            EXPECT_EQ(bytes.find(plain.substr(0, 64)), std::string::npos) << "plain text in the file";
        }
        EXPECT_EQ(DecryptAll(bytes, L"s3cret"), plain) << n;
    }
}

TEST_F(EncryptedFile, TheDefaultIterationCountRoundTripsAndTheSaltIsReadable)
{
    const std::wstring src = m_dir.File(L"p.txt"), dst = m_dir.File(L"p.zecrypt");
    ASSERT_TRUE(zWriteFileAtomic(src, "Grüße\n"));
    ASSERT_TRUE(zEncryptFile(src, dst, L"pässwort"));
    std::string bytes, salt, salt2;
    ASSERT_TRUE(zReadFileBytes(dst, bytes));
    EXPECT_EQ(DecryptAll(bytes, L"pässwort"), "Grüße\n");
    ASSERT_TRUE(zReadEncryptedFileSalt(dst, salt));
    EXPECT_EQ(salt.size(), zENCRYPTED_FILE_SALT);
    // A second encryption of the same text gets another salt.
    ASSERT_TRUE(zEncryptFile(src, dst, L"pässwort", nullptr, kFast));
    ASSERT_TRUE(zReadEncryptedFileSalt(dst, salt2));
    EXPECT_NE(salt, salt2);
    EXPECT_FALSE(zReadEncryptedFileSalt(src, salt));
}

TEST_F(EncryptedFile, AFailedEncryptionLeavesTheTargetAsItWas)
{
    const std::wstring dst = m_dir.File(L"old.zecrypt");
    ASSERT_TRUE(zWriteFileAtomic(dst, "old"));
    std::string error, bytes;
    EXPECT_FALSE(zEncryptFile(m_dir.File(L"missing.txt"), dst, L"pw", &error, kFast));
    EXPECT_FALSE(error.empty());
    // Here the existing file is the source and the empty password is the reason for the refusal;
    // the check below shows that no target was created.
    EXPECT_FALSE(zEncryptFile(dst, dst + L"2", L"", &error, kFast));
    ASSERT_TRUE(zReadFileBytes(dst, bytes));
    EXPECT_EQ(bytes, "old");
    EXPECT_FALSE(zFileExists(dst + L"2"));
}

TEST_F(EncryptedFile, DamagedFilesAndWrongPasswordsAreRefusedBeforeAnyText)
{
    const std::string good = Encrypt(Pattern(3 * zENCRYPTED_FILE_CHUNK + 100));
    // The text fills three chunks and leaves 100 bytes for a fourth, which starts at last.
    const size_t chunk1 = kHeader + kFullChunk, chunk2 = kHeader + 2 * kFullChunk, last = kHeader + 3 * kFullChunk;
    auto flip = [&](size_t at) {
        std::string b = good;
        b[at] = char(b[at] ^ 0x01);
        return b;
    };
    std::string swapped = good;
    // Both pieces come from good and have the length they replace, so the offsets stay valid and
    // the second replacement does not see the first.
    swapped.replace(chunk1, kFullChunk, good.substr(chunk2, kFullChunk));
    swapped.replace(chunk2, kFullChunk, good.substr(chunk1, kFullChunk));
    std::string extra = good + "x";
    // Dropping a whole full chunk keeps every remaining chunk intact on its own.
    std::string dropped = good.substr(0, chunk1) + good.substr(chunk2);
    // Offsets within a chunk follow its layout: 0 to 3 are the length, 4 to 15 the nonce, data
    // starts at 16 and the tag fills the last 16 bytes. So kHeader + 5 hits a nonce and kHeader +
    // 20 hits text.
    struct Case { const char* what; std::string bytes; std::wstring password; };
    const std::vector<Case> cases = {
        {"wrong password", good, L"s3creT"},
        {"empty password", good, L""},
        {"magic", flip(0), L"s3cret"},
        {"salt", flip(14), L"s3cret"},
        {"iteration count", flip(kHeader - 1), L"s3cret"},
        {"first chunk's length", flip(kHeader), L"s3cret"},
        {"first chunk's nonce", flip(kHeader + 5), L"s3cret"},
        {"first chunk's text", flip(kHeader + 20), L"s3cret"},
        {"second chunk's text", flip(chunk1 + 1000), L"s3cret"},
        {"third chunk's tag", flip(chunk2 + kFullChunk - 1), L"s3cret"},
        {"last chunk's text", flip(last + 20), L"s3cret"},
        {"last chunk's tag", flip(good.size() - 1), L"s3cret"},
        {"cut inside the header", good.substr(0, 20), L"s3cret"},
        {"cut after the header", good.substr(0, kHeader), L"s3cret"},
        {"cut inside a chunk", good.substr(0, chunk1 + 500), L"s3cret"},
        {"cut after a full chunk", good.substr(0, chunk2), L"s3cret"},
        {"cut inside the last chunk's tag", good.substr(0, good.size() - 3), L"s3cret"},
        {"two chunks swapped", swapped, L"s3cret"},
        {"a chunk dropped", dropped, L"s3cret"},
        {"bytes after the end", extra, L"s3cret"},
    };
    for (const Case& c : cases) {
        zcMemoryInStream in(c.bytes);
        EXPECT_THROW(zcXTEAInputStream(in, c.password), zeInvalidKeyError) << c.what;
    }
    // The untouched bytes still decrypt in full, so the refusals above come from the damage and
    // not from the file itself.
    EXPECT_EQ(DecryptAll(good, L"s3cret").size(), 3 * zENCRYPTED_FILE_CHUNK + 100);
}

// A source that cannot go back: the chunks are checked as they are read.
class ForwardOnlyStream : public zcMemoryInStream
{
public:
    explicit ForwardOnlyStream(std::string bytes) : zcMemoryInStream(std::move(bytes)) {}
    bool SeekI(int64_t) override { return false; }
};

TEST_F(EncryptedFile, AStreamThatCannotSeekStopsAtTheDamagedChunkAndSaysSo)
{
    std::string bytes = Encrypt(Pattern(2 * zENCRYPTED_FILE_CHUNK + 5));
    // Offset 30 in the second chunk is byte 14 of its data, so the first chunk stays intact and
    // its text is handed out before the check fails.
    bytes[kHeader + kFullChunk + 30] ^= 0x40;
    ForwardOnlyStream in(bytes);
    zcXTEAInputStream dec(in, L"s3cret");
    std::string out;
    char buf[4096];
    for (size_t n; (n = dec.Read(buf, sizeof buf)) > 0;)
        out.append(buf, n);
    EXPECT_TRUE(dec.HasFailedCheck());
    EXPECT_EQ(out, Pattern(zENCRYPTED_FILE_CHUNK));
}
