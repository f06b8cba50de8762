// The text record: which types need conversion, the readable file, the cache size steps.
#include "corpus_env.h"

#include "Shared/corpus/cachelimit.h"

namespace {
// Checks two separate things. A table of memory sizes is run through zCorpusCacheLimit for both
// values of its flag, and a second table compares what four texts in one corpus report as their
// readable file, encoding and need for conversion. The texts get their converted names before the
// second table is walked, since the answer depends on whether that copy is on disk.
constexpr uint64_t MiB = 1048576;
}

TEST(CorpusCacheLimit, StepsByTotalThenByAvailableMemory)
{
    struct Case { uint64_t total, available, editor, corpusProgram; };
    // The steps are exact to the byte: a total of 256 MiB gives 30 MiB, one byte more gives 64
    // MiB, and 40000000000 bytes available do not raise that. The two limits part only in the rows
    // with the largest total: with 5000000000 available the editor gets 350 MiB, the corpus
    // program 512 MiB.
    const std::vector<Case> cases = {
        {256 * MiB, 100 * MiB, 30 * MiB, 30 * MiB},
        {256 * MiB + 1, 40000000000ull, 64 * MiB, 64 * MiB},
        {512 * MiB, 0, 64 * MiB, 64 * MiB},
        {800 * MiB, 0, 80 * MiB, 80 * MiB},
        {64000000000ull, 40000000000ull, 350 * MiB, 4096 * MiB},
        {64000000000ull, 16000000000ull, 350 * MiB, 3072 * MiB},
        {64000000000ull, 11999999999ull, 350 * MiB, 1024 * MiB},
        {64000000000ull, 5000000000ull, 350 * MiB, 512 * MiB},
        {16000000000ull, 4999999999ull, 340 * MiB, 340 * MiB},
        {16000000000ull, 3000000000ull, 320 * MiB, 320 * MiB},
        {16000000000ull, 1200000000ull, 240 * MiB, 240 * MiB},
        {16000000000ull, 800000000ull, 200 * MiB, 200 * MiB},
        {16000000000ull, 699999999ull, 150 * MiB, 150 * MiB},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zCorpusCacheLimit(c.total, c.available, false), c.editor) << c.total << " " << c.available;
        EXPECT_EQ(zCorpusCacheLimit(c.total, c.available, true), c.corpusProgram) << c.total << " " << c.available;
    }
    // The memory of the machine running the test is unknown, so only the lowest figure of the
    // table can be asked for.
    EXPECT_GE(zCorpusCacheLimitHere(false), 30 * MiB);
}

namespace {
class CorpusText : public CorpusEnvTest
{
};
} // namespace

TEST_F(CorpusText, TheReadableFileIsTheSourceOrAnExistingConvertedCopy)
{
    CCorpus corpus(nullptr, 0, L"c");
    const auto plain = Write(m_data / "a.txt", "a");
    const auto page = Write(m_data / "p.html", "<p>p</p>");
    const auto copy = Write(m_data / "p.converted.txt", "p");
    CText* t = corpus.AddText(W(plain), L"", L"", false, L"", L"windows-1252");
    CText* h = corpus.AddText(W(page), L"", L"", false);
    CText* x = corpus.AddText(W(Write(m_data / "sheet.xlsx", "PK")), L"", L"", false);
    CText* e = corpus.AddText(W(Write(m_data / "e.zecrypt", "x")), L"", L"", false);
    struct Case { CText* text; std::wstring path, encoding; bool conversion; };
    // One copy exists and the other is never written, so x must report no readable file although
    // it has a converted name.
    h->SetConvertedFilename(W(copy));
    x->SetConvertedFilename(W(m_data / "never-made.txt"));
    const std::vector<Case> cases = {
        {t, W(plain), L"windows-1252", false},
        {h, W(copy), L"utf-8", true},
        {x, L"", L"", true},
        {e, W(m_data / "e.zecrypt"), L"", false},
    };
    for (const Case& c : cases) {
        // Both start as "old" so that the row of x shows the outputs being cleared, not just left
        // alone.
        std::wstring path = L"old", encoding = L"old";
        c.text->GetReadableFile(path, encoding);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_EQ(c.text->GetPlainTextFile(), c.path);
        EXPECT_EQ(c.text->NeedsConversion(), c.conversion);
    }
    EXPECT_TRUE(e->IsEncrypted());
    EXPECT_EQ(e->GetMIMEType(), L"application/x-zdcorpus-encrypted");
    for (const wchar_t* type : {L"text/html", L"application/pdf", L"application/x-subrip", L"application/json"})
        EXPECT_TRUE(zMIMETypeNeedsConversion(type)) << zToUTF8(type);
    // The type is compared with its case: "text/html" needs conversion, "Text/html" does not.
    for (const wchar_t* type : {L"text/plain", L"application/x-zdcorpus-encrypted", L"Text/html", L""})
        EXPECT_FALSE(zMIMETypeNeedsConversion(type)) << zToUTF8(type);
}
