// Languages added to a termbase: element names, colours, fields and their order, right to left,
// every entry given its node, refusals that leave the document as it was; the language matcher;
// term lines of other documents filed under the closest language.
#include "editor/settings/termbasesetup.h"

#include <gtest/gtest.h>

#include "Shared/editing/structureevents.h"
#include "quendle/filter/multisearch.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/privilege.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/tracking.h"
#include "quendle/model/user.h"
#include "quendle/runtime/event.h"
#include "quendle/xml/nativexml.h"
#include "quendle/io/ioregistry.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Each test starts with a Terminology document holding three entries and two languages, English
// (en-GB) and French (fr), in that order. Checks on colours and on the closest language depend on
// this order.
class TermbaseSetup : public EditingTest
{
protected:
    const wchar_t* DocumentType() const override { return L"Terminology"; }
    void SetUp() override
    {
        EditingTest::SetUp();
        // Both special-field lists are requested before any language is added. Tests later look
        // them up with false and use the result without a null check.
        doc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
        doc->FindSpecial(SPECIAL_TERM_TERM, true);
        for (const wchar_t* lemma : {L"house", L"tree", L"river"})
            entries.push_back(Entry(en, lemma));
        // The entries are there before the languages, so adding English and French already has to
        // give nodes to existing entries.
        Add({{L"English", L"en-GB"}, {L"French", L"fr"}});
    }
    // The setup is taken by value and its language list replaced, so a caller's own setup stays as
    // it was. Without a second argument the languages get the default fields.
    zsTermbaseSetupResult Add(std::vector<zsTermLanguage> languages, zsTermbaseSetup setup = {})
    {
        setup.m_aLanguages = std::move(languages);
        return SetupTermbaseLanguages(doc.get(), setup);
    }
    // A missing style comes back as text instead of a null pointer, so a failed comparison shows
    // it and the test goes on.
    std::wstring Colour(const wchar_t* language)
    {
        zcStyleElement* s = doc->GetStyleSet(0)->FindElementStyle(Elem(language));
        return s ? s->sColourF : L"<no style>";
    }
    // Names come back in the order the element holds them, which is what the field order checks
    // compare. An unknown language gives an empty list.
    std::vector<std::wstring> Attributes(const wchar_t* language)
    {
        std::vector<std::wstring> out;
        zcElement* e = Elem(language);
        for (unsigned i = 0; e && i < e->GetNumAttributes(); ++i)
            out.push_back(e->GetAttribute(i)->GetName());
        return out;
    }
    // Serialises the whole document. Comparing the text from before and after a call shows whether
    // anything that gets written has changed.
    std::string XML()
    {
        std::string xml;
        EXPECT_TRUE(zWriteNativeXML(doc.get(), xml));
        return xml;
    }
    std::vector<zcEntry*> entries;
};

TEST(TermLanguageName, IsAnXMLNameWithoutDoubledOrTrailingDots)
{
    // A space becomes an underscore, and a name starting with a digit gets an underscore in front,
    // because an XML name may not start with a digit. Hyphens are allowed and stay.
    const struct
    {
        const wchar_t* given;
        const wchar_t* name;
    } cases[] = {
        {L"German", L"German"},   {L"Port.", L"Port"},          {L"a..b", L"a.b"},
        {L"a...b", L"a..b"},      {L"Old Norse", L"Old_Norse"}, {L"1st", L"_1st"},
        {L"en-GB", L"en-GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zTermLanguageElementName(c.given), c.name) << c.given;
}

TEST_F(TermbaseSetup, NewLanguagesTakeTheNextColoursAndSkippedOnesTakeNone)
{
    // The colour follows from the position of the language: English is the first and French the
    // second.
    EXPECT_EQ(Colour(L"English"), L"963c3c");
    EXPECT_EQ(Colour(L"French"), L"AD4A18");
    Add({{L"Italian", L"it"}});
    // The fourth and fifth languages; a language that exists takes no colour.
    Add({{L"German", L"de"}, {L"French", L"fr"}, {L"Arabic", L"ar"}});
    EXPECT_EQ(Colour(L"German"), L"6B6B21");
    EXPECT_EQ(Colour(L"Arabic"), L"425A10");
    // The eleventh language starts the cycle again.
    Add({{L"l6", L"x6"}, {L"l7", L"x7"}, {L"l8", L"x8"}, {L"l9", L"x9"}, {L"l10", L"x10"}, {L"l11", L"x11"}});
    EXPECT_EQ(Colour(L"l10"), L"21004A");
    EXPECT_EQ(Colour(L"l11"), L"963c3c");
    // English, French, Italian, German, Arabic and the six from l6 to l11 make 11. The repeated
    // French adds no second entry to the list.
    EXPECT_EQ(doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false)->aDesc.size(), 11u);
}

TEST_F(TermbaseSetup, TheDefaultFieldsComeInOrderWithTheirListsAndStyles)
{
    EXPECT_EQ(Attributes(L"English"), (std::vector<std::wstring>{L"xml:lang", L"Term", L"PartOfSpeech", L"Subject",
                                                                  L"UsageRegister", L"Definition", L"Created",
                                                                  L"Modified"}));
    zcElement* english = Elem(L"English");
    EXPECT_EQ(std::wstring(english->FindAttributeByName(L"xml:lang")->GetDefault()), L"en-GB");
    // A fixed default belongs to the declaration of the element, so all nodes of one language
    // carry the same code.
    EXPECT_EQ(english->FindAttributeByName(L"xml:lang")->GetDefaultType(), ATTRDEF_FIXED);
    EXPECT_EQ(english->FindAttributeByName(L"PartOfSpeech")->GetList()->GetNumItems(), 9u);
    // Subject does have a list, but it starts empty, unlike the part of speech with 9 items and
    // the usage register with 4.
    EXPECT_EQ(english->FindAttributeByName(L"Subject")->GetList()->GetNumItems(), 0u);
    EXPECT_EQ(english->FindAttributeByName(L"UsageRegister")->GetList()->GetNumItems(), 4u);
    EXPECT_EQ(english->FindAttributeByName(L"Created")->GetDefaultType(), ATTRDEF_DATECREATED);
    EXPECT_EQ(english->FindAttributeByName(L"Modified")->GetDefaultType(), ATTRDEF_DATECHANGED);
    // A second language shares the field lists: their items are not added twice.
    EXPECT_EQ(Elem(L"French")->FindAttributeByName(L"PartOfSpeech")->GetList()->GetNumItems(), 9u);
    // The code is written small in brackets and hidden in the output order; the term is bold.
    zcStyles* set = doc->GetStyleSet(0);
    zcAttribute* code = english->FindAttributeByName(L"xml:lang");
    EXPECT_EQ(set->FindAttributeStyle(english, code)->sBeforeI, L"[");
    zcElementOrderItems* items = set->GetOrder()->GetOrderElement(english);
    ASSERT_TRUE(items);
    // Visibility is kept in the output order of the style set, not on the attribute. The item is
    // therefore looked up through the attribute's ID, and the attribute itself stays on the
    // element.
    EXPECT_FALSE(items->GetOrderItem(unsigned(items->FindIndexAttribute(unsigned(code->GetID()))))->IsVisible());
    EXPECT_EQ(set->FindAttributeStyle(english, english->FindAttributeByName(L"Term"))->nB, 1);
    // The ticked optional fields.
    zsTermbaseSetup withPronunciation;
    // Field 5 turns up as attribute 6 because xml:lang stands in front of the chosen fields. It
    // lands between Definition and Created, and the eight default attributes become nine.
    withPronunciation.m_aFields[5].m_bEnabled = true;
    Add({{L"German", L"de"}}, withPronunciation);
    EXPECT_EQ(Attributes(L"German")[6], L"Pronunciation");
    EXPECT_EQ(Attributes(L"German").size(), 9u);
}

TEST_F(TermbaseSetup, OnlyTheTermOfARightToLeftLanguageRunsRightToLeft)
{
    Add({{L"Arabic", L"ar"}});
    zcElement* arabic = Elem(L"Arabic");
    EXPECT_TRUE(arabic->FindAttributeByName(L"Term")->GetFlags() & ATTRFLAG_RTL);
    EXPECT_FALSE(arabic->FindAttributeByName(L"Definition")->GetFlags() & ATTRFLAG_RTL);
    EXPECT_FALSE(Elem(L"English")->FindAttributeByName(L"Term")->GetFlags() & ATTRFLAG_RTL);
    // The list of term fields stores pairs of element ID and attribute ID. The newest language is
    // appended, so Arabic is at the back.
    const auto& terms = doc->FindSpecial(SPECIAL_TERM_TERM, false)->aDesc;
    EXPECT_EQ(terms.back(), zcAttributeDesc(arabic->GetID(), arabic->FindAttributeByName(L"Term")->GetID()));
}

TEST_F(TermbaseSetup, EveryEntryGetsTheNewLanguageAndIsMarkedChanged)
{
    // Setting up the fixture has already changed the entries and the document. Without clearing
    // these flags the checks below would pass even if the call marked nothing.
    for (zcEntry* e : entries)
        e->SetChanged(false, false);
    doc->ClearDirty();
    int told = 0;
    // The handler is registered under this and counts into a local variable by reference, so it
    // has to be removed before the test function ends.
    Evt_SpecialFieldsChanged.AddHandler(this, [&told](zcEvent*, void*, void*) { ++told; });
    const zsTermbaseSetupResult r = Add({{L"German", L"de"}});
    EXPECT_EQ(r.eResult, zeTermbaseSetup::Done);
    ASSERT_EQ(r.aAdded.size(), 1u);
    for (zcEntry* e : entries) {
        EXPECT_NE(e->GetNthChildOfElementType(r.aAdded[0]->GetID(), 0), nullptr) << e->GetLemmaSignL();
        EXPECT_TRUE(e->HasChanged()) << e->GetLemmaSignL();
    }
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(told, 1);
    // A language that exists already: nothing is added, but the event still comes.
    const std::string before = XML();
    EXPECT_TRUE(Add({{L"German", L"de"}}).aAdded.empty());
    EXPECT_EQ(told, 2);
    EXPECT_EQ(XML(), before);
    Evt_SpecialFieldsChanged.RemoveHandler(this);
}

TEST_F(TermbaseSetup, EveryEntryIsStampedAndANumberedFieldIsNumbered)
{
    // The entry element may already have a field that is stamped on change; the loop takes the
    // first one. Otherwise such a field is added, with a fresh type ID from the DTD.
    zcElement* entryElem = entries[0]->GetElement();
    zcAttribute* changed = nullptr;
    for (unsigned i = 0; i < entryElem->GetNumAttributes() && !changed; ++i)
        if (entryElem->GetAttribute(i)->GetDefaultType() == ATTRDEF_DATECHANGED)
            changed = entryElem->GetAttribute(i);
    if (!changed)
        changed = AddElementAttribute(doc.get(), entryElem, L"DateChanged", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr,
                                      int(doc->GetDTD()->AssignTypeID()), 0);
    ASSERT_TRUE(changed);
    // A language of the default fields, and one with a numbered field besides them.
    struct Case {
        const wchar_t* name;
        const wchar_t* code;
        bool numbered;
    } cases[] = {{L"German", L"de", false}, {L"Spanish", L"es", true}};
    for (const Case& c : cases) {
        // An old stamp is written before each case, so a new one differs from it whatever the
        // clock says, and the second case cannot pass on the stamp of the first.
        for (zcEntry* e : entries)
            e->SetAttributeS(changed, L"2001-02-03 04:05:06");
        zsTermbaseSetup setup;
        if (c.numbered) {
            zsTermField sense;
            sense.m_sName = L"Sense";
            sense.m_bEnabled = true;
            sense.m_eType = ATTR_NDATA;
            sense.m_eDefaultType = ATTRDEF_AUTONUMBER;
            // The numbered field goes behind the default ones in this local setup only, so the
            // German case runs without it.
            setup.m_aFields.push_back(sense);
        }
        const zsTermbaseSetupResult r = Add({{c.name, c.code}}, setup);
        ASSERT_EQ(r.aAdded.size(), 1u) << c.code;
        zcAttribute* sense = r.aAdded[0]->FindAttributeByName(L"Sense");
        EXPECT_EQ(sense != nullptr, c.numbered) << c.code;
        for (zcEntry* e : entries) {
            EXPECT_NE(std::wstring(e->GetAttributeS(changed)), L"2001-02-03 04:05:06") << c.code << e->GetLemmaSignL();
            EXPECT_TRUE(zGetChangedTimestamp(e).IsValid()) << c.code << e->GetLemmaSignL();
            zcNode* node = e->GetNthChildOfElementType(r.aAdded[0]->GetID(), 0);
            ASSERT_NE(node, nullptr) << c.code;
            // The field is null in the German case. In the Spanish case each entry has to number
            // its own first node 1; the count does not run on from one entry to the next.
            if (sense)
                EXPECT_EQ(node->GetAttributeI(sense), 1) << e->GetLemmaSignL();
        }
    }
}

/// A shared data source (a database or a server): its document lock can be held or not.
struct SharedIO : zsLazyIO
{
    // The answer comes straight from the flag, which starts as false, so the test can go from a
    // missing lock to a held one on the same object.
    bool CheckDocLock() override { return bLocked; }
    bool bLocked = false;
};
const zGUID kSharedGUID = zStringToGUID(L"{6B1C7E1A-3D0F-4C55-9E61-0A7F2B9C4D21}");
// Matches the factory argument of RegisterIO. The object is created with new, and the test puts
// the pointer it gets from AllocateIO into a unique_ptr.
zcIO* NewSharedIO()
{
    return new SharedIO;
}

TEST_F(TermbaseSetup, ARefusedSetUpChangesNothing)
{
    const std::string before = XML();
    zsTermbaseSetup german;
    german.m_aLanguages = {{L"German", L"de"}};

    // A shared data source whose lock this program does not hold.
    zIORegistriesInit();
    // Clears the GUID first, so that registering it below does not fail on an entry that is
    // already there.
    g_pIORegistry->Unregister(kSharedGUID);
    ASSERT_TRUE(g_pIORegistry->RegisterIO(kSharedGUID, IOFLAG_NETWORK, L"shared", L"Shared", NewSharedIO));
    std::unique_ptr<zcIO> io(g_pIORegistry->AllocateIO(kSharedGUID));
    // The cast holds because the factory registered under this GUID creates a SharedIO.
    auto* shared = static_cast<SharedIO*>(io.get());
    shared->AttachDoc(doc.get());
    // The application gets a plain pointer while the unique_ptr keeps ownership, so it has to be
    // reset before the test ends.
    zApp()->AppSetIO(shared);
    g_CheckoutControllers.Set(doc.get(), &gate);
    zsTermbaseSetupResult r = SetupTermbaseLanguages(doc.get(), german);
    // The steps below lift one obstacle at a time: first the lock, then the checkout, then the
    // reading of the entries. After each refusal the XML has to equal the text taken at the start.
    EXPECT_EQ(r.eResult, zeTermbaseSetup::NeedsLock);
    EXPECT_EQ(r.sMessage, L"You must first lock the database before you can use this functionality.");
    EXPECT_EQ(XML(), before);
    // Locked, but one entry cannot be checked out: every entry was asked before any change.
    shared->bLocked = true;
    // The refused entry is the last of the three. Had the entries been changed one by one as they
    // were granted, the first two would already differ in the XML.
    gate.refused.insert(entries[2]);
    r = SetupTermbaseLanguages(doc.get(), german);
    EXPECT_EQ(r.eResult, zeTermbaseSetup::CheckoutRefused);
    EXPECT_NE(r.sMessage.find(L"river"), std::wstring::npos) << zToUTF8(r.sMessage);
    EXPECT_EQ(XML(), before);
    EXPECT_GT(shared->loadAllCalls, 0) << "the entries are read first";
    // The entries could not all be read.
    gate.refused.clear();
    shared->loadAllResult = false;
    EXPECT_EQ(SetupTermbaseLanguages(doc.get(), german).eResult, zeTermbaseSetup::LoadRefused);
    EXPECT_EQ(XML(), before);
    // Everything granted: done, every entry checked out.
    shared->loadAllResult = true;
    // Forgets the entries asked for in the refused attempts, so the check below counts only those
    // of the successful run.
    gate.asked.clear();
    EXPECT_EQ(SetupTermbaseLanguages(doc.get(), german).eResult, zeTermbaseSetup::Done);
    for (zcEntry* e : entries)
        EXPECT_TRUE(gate.asked.count(e)) << e->GetLemmaSignL();
    // The application, the checkout table and the registry outlive this test. They must let go of
    // the driver, the document and the gate before these are destroyed.
    zApp()->AppSetIO(nullptr);
    g_CheckoutControllers.Remove(doc.get());
    g_pIORegistry->Unregister(kSharedGUID);
}

TEST_F(TermbaseSetup, ARefusalOfRightsOrOfTheDocumentChangesNothing)
{
    zsTermbaseSetup german;
    german.m_aLanguages = {{L"German", L"de"}};
    zcUserManager* users = doc->GetUserManager();
    // A low iteration count keeps the hashing of the test password short.
    users->SetHashIterations(1000);
    zcUser* ann = users->AddUser(L"ann", L"pw", L"", L"");
    ASSERT_TRUE(ann);
    users->SetEnabled(true);
    // Privilege 100 is the right to change the structure. It is taken away before the logon, so
    // the set-up runs as a user who lacks it.
    ann->RemovePrivilege(100);
    users->ForceLogon(ann);
    const std::string before = XML();
    EXPECT_EQ(SetupTermbaseLanguages(doc.get(), german).eResult, zeTermbaseSetup::NotAllowed);
    EXPECT_EQ(XML(), before);
    users->SetEnabled(false);

    // This document is of another type than Terminology. The refusal has to come before the DTD is
    // touched, so no German element may exist afterwards.
    zcDocument plain;
    plain.CreateDoc(L"Zedra");
    plain.CreateDefaultZedraDTD();
    EXPECT_EQ(SetupTermbaseLanguages(&plain, german).eResult, zeTermbaseSetup::NotATermbase);
    EXPECT_EQ(plain.GetDTD()->FindElementByName(L"German"), nullptr);
    EXPECT_EQ(SetupTermbaseLanguages(nullptr, german).eResult, zeTermbaseSetup::NoDocument);
}

TEST_F(TermbaseSetup, TheClosestLanguageOfACode)
{
    // Case does not matter. Without an exact match the primary subtag decides: EN-US and en both
    // reach en-GB, and fr-CA reaches fr. An empty code matches nothing.
    const struct
    {
        const wchar_t* code;
        const wchar_t* language;  // null: none
    } cases[] = {
        {L"EN-US", L"English"}, {L"en-gb", L"English"}, {L"en", L"English"}, {L"FR", L"French"},
        {L"fr-CA", L"French"},  {L"de", nullptr},       {L"", nullptr},
    };
    for (const auto& c : cases) {
        zcElement* found = FindClosestMatchingTermLang(doc.get(), c.code);
        EXPECT_EQ(found, c.language ? Elem(c.language) : nullptr) << c.code;
    }
    // An exact code wins over a primary-subtag match found earlier.
    Add({{L"American", L"en-US"}});
    EXPECT_EQ(FindClosestMatchingTermLang(doc.get(), L"en-us"), Elem(L"American"));
    // en-AU equals neither en-GB nor en-US. Both share the subtag en, and English, which was added
    // first, is taken.
    EXPECT_EQ(FindClosestMatchingTermLang(doc.get(), L"en-AU"), Elem(L"English"));
    EXPECT_EQ(FindClosestMatchingTermLang(nullptr, L"en"), nullptr);
}

TEST_F(TermbaseSetup, LinesAreFiledUnderTheirLanguagesAndNoTermIsOverwritten)
{
    zsMatchInfo match;
    // EN-US and en both lead to English and fr leads to French, so only de lacks a language and
    // exactly one is added.
    match.aLines = {{L"house", L"EN-US"}, {L"maison", L"fr"}, {L"home", L"en"}, {L"Haus", L"de"}};
    // A user who may add languages: German is added before the lines are filed.
    EXPECT_EQ(zAddTermLanguagesOfLines(doc.get(), {match}).aAdded.size(), 1u);
    zcElement* german = FindClosestMatchingTermLang(doc.get(), L"de");
    ASSERT_TRUE(german);
    zcEntry* e = entries[0];
    // The return value counts the lines left out for want of a language. It is 0 here because
    // German was added beforehand.
    EXPECT_EQ(zAddAllLines_zdTerm(doc.get(), e, match), 0);
    zcElement* english = Elem(L"English");
    zcAttribute* term = english->FindAttributeByName(L"Term");
    // Both English terms are kept, each in a node of its own.
    ASSERT_NE(e->GetNthChildOfElementType(english->GetID(), 1), nullptr);
    EXPECT_EQ(e->GetNthChildOfElementType(english->GetID(), 0)->GetAttributeDisplayAsString(term), L"house");
    EXPECT_EQ(e->GetNthChildOfElementType(english->GetID(), 1)->GetAttributeDisplayAsString(term), L"home");
    EXPECT_EQ(e->GetNthChildOfElementType(german->GetID(), 0)
                  ->GetAttributeDisplayAsString(german->FindAttributeByName(L"Term")),
              L"Haus");
    // The same line again changes nothing.
    const int englishNodes = int(e->GetNumChildren());
    EXPECT_EQ(zAddAllLines_zdTerm(doc.get(), e, match), 0);
    EXPECT_EQ(int(e->GetNumChildren()), englishNodes);

    // Without the structure privilege a missing language is left out and counted.
    zcUserManager* users = doc->GetUserManager();
    users->SetHashIterations(1000);
    zcUser* ann = users->AddUser(L"ann", L"pw", L"", L"");
    ASSERT_TRUE(ann);
    users->SetEnabled(true);
    ann->RemovePrivilege(100);
    users->ForceLogon(ann);
    zsMatchInfo spanish;
    // One line has no language and the other belongs to French. The first is counted as left out,
    // and the second still has to be filed.
    spanish.aLines = {{L"casa", L"es"}, {L"huis", L"fr"}};
    EXPECT_TRUE(zAddTermLanguagesOfLines(doc.get(), {spanish}).aAdded.empty());
    EXPECT_EQ(FindClosestMatchingTermLang(doc.get(), L"es"), nullptr);
    EXPECT_EQ(zAddAllLines_zdTerm(doc.get(), entries[1], spanish), 1);
    EXPECT_EQ(entries[1]->GetNthChildOfElementType(Elem(L"French")->GetID(), 0)
                  ->GetAttributeDisplayAsString(Elem(L"French")->FindAttributeByName(L"Term")),
              L"huis");
}
} // namespace
