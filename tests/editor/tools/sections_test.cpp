// The section tools without windows: their refusals in order, and adding, renaming, moving and
// deleting sections.
#include <gtest/gtest.h>

#include "editor/structure/docproperties.h"
#include "editor/tools/sections.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{

TEST(SectionTools, RefusalsComeInTheirOrder)
{
    struct Case
    {
        zsSectionToolContext c;
        const wchar_t* starts;
    };
    const std::vector<Case> cases = {
        {{false, false, false, true, false}, L"-"},
        {{true, false, false, true, false}, L"Please first open or select"},
        {{true, true, false, true, false}, L"This is not yet supported for generic XML"},
        {{true, true, true, true, false}, L"This cannot be performed directly on ODBC"},
        {{true, true, true, false, false}, L"Sorry, you currently need DTD edit privileges"},
        {{true, true, true, false, true}, L""},
    };
    for (const Case& k : cases)
    {
        const std::wstring r = zSectionToolRefusal(k.c);
        EXPECT_EQ(r.substr(0, std::wstring(k.starts).size()), k.starts) << zToUTF8(r);
        if (!*k.starts)
            EXPECT_TRUE(r.empty());
    }
}

class Sections : public EditingTest
{
protected:
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> n;
        for (int i = 0; i < dict->GetNumLanguages(); ++i)
            n.push_back(dict->GetLanguage(i)->GetName() ? dict->GetLanguage(i)->GetName() : L"");
        return n;
    }
    zcReferences* RefsOf(zcNode* node) { return static_cast<zcReferences*>(Child(node, ELEMID_REFERENCES)); }
};

TEST_F(Sections, AddingAndRenamingMarkTheDocumentDirtyOnlyOnAChange)
{
    doc->ClearDirty();
    ASSERT_NE(zAddSectionTo(doc.get(), L""), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"English", L"Afrikaans", L""}));
    EXPECT_TRUE(doc->IsDirty());

    doc->ClearDirty();
    const std::wstring code = zGetXMLLang(en);
    EXPECT_FALSE(zEditSectionOf(doc.get(), en, L"English", code));
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_TRUE(zEditSectionOf(doc.get(), en, L"Inglis", L"en-GB"));
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(Names()[0], L"Inglis");
    // The code is set where the section's element has a text xml:lang attribute.
    const zcAttribute* attr = en->GetElement() ? en->GetElement()->FindAttributeByName(L"xml:lang") : nullptr;
    if (attr && attr->GetType() == ATTR_CDATA)
        EXPECT_EQ(zGetXMLLang(en), L"en-GB");
    else
        EXPECT_EQ(zGetXMLLang(en), code);
}

// The root holds another child before the sections: the two section nodes trade places, the other
// child stays, and each section's filter goes with it.
TEST_F(Sections, SwappingMovesTheSectionNodesAndTheirFilters)
{
    zcNode* other = doc->AllocateElementByID(ELEMID_REFERENCES);
    dict->InsertChild(0, other);
    zcLanguage* third = zAddSectionTo(doc.get(), L"Zulu");
    Entry(en, L"apple");
    zcFilter* fEn = reinterpret_cast<zcFilter*>(0x10);  // filters are not owned: only their places count
    zcFilter* fThird = reinterpret_cast<zcFilter*>(0x30);
    doc->SetFilter(0, fEn);
    doc->SetFilter(2, fThird);
    doc->ClearDirty();

    ASSERT_TRUE(zSwapSections(doc.get(), 0, 2));
    EXPECT_EQ(dict->GetChild(0), other);
    EXPECT_EQ(dict->GetLanguage(0), third);
    EXPECT_EQ(dict->GetLanguage(1), af);
    EXPECT_EQ(dict->GetLanguage(2), en);
    EXPECT_EQ(en->GetNumEntries(), 1);
    EXPECT_EQ(doc->GetCurrentFilter(0), fThird);
    EXPECT_EQ(doc->GetCurrentFilter(2), fEn);
    EXPECT_TRUE(doc->IsDirty());

    doc->ClearDirty();
    for (auto [s, t] : std::vector<std::pair<int, int>>{{0, 0}, {-1, 0}, {2, 3}})
        EXPECT_FALSE(zSwapSections(doc.get(), s, t)) << s << "," << t;
    EXPECT_FALSE(doc->IsDirty());
    doc->SetFilter(0, nullptr);
    doc->SetFilter(2, nullptr);
}

TEST_F(Sections, DeletingASectionRemovesTheOtherSectionsReferencesIntoIt)
{
    zcEntry* appel = Entry(af, L"appel");
    zcEntry* deur = Entry(af, L"deur");
    zcEntry* apple = Entry(en, L"apple");
    zcEntry* door = Entry(en, L"door");
    zcReferences* toBoth = RefsOf(apple);
    toBoth->AddRefEntry(appel, 1);
    toBoth->AddRefEntry(door, 1);  // a reference within the kept section stays
    RefsOf(door)->AddRefEntry(deur, 1);
    RefsOf(appel)->AddRefEntry(apple, 1);  // a reference out of the deleted section goes with it
    const moID doorID = door->GetID();
    doc->ClearDirty();

    ASSERT_TRUE(zDeleteSectionOf(doc.get(), af));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"English"}));
    EXPECT_FALSE(toBoth->HasRefEntry(appel->GetID()));
    EXPECT_TRUE(toBoth->HasRefEntry(doorID));
    // door's references node held only the reference into the deleted section: it went too.
    bool doorHasRefs = false;
    for (int i = 0; i < door->GetNumChildren(); ++i)
        doorHasRefs |= door->GetChild(i)->IsKindOfClass(NODE_REFERENCES);
    EXPECT_FALSE(doorHasRefs);
    EXPECT_TRUE(apple->HasChanged());
    EXPECT_TRUE(door->HasChanged());
    EXPECT_TRUE(doc->IsDirty());

    // The last section is never deleted.
    doc->ClearDirty();
    EXPECT_FALSE(zDeleteSectionOf(doc.get(), en));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"English"}));
    EXPECT_FALSE(doc->IsDirty());
}

}  // namespace
