/*
 * Checks that a dictionary document's properties can be read into a plain struct, edited there and
 * written back. zReadDocumentProperties fills the struct, the test changes its fields, and
 * zApplyDocumentProperties stores them, with a last argument that permits turning one language
 * into two. Two tests also save and reopen the document, so that a value held only in memory would
 * be noticed.
 */
#include "editor/structure/docproperties.h"

#include <gtest/gtest.h>

#include "structurefixture.h"

using namespace structuretest;

TEST(DocumentProperties, TheOptionListsEditOnlyTheirOwnBit)
{
    // The item number selects a bit: item 0 is 0x02 and item 1 is 0x04. Checking item 1 on 0x12
    // gives 0x12 | 0x04 = 0x16. Bit 0x10 is set in each row and must come through untouched.
    struct Case
    {
        int options, item;
        bool checked;
        int expected;
    } cases[] = {
        {0x12, 1, true, 0x16},   // right to left added
        {0x16, 0, false, 0x14},  // noun classes removed
        {0x16, 0, true, 0x16},   // checking a set bit changes nothing
        {0x10, 0, true, 0x12},
        {0x14, 1, false, 0x10},
        {0x16, 2, true, 0x16},  // no third item
    };
    for (const Case& c : cases)
        EXPECT_EQ(zToggleLanguageOption(c.options, c.item, c.checked), c.expected)
            << std::hex << c.options << " item " << c.item;
}

TEST(DocumentProperties, ANewDocumentStartsBilingualWithTheDefaultAlphabets)
{
    // Without a dictionary there is nothing to read, so the reader must supply the starting values
    // itself.
    const zsDocumentProperties p = zReadDocumentProperties(nullptr);
    EXPECT_EQ(p.nBilingual, 1);
    EXPECT_EQ(p.primary.sQuicklinks, kDefaultAlphabetQuicklinks);
    EXPECT_EQ(p.target.sQuicklinks, kDefaultAlphabetQuicklinks);
    EXPECT_TRUE(p.sName.empty());
    EXPECT_TRUE(p.primary.sName.empty());
}

TEST(DocumentProperties, EditedValuesAreAppliedAndSurviveSaveAndReopen)
{
    auto doc = NewDictionary();
    // Sets a bit outside the option list beforehand; without it, the check after reopening could
    // not tell a merged value from an overwritten one.
    doc->GetDictionary()->GetLanguage(0)->SetOptions(0x10);
    zsDocumentProperties p = zReadDocumentProperties(doc->GetDictionary());
    EXPECT_EQ(p.nBilingual, 1);
    EXPECT_EQ(p.primary.sName, L"Swedish");
    p.sName = L"Ordbok";
    p.sDescription = L"Svensk–engelsk";
    p.sCopyright = L"© 2026";
    p.sURL = L"https://example.org/";
    p.sSoundPath = L"sounds";
    p.primary.sName = L"Svenska";
    p.primary.nOptions = zToggleLanguageOption(p.primary.nOptions, 1, true);
    p.primary.sQuicklinks = L"A=a|Å=å";
    p.primary.sSearchScript = L"return 1";
    p.primary.sCode = L"sv";
    p.target.sCode = L"en-GB";
    // The result tells whether the dictionary was converted to bilingual, not whether the values
    // were stored. This one already has two languages, so false is right although the edits are
    // applied.
    EXPECT_FALSE(zApplyDocumentProperties(doc.get(), p, false));
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(doc->m_bRootNodeChanged);

    auto reopened = SaveAndReopen(doc.get(), "zd_docproperties_reopen");
    ASSERT_TRUE(reopened);
    const zsDocumentProperties back = zReadDocumentProperties(reopened->GetDictionary());
    EXPECT_EQ(back.sName, L"Ordbok");
    EXPECT_EQ(back.sDescription, L"Svensk–engelsk");
    EXPECT_EQ(back.sCopyright, L"© 2026");
    EXPECT_EQ(back.sURL, L"https://example.org/");
    EXPECT_EQ(back.sSoundPath, L"sounds");
    EXPECT_EQ(back.primary.sName, L"Svenska");
    EXPECT_EQ(back.primary.nOptions, 0x14);  // the other bit kept
    EXPECT_EQ(back.primary.sQuicklinks, L"A=a|Å=å");
    EXPECT_EQ(back.primary.sSearchScript, L"return 1");
    EXPECT_EQ(back.primary.sCode, L"sv");
    EXPECT_EQ(back.target.sCode, L"en-GB");
}

TEST(DocumentProperties, AnElementWithoutXmlLangKeepsTheCodeOut)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->CreateMonolingual(L"Mono", L"Welsh", 0, L"", L"");
    // False means the code could not be stored on this element. Applying properties that carry a
    // code must cope with that too, leaving the code empty.
    EXPECT_FALSE(zSetXMLLang(dict->GetLanguage(0), L"cy"));
    zsDocumentProperties p = zReadDocumentProperties(dict);
    p.primary.sCode = L"cy";
    zApplyDocumentProperties(doc.get(), p, false);
    EXPECT_EQ(zGetXMLLang(dict->GetLanguage(0)), L"");
}

TEST(DocumentProperties, AMonolingualDictionaryBecomesBilingualOnlyWhenConfirmed)
{
    auto doc = NewDictionary({}, false);
    zcDictionary* dict = doc->GetDictionary();
    ASSERT_EQ(dict->GetNumLanguages(), 1);
    zsDocumentProperties p = zReadDocumentProperties(dict);
    EXPECT_EQ(p.nBilingual, 0);
    p.nBilingual = 1;
    p.target.sName = L"Ελληνικά";
    p.target.nOptions = kLangOptionRightToLeft;
    p.target.sCode = L"el";
    EXPECT_TRUE(zWouldConvertToBilingual(dict, p));

    EXPECT_FALSE(zApplyDocumentProperties(doc.get(), p, false));  // the user said No
    EXPECT_EQ(dict->GetNumLanguages(), 1);

    // The same struct is applied again, and only the confirmation differs, so the second language
    // can come from nothing else.
    EXPECT_TRUE(zApplyDocumentProperties(doc.get(), p, true));
    ASSERT_EQ(dict->GetNumLanguages(), 2);
    auto reopened = SaveAndReopen(doc.get(), "zd_docproperties_convert");
    ASSERT_TRUE(reopened);
    const zsDocumentProperties back = zReadDocumentProperties(reopened->GetDictionary());
    EXPECT_EQ(back.nBilingual, 1);
    EXPECT_EQ(back.target.sName, L"Ελληνικά");
    EXPECT_EQ(back.target.nOptions & kLangOptionRightToLeft, kLangOptionRightToLeft);
    EXPECT_EQ(back.target.sCode, L"el");
}
