// The two termbase engines: columns per term language, and synonyms as cross-references.
#include <gtest/gtest.h>

#include "quendle/export/termexport.h"
#include "quendle/export/textgenerator.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/stream.h"

namespace {

// Builds a small termbase in memory and runs the two exporters over it, comparing the text they
// write. SetUp creates the term structure, registers which element holds a term and which
// attribute holds its language, and adds two entries through Add. Run then takes a walk through
// Init, Export and Done with a fresh stream and text generator, so a test has to set its options
// on the walk before calling it.
struct TermTest : ::testing::Test
{
    zcDocument doc;
    zcLanguage* section = nullptr;
    zcElement* term = nullptr;
    zcAttribute* language = nullptr;

    void SetUp() override
    {
        doc.CreateDoc(L"Terminology");
        doc.CreateEmptyTermDTD();
        doc.SetupDefaultSorting();
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        dict->CreateMonolingual(L"Terms", L"Terms", 0, L"", L"tests");
        section = dict->GetLanguage(0);
        term = doc.GetDTD()->FindElementByName(L"Term");
        language = term->FindAttributeByName(L"Language");
        zcSpecialType t;
        t.eID = SPECIAL_TERM_TERM;
        // Attribute ID 0 points this role at the element as a whole, whose text child is the term;
        // the language role below names an attribute as well.
        t.aDesc.push_back(zcAttributeDesc(term->GetID(), 0));
        doc.AddSpecialType(t);
        zcSpecialType l;
        l.eID = SPECIAL_TERM_LANGUAGE;
        l.aDesc.push_back(zcAttributeDesc(term->GetID(), language->GetID()));
        doc.AddSpecialType(l);
        Add(L"car", {{L"en", L"car"}, {L"en", L"automobile"}, {L"fr", L"voiture"}});
        Add(L"tree", {{L"fr", L"arbre"}, {L"en", L"tree"}});
    }
    void Add(const wchar_t* lemma, std::vector<std::pair<const wchar_t*, const wchar_t*>> terms)
    {
        auto* entry = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        entry->SetLemmaSign(lemma);
        for (auto [lang, text] : terms) {
            zcNode* node = doc.AllocateElement(term);
            node->SetAttributeS(language, lang);
            node->AddChildLast(doc.AllocateTextNodeWithValue(text));
            entry->AddChildLast(node);
        }
        section->InsertEntry(entry);
    }
    std::string Run(zcExportFormatted& walk)
    {
        zcMemoryOutStream out;
        zcTextGenerator gen;
        gen.SetDoc(&doc);
        walk.SetTitle(L"");
        EXPECT_TRUE(walk.Init(out, SExportOptions{}, &gen));
        walk.Export(section);
        walk.Done();
        return out.GetString();
    }
};

TEST_F(TermTest, ColumnsPerLanguageInOrderOfFirstUse)
{
    zcTermExport walk;
    // The entry car uses en before fr, which fixes the column order; tree lists fr first, yet its
    // English term still goes in the first column. The two English terms of car share one cell,
    // joined by a semicolon.
    EXPECT_EQ(Run(walk), "en\tfr\t\ncar; automobile\tvoiture\t\ntree\tarbre\t\n");
}

TEST_F(TermTest, SynonymsBecomeCrossReferencesWithTheArrow)
{
    zcTermbaseExport walk;
    walk.SetSynonymsAsXRefs(true);
    walk.SetReferenceArrowString(L" => ");
    std::string text = Run(walk);
    EXPECT_NE(text.find("\nautomobile => car\n"), std::string::npos) << text;
    // The terms of tree are in different languages, so neither counts as a synonym of the other
    // and no reference to tree is written.
    EXPECT_EQ(text.find("=> tree"), std::string::npos);
    zcTermbaseExport plain;
    EXPECT_EQ(Run(plain).find("=>"), std::string::npos);
}

}  // namespace
