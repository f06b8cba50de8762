// Reading corpus texts: access counts, removal under a reader, the memory cache, failures.
#include "corpus_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "quendle/text/encryptedfile.h"

namespace fs = std::filesystem;

namespace {

// Opens texts of one corpus through zcCorpusTextReader and checks the lines, errors and origin it
// reports. Files are written to the data folder, added to the corpus and opened by handle. Readers
// share two things through the corpus: the access count of each text, raised by a successful open
// and given back by Cleanup or destruction, and the memory cache, whose size limit decides whether
// a text is served from memory or from its file. Tests that depend on the limit set it before the
// reads it is meant for.
class TextReader : public CorpusEnvTest
{
protected:
    // The file name serves as the text's name, which some error messages begin with. The file need
    // not exist, but its path must be new to the corpus: a path added twice gives null.
    CText* Add(const fs::path& p, const std::wstring& encoding = L"")
    {
        CText* t = m_corpus.AddText(W(p), W(p.filename()), L"", false, L"", encoding);
        EXPECT_NE(t, nullptr);
        return t;
    }
    // The test framework builds a new fixture for each test, so counts and cached copies do not
    // carry over from one to the next.
    CCorpus m_corpus{nullptr, 0, L"reader"};
};

// Every line starts with its own number, so a lost or repeated line shows: Lines(2, 3) is
// "0xxx\n1xxx\n".
std::string Lines(size_t n, size_t width)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += std::to_string(i) + std::string(width, 'x') + "\n";
    return s;
}

} // namespace

TEST_F(TextReader, TwoReadersCountTwoThenOneThenNoEntry)
{
    const zHANDLE h = Add(Write(m_data / "a.txt", "a\n"))->GetHandle();
    // Held by pointer so that reset can destroy it in mid-test: this reader gives up its access
    // through its destructor, the other through Cleanup.
    auto first = std::make_unique<zcCorpusTextReader>();
    zcCorpusTextReader second;
    ASSERT_TRUE(first->OpenText(&m_corpus, h));
    ASSERT_TRUE(second.OpenText(&m_corpus, h));
    EXPECT_EQ(m_corpus.GetAccessCount(h), 2u);
    first.reset();
    EXPECT_EQ(m_corpus.GetAccessCount(h), 1u);
    second.Cleanup();
    EXPECT_EQ(m_corpus.GetAccessCount(h), 0u);
    EXPECT_FALSE(m_corpus.IsTextInUse(h));
    // Opening again first closes the open text.
    ASSERT_TRUE(second.OpenText(&m_corpus, h));
    // If the second open did not give up the first access, the count would be 2.
    ASSERT_TRUE(second.OpenText(&m_corpus, h));
    EXPECT_EQ(m_corpus.GetAccessCount(h), 1u);
}

// Every word-list and search worker asks for access once per text: each of many texts is granted
// by its handle (how long the grants take is the text reading bench's).
TEST_F(TextReader, AccessToEachOfManyTextsIsGranted)
{
    // The paths do not exist: access is granted by handle without the file being opened.
    constexpr size_t kTexts = 100000;
    std::vector<zHANDLE> handles;
    for (size_t i = 0; i < kTexts; ++i)
        handles.push_back(m_corpus.AddText(L"/no/such/folder/t" + std::to_wstring(i) + L".txt", L"", L"", false)->GetHandle());
    for (zHANDLE h : handles) {
        // Declared inside the loop, so each access ends before the next is asked for.
        zcTextAccess access;
        ASSERT_TRUE(access.RequestAccess(&m_corpus, h));
    }
    zcTextAccess gone;
    // Index 0 is the first text added, the one handles[0] names; a handle that was granted before
    // is refused once its text is gone.
    m_corpus.RemoveTextByIndex(0);
    EXPECT_FALSE(gone.RequestAccess(&m_corpus, handles[0]));
}

TEST_F(TextReader, ARemovedTextInUseStaysCachedUntilTheIdleCollectionAfterItsReader)
{
    CText* t = Add(Write(m_data / "a.txt", "one\ntwo\n"));
    const zHANDLE h = t->GetHandle();
    zcCorpusTextReader reader;
    ASSERT_TRUE(reader.OpenText(&m_corpus, h));
    // The steps below follow the cached copy, so they mean something only if the text was cached
    // on opening.
    ASSERT_TRUE(reader.IsFromCache());
    // The text leaves the corpus at once: its handle finds nothing and new readers are turned away
    // without a message. Its cached copy stays, marked as pending, because a reader still counts
    // on it.
    m_corpus.RemoveTextByText(t);
    EXPECT_TRUE(m_corpus.IsPendingRelease(h));
    EXPECT_EQ(m_corpus.GetTextByTextHandle(h), nullptr);
    zcCorpusTextReader late;
    EXPECT_FALSE(late.OpenText(&m_corpus, h));
    EXPECT_TRUE(late.GetErrors().empty());
    // The access count is still 1, so this collection must pass the text over, and the open reader
    // goes on reading.
    m_corpus.CollectReleasedTexts();
    EXPECT_TRUE(m_corpus.GetMemCache().IsCached(h)) << "still read";
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "one");
    // Closing the last reader does not drop the copy by itself; the next collection does, and ends
    // the pending state too.
    reader.Cleanup();
    EXPECT_TRUE(m_corpus.GetMemCache().IsCached(h));
    m_corpus.CollectReleasedTexts();
    EXPECT_FALSE(m_corpus.GetMemCache().IsCached(h));
    EXPECT_FALSE(m_corpus.IsPendingRelease(h));
    // Not in use: the cached copy goes at once.
    CText* b = Add(Write(m_data / "b.txt", "b\n"));
    ReadAll(m_corpus, b->GetHandle());
    const zHANDLE hb = b->GetHandle();
    ASSERT_TRUE(m_corpus.GetMemCache().IsCached(hb));
    // The first text has already been removed, so index 0 is now b.txt.
    m_corpus.RemoveTextByIndex(0);
    EXPECT_FALSE(m_corpus.GetMemCache().IsCached(hb));
    EXPECT_FALSE(m_corpus.IsPendingRelease(hb));
}

TEST_F(TextReader, FailuresGiveAClosedReaderWithTheirMessage)
{
    CText* pdf = Add(Write(m_data / "doc.pdf", "%PDF-1.4"));
    CText* converted = Add(Write(m_data / "page.html", "<p>x</p>"));
    converted->SetConvertedFilename(W(m_data / "page-gone.txt"));
    CText* missing = Add(m_data / "missing.txt");
    Write(m_data / "enc-plain.txt", "hidden\n");
    ASSERT_TRUE(zEncryptFile(W(m_data / "enc-plain.txt"), W(m_data / "e.zecrypt"), L"pw", nullptr,
                             zENCRYPTED_FILE_MIN_ITERATIONS));
    // Add gives an empty password, which is reported as unknown and not as wrong.
    CText* unknownPassword = Add(m_data / "e.zecrypt");
    CText* wrongPassword = m_corpus.AddText(W(m_data / "e.zecrypt") + L"", L"E", L"", false);
    EXPECT_EQ(wrongPassword, nullptr) << "the same path";
    // A second text needs a path of its own, so the encrypted file is copied to be added with
    // another password.
    fs::copy_file(m_data / "e.zecrypt", m_data / "e2.zecrypt");
    wrongPassword = m_corpus.AddText(W(m_data / "e2.zecrypt"), L"E2", L"not pw", false);

    struct Case { const char* what; zHANDLE h; std::vector<std::wstring> errors; };
    // Handles that name no text and texts without a readable copy fail with no message; a missing
    // source file and password trouble are reported. The password messages start with the text's
    // name ("E2"), the one for a missing file gives the full path.
    const std::vector<Case> cases = {
        {"no handle", 0, {}},
        {"unknown handle", 0x12345, {}},
        {"needs conversion, no copy", pdf->GetHandle(), {}},
        {"converted copy gone", converted->GetHandle(), {}},
        {"missing file", missing->GetHandle(), {L"File does not exist: " + W(m_data / "missing.txt")}},
        {"password unknown here", unknownPassword->GetHandle(),
         {L"e.zecrypt: the password of this encrypted text is not known here; add the file again"}},
        {"wrong password", wrongPassword->GetHandle(), {L"E2: wrong password"}},
    };
    for (const Case& c : cases) {
        zcCorpusTextReader reader;
        EXPECT_FALSE(reader.OpenText(&m_corpus, c.h)) << c.what;
        EXPECT_FALSE(reader.IsOpen()) << c.what;
        EXPECT_EQ(reader.GetErrors(), c.errors) << c.what;
        // A failed open must leave no access behind, or the text would count as in use with no
        // reader to release it.
        EXPECT_EQ(m_corpus.GetAccessCount(c.h), 0u) << c.what;
        std::string line;
        EXPECT_FALSE(reader.ReadLine(line));
    }
    zcCorpusTextReader none;
    EXPECT_FALSE(none.OpenText(nullptr, missing->GetHandle()));
    // With its copy the converted text reads from it.
    Write(m_data / "page-gone.txt", "x\n");
    // The same text opens as soon as its copy is there; it need not be added again.
    EXPECT_EQ(ReadAll(m_corpus, converted->GetHandle()), (std::vector<std::string>{"x"}));
    std::wstring path, encoding;
    pdf->GetReadableFile(path, encoding);
    EXPECT_TRUE(path.empty() && encoding.empty());
}

TEST_F(TextReader, AFileThatCannotBeOpenedSaysSo)
{
    fs::path unreadable = Write(m_data / "locked.txt", "x\n");
    chmod(unreadable.c_str(), 0);
    // The superuser can read a file whatever its mode, so clearing the permissions would not make
    // the open fail.
    if (geteuid() == 0)
        unreadable = "/proc/sys/vm/drop_caches";  // write-only even for the superuser
    // Tries the open itself first: where the file can be read after all, the test is skipped
    // because the failure cannot be brought about.
    if (FILE* f = std::fopen(unreadable.c_str(), "rb")) {
        std::fclose(f);
        GTEST_SKIP() << "no unreadable file on this machine";
    }
    CText* t = m_corpus.AddText(W(unreadable), L"locked", L"", false);
    ASSERT_NE(t, nullptr);
    zcCorpusTextReader reader;
    EXPECT_FALSE(reader.OpenText(&m_corpus, t->GetHandle()));
    EXPECT_EQ(reader.GetErrors(), (std::vector<std::wstring>{L"Error opening file: " + W(unreadable)}));
    EXPECT_EQ(m_corpus.GetAccessCount(t->GetHandle()), 0u);
}

TEST_F(TextReader, SmallTextsAreReadFromTheirFileOnceLargeOnesEveryTime)
{
    const std::string small = Lines(20000, 40);  // about 1 MB
    // 20000 lines of 40 letters and a line end are 820000 bytes, and their numbers add 88890:
    // 908890 in all.
    ASSERT_GT(small.size(), 900000u);
    const auto smallPath = Write(m_data / "small.txt", small);
    const auto largePath = Write(m_data / "large.txt", Lines(400000, 60));  // about 25 MB
    // 400000 lines of 61 bytes plus 2288890 digits make 26688890 bytes.
    ASSERT_GT(fs::file_size(largePath), 25000000u);
    const zHANDLE hs = Add(smallPath)->GetHandle(), hl = Add(largePath)->GetHandle();
    bool cached = false;
    const auto first = ReadAll(m_corpus, hs, &cached);
    EXPECT_TRUE(cached) << "the file was read into memory and the text handed out from there";
    ASSERT_EQ(first.size(), 20000u);
    EXPECT_EQ(first[19999], "19999" + std::string(40, 'x'));
    // The cached copy is not checked against its file, so a change on disk stays unseen while the
    // copy is held.
    Write(smallPath, "changed on disk\n");
    EXPECT_EQ(ReadAll(m_corpus, hs, &cached), first) << "the second read comes from memory";
    EXPECT_TRUE(cached);
    // The second round expects 400001 lines, the first of them "changed": the new content is seen
    // because nothing was kept from the first round.
    for (int round = 0; round < 2; ++round) {
        const auto lines = ReadAll(m_corpus, hl, &cached);
        EXPECT_FALSE(cached);
        EXPECT_EQ(lines.size(), 400000u + round);
        EXPECT_FALSE(m_corpus.GetMemCache().IsCached(hl));
        if (round == 0)
            Write(largePath, "changed\n" + Lines(400000, 60));
        else
            EXPECT_EQ(lines.front(), "changed");
    }
}

TEST_F(TextReader, ACopyTheCacheRefusesIsReadFromTheFileInstead)
{
    // 1000 bytes of windows-1252 decode to 2000 bytes of UTF-8: the file fits the room, its copy not.
    const std::string bytes(999, '\xE9');
    const zHANDLE h = Add(Write(m_data / "latin.txt", bytes + "\n"), L"windows-1252")->GetHandle();
    // The limit lies between the two sizes: the file has 1000 bytes, its decoded text 999 * 2 + 1
    // = 1999.
    m_corpus.GetMemCache().SetMaxBytes(1500);
    // Starts as true, so the false expected below has to come from the read.
    bool cached = true;
    std::string expected;
    for (int i = 0; i < 999; ++i)
        expected += "\xC3\xA9";
    EXPECT_EQ(ReadAll(m_corpus, h, &cached), (std::vector<std::string>{expected}));
    EXPECT_FALSE(cached);
    EXPECT_FALSE(m_corpus.GetMemCache().IsCached(h));
}

TEST_F(TextReader, LineEndsAndChunksReadTheSameFromFileAndFromMemory)
{
    // Line ends are "\r\n" and "\n". A lone "\r" within a line is kept, as in "b\rc", while the
    // one that ends the text is dropped.
    const std::string text = "a\r\nb\rc\n\nlast\r";
    const zHANDLE h = Add(Write(m_data / "ends.txt", text))->GetHandle();
    const std::vector<std::string> expected = {"a", "b\rc", "", "last"};
    bool cached = false;
    EXPECT_EQ(ReadAll(m_corpus, h, &cached), expected);
    EXPECT_TRUE(cached);
    EXPECT_EQ(ReadAll(m_corpus, h, &cached), expected);
    EXPECT_TRUE(cached);
    zcCorpusTextReader reader;
    ASSERT_TRUE(reader.OpenText(&m_corpus, h));
    // The cached copy is already normalised: each line ends in "\n", and the last line, which had
    // none in the file, has gained one.
    EXPECT_EQ(reader.GetCachedText(), "a\nb\rc\n\nlast\n");
    std::string chunk;
    // From memory the whole text comes as a single chunk, and the next call reports the end.
    ASSERT_TRUE(reader.ReadChunk(chunk));
    EXPECT_EQ(chunk, "a\nb\rc\n\nlast\n");
    EXPECT_FALSE(reader.ReadChunk(chunk));
    // Uncached, the chunks hold the same normalised lines.
    m_corpus.GetMemCache().RemoveCachedItem(h);
    // With the copy removed and room for one byte, the text cannot be cached again, so the next
    // open has to read the file.
    m_corpus.GetMemCache().SetMaxBytes(1);
    ASSERT_TRUE(reader.OpenText(&m_corpus, h));
    EXPECT_TRUE(reader.GetCachedText().empty());
    std::string all;
    while (reader.ReadChunk(chunk))
        all += chunk;
    EXPECT_EQ(all, "a\nb\rc\n\nlast\n");
    // An empty file has no line.
    EXPECT_TRUE(ReadAll(m_corpus, Add(Write(m_data / "empty.txt", ""))->GetHandle()).empty());
}

TEST_F(TextReader, AnEncryptedTextInTheCacheOpensWithoutItsPassword)
{
    Write(m_data / "p.txt", "geheim\nzwei\n");
    ASSERT_TRUE(zEncryptFile(W(m_data / "p.txt"), W(m_data / "p.zecrypt"), L"pw", nullptr,
                             zENCRYPTED_FILE_MIN_ITERATIONS));
    CText* t = m_corpus.AddText(W(m_data / "p.zecrypt"), L"P", L"pw", false);
    const zHANDLE h = t->GetHandle();
    EXPECT_EQ(ReadAll(m_corpus, h), (std::vector<std::string>{"geheim", "zwei"}));
    // With its password gone the text could no longer be decrypted from its file, so the second
    // read can succeed only from the copy the first one left in memory.
    t->SetPassword(L"");
    bool cached = false;
    EXPECT_EQ(ReadAll(m_corpus, h, &cached), (std::vector<std::string>{"geheim", "zwei"}));
    EXPECT_TRUE(cached);
}

// Search and word list workers read text after text with one reader: whatever kind the text
// before was (cached, read from its file, left half read, failed), the next text reads exactly as
// with a reader of its own.
TEST_F(TextReader, OneReaderOverManyTextsReadsEachAsAFreshReaderDoes)
{
    // The room holds the small texts; the large one (beyond one read of the file) is read from it.
    m_corpus.GetMemCache().SetMaxBytes(100000);
    // 6000 lines of 61 bytes and 22890 digits are 388890 bytes, well over the limit of 100000.
    const zHANDLE large = Add(Write(m_data / "large.txt", Lines(6000, 60)))->GetHandle();
    const zHANDLE small = Add(Write(m_data / "small.txt", "alpha\r\n\xCE\xB2\xCE\xB5ta\n"))->GetHandle();
    // The bytes E9 and EF are one letter each in windows-1252 and must be decoded; the last line
    // has no line end.
    const zHANDLE latin = Add(Write(m_data / "latin.txt", "caf\xE9\nna\xEFve"), L"windows-1252")->GetHandle();
    const zHANDLE rtl =
        m_corpus.AddText(W(Write(m_data / "rtl.txt", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n")), L"RTL", L"", true, L"he")
            ->GetHandle();
    const zHANDLE missing = Add(m_data / "missing.txt")->GetHandle();
    struct Step
    {
        zHANDLE h;
        size_t lines;  // how many lines are read before the next text opens; 0 for all
    };
    // The order puts different kinds side by side: a half-read file before a cached text, a failed
    // open before a decoded one. The large text also follows itself after 7 lines, and must then
    // start again from its first line.
    const Step steps[] = {{large, 3}, {small, 0}, {missing, 0}, {latin, 0}, {large, 0},
                          {rtl, 0},   {large, 7}, {large, 0},   {small, 1}, {latin, 0}};
    zcCorpusTextReader reused;
    zHANDLE previous = 0;
    for (const Step& step : steps) {
        // Made anew for each step and destroyed at its end, so its access is gone before the next
        // step checks the counts.
        zcCorpusTextReader fresh;
        const bool opened = fresh.OpenText(&m_corpus, step.h);
        EXPECT_EQ(reused.OpenText(&m_corpus, step.h), opened) << step.h;
        EXPECT_EQ(reused.GetErrors(), fresh.GetErrors());
        EXPECT_EQ(reused.IsFromCache(), fresh.IsFromCache());
        EXPECT_EQ(reused.IsRTL(), fresh.IsRTL());
        EXPECT_EQ(reused.GetEncoding(), fresh.GetEncoding());
        EXPECT_EQ(reused.GetName(), fresh.GetName());
        EXPECT_EQ(reused.GetLanguage(), fresh.GetLanguage());
        EXPECT_EQ(reused.GetReadablePath(), fresh.GetReadablePath());
        // When the same text is opened twice in a row, both readers hold it at this point, so its
        // count is not 0 and the check is left out.
        if (previous && previous != step.h)
            EXPECT_EQ(m_corpus.GetAccessCount(previous), 0u) << "the text before is given up";
        std::string a, b;
        // With step.lines at 0 the loop runs until both readers report the end. After a failed
        // open that is the first call, so no line is compared.
        for (size_t n = 0; step.lines == 0 || n < step.lines; ++n) {
            const bool more = reused.ReadLine(a);
            ASSERT_EQ(more, fresh.ReadLine(b)) << step.h << " line " << n;
            if (!more)
                break;
            ASSERT_EQ(a, b) << step.h << " line " << n;
        }
        previous = step.h;
    }
    // The many reads have not changed what is kept: the large text never fitted, the small one is
    // still held.
    EXPECT_FALSE(m_corpus.GetMemCache().IsCached(large));
    EXPECT_TRUE(m_corpus.GetMemCache().IsCached(small));
    reused.Cleanup();
    // The last step left its text open, so the counts can all be 0 only after the Cleanup above.
    for (zHANDLE h : {large, small, latin, rtl, missing})
        EXPECT_EQ(m_corpus.GetAccessCount(h), 0u);
}
