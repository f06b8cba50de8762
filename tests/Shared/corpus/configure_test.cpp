// The corpus configuration commands without windows: file types and patterns, adding, removing,
// encrypting texts, the right-to-left flag and sort key moves, saved in a document and reopened.
#include "corpus_env.h"

#include <fstream>
#include <iterator>

#include "Shared/corpus/configure.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/encryptedfile.h"
#include "quendle/text/strings.h"

namespace {

// Runs the functions behind corpus configuration directly, first the rules that need no corpus,
// then operations on a CCorpus filled from real files in the fixture's data folder. Texts are
// addressed by row, so many expectations depend on how earlier steps shifted the rows: an
// encrypted copy, for example, goes to the end. The tests check names, counts and the lines the
// reader returns, so both the list and the content behind it are covered. The last test takes the
// whole path through WriteBlocks, SaveAs and LoadFromDocument, and relies on the fixture's private
// home, where the secret store keeps the password between the two documents.
class CorpusConfigure : public CorpusEnvTest
{
protected:
    static std::vector<std::wstring> Names(CCorpus& c)
    {
        std::vector<std::wstring> names;
        for (size_t i = 0; i < c.GetNumTexts(); ++i)
            names.push_back(c.GetText(i)->GetName());
        return names;
    }
    // Reads in binary mode so that a byte search sees exactly what is on disk. A file that cannot
    // be opened gives an empty string, which is why the caller asserts that the result is not
    // empty.
    static std::string Slurp(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

} // namespace

TEST(CorpusConfigureRules, EachTypeEntryGivesItsPatterns)
{
    // The pattern text runs from the first "(" to the closing ")" at the end and is split at ";".
    // Empty pieces are dropped: "(;*.x;;)" splits into four pieces, of which only "*.x" remains.
    // An entry without parentheses, or with nothing between them, gives an empty list.
    const struct
    {
        std::wstring entry;
        std::vector<std::wstring> patterns;
    } cases[] = {
        {L"HTML (*.html;*.htm)", {L"*.html", L"*.htm"}},
        {L"PDF (*.pdf)", {L"*.pdf"}},
        {L"Microsoft Word (*.doc;*.docx;*.rtf)", {L"*.doc", L"*.docx", L"*.rtf"}},
        {L"Text files (a) (*.txt)", {L"a) (*.txt"}}, // the first "(" counts, as the dialog reads it
        {L"no patterns", {}},
        {L"empty ()", {}},
        {L"(;*.x;;)", {L"*.x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zCorpusPatternsOfTypeEntry(c.entry), c.patterns) << zToUTF8(c.entry);

    const auto types = zCorpusAddFolderTypes();
    // The size is asserted, not just expected, because the lines below index into the list.
    // Positions 1 and 4 and the last one are fixed here, so inserting or reordering types means
    // changing these lines too.
    ASSERT_EQ(types.size(), 14u);
    EXPECT_EQ(zCorpusPatternsOfTypeEntry(types[1]), (std::vector<std::wstring>{L"*.html", L"*.htm"}));
    EXPECT_EQ(zCorpusPatternsOfTypeEntry(types.back()), std::vector<std::wstring>{L"*.*"});
    EXPECT_EQ(zCorpusPatternsOfTypeEntry(types[4]).size(), 13u);
}

TEST(CorpusConfigureRules, TheAddSingleWildcardHasThirteenEntriesInOrder)
{
    const auto parts = zcStrTok::StrTokFast(zCorpusAddSingleWildcard(), L"|");
    // Labels and patterns alternate in one flat list, so part 2i is a label and part 2i+1 its
    // pattern. For i = 5 these are parts 10 and 11, the PDF pair. The assertion also keeps the
    // highest index used below, 27, within the list.
    ASSERT_EQ(parts.size(), 28u); // fourteen label|pattern pairs: the all-readable entry and thirteen more
    const std::vector<std::wstring> patterns = {
        L"*.txt;*.doc;*.docx;*.rtf;*.pdf;*.htm;*.html;*.mobi;*.chm;*.epub;*.odt;*.fb2;*.srt",
        L"*.txt", L"*.zecrypt", L"*.pos", L"*.html;*.htm", L"*.pdf", L"*.doc;*.docx;*.rtf", L"*.mobi", L"*.chm",
        L"*.epub", L"*.fb2", L"*.odt", L"*.srt", L"*.*"};
    for (size_t i = 0; i < patterns.size(); ++i) {
        EXPECT_EQ(parts[2 * i + 1], patterns[i]) << i;
        // The label has to repeat its own pattern in parentheses, so a change to one half of a
        // pair without the other fails here.
        EXPECT_NE(parts[2 * i].find(L"(" + patterns[i] + L")"), std::wstring::npos) << zToUTF8(parts[2 * i]);
    }
    EXPECT_EQ(parts[10].substr(0, 5), L"PDF (");
}

TEST(CorpusConfigureRules, RemovalGoesFromTheLastRowOnceEach)
{
    // Rows behind a removed one move down by one. Going from the highest row to the lowest keeps
    // the row numbers still to be handled valid.
    EXPECT_EQ(zCorpusRemovalOrder({1, 3}, 5), (std::vector<int>{3, 1}));
    // With 5 rows the valid numbers are 0 to 4, so -1 and 5 are dropped, and the second 3 is
    // dropped as well; otherwise the text that moved up into row 3 would be removed too.
    EXPECT_EQ(zCorpusRemovalOrder({3, 1, 3, -1, 5, 0}, 5), (std::vector<int>{3, 1, 0}));
    EXPECT_TRUE(zCorpusRemovalOrder({}, 5).empty());
    EXPECT_TRUE(zCorpusRemovalOrder({0}, 0).empty());
}

TEST(CorpusConfigureRules, SortKeyMovesSwapNeighboursInPlaceOrDoNothing)
{
    // The result is the key's new position, or -1 when nothing moved. Moving index 3 up swaps the
    // values 1 and 2 and gives 2. The first key cannot go up, the last cannot go down, and indexes
    // outside the list leave the order untouched.
    const struct
    {
        int index;
        bool up;
        int result;
        std::vector<int32_t> after;
    } cases[] = {
        {3, true, 2, {0, 5, 2, 1, 9}},
        {3, false, 4, {0, 5, 1, 9, 2}},
        {0, true, -1, {0, 5, 1, 2, 9}},
        {4, false, -1, {0, 5, 1, 2, 9}},
        {-1, true, -1, {0, 5, 1, 2, 9}},
        {5, true, -1, {0, 5, 1, 2, 9}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> order = {0, 5, 1, 2, 9};
        // Taken before the move, so that the comparison at the end of the loop shows whether the
        // vector kept its storage.
        const int32_t* data = order.data();
        EXPECT_EQ(zMoveCorpusSortKey(order, c.index, c.up), c.result) << c.index << c.up;
        EXPECT_EQ(order, c.after) << c.index << c.up;
        EXPECT_EQ(order.data(), data); // never reallocated under a reading worker
    }
}

TEST_F(CorpusConfigure, RemovingRowsOneAndThreeOfFiveLeavesZeroTwoAndFour)
{
    CCorpus corpus(nullptr, 0, L"c");
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(corpus.AddText(W(Write(m_data / ("t" + std::to_string(i) + ".txt"), "x\n")),
                                 L"t" + std::to_wstring(i), L"", false),
                  nullptr);
    // Removing row 1 and then row 3 in rising order would take t1 and t4, because t4 has moved to
    // row 3 by then. The expected names show that t1 and t3 went.
    EXPECT_EQ(zRemoveCorpusTexts(corpus, {1, 3}), 2u);
    EXPECT_EQ(Names(corpus), (std::vector<std::wstring>{L"t0", L"t2", L"t4"}));
    // A row outside the list is ignored and counts as nothing removed.
    EXPECT_EQ(zRemoveCorpusTexts(corpus, {7}), 0u);
    EXPECT_EQ(corpus.GetNumTexts(), 3u);
}

TEST_F(CorpusConfigure, AFolderEntryAddsEachPatternsFilesOnceSortedAndRecursive)
{
    Write(m_data / "b.htm", "<p>b</p>");
    Write(m_data / "a.html", "<p>a</p>");
    Write(m_data / "c.txt", "c\n");
    Write(m_data / "sub" / "d.html", "<p>d</p>");
    // Matches the HTML pattern but lies in a folder whose name starts with a dot, which the
    // recursive search leaves out.
    Write(m_data / ".hidden" / "e.html", "<p>e</p>");
    CCorpus corpus(nullptr, 0, L"c");
    auto added = zAddCorpusFolder(corpus, W(m_data), L"HTML (*.html;*.htm)", true);
    EXPECT_EQ(added.size(), 3u);
    // The files are sorted within each pattern, not over the whole result. The pattern "*.html"
    // comes first and finds a.html and sub/d.html, then "*.htm" adds b.htm behind them.
    EXPECT_EQ(Names(corpus), (std::vector<std::wstring>{L"a.html", L"d.html", L"b.htm"}));
    // Every file, added again: only the one not there yet comes in.
    added = zAddCorpusFolder(corpus, W(m_data), L"All files (*.*)", false);
    EXPECT_EQ(Names(corpus), (std::vector<std::wstring>{L"a.html", L"d.html", L"b.htm", L"c.txt"}));
}

TEST_F(CorpusConfigure, AnEncryptedFileIsAddedOnlyWithItsPassword)
{
    const auto plain = Write(m_data / "p.txt", "secret words\n");
    const std::wstring enc = W(m_data / "p.txt.zecrypt");
    ASSERT_TRUE(zEncryptFile(W(plain), enc, L"right", nullptr, zENCRYPTED_FILE_MIN_ITERATIONS));
    CCorpus corpus(nullptr, 0, L"c");
    // An empty password and a wrong one give different results, so a caller can tell "ask for it"
    // from "ask again". Neither leaves a row behind, as the count below shows.
    EXPECT_EQ(zAddCorpusSingleText(corpus, enc, L""), zeCorpusAddResult::NoPassword);
    EXPECT_EQ(zAddCorpusSingleText(corpus, enc, L"wrong"), zeCorpusAddResult::WrongPassword);
    EXPECT_EQ(corpus.GetNumTexts(), 0u);
    EXPECT_EQ(zAddCorpusSingleText(corpus, enc, L"right"), zeCorpusAddResult::Added);
    // The path is already in the corpus, so even the right password adds no second row.
    EXPECT_EQ(zAddCorpusSingleText(corpus, enc, L"right"), zeCorpusAddResult::AlreadyThere);
    ASSERT_EQ(corpus.GetNumTexts(), 1u);
    EXPECT_EQ(corpus.GetText(0)->GetName(), L"p.txt.zecrypt");
    EXPECT_EQ(ReadAll(corpus, corpus.GetText(0)->GetHandle()), std::vector<std::string>{"secret words"});
}

TEST_F(CorpusConfigure, EncryptingReplacesTextsByReadableCopiesAndKeepsFailuresAndPlainFiles)
{
    CCorpus corpus(nullptr, 0, L"c");
    const auto a = Write(m_data / "a.txt", "alpha beta\n");
    const auto b = Write(m_data / "b.txt", "gamma\n");
    Write(m_data / "e.txt", "x\n");
    ASSERT_TRUE(zEncryptFile(W(m_data / "e.txt"), W(m_data / "e.zecrypt"), L"pw", nullptr,
                             zENCRYPTED_FILE_MIN_ITERATIONS));
    ASSERT_NE(corpus.AddText(W(a), L"A", L"", true), nullptr);
    // AddText accepts a path with no file behind it, so the failure appears only when the text is
    // to be encrypted.
    ASSERT_NE(corpus.AddText(W(m_data / "gone.txt"), L"Gone", L"", false), nullptr); // no such file
    ASSERT_NE(corpus.AddText(W(m_data / "e.zecrypt"), L"E", L"pw", false), nullptr);
    ASSERT_NE(corpus.AddText(W(b), L"B", L"", false), nullptr);

    // An empty password encrypts nothing and leaves all four rows in place.
    EXPECT_EQ(zEncryptCorpusTexts(corpus, {0, 1}, L"").nEncrypted, 0u);
    EXPECT_EQ(corpus.GetNumTexts(), 4u);

    // Rows 0 and 3 (A and B) are encrypted, row 2 (E) is skipped because it is encrypted already,
    // and row 1 (Gone) gives the one error, whose message starts with the text's name.
    const auto r = zEncryptCorpusTexts(corpus, {0, 1, 2, 3}, L"new password");
    EXPECT_EQ(r.nEncrypted, 2u);
    EXPECT_EQ(r.nSkipped, 1u);
    ASSERT_EQ(r.asErrors.size(), 1u);
    EXPECT_EQ(r.asErrors[0].substr(0, 6), L"Gone: ");
    // The failed text and the encrypted one stay; the copies come last.
    std::vector<std::wstring> names = Names(corpus);
    // Sorted because this check is about which texts are present, not about their rows. A copy is
    // named after the text, not its file: "A" becomes "A.zecrypt".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A.zecrypt", L"B.zecrypt", L"E", L"Gone"}));
    // Encrypting replaces the corpus entry only; the plain files stay on disk.
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    for (size_t i = 0; i < corpus.GetNumTexts(); ++i) {
        CText* t = corpus.GetText(i);
        if (t->GetName() == L"A.zecrypt") {
            EXPECT_TRUE(t->IsEncrypted());
            EXPECT_TRUE(t->IsRTL()); // the copy reads as its text did
            EXPECT_EQ(ReadAll(corpus, t->GetHandle()), std::vector<std::string>{"alpha beta"});
        }
    }
}

TEST_F(CorpusConfigure, AnEncryptedCopyKeepsItsTextsDirectionLanguageAndEncoding)
{
    CCorpus corpus(nullptr, 0, L"c");
    const auto f = Write(m_data / "f.txt", "caf\xE9 cr\xE8me\n");  // windows-1252 bytes
    ASSERT_NE(corpus.AddText(W(f), L"F", L"", true, L"fr", L"windows-1252"), nullptr);
    // The reader returns UTF-8 whatever the file's encoding: the single byte E9 comes out as C3
    // A9. Reading before the encryption gives the value the copy must match.
    ASSERT_EQ(ReadAll(corpus, corpus.GetText(0)->GetHandle()), std::vector<std::string>{"caf\xC3\xA9 cr\xC3\xA8me"});
    ASSERT_EQ(zEncryptCorpusTexts(corpus, {0}, L"pw").nEncrypted, 1u);
    ASSERT_EQ(corpus.GetNumTexts(), 1u);
    const CText* copy = corpus.GetText(0);
    EXPECT_TRUE(copy->IsEncrypted());
    EXPECT_TRUE(copy->IsRTL());
    EXPECT_EQ(copy->GetLanguage(), L"fr");
    // The copy needs the encoding as well as the password, since the decrypted bytes are still
    // windows-1252 and have to be decoded as such.
    EXPECT_EQ(copy->GetEncoding(), L"windows-1252");
    EXPECT_EQ(ReadAll(corpus, copy->GetHandle()), std::vector<std::string>{"caf\xC3\xA9 cr\xC3\xA8me"});
}

TEST_F(CorpusConfigure, AnEncryptedCopyThatCannotBeAddedKeepsTheOldText)
{
    CCorpus corpus(nullptr, 0, L"c");
    const auto a = Write(m_data / "a.txt", "alpha\n");
    ASSERT_NE(corpus.AddText(W(a), L"A", L"", false), nullptr);
    // The copy's path is in the corpus already (from an earlier run): the text stays plain.
    ASSERT_TRUE(zEncryptFile(W(a), W(a) + L".zecrypt", L"pw", nullptr, zENCRYPTED_FILE_MIN_ITERATIONS));
    ASSERT_NE(corpus.AddText(W(a) + L".zecrypt", L"Old copy", L"pw", false), nullptr);
    // The copy of a.txt would go to a.txt.zecrypt, which the corpus already lists. The clash is
    // reported as an error and row 0 stays, so the text is not lost from the list.
    const auto r = zEncryptCorpusTexts(corpus, {0}, L"pw");
    EXPECT_EQ(r.nEncrypted, 0u);
    EXPECT_EQ(r.asErrors.size(), 1u);
    EXPECT_EQ(Names(corpus), (std::vector<std::wstring>{L"A", L"Old copy"}));
}

TEST_F(CorpusConfigure, ToggledFlagsTextsAndMovedKeysComeBackAfterSaveAndReopenWithoutThePassword)
{
    const auto path = m_tmp.Path() / "dict.zedra";
    const std::wstring password = L"Pässwörd-42";
    // Declared outside the block so that the order from the first document can be compared with
    // the one loaded by the second.
    std::vector<int32_t> order;
    {
        // The document and its corpus live only in this block. They are gone before the file is
        // opened again, so nothing below can come from their memory.
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        doc.CreateDefaultZedraDTD();
        doc.SetupDefaultSorting();
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        dict->Create(L"Corpus", L"English", 0, L"French", 0, L"", L"tests");
        CCorpus corpus(&doc, 0, L"Section");
        Write(m_data / "one.txt", "one\n");
        Write(m_data / "two.txt", "two\n");
        Write(m_data / "three.txt", "three\n");
        zAddCorpusFolder(corpus, W(m_data), L"Text (*.txt)", false);
        ASSERT_EQ(corpus.GetNumTexts(), 3u);
        int changes = 0;
        // Counts only the right-to-left notifications. Three toggles of row 1 give three, and the
        // call for the missing row 9 gives none.
        corpus.m_SigTextChanged.Connect([&](int, int kind) { changes += kind == zTEXT_CHANGED_RTL; });
        // The files were added in sorted order (one, three, two), so row 1 is three.txt. The
        // function returns the new flag, and an odd number of toggles leaves it set.
        EXPECT_TRUE(zToggleCorpusTextRTL(corpus, 1));
        EXPECT_FALSE(zToggleCorpusTextRTL(corpus, 1));
        EXPECT_TRUE(zToggleCorpusTextRTL(corpus, 1));
        EXPECT_FALSE(zToggleCorpusTextRTL(corpus, 9));
        EXPECT_EQ(changes, 3);
        // Replaces row 0 by a copy at the end, so the rows become three.txt, two.txt,
        // one.txt.zecrypt. That is the order expected after reopening.
        EXPECT_EQ(zEncryptCorpusTexts(corpus, {0}, password).nEncrypted, 1u);
        ASSERT_EQ(zMoveCorpusSortKey(corpus.GetSortOrder(), 3, true), 2);
        order = corpus.GetSortOrder();
        // Puts the state of the corpus into the document, so it has to come before SaveAs, which
        // writes the document.
        corpus.WriteBlocks();
        zcZedraFile io;
        io.SetDoc(&doc);
        ASSERT_GE(io.SaveAs(W(path)), 0);
    }
    const std::string bytes = Slurp(path);
    ASSERT_FALSE(bytes.empty());
    // The password must not be found in the file in any of three encodings. Its non-ASCII letters
    // make them differ: "ä" is C3 A4 in UTF-8, E4 00 in UTF-16 and E4 00 00 00 in UTF-32, both low
    // byte first. Two bytes of each character are enough because none lies above FFFF.
    const std::string u8 = zToUTF8(password);
    std::string u16, u32;
    for (wchar_t c : password) {
        u16 += char(c & 0xff), u16 += char((c >> 8) & 0xff);
        u32 += char(c & 0xff), u32 += char((c >> 8) & 0xff), u32 += '\0', u32 += '\0';
    }
    EXPECT_EQ(bytes.find(u8), std::string::npos);
    EXPECT_EQ(bytes.find(u16), std::string::npos);
    EXPECT_EQ(bytes.find(u32), std::string::npos);

    zcDocument doc;
    zcZedraFile io;
    io.AttachDoc(&doc);
    ASSERT_GE(io.OpenDatasource(W(path)), 0);
    int progress = 0;
    std::wstring status;
    ASSERT_GE(io.LoadDictionary(progress, status), 0) << (io.GetNumLoadErrors() ? zToUTF8(io.GetLoadError(0)) : "");
    CCorpus corpus(&doc, 0, L"Section");
    // Constructing the corpus with the same arguments is followed by an explicit load, which
    // brings back the texts, their flags and the sort order.
    corpus.LoadFromDocument();
    EXPECT_EQ(corpus.GetSortOrder(), order);
    ASSERT_EQ(corpus.GetNumTexts(), 3u);
    EXPECT_EQ(Names(corpus), (std::vector<std::wstring>{L"three.txt", L"two.txt", L"one.txt.zecrypt"}));
    EXPECT_TRUE(corpus.GetText(0)->IsRTL());
    EXPECT_FALSE(corpus.GetText(1)->IsRTL());
    // The password comes from this computer's secret store, so the copy reads after reopening.
    EXPECT_EQ(ReadAll(corpus, corpus.GetText(2)->GetHandle()), std::vector<std::string>{"one"});
}
