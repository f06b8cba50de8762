// The alphabet rulers: the default rulers, the repair of a stored list, the block's round trip
// (in memory and through the native file) and what damaged or foreign blocks read as.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "editor/statistics/rulers.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

namespace
{

using statstest::zsSmallDoc;

zsRulerLetter Letter(const std::wstring& text, float percent, std::vector<std::wstring> variants)
{
    zsRulerLetter l;
    l.m_sLetter = text;
    l.m_fPercent = percent;
    l.m_aVariants = std::move(variants);
    return l;
}

// Appends a ruler exactly as given, without any repair, so tests can build lists that the program
// itself would complete. The list must have its document already, and it owns the ruler; the
// returned pointer is valid as long as the ruler stays in it.
zcRuler* Add(zcRulers& list, int section, const std::wstring& name, std::vector<zsRulerLetter> letters)
{
    auto r = std::make_unique<zcRuler>(list.GetDocument(), section);
    r->m_sName = name;
    r->m_aLetters = std::move(letters);
    list.m_aRulers.push_back(std::move(r));
    return list.m_aRulers.back().get();
}

// A list with a section-0 ruler, a ruler of no section, one of a section the document lacks and
// a section-1 ruler without letters.
void FillMixedList(zcRulers& list)
{
    // Chosen to be hard to store: fractions such as 1.1 that a float holds inexactly, a letter of
    // two characters, and letters beyond U+FFFF.
    Add(list, 0, L"Lorvan (spoken)",
        {Letter(L"A", 6.25f, {L"a", L"A", L"\u00E0"}), Letter(L"Ch", 1.1f, {L"ch"}),
         Letter(L"\U0001D49C", 0.3f, {L"\U0001D4B6"})});
    Add(list, -1, L"loose", {Letter(L"B", 100.0f, {})});
    // Has a very small percentage and an empty variant, which must come back as a variant and not
    // vanish.
    Add(list, 5, L"elsewhere", {Letter(L"Z", 0.000123f, {L"z", L""})});
    Add(list, 1, L"", {});
}

std::string Bytes(const zcRulers& list)
{
    return list.ToBlockBytes();
}

// Reads straight from bytes and returns the verdict itself, without the repair that
// LoadFromDocument adds.
zeRulerRead ReadBytes(zcRulers& list, const std::string& bytes)
{
    zcMemoryViewInStream in(bytes.data(), bytes.size());
    return list.ReadBlock(in);
}

// Stores raw bytes under the rulers' own id and name, past StoreInDocument, so that a document can
// hold a block no list would write.
void SetBlock(zcDocument* doc, const std::string& bytes)
{
    doc->SetBlock(zRulersBlockID(), 0, kRulersBlockName, bytes.data(), (unsigned)bytes.size());
}

// Gives each ruler as "name@section" in list order, so one comparison covers names, sections,
// order and number.
std::vector<std::wstring> Names(const zcRulers& list)
{
    std::vector<std::wstring> out;
    for (const auto& r : list.m_aRulers)
        out.push_back(r->m_sName + L"@" + std::to_wstring(r->m_nSection));
    return out;
}

TEST(Rulers, AListReadBackFromItsBlockIsEqual)
{
    zsSmallDoc d(2);
    zcRulers list;
    list.SetDocument(d.doc.get());
    FillMixedList(list);
    const std::string bytes = Bytes(list);
    zcMemoryOutStream out;
    // WriteBlock reports the number of bytes it wrote, which has to agree with the block made in
    // memory.
    EXPECT_EQ(list.WriteBlock(out), (long long)bytes.size());

    zcRulers back;
    // Needed before reading: the language pointers checked below are looked up in this document.
    back.SetDocument(d.doc.get());
    ASSERT_EQ(ReadBytes(back, bytes), zeRulerRead::Ok);
    ASSERT_EQ(back.m_aRulers.size(), list.m_aRulers.size());
    for (size_t i = 0; i < list.m_aRulers.size(); ++i)
        EXPECT_TRUE(*back.m_aRulers[i] == *list.m_aRulers[i]) << i;
    // Compared exactly, not nearly: the percentage must come back as the very same float.
    EXPECT_EQ(back.m_aRulers[0]->m_aLetters[1].m_fPercent, 1.1f);
    EXPECT_EQ(back.m_aRulers[2]->m_aLetters[0].m_fPercent, 0.000123f);
    // Languages follow the section index; 5 names no section of this document.
    EXPECT_EQ(back.m_aRulers[0]->m_pLanguage, d.dict->GetLanguage(0));
    EXPECT_EQ(back.m_aRulers[1]->m_pLanguage, nullptr);
    EXPECT_EQ(back.m_aRulers[2]->m_pLanguage, nullptr);
    EXPECT_EQ(back.m_aRulers[3]->m_pLanguage, d.dict->GetLanguage(1));
}

TEST(Rulers, ARulerOfAMissingSectionSurvivesRepairAndBelongsToNoSection)
{
    zsSmallDoc d(2);
    zcRulers list;
    list.SetDocument(d.doc.get());
    Add(list, 5, L"elsewhere", {Letter(L"Z", 1, {})});
    list.CheckRulersValidity();
    // The repair keeps the foreign ruler in its place and appends a default for each section that
    // has none, here both.
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"elsewhere@5", L"Lorvan@0", L"English@1"}));
    EXPECT_EQ(list.GetNumRulersOfLanguage(0), 1u);
    EXPECT_EQ(list.GetNumRulersOfLanguage(1), 1u);
    EXPECT_EQ(list.GetNthRulerOfLanguage(0, 0)->m_sName, L"Lorvan");
    // A number past the last ruler or below 0 gives null, not a neighbouring ruler.
    EXPECT_EQ(list.GetNthRulerOfLanguage(0, 1), nullptr);
    EXPECT_EQ(list.GetNthRulerOfLanguage(0, -1), nullptr);
}

TEST(Rulers, DefaultRulersHaveTheLettersAToZWithTheirVariants)
{
    zsSmallDoc d(2);
    zcRulers list;
    list.SetDocument(d.doc.get());
    // True means that the list now differs from what the document holds, since defaults were
    // added. After storing, a later load returns false.
    EXPECT_TRUE(list.LoadFromDocument());  // nothing stored yet
    ASSERT_EQ(Names(list), (std::vector<std::wstring>{L"Lorvan@0", L"English@1"}));
    for (const auto& r : list.m_aRulers) {
        ASSERT_EQ(r->m_aLetters.size(), 26u);
        for (size_t k = 0; k < 26; ++k) {
            const zsRulerLetter& l = r->m_aLetters[k];
            EXPECT_EQ(l.m_sLetter, std::wstring(1, (wchar_t)(L'A' + k)));
            EXPECT_EQ(l.m_fPercent, 0.0f);
            ASSERT_GE(l.m_aVariants.size(), 2u);
            // The small letter comes first and the capital second; the accented forms start at
            // index 2, which is where the loop further down begins.
            EXPECT_EQ(l.m_aVariants[0], std::wstring(1, (wchar_t)(L'a' + k)));
            EXPECT_EQ(l.m_aVariants[1], l.m_sLetter);
        }
    }
    const struct
    {
        wchar_t letter;
        std::wstring extras;
    } cases[] = {
        {L'A', L"\u00E0\u00C0\u00E1\u00C1\u00E4\u00C4\u00E2\u00C2"},
        {L'B', L""},
        {L'D', L"\u1E12\u1E13"},
        {L'E', L"\u00EA\u00CA\u00E9\u00C9\u00EB\u00CB\u00E8\u00C8"},
        {L'I', L"\u00EF\u00CF\u00EE\u00CE\u00EC\u00CC\u00ED\u00CD"},
        {L'L', L"\u1E3C\u1E3D"},
        {L'N', L"\u1E44\u1E45\u1E4A\u1E4B"},
        {L'O', L"\u00F4\u00D4\u00F3\u00D3\u00F2\u00D2\u00F6\u00D6"},
        {L'S', L"\u0161\u0160"},
        {L'T', L"\u1E70\u1E71"},
        {L'U', L"\u00FC\u00DC\u00FB\u00DB\u00F9\u00D9\u00FA\u00DA"},
        {L'Z', L""},
    };
    for (const auto& c : cases) {
        const zsRulerLetter& l = list.m_aRulers[1]->m_aLetters[(size_t)(c.letter - L'A')];
        std::wstring extras;
        for (size_t v = 2; v < l.m_aVariants.size(); ++v)
            extras += l.m_aVariants[v];
        EXPECT_EQ(extras, c.extras) << (char)c.letter;
        // Joined text alone would not show how it was divided; the number proves that each extra
        // character is a variant of its own.
        EXPECT_EQ(l.m_aVariants.size(), 2 + c.extras.size()) << (char)c.letter;
    }
}

// What a document's block reads as, after the repair.
TEST(Rulers, StoredListsAreReadAndRepaired)
{
    // Writes a block field by field, which allows versions and counts that the list's own writer
    // would not produce.
    const auto encode = [](const std::function<void(zcOutStream&)>& write) {
        zcMemoryOutStream out;
        write(out);
        return out.TakeData();
    };
    const struct
    {
        const char* what;
        int sections;
        std::function<std::string(zcDocument*)> block;  // null: no block
        std::vector<std::wstring> expected;
    } cases[] = {
        {"no block", 2, nullptr, {L"Lorvan@0", L"English@1"}},
        {"an empty block", 2, [](zcDocument*) { return std::string(); }, {L"Lorvan@0", L"English@1"}},
        {"a block holding section 0 only", 2,
         [](zcDocument* doc) {
             // Section 0 is served by two rulers, one of them without letters, so the repair adds
             // a ruler for section 1 alone.
             zcRulers l;
             l.SetDocument(doc);
             Add(l, 0, L"mine", {Letter(L"Q", 3, {})});
             Add(l, 0, L"second", {});
             return l.ToBlockBytes();
         },
         {L"mine@0", L"second@0", L"English@1"}},
        {"one section", 1, nullptr, {L"Lorvan@0"}},
        {"a list of version 2", 2,
         [&](zcDocument*) {
             // The block starts with its version, a flag and the number of rulers. An unknown
             // version makes the whole list count as absent, and the defaults take its place.
             return encode([](zcOutStream& o) {
                 Str_WriteInt32(o, 2);
                 Str_WriteBool(o, true);
                 Str_WriteInt32(o, 0);
             });
         },
         {L"Lorvan@0", L"English@1"}},
        {"a ruler of version 2 in the middle", 2,
         [&](zcDocument* doc) {
             return encode([doc](zcOutStream& o) {
                 Str_WriteInt32(o, 1);
                 Str_WriteBool(o, true);
                 // Promises three rulers. The first is kept, but the second has an unknown version
                 // and so no known length, so reading cannot find the start of the third. "after"
                 // is lost, and section 0 gets its default.
                 Str_WriteInt32(o, 3);
                 zcRuler first(doc, 1);
                 first.m_sName = L"kept";
                 first.m_aLetters = {Letter(L"K", 2, {L"k"})};
                 first.WriteBlock(o);
                 Str_WriteInt32(o, 2);  // a ruler this program does not know, then bytes of its own
                 Str_WriteString(o, L"future");
                 Str_WriteInt32(o, 77);
                 zcRuler third(doc, 0);
                 third.m_sName = L"after";
                 third.WriteBlock(o);
             });
         },
         {L"kept@1", L"Lorvan@0"}},
        {"a negative ruler count", 2,
         [&](zcDocument*) {
             return encode([](zcOutStream& o) {
                 Str_WriteInt32(o, 1);
                 Str_WriteBool(o, true);
                 Str_WriteInt32(o, -4);
             });
         },
         {L"Lorvan@0", L"English@1"}},
        {"a letter count far beyond the bytes", 2,
         [&](zcDocument*) {
             return encode([](zcOutStream& o) {
                 Str_WriteInt32(o, 1);
                 Str_WriteBool(o, true);
                 Str_WriteInt32(o, 1);
                 Str_WriteInt32(o, 1);
                 Str_WriteString(o, L"huge");
                 Str_WriteInt32(o, 0);
                 // The ruler claims over two thousand million letters and the bytes end here. It
                 // must be dropped without making room for that many.
                 Str_WriteInt32(o, 0x7FFFFFFF);
             });
         },
         {L"Lorvan@0", L"English@1"}},
    };
    for (const auto& c : cases) {
        zsSmallDoc d(c.sections);
        // A case without a function leaves the document with no block at all, which is not the
        // same as the case with an empty one.
        if (c.block)
            SetBlock(d.doc.get(), c.block(d.doc.get()));
        zcRulers list;
        list.SetDocument(d.doc.get());
        list.LoadFromDocument();
        EXPECT_EQ(Names(list), c.expected) << c.what;
    }
}

TEST(Rulers, ADocumentWithoutSectionsHasNoRulers)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    zcRulers list;
    list.SetDocument(&doc);
    list.LoadFromDocument();
    // The repair goes by the document's sections; where there are none, it adds nothing.
    EXPECT_TRUE(list.m_aRulers.empty());
    zcRulers none;
    none.LoadFromDocument();  // no document at all
    EXPECT_TRUE(none.m_aRulers.empty());
}

TEST(Rulers, EveryTruncationOfABlockReadsAsNoRulers)
{
    zsSmallDoc d(2);
    zcRulers list;
    list.SetDocument(d.doc.get());
    FillMixedList(list);
    list.AddDefaultRuler(1);
    const std::string bytes = Bytes(list);
    // Runs from no bytes at all to one byte short of the whole, so cuts fall inside numbers, texts
    // and between rulers alike.
    for (size_t n = 0; n < bytes.size(); ++n) {
        zcRulers back;
        back.SetDocument(d.doc.get());
        // A ruler already in the list shows that a damaged block leaves the list as it was: what
        // was read before the cut is not taken over.
        Add(back, 0, L"before", {});
        EXPECT_EQ(ReadBytes(back, bytes.substr(0, n)), zeRulerRead::Damaged) << n;
        EXPECT_EQ(Names(back), std::vector<std::wstring>{L"before@0"}) << n;
    }
}

TEST(Rulers, StoringSetsTheBlockAndMarksTheDocumentChanged)
{
    zsSmallDoc d(2);
    zcRulers list;
    list.SetDocument(d.doc.get());
    list.LoadFromDocument();
    list.m_aRulers[0]->m_aLetters[1].m_fPercent = 4.5f;
    // Loading or editing may have touched the flag; cleared here, it can only have been set by the
    // storing.
    d.doc->m_bPluginsChanged = false;
    list.StoreInDocument();
    const zcBlock* block = d.doc->GetBlockByID(zRulersBlockID(), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetName(), L"Ruler tool");
    EXPECT_EQ(std::string((const char*)block->GetData(), block->GetSize()), Bytes(list));
    EXPECT_TRUE(d.doc->IsDirty());
    EXPECT_TRUE(d.doc->m_bPluginsChanged);  // what a database save looks at
    zcRulers again;
    again.SetDocument(d.doc.get());
    EXPECT_FALSE(again.LoadFromDocument());  // stored and repaired: nothing to store
    EXPECT_EQ(again.m_aRulers[0]->m_aLetters[1].m_fPercent, 4.5f);
}

TEST(Rulers, TheBlockComesBackFromTheNativeFileAfterSaveAsAndAfterASave)
{
    // The process number in the name keeps test runs at the same time from writing to one file.
    const std::string path =
        testing::TempDir() + "zd-rulers-" + std::to_string(::getpid()) + ".zddict";
    std::filesystem::remove(path);
    zsSmallDoc d(2);
    d.Entry(0, L"apa");
    zcRulers list;
    list.SetDocument(d.doc.get());
    list.LoadFromDocument();
    // Added behind the two defaults, so ruler 0 is still the default of section 0, with 26
    // letters, and index 25 below is its Z.
    FillMixedList(list);
    list.StoreInDocument();
    {
        zcZedraFile io;
        io.SetDoc(d.doc.get());
        ASSERT_GE(io.SaveAs(zFromUTF8(path)), 0);
        // A later change saved into the same file.
        list.m_aRulers[0]->m_aLetters[25].m_fPercent = 0.5f;
        list.StoreInDocument();
        // No entry is listed as changed, so the save has to write the rulers' block for its own
        // sake.
        std::vector<zcEntry*> entries;
        ASSERT_GE(io.Save(entries), 0);
    }
    zcDocument opened;
    zcZedraFile io;
    // The order matters: the document is attached before the file is opened, and the dictionary is
    // loaded before the rulers are read, as they come from a block of the loaded document.
    io.AttachDoc(&opened);
    ASSERT_GE(io.OpenDatasource(zFromUTF8(path)), 0);
    int progress = 0;
    std::wstring status;
    ASSERT_GE(io.LoadDictionary(progress, status), 0);
    zcRulers back;
    back.SetDocument(&opened);
    // False, because the stored list already has a ruler for both sections and needs no repair.
    EXPECT_FALSE(back.LoadFromDocument());
    ASSERT_EQ(back.m_aRulers.size(), list.m_aRulers.size());
    for (size_t i = 0; i < list.m_aRulers.size(); ++i)
        EXPECT_TRUE(*back.m_aRulers[i] == *list.m_aRulers[i]) << i;
    EXPECT_EQ(back.m_aRulers[0]->m_aLetters[25].m_fPercent, 0.5f);
    io.DetachDoc();
    std::filesystem::remove(path);
}

}  // namespace
