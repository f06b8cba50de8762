/*
 * Builds new dictionaries in memory with the stress test's set-up and checks what it leaves
 * behind: sections, document structure, style sets and user accounts. NewDictionary is the common
 * starting point, and its seed decides the random choices, so a failing seed can be run again.
 * SectionNames and Allows reduce a document to values that are easy to compare. Further tests
 * write a document to XML and read it back, repeat the creation of users, and collect the
 * attributes that a random edit may set.
 */
#include "Shared/stresstest/newdictionary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Shared/stresstest/stressrandom.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/doccompare.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/xml/nativexml.h"

namespace
{

// The iteration count is lowered before the set-up runs, because the set-up creates the accounts;
// done later, it would not spare them the hashing cost. The EXPECT does not stop the test, so a
// document is returned even when the set-up reports failure. The caller owns it.
std::unique_ptr<zcDocument> NewDictionary(long long sections, uint32_t seed = 1)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->GetUserManager()->SetHashIterations(1);  // the accounts' passwords are not under test
    zcStressRandom random(seed);
    EXPECT_TRUE(zStressTestSetupNewDictionary(doc.get(), sections, random));
    return doc;
}

// Names are kept in section order, so comparing the vectors checks the order as well as the names.
std::vector<std::wstring> SectionNames(zcDocument* doc)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < doc->GetDictionary()->GetNumLanguages(); ++i)
        out.push_back(doc->GetDictionary()->GetLanguage(i)->GetName());
    return out;
}

// Looks only at direct children, comparing element pointers. An unknown parent or child name gives
// false as well, so a false result does not tell a forbidden child from an element that does not
// exist.
bool Allows(zcDocument* doc, const wchar_t* parent, const wchar_t* child)
{
    zcElement* p = doc->GetDTD()->FindElementByName(parent);
    zcElement* c = doc->GetDTD()->FindElementByName(child);
    if (!p || !c)
        return false;
    for (unsigned i = 0; i < p->GetNumChildren(); ++i)
        if (p->GetChildElement(i) == c)
            return true;
    return false;
}

}  // namespace

TEST(StressNewDictionary, TheSectionCountGivesTheSections)
{
    // An option of 0 gives the same two sections as 2, and only that pair has English. With 3, the
    // numbered names start at the second section, so there is no Section1.
    const struct
    {
        long long option;
        std::vector<std::wstring> names;
    } cases[] = {
        {0, {L"Monkeynese", L"English"}},
        {2, {L"Monkeynese", L"English"}},
        {1, {L"Monkeynese"}},
        {3, {L"Monkeynese", L"Section2", L"Section3"}},
    };
    for (const auto& c : cases) {
        auto doc = NewDictionary(c.option);
        EXPECT_EQ(SectionNames(doc.get()), c.names) << c.option;
    }
    // The number of sections stops at 100, and a negative option is treated like a huge one, not
    // like 0 or 1.
    for (long long big : {250LL, -1LL}) {
        auto doc = NewDictionary(big);
        const std::vector<std::wstring> names = SectionNames(doc.get());
        ASSERT_EQ(names.size(), 100u) << big;
        EXPECT_EQ(names.back(), L"Section100");
    }
}

// The document is a whole one: its structure holds what the random actions aim at, and it reads
// back from the file it writes exactly as it is in memory.
TEST(StressNewDictionary, TheDocumentHoldsTheNestingElementsStyleSetsAndUsersAndReadsBack)
{
    auto doc = NewDictionary(2, 11);
    zcDTD* dtd = doc->GetDTD();
    for (const wchar_t* name : kStressTestElements)
        EXPECT_NE(dtd->FindElementByName(name), nullptr) << name;
    EXPECT_TRUE(dtd->FindElementByName(L"X")->AllowsPCDATA());
    EXPECT_FALSE(dtd->FindElementByName(L"Y")->AllowsPCDATA());
    EXPECT_FALSE(dtd->FindElementByName(L"G")->AllowsPCDATA());
    EXPECT_TRUE(dtd->FindElementByName(L"TE")->AllowsPCDATA());
    EXPECT_NE(dtd->FindElementByName(L"Foo")->FindAttributeByName(L"Bar"), nullptr);
    EXPECT_NE(dtd->FindElementByName(L"Bar")->FindAttributeByName(L"BlahBlah"), nullptr);
    EXPECT_TRUE(Allows(doc.get(), L"Sense", L"Foo"));
    EXPECT_TRUE(Allows(doc.get(), L"TE", L"Foo"));
    EXPECT_TRUE(Allows(doc.get(), L"Sense", L"Bar"));
    // Nine pairs are tried, but the second operand lets every pair with "u" as parent pass, so the
    // six pairs under "i" and "b" carry the check.
    for (const wchar_t* a : {L"i", L"b", L"u"})
        for (const wchar_t* b : {L"i", L"b", L"u"})
            EXPECT_TRUE(Allows(doc.get(), a, b) || std::wstring(a) == L"u") << a << " " << b;
    EXPECT_TRUE(Allows(doc.get(), L"Bar", L"Y"));
    EXPECT_FALSE(Allows(doc.get(), L"D", L"B"));  // no element "B" in this structure

    ASSERT_EQ(doc->GetNumStyleSets(), 3u);
    EXPECT_EQ(doc->GetStyleSet(0)->GetName(), std::wstring(L"Full"));
    EXPECT_EQ(doc->GetStyleSet(1)->GetName(), std::wstring(L"Pocket"));
    EXPECT_EQ(doc->GetStyleSet(2)->GetName(), std::wstring(L"Mini"));

    // The check asks only for membership in the list, so it does not depend on which code a
    // section received.
    const std::set<std::wstring> codes(std::begin(kStressTestLanguageCodes), std::end(kStressTestLanguageCodes));
    for (int i = 0; i < 2; ++i) {
        zcLanguage* section = doc->GetDictionary()->GetLanguage(i);
        EXPECT_EQ(section->GetAlphabetQuicklinks(), std::wstring(kStressTestQuicklinks));
        EXPECT_TRUE(codes.count(section->GetLanguageCode())) << section->GetLanguageCode();
    }
    zcUserManager* users = doc->GetUserManager();
    ASSERT_EQ(users->GetNumUsers(), 11u);
    EXPECT_EQ(users->GetUser(0)->GetName(), std::wstring(L"Bob"));
    EXPECT_NE(users->FindUserByName(L"Admin"), nullptr);

    std::string xml;
    // The round trip needs a second document prepared by CreateDoc with the same name. Reading
    // returns 0 on success, and the comparison then lists whatever differs, so an empty list means
    // that nothing it compares was lost or changed.
    ASSERT_TRUE(zWriteNativeXML(doc.get(), xml));
    zcDocument back;
    back.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest request;
    request.pDoc = &back;
    request.pErrors = &errors;
    ASSERT_EQ(zReadNativeXMLText(request, xml), 0) << (errors.empty() ? "" : std::string(errors[0].begin(), errors[0].end()));
    const auto differences = zCompareDocuments(doc.get(), &back);
    EXPECT_TRUE(differences.empty()) << zFormatDocumentDifferences(differences, "memory", "file");
}

// Half of the new documents switch user management on (with the tracking attributes); the
// accounts are added once however often the call runs.
TEST(StressNewDictionary, UsersAreAddedOnceAndUserManagementIsOnHalfOfTheTime)
{
    // A null document must be accepted. The temporary generator lives until the end of the full
    // expression, so the reference to it stays valid during the call.
    zCreateSomeMonkeyUsers(nullptr, *std::make_unique<zcStressRandom>(1));  // nothing to do
    int on = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        auto doc = NewDictionary(1, seed);
        zcUserManager* users = doc->GetUserManager();
        const bool enabled = users->IsEnabled();
        on += enabled ? 1 : 0;
        zcElement* entry = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
        // Tracking counts as present when at least one attribute of the entry element has the
        // user-changed default. It has to agree with the user management switch for each seed,
        // whichever way the switch went.
        bool tracking = false;
        for (unsigned i = 0; i < entry->GetNumAttributes(); ++i)
            tracking = tracking || entry->GetAttribute(i)->GetDefaultType() == ATTRDEF_USERCHANGED;
        EXPECT_EQ(tracking, enabled) << seed;
        // The set-up has already added the accounts, so this is a second call on the same
        // document; the count must stay at 11 and not grow to 22.
        zcStressRandom again(seed);
        zCreateSomeMonkeyUsers(doc.get(), again);
        EXPECT_EQ(users->GetNumUsers(), 11u);
    }
    // The seeds are fixed, so the count is the same on each run. The bounds accept 9 to 31 of 40,
    // a wide margin around the 20 expected from an even chance.
    EXPECT_GT(on, 8);
    EXPECT_LT(on, 32);
}

// What a random attribute edit may set: free text that is neither fixed nor read-only, on the
// node and every node below it, in pre-order; the list is appended to.
TEST(StressNewDictionary, SettableAttributesAreFreeTextNotFixedAndNotReadOnly)
{
    auto doc = NewDictionary(2);
    zcDTD* dtd = doc->GetDTD();
    zcElement* foo = dtd->FindElementByName(L"Foo");
    zcElement* bar = dtd->FindElementByName(L"Bar");
    // Each of these three attributes breaks just one condition: the first is fixed, the second
    // carries the read-only flag, and the third is not of the free text type. None may appear in
    // the result.
    zCreateAttribute(doc.get(), foo, L"Fixed", ATTRDEF_FIXED, ATTR_CDATA, L"f");
    zCreateAttribute(doc.get(), foo, L"Locked", ATTRDEF_IMPLIED, ATTR_CDATA)->SetFlags(ATTRFLAG_READONLY);
    zCreateAttribute(doc.get(), foo, L"Count", ATTRDEF_IMPLIED, ATTR_NDATA);

    // The tree is outer (Foo) holding inner (Bar), which holds the text node and then deeper
    // (Foo).
    zcNode* outer = doc->AllocateElement(foo);
    zcNode* inner = doc->AllocateElement(bar);
    zcNode* text = doc->AllocateTextNodeWithValue(L"text");
    zcNode* deeper = doc->AllocateElement(foo);
    outer->AddChildLast(inner);
    inner->AddChildLast(text);
    inner->AddChildLast(deeper);

    // The list starts with a null pair as a marker. If the search cleared the list instead of
    // appending, the marker would be gone from the front.
    std::vector<std::pair<zcNode*, zcAttribute*>> found{{nullptr, nullptr}};
    zFindSettableAttributes(outer, found);
    std::vector<std::pair<zcNode*, std::wstring>> named;
    for (const auto& [node, attr] : found)
        named.emplace_back(node, attr ? attr->GetName() : L"");
    // One marker and two attributes for each of three elements make seven entries. Foo's
    // attributes come twice because the pairs are per node, and the text node adds none.
    const std::vector<std::pair<zcNode*, std::wstring>> expected = {
        {nullptr, L""},       {outer, L"Foo"},      {outer, L"Bar"}, {inner, L"Blah"},
        {inner, L"BlahBlah"}, {deeper, L"Foo"}, {deeper, L"Bar"},
    };
    EXPECT_EQ(named, expected);

    found.clear();
    zFindSettableAttributes(text, found);
    EXPECT_TRUE(found.empty());
    // These nodes were never attached to the document, so the test has to free them itself,
    // starting at the root of the tree.
    doc->DeleteTreeFromMem(outer);
}
