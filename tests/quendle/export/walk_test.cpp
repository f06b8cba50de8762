// The formatted walk on the sample dictionary: style texts, hidden styles and order items,
// masks, tilde and entity expansion, group texts and cross-reference labels.
#include "export_fixture.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/textgenerator.h"
#include "quendle/model/mask.h"
#include "quendle/model/styles.h"
#include "quendle/text/stream.h"

namespace {

struct WalkTest : ExportSampleTest
{
    zcStyles* styles() { return doc->GetCurrentStyles(); }
    zcElement* Elem(moID id) { return doc->GetDTD()->GetElementByID(id); }
    zcStyle* AttrStyle(moID elem, const wchar_t* attr)
    {
        return styles()->FindAttributeStyle(Elem(elem), Elem(elem)->FindAttributeByName(attr));
    }
    // The text of one entry.
    std::string Write(zcEntry* entry, const SExportOptions& options = {})
    {
        zcMemoryOutStream out;
        zcTextGenerator gen;
        gen.SetDoc(doc.get());
        zcExportFormatted walk;
        walk.SetTitle(L"");
        EXPECT_TRUE(walk.Init(out, options, &gen));
        walk.SetLanguage(entry->GetLanguage());
        walk.WriteArticle(entry);
        EXPECT_TRUE(walk.Done());
        return out.GetString();
    }
};

TEST_F(WalkTest, StyleTextsHiddenStylesAndOrderItems)
{
    zcEntry* alone = FindEntry(L"alone");
    ASSERT_TRUE(alone);
    std::string plain = Write(alone);
    ASSERT_NE(plain.find("We talked about the alone"), std::string::npos);
    ASSERT_NE(plain.find("adverb"), std::string::npos);

    zcStyle* lemma = AttrStyle(ELEMID_ENTRY, L"LemmaSign");
    lemma->sBeforeO = L"[";
    lemma->sAfterO = L"] ";
    EXPECT_EQ(Write(alone).rfind("[alone] ", 0), 0u);

    // A hidden element style and an invisible order item leave their content out; bShowAll
    // brings both back.
    styles()->FindElementStyle(Elem(ELEMID_EXAMPLE))->SetHidden(true);
    zcElementOrderItems* senseItems = styles()->GetOrder()->GetOrderElement(Elem(ELEMID_SENSE));
    int pos = senseItems->FindIndexAttribute(Elem(ELEMID_SENSE)->FindAttributeByName(L"POS")->GetID());
    ASSERT_GE(pos, 0);
    senseItems->GetOrderItem((unsigned)pos)->SetVisible(false);
    std::string hidden = Write(alone);
    EXPECT_EQ(hidden.find("We talked about"), std::string::npos);
    EXPECT_EQ(hidden.find("adverb"), std::string::npos);
    SExportOptions all;
    all.bShowAll = true;
    std::string shown = Write(alone, all);
    EXPECT_NE(shown.find("We talked about"), std::string::npos);
    EXPECT_NE(shown.find("adverb"), std::string::npos);
}

TEST_F(WalkTest, MaskedSensesAndEntriesAreLeftOut)
{
    zcEntry* alone = FindEntry(L"alone");
    zcAttrList* pos = doc->GetDTD()->FindListByName(L"Part of speech");
    ASSERT_TRUE(pos);
    auto* mask = styles()->GetMasks()->AddMask(new zcMask(pos));
    for (unsigned i = 0; i < pos->GetNumItems(); ++i)
        if (std::wstring(pos->GetItemText(i)) == L"adverb")
            mask->AddMasked(pos->GetItemID(i));
    std::string text = Write(alone);
    EXPECT_EQ(text.find("adverb"), std::string::npos);
    EXPECT_EQ(text.find("dorun"), std::string::npos);
    EXPECT_NE(text.find("alone"), std::string::npos);
    SExportOptions::bShowMaskedEntries = true;
    text = Write(alone);
    SExportOptions::bShowMaskedEntries = false;
    EXPECT_NE(text.find("dorun"), std::string::npos);
}

TEST_F(WalkTest, TildesEntitiesAndGroupTexts)
{
    zcEntry* alone = FindEntry(L"alone");
    std::vector<zcNode*> examples;
    alone->FindDescendantsOfElementType(ELEMID_EXAMPLE, examples);
    ASSERT_FALSE(examples.empty());
    zcAttribute* sentence = Elem(ELEMID_EXAMPLE)->FindAttributeByName(L"Sentence");
    examples[0]->SetAttributeS(sentence, L"~ly&hellip; &unknown; 100%%");
    std::string raw = Write(alone);
    EXPECT_NE(raw.find("~ly&hellip; &unknown; 100%"), std::string::npos);
    SExportOptions options;
    options.bExpandTildes = true;
    options.bEntities = true;
    EXPECT_NE(Write(alone, options).find("alonely\xE2\x80\xA6 &unknown; 100%"), std::string::npos);

    // Two senses of one entry: the group texts of the sense style.
    zcEntry* entry = nullptr;
    for (int i = 0; i < Dict()->GetLanguage(0)->GetNumEntries() && !entry; ++i)
        if (Dict()->GetLanguage(0)->GetEntry(i)->GetNumChildrenOfElementType(ELEMID_SENSE) >= 2)
            entry = Dict()->GetLanguage(0)->GetEntry(i);
    ASSERT_TRUE(entry);
    zcStyle* sense = styles()->FindElementStyle(Elem(ELEMID_SENSE));
    sense->sBeforeG = L"<<";
    sense->sBetween = L" | ";
    sense->sAfterG = L">>";
    std::string text = Write(entry);
    size_t open = text.find("<<"), between = text.find(" | "), close = text.find(">>");
    ASSERT_NE(open, std::string::npos);
    EXPECT_LT(open, between);
    EXPECT_LT(between, close);
    EXPECT_EQ(text.find(" | ", between + 1) == std::string::npos,
              entry->GetNumChildrenOfElementType(ELEMID_SENSE) == 2);
}

TEST_F(WalkTest, CrossReferencesCarryTheirLabelAndTarget)
{
    zcEntry* apple = FindEntry(L"apple");
    ASSERT_TRUE(apple);
    std::string text = Write(apple);
    EXPECT_NE(text.find("compare bread"), std::string::npos) << text;
}

}  // namespace

namespace {

// Bytes the document's values hold of their own (a text held as UTF-8 counts the decoded copy it
// keeps once read as wide text), and how many values are held as UTF-8.
size_t ValueBytes(zcNode* root, size_t* utf8Values = nullptr)
{
    std::vector<zcNode*> nodes;
    root->GetAllDescendants(nodes);
    size_t bytes = 0;
    for (zcNode* n : nodes)
        for (unsigned i = 0; i < n->GetNumAttributes(); ++i)
            if (const zcAttrValue* v = n->GetValueSlot(i)) {
                bytes += v->OwnTextBytes();
                if (utf8Values && v->Kind() == zcAttrValue::UTF8)
                    ++*utf8Values;
            }
    return bytes;
}

// An export reads every value once: the document keeps no decoded copy of its texts afterwards
// (a copy per value would make a large export grow the document by the size of its texts).
TEST_F(WalkTest, AnExportLeavesTheDocumentsValuesAsTheyWere)
{
    size_t utf8Values = 0;
    const size_t before = ValueBytes(doc->GetDictionary(), &utf8Values);
    ASSERT_GT(utf8Values, 0u) << "the sample holds long texts as UTF-8";
    zcMemoryOutStream out;
    zcTextGenerator gen;
    gen.SetDoc(doc.get());
    zcExportFormatted walk;
    walk.SetTitle(L"");
    ASSERT_TRUE(walk.Init(out, SExportOptions{}, &gen));
    for (int s = 0; s < doc->GetDictionary()->GetNumLanguages(); ++s)
        walk.Export(doc->GetDictionary()->GetLanguage(s));
    ASSERT_TRUE(walk.Done());
    ASSERT_GT(out.GetSize(), 10000u);
    EXPECT_EQ(ValueBytes(doc->GetDictionary()), before);
}

}  // namespace
