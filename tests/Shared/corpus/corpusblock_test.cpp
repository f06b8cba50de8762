// The corpus block of a dictionary document: sort orders, round trips and damaged blocks.
#include "corpus_env.h"

#include <climits>

#include "quendle/model/document.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"

namespace {

// Writes block fields in order: strings as they are, numbers marked with a leading '#'.
std::string Block(const std::vector<std::wstring>& fields)
{
    zcMemoryOutStream out;
    for (const std::wstring& f : fields) {
        // A "#" field becomes an int32, so L"#3" is written as the number 3. A text that itself
        // starts with "#" therefore cannot be written through this helper.
        if (!f.empty() && f[0] == L'#')
            Str_WriteInt32(out, static_cast<int32_t>(std::stoll(f.substr(1))));
        else
            Str_WriteString(out, f);
    }
    return out.TakeData();
}

// Gives the result of ReadBlocks: false for a damaged block, although what was read before the
// damage stays in the corpus.
bool Read(CCorpus& corpus, const std::string& bytes)
{
    zcMemoryInStream in(bytes);
    return corpus.ReadBlocks(in);
}

std::vector<int32_t> Order(CCorpus& c)
{
    return c.GetSortOrder();
}

class CorpusBlock : public CorpusEnvTest
{
};

} // namespace

TEST_F(CorpusBlock, SortOrdersDefaultAndMergedWithTheStoredKeys)
{
    struct Case { const char* what; std::vector<std::wstring> keys; std::vector<int32_t> order; };
    // Stored keys come first, each once, followed by the default order without them. Keys 3, 3, 1
    // give 3, 1 and then 0, 5, 9, 2, 4, 6, 7, 8. Each stored key is an entry of its own, closed by
    // --ENDSECTION--.
    const std::vector<Case> cases = {
        {"none stored", {L"#0"}, {0, 5, 1, 9, 2, 3, 4, 6, 7, 8}},
        {"repeated key", {L"#3", L"#3", L"--ENDSECTION--", L"#3", L"--ENDSECTION--", L"#1", L"--ENDSECTION--"},
         {3, 1, 0, 5, 9, 2, 4, 6, 7, 8}},
        {"negative count", {L"#-5"}, {0, 5, 1, 9, 2, 3, 4, 6, 7, 8}},
        {"key out of range kept", {L"#2", L"#42", L"--ENDSECTION--", L"#9", L"--ENDSECTION--"},
         {42, 9, 0, 5, 1, 2, 3, 4, 6, 7, 8}},
    };
    CCorpus fresh(nullptr, 0, L"fresh");
    EXPECT_EQ(Order(fresh), (std::vector<int32_t>{0, 5, 1, 9, 2, 3, 4, 6, 7, 8}));
    for (const Case& c : cases) {
        CCorpus corpus(nullptr, 0, L"c");
        std::vector<std::wstring> fields = {L"---BEGINBLOCKS---", L"Sort Orders"};
        fields.insert(fields.end(), c.keys.begin(), c.keys.end());
        fields.push_back(L"---ENDBLOCKS---");
        // The result is left aside, because a negative count makes the read fail and the order has
        // to be complete even then.
        Read(corpus, Block(fields));
        EXPECT_EQ(Order(corpus), c.order) << c.what;
    }
}

TEST_F(CorpusBlock, RoundTripKeepsTextsFlagsFutureStringsUnknownSectionsAndOrder)
{
    const auto a = Write(m_app / "texts" / "a.txt", "a\n");
    const auto b = Write(m_data / "b.txt", "b\n");
    // An entry of Files is path, name, password and direction flag, then strings kept as they are
    // for later use. The third entry stops after the password, so it has no flag and reads as left
    // to right.
    const std::string block = Block({
        L"---BEGINBLOCKS---",
        L"Files", L"#3",
        W(a), L"Text A", L"", L"1", L"future 1", L"future 2", L"--ENDSECTION--",
        W(b), L"", L"", L"0", L"--ENDSECTION--",
        L"old/three-field.txt", L"Old", L"xyz", L"--ENDSECTION--",
        L"X", L"#2", L"x1", L"x2", L"--ENDSECTION--", L"y1", L"--ENDSECTION--",
        L"Sort Orders", L"#2", L"#9", L"--ENDSECTION--", L"#1", L"later", L"--ENDSECTION--",
        L"---ENDBLOCKS---"});
    CCorpus first(nullptr, 0, L"first");
    ASSERT_TRUE(Read(first, block));
    ASSERT_EQ(first.GetNumTexts(), 3u);
    // The block holds the absolute path, but the file lies in the program folder, so the stored
    // name is relative. The file b outside it stays absolute below.
    EXPECT_EQ(first.GetText(0)->GetFilename(), L"texts/a.txt");
    EXPECT_EQ(first.GetText(0)->GetName(), L"Text A");
    EXPECT_TRUE(first.GetText(0)->IsRTL());
    EXPECT_EQ(first.GetText(0)->m_asFuture, (std::vector<std::wstring>{L"future 1", L"future 2"}));
    EXPECT_EQ(first.GetText(1)->GetFilename(), W(b));
    EXPECT_FALSE(first.GetText(1)->IsRTL());
    EXPECT_EQ(first.GetText(2)->GetFilename(), L"old/three-field.txt");
    EXPECT_FALSE(first.GetText(2)->IsRTL());
    EXPECT_EQ(first.GetText(2)->GetPassword(), L"") << "a stored password field is never taken";
    // One element for each entry and not for each section: the two entries of X become two
    // elements with the same name.
    ASSERT_EQ(first.m_aUnknownSections.size(), 2u);
    EXPECT_EQ(first.m_aUnknownSections[0].asStrings, (std::vector<std::wstring>{L"x1", L"x2"}));
    EXPECT_EQ(first.m_aUnknownSections[1].asStrings, (std::vector<std::wstring>{L"y1"}));
    EXPECT_EQ(first.m_asSortOrderFuture, (std::vector<std::wstring>{L"later"}));

    // Written and read twice: nothing lost, nothing multiplied, passwords written empty.
    first.GetText(1)->SetPassword(L"Geheim-Passwort");
    std::string written = first.BuildBlocks();
    // The second round reads what the first one wrote, so a string lost or doubled on each pass
    // would show.
    for (int round = 0; round < 2; ++round) {
        CCorpus again(nullptr, 0, L"again");
        ASSERT_TRUE(Read(again, written));
        ASSERT_EQ(again.GetNumTexts(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(again.GetText(i)->GetFilename(), first.GetText(i)->GetFilename());
            EXPECT_EQ(again.GetText(i)->GetName(), first.GetText(i)->GetName());
            EXPECT_EQ(again.GetText(i)->IsRTL(), first.GetText(i)->IsRTL());
            EXPECT_EQ(again.GetText(i)->m_asFuture, first.GetText(i)->m_asFuture);
            EXPECT_EQ(again.GetText(i)->GetPassword(), L"");
        }
        // The stored keys 9 and 1 lead, and the default order follows without them.
        EXPECT_EQ(Order(again), (std::vector<int32_t>{9, 1, 0, 5, 2, 3, 4, 6, 7, 8}));
        EXPECT_EQ(again.m_asSortOrderFuture, (std::vector<std::wstring>{L"later"}));
        ASSERT_EQ(again.m_aUnknownSections.size(), 2u);
        EXPECT_EQ(again.m_aUnknownSections[0].sName, L"X");
        EXPECT_EQ(again.m_aUnknownSections[1].asStrings, (std::vector<std::wstring>{L"y1"}));
        written = again.BuildBlocks();
    }
    // rfind with start position 0 can only match at the very beginning, so this asks whether the
    // block starts with these fields.
    EXPECT_EQ(written.rfind(Block({L"---BEGINBLOCKS---", L"Files", L"#3", L"texts/a.txt", L"Text A", L"", L"1"}), 0), 0u)
        << "the password field is written empty";
    // Without its four-byte length the password is also found as part of a longer string.
    const std::string secret = Block({L"Geheim-Passwort"}).substr(4);
    EXPECT_EQ(written.find(secret), std::string::npos);
    // The unknown section goes back as one section of two entries.
    EXPECT_NE(written.find(Block({L"X", L"#2", L"x1"})), std::string::npos);
}

TEST_F(CorpusBlock, TheDocumentKeepsTheBlockUnderTheSectionsIndex)
{
    zcDocument doc;
    const auto a = Write(m_data / "a.txt", "a\n");
    {
        CCorpus corpus(&doc, 2, L"Section 2");
        ASSERT_NE(corpus.AddText(W(a), L"A", L"", true), nullptr);
        corpus.WriteBlocks();
    }
    // The second constructor argument serves as the index of the block, so corpora of several
    // sections share one document without mixing: 2 is there, 0 is not.
    EXPECT_NE(doc.GetBlockByID(zStringToGUID(zCORPUS_BLOCK_GUID), 2), nullptr);
    EXPECT_EQ(doc.GetBlockByID(zStringToGUID(zCORPUS_BLOCK_GUID), 0), nullptr);
    CCorpus reopened(&doc, 2, L"Section 2");
    reopened.LoadFromDocument();
    ASSERT_EQ(reopened.GetNumTexts(), 1u);
    EXPECT_EQ(reopened.GetText(0)->GetName(), L"A");
    EXPECT_TRUE(reopened.GetText(0)->IsRTL());
    CCorpus other(&doc, 0, L"Section 0");
    // With no block under its index, loading leaves the corpus empty.
    other.LoadFromDocument();
    EXPECT_EQ(other.GetNumTexts(), 0u);
}

TEST_F(CorpusBlock, EveryCutOfABlockAndForgedCountsReadWithoutHangKeepingWhatCameBefore)
{
    const std::string block = Block({
        L"---BEGINBLOCKS---",
        L"Files", L"#2",
        L"one.txt", L"One", L"", L"1", L"f", L"--ENDSECTION--",
        L"two.txt", L"Two", L"", L"0", L"--ENDSECTION--",
        L"Y", L"#1", L"y", L"--ENDSECTION--",
        L"Sort Orders", L"#1", L"#4", L"--ENDSECTION--",
        L"---ENDBLOCKS---"});
    // Each field is written on its own, so the size of the first fields is the offset where they
    // end in the full block. A text counts from its direction flag on; the --ENDSECTION-- after it
    // is not needed.
    const size_t afterFirstText = Block({L"---BEGINBLOCKS---", L"Files", L"#2", L"one.txt", L"One", L"", L"1"}).size();
    const size_t afterSecondText = Block({L"---BEGINBLOCKS---", L"Files", L"#2", L"one.txt", L"One", L"", L"1", L"f",
                                          L"--ENDSECTION--", L"two.txt", L"Two", L"", L"0"}).size();
    // Cuts at every byte, also within a length or a character. The full block is left out, since
    // it would read as true.
    for (size_t n = 0; n < block.size(); ++n) {
        CCorpus corpus(nullptr, 0, L"cut");
        EXPECT_FALSE(Read(corpus, block.substr(0, n))) << n;
        EXPECT_EQ(corpus.GetNumTexts(), n >= afterSecondText ? 2u : n >= afterFirstText ? 1u : 0u) << n;
        // A cut before or inside the sort orders still gives all ten keys, because the default
        // ones fill up what is absent.
        EXPECT_EQ(corpus.GetSortOrder().size(), 10u) << n;
    }
    // The largest count must not make the reader reserve memory or loop for entries that are not
    // there, and a negative one must not pass as a huge unsigned number.
    for (const wchar_t* count : {L"#2147483647", L"#-5", L"#-2147483648"}) {
        for (const wchar_t* section : {L"Files", L"Sort Orders", L"Unknown"}) {
            CCorpus corpus(nullptr, 0, L"count");
            // A sound section with kept.txt comes before the forged one. Even where the forged one
            // is Files too, its entry holds just a path and adds no second text.
            const std::string forged = Block({L"---BEGINBLOCKS---", L"Files", L"#1", L"kept.txt", L"", L"", L"0",
                                              L"--ENDSECTION--", section, count, L"a", L"--ENDSECTION--",
                                              L"---ENDBLOCKS---"});
            EXPECT_FALSE(Read(corpus, forged)) << section << count;
            EXPECT_EQ(corpus.GetNumTexts(), 1u) << section << count;
            EXPECT_TRUE(corpus.m_aUnknownSections.empty());
        }
    }
    CCorpus wrongStart(nullptr, 0, L"w");
    // The Files section is well formed, but without ---BEGINBLOCKS--- in front nothing of it is
    // taken.
    EXPECT_FALSE(Read(wrongStart, Block({L"Files", L"#1", L"x", L"", L"", L"0", L"--ENDSECTION--"})));
    EXPECT_EQ(wrongStart.GetNumTexts(), 0u);
}

TEST_F(CorpusBlock, PathsThatAreNoValidTextAreReadWithoutFailing)
{
    // A lone surrogate and a value above U+10FFFF in the stored paths.
    std::wstring lone = L"a";
    lone += wchar_t(0xD800);
    lone += L".txt";
    zcMemoryOutStream out;
    Str_WriteString(out, L"---BEGINBLOCKS---");
    Str_WriteString(out, L"Files");
    Str_WriteInt32(out, 1);
    // Written as raw UTF-16 units so that the surrogate stays lone.
    const std::u16string units = u"a\xD800.txt";
    // The length counts UTF-16 units and not bytes: 6 here, for 12 bytes.
    Str_WriteInt32(out, int32_t(units.size()));
    for (char16_t u : units) {
        // Low byte first, as Str_WriteString stores its characters: 0xD800 becomes 00 D8.
        const char le[2] = {char(u & 0xFF), char(u >> 8)};
        out.Write(le, 2);
    }
    for (const wchar_t* s : {L"", L"", L"0", L"--ENDSECTION--", L"---ENDBLOCKS---"})
        Str_WriteString(out, s);
    CCorpus corpus(nullptr, 0, L"odd");
    EXPECT_TRUE(Read(corpus, out.GetString()));
    ASSERT_EQ(corpus.GetNumTexts(), 1u);
    zcCorpusTextReader reader;
    // Such a path names no file that can be opened. The reader has to report that as one error
    // instead of throwing while it converts the name.
    EXPECT_FALSE(reader.OpenText(&corpus, corpus.GetText(0)->GetHandle()));
    EXPECT_EQ(reader.GetErrors().size(), 1u);
    // 0x110000 is one past the last code point and fits only because wchar_t has 32 bits here.
    // AddText still lists the text.
    EXPECT_NE(corpus.AddText(std::wstring(L"/tmp/x") + wchar_t(0x110000), L"", L"", false), nullptr);
}
