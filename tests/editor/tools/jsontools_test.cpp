// Entry JSON read back: what the writer writes comes back as the same native XML apart from node
// IDs (nested senses, Greek, Han, characters beyond the Basic Multilingual Plane, list values);
// faulty texts (not JSON, not UTF-8, too deep, names the structure lacks) add nothing and say
// where they failed; the batch import names and creates sections and refuses without the right.
#include "editor/tools/jsontools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "editor/server/entryjson.h"
#include "quendle/io/ioregistry.h"
#include "quendle/text/guid.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// The single-text tests build their source entries in the section af and import into en, so
// Count() shows what an import added beyond the entries a test put in en itself.
class EntryJSONTest : public EditingTest
{
protected:
    zcAttribute* kinds = nullptr;
    void SetUp() override
    {
        // The base SetUp runs first because the lines below already use doc.
        EditingTest::SetUp();
        auto* list = new zcAttrList(L"Kinds");
        list->AddListItem(1, L"idiom", true);
        list->AddListItem(2, L"proverb", true);
        // The DTD gets the list before an attribute refers to it.
        doc->GetDTD()->AddAttrListLoad(list);
        kinds = NewAttr(Elem(L"Example"), L"Kinds");
        // One attribute of this type can hold several items at once: RichEntry sets both "idiom"
        // and "proverb" on the same node.
        kinds->SetType(ATTR_LISTN);
        kinds->SetList(list);
    }
    // A rich entry: two senses, one holding an example with a list value and a definition.
    zcEntry* RichEntry(zcLanguage* section, const wchar_t* lemma)
    {
        zcEntry* e = EntryWithTEs(section, lemma, {L"\u03BB\u03CC\u03B3\u03BF\u03C2", L"\u6F22\u5B57 \U0001D11E"});
        // The quotes have to be escaped in JSON, the angle brackets and the ampersand in the XML
        // that the tests compare.
        e->SetAttributeS(Elem(L"Lemma")->FindAttributeByName(L"Pronunciation"), L"x \"q\" <y> & z");
        zcNode* sense = Child(e, ELEMID_SENSE);
        zcNode* example = Child(sense, ELEMID_EXAMPLE);
        // JSON strings may not hold a raw tab or line break, so the writer has to escape both and
        // the reader has to restore them.
        example->SetAttributeS(Elem(L"Example")->FindAttributeByName(L"Sentence"), L"tab\there\nline");
        EXPECT_TRUE(example->SetAttributeDisplayByString(kinds, L"idiom,proverb", false, L","));
        Text(Child(sense, ELEMID_DEFINITION), L"def \U0001F600");
        return e;
    }
    // An imported copy has new IDs, so it can equal its original only if this output leaves the
    // IDs out.
    std::wstring XMLWithoutIDs(zcNode* n) { return n->GenerateXML(true, false, true); }
    int Count() const { return en->GetNumEntries(); }
};

TEST_F(EntryJSONTest, WhatTheWriterWritesComesBackAsTheSameXMLApartFromIDs)
{
    zcEntry* original = RichEntry(af, L"w\u00F6rd");
    const std::string json = zToUTF8(zGenerateEntryJSON(original));
    const zsJSONImport result = zImportEntryJSON(doc.get(), en, json);
    ASSERT_TRUE(result.bOK) << zJSONImportError(result);
    EXPECT_EQ(result.nEntries, 1);
    ASSERT_EQ(Count(), 1);
    zcEntry* copy = en->GetEntry(0);
    EXPECT_EQ(XMLWithoutIDs(copy), XMLWithoutIDs(original));
    EXPECT_NE(copy->GetID(), original->GetID()) << "new nodes get new IDs";
    EXPECT_TRUE(copy->IsNew());
    EXPECT_TRUE(copy->HasChanged());
    EXPECT_TRUE(doc->IsDirty());
    // An array of entries, in sorted places.
    const std::string two = "[" + zToUTF8(zGenerateEntryJSON(Entry(af, L"b"))) + "," +
                            zToUTF8(zGenerateEntryJSON(Entry(af, L"a"))) + "]";
    // The array gives "b" before "a", yet "a" ends up at 0 and "b" at 1, with the entry imported
    // earlier after them: the place comes from sorting, not from the order in the text.
    ASSERT_TRUE(zImportEntryJSON(doc.get(), en, two).bOK);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(en->GetEntry(0)->GetLemmaSignL(), L"a");
    EXPECT_EQ(en->GetEntry(1)->GetLemmaSignL(), L"b");
}

TEST_F(EntryJSONTest, JSONFromOutsideWithEscapesIsRead)
{
    // \u escapes (a surrogate pair among them), a list value and an ID that is ignored.
    const std::string json =
        R"({"id":"77","element":"Lemma","attributes":{"LemmaSign":"\u03b1\ud834\udd1e"},"children":[)"
        R"({"element":"Sense","children":[{"element":"Example","attributes":{"Kinds":"proverb"}}]}]})";
    const zsJSONImport result = zImportEntryJSON(doc.get(), en, json);
    ASSERT_TRUE(result.bOK) << zJSONImportError(result);
    zcEntry* e = en->GetEntry(0);
    // The pair d834 dd1e joins to 0x10000 + (0x34 << 10) + 0x11e = 0x1D11E, a single character
    // after the alpha.
    EXPECT_EQ(e->GetLemmaSignL(), L"\u03B1\U0001D11E");
    EXPECT_NE(e->GetID(), 77u);
    EXPECT_EQ(e->GetChild(0)->GetChild(0)->GetAttributeDisplayAsString(kinds), L"proverb");
}

TEST_F(EntryJSONTest, AFaultyTextAddsNothingAndSaysWhereItFailed)
{
    // With one entry already present, a count of 1 after each case shows that the import neither
    // added nor removed anything.
    Entry(en, L"kept");
    const std::string good = zToUTF8(zGenerateEntryJSON(RichEntry(af, L"w")));
    std::string deep;
    // The objects are never closed, so the depth limit has to stop the reading before the end of
    // the text is reached; otherwise the reason would not name the limit.
    for (int i = 0; i < 10000; ++i)
        deep += R"({"element":"Sense","children":[)";
    // In the UTF-8 case the byte C3 opens a two-byte sequence that 28 cannot continue. Those bytes
    // stand in an ordinary literal because a raw one would keep the backslashes as text.
    const struct
    {
        const char* what;
        std::string text;
        // An empty string is found in every reason, so those cases check only the failure, the
        // count, the position and the form of the message.
        const wchar_t* reason;  // part of the reason
        int line;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), L"", 1},
        {"invalid UTF-8", R"({"element":"Lemma","attributes":{"LemmaSign":"a)" "\xC3\x28" R"("}})", L"encoding", 1},
        {"nested 10,000 deep", R"({"element":"Lemma","children":[)" + deep, L"deeper than 200", 1},
        {"unknown element", "[\n" + good + ",\n{\"element\":\"Nope\"}]", L"unknown element \"Nope\"", 3},
        {"unknown attribute", R"({"element":"Lemma","attributes":{"Colour":"red"}})", L"no attribute \"Colour\"", 1},
        {"unknown list item", R"({"element":"Example","attributes":{"Kinds":"joke"}})", L"invalid value", 1},
        {"not an entry", R"({"element":"Sense"})", L"not an entry", 1},
        {"unknown member", R"({"element":"Lemma","colour":"red"})", L"unknown member", 1},
        {"neither element nor text", R"({"id":"1"})", L"neither", 1},
        {"not JSON", "<Lemma/>", L"", 1},
        {"empty", "", L"", 1},
        {"a number", "5", L"", 1},
    };
    for (const auto& c : cases) {
        const zsJSONImport result = zImportEntryJSON(doc.get(), en, c.text);
        EXPECT_FALSE(result.bOK) << c.what;
        // In the unknown element case a good entry comes before the faulty one, and it must not be
        // added either: an array goes in whole or not at all.
        EXPECT_EQ(Count(), 1) << c.what;
        EXPECT_EQ(result.nLine, c.line) << c.what;
        EXPECT_NE(result.sReason.find(c.reason), std::wstring::npos) << c.what << ": " << zToUTF8(result.sReason);
        const std::wstring message = zJSONImportError(result);
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix of the message.
        EXPECT_EQ(message.rfind(L"Parse error: Offset " + std::to_wstring(result.nOffset), 0), 0u) << c.what;
    }
    // The unknown element's offset is where its object starts.
    const std::string bad = "[\n" + good + ",\n{\"element\":\"Nope\"}]";
    // The offset counts bytes of the UTF-8 text, not characters: the good entry before it holds
    // Greek, Han and other multi-byte characters.
    EXPECT_EQ(zImportEntryJSON(doc.get(), en, bad).nOffset, bad.find("{\"element\":\"Nope\""));
}

TEST_F(EntryJSONTest, NoEntryIsAddedWithoutTheRightToAddEntries)
{
    zcUserManager* um = doc->GetUserManager();
    um->SetHashIterations(1000);
    zcUser* u = um->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
    for (int p : {100, 200, 300, 301, 302, 400})
        u->RemovePrivilege(p);
    // The rights are taken away first; then user management is switched on and the user logged on,
    // so the import runs under the reduced rights.
    um->SetEnabled(true);
    um->ForceLogon(u);
    const zsJSONImport result = zImportEntryJSON(doc.get(), en, R"({"element":"Lemma"})");
    EXPECT_FALSE(result.bOK);
    EXPECT_EQ(Count(), 0);
    // A null driver alone is no ground for refusal, as the next test shows, so this one comes from
    // the user's rights.
    EXPECT_NE(zJSONBatchRefusal(doc.get(), nullptr).find(L"privilege"), std::wstring::npos);
}

// RegisterIO takes this function as the factory for the driver; each call makes a new object.
zcIO* NewSharedIO()
{
    return new zsLazyIO;
}

TEST_F(EntryJSONTest, TheBatchIsRefusedForADatabaseOrServerDocument)
{
    // An empty string means that the batch may run.
    EXPECT_EQ(zJSONBatchRefusal(doc.get(), nullptr), L"");
    EXPECT_EQ(zJSONBatchRefusal(doc.get(), &io), L"") << "a file document's driver";
    const zGUID shared = zStringToGUID(L"{3E2D1C0B-9A8F-4E7D-8C6B-5A4F3E2D1C0B}");
    zIORegistriesInit();
    // Clears a registration that may be left under this GUID, so that the one below can succeed.
    g_pIORegistry->Unregister(shared);
    ASSERT_TRUE(g_pIORegistry->RegisterIO(shared, IOFLAG_NETWORK, L"shared", L"Shared", NewSharedIO));
    // The test owns the allocated driver, which lives until the end of the test, past the
    // Unregister below.
    std::unique_ptr<zcIO> network(g_pIORegistry->AllocateIO(shared));
    EXPECT_NE(zJSONBatchRefusal(doc.get(), network.get()).find(L"database and server documents"), std::wstring::npos);
    g_pIORegistry->Unregister(shared);
}

TEST(JSONBatch, SectionNamesComeFromTheFileNames)
{
    // Only the last extension is cut off, whatever it is: "a.b.json" gives "a.b". The dot in the
    // folder "/d.x" does not count, and a file without an extension gives no name.
    const struct
    {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"/d/nouns.json", L"nouns"}, {L"/d/a.b.json", L"a.b"}, {L"/d.x/plain", L""},
        {L"/d/.json", L""},           {L"rel.txt", L"rel"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zJSONBatchSectionName(c.path), c.name) << c.path;
}

TEST_F(EntryJSONTest, BatchFillsTheStartSectionThenCreatesAndNamesSectionsAFailedFileKeepsItsPlace)
{
    const std::string dir = testing::TempDir();
    const auto write = [&](const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the import reads it.
        std::ofstream(dir + name, std::ios::binary) << text;
        const std::string path = dir + name;
        // Widens the path byte by byte, which is right only for ASCII paths.
        return std::wstring(path.begin(), path.end());
    };
    const std::wstring first = write("first.json", R"({"element":"Lemma","attributes":{"LemmaSign":"one"}})");
    const std::wstring broken = write("broken.json", R"({"element":"Lemma",)");
    const std::wstring second = write("x.y.json", R"([{"element":"Lemma","attributes":{"LemmaSign":"two"}}])");
    // The text starts with a UTF-8 byte order mark, which the import has to skip for this file to
    // yield its entry.
    const std::wstring third = write("third.json", "\xEF\xBB\xBF" R"({"element":"Lemma","attributes":{"LemmaSign":"3"}})");
    // Started on the second of two sections.
    const std::vector<zsJSONBatchFile> files = zImportJSONBatch(doc.get(), 1, {first, broken, second, third});
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].nSection, 1);
    EXPECT_FALSE(files[1].result.bOK);
    // The failed file reports the section it would have filled, the first one after the start
    // section.
    EXPECT_EQ(files[1].nSection, 2);
    EXPECT_EQ(files[2].nSection, 2) << "the failed file's section takes the next file";
    EXPECT_EQ(files[3].nSection, 3);
    // Two sections existed and two were added: "first" went into the existing section 1, "x.y" and
    // "third" into the new 2 and 3.
    ASSERT_EQ(dict->GetNumSections(), 4);
    // The start section takes the file's name too, although it existed before.
    EXPECT_EQ(dict->GetLanguage(1)->GetNameL(), L"first");
    EXPECT_EQ(dict->GetLanguage(2)->GetNameL(), L"x.y");
    EXPECT_EQ(dict->GetLanguage(3)->GetNameL(), L"third");
    EXPECT_EQ(af->GetEntry(0)->GetLemmaSignL(), L"one");
    ASSERT_EQ(dict->GetLanguage(2)->GetNumEntries(), 1);
    EXPECT_EQ(dict->GetLanguage(2)->GetEntry(0)->GetLemmaSignL(), L"two");
    EXPECT_EQ(dict->GetLanguage(3)->GetNumEntries(), 1);
    // Section 0 lies before the start section and stays untouched.
    EXPECT_EQ(en->GetNumEntries(), 0);
    for (const char* name : {"first.json", "broken.json", "x.y.json", "third.json"})
        std::remove((dir + name).c_str());
}
} // namespace
