// The duplicate finder: the normalisation of terms into match strings, the groups it finds in a
// small termbase, the filters it installs, and its results staying per document and by node ID.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/control/doccontroller.h"
#include "editor/control/dupfinder.h"
#include "interfaces_fixture.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace {

// Each row of the table runs one term through zDupMatchString and compares the whole result, so a
// change to the order of trimming, stripping or joining shows up as a wrong string. The failure
// message prints the term, because the rows have no names.
TEST(DupMatchString, NormalisationCases)
{
    struct Case
    {
        const wchar_t* term;
        const wchar_t* definition;  // null: the field has no definition attribute
        const wchar_t* pos;         // null: no part-of-speech attribute
        zsDupFinderOptions options;
        const wchar_t* expected;
    };
    // The rows that use these defaults expect lower-cased text, punctuation stripped at both ends
    // and the definition left out. Each variant below is a copy with one option changed, so a
    // failing row points at that option.
    const zsDupFinderOptions defaults;
    zsDupFinderOptions caseSensitive = defaults;
    caseSensitive.bCaseSensitive = true;
    zsDupFinderOptions keepFront = defaults;
    keepFront.bIgnorePunctuationFront = false;
    zsDupFinderOptions keepEnd = defaults;
    keepEnd.bIgnorePunctuationEnd = false;
    zsDupFinderOptions withDef = defaults;
    withDef.bIncludeDefinitions = true;
    zsDupFinderOptions withPos = defaults;
    withPos.bIncludePartOfSpeech = true;
    // Copied from withDef, so definitions are already on and only the part of speech is added. The
    // expected order is term, then "|" and definition, then the part of speech in brackets.
    zsDupFinderOptions both = withDef;
    both.bIncludePartOfSpeech = true;
    // The punctuation rows fit two passes, each taking at most one colon, one comma and one full
    // stop in that order. For ".:,.:com" the first pass takes only the full stop and leaves
    // ":,.:com"; the second takes ":,." and leaves ":com". A loop that stripped until nothing was
    // left to strip would return "com" and fail here.
    const Case cases[] = {
        {L"Word", nullptr, nullptr, defaults, L"word"},
        {L"Word", nullptr, nullptr, caseSensitive, L"Word"},
        {L"  word \t", nullptr, nullptr, defaults, L"word"},
        {L".com", nullptr, nullptr, defaults, L"com"},
        {L".com", nullptr, nullptr, keepFront, L".com"},
        {L":,.:,.com", nullptr, nullptr, defaults, L"com"},          // both passes at the front
        {L".:,.:com", nullptr, nullptr, defaults, L":com"},          // a third round is not made
        {L"word:", nullptr, nullptr, defaults, L"word"},
        {L"word.:", nullptr, nullptr, defaults, L"word"},            // colon first, then the full stop
        {L"word:.", nullptr, nullptr, defaults, L"word"},            // the second pass takes the colon
        {L"word:", nullptr, nullptr, keepEnd, L"word:"},
        {L". word", nullptr, nullptr, defaults, L" word"},           // trimming comes before the stripping
        {L"...", nullptr, nullptr, defaults, L""},                   // punctuation only: no match string
        {L":,.", nullptr, nullptr, defaults, L""},
        {L"   ", nullptr, nullptr, defaults, L""},
        {L"Word", L" A Fruit ", nullptr, withDef, L"word|a fruit"},
        {L"Word", L"", nullptr, withDef, L"word|"},                  // equal terms without definitions still match
        {L"Word", nullptr, nullptr, withDef, L"word"},               // no definition field, nothing appended
        {L"Word", L"A fruit", nullptr, defaults, L"word"},
        {L"Word", nullptr, L"Noun", withPos, L"word(noun)"},
        {L"Word", L"def", L"n", both, L"word|def(n)"},
        {L"Word", L"Def", L"N", [] { zsDupFinderOptions o; o.bIncludeDefinitions = o.bIncludePartOfSpeech = o.bCaseSensitive = true; return o; }(), L"Word|Def(N)"},
    };
    for (const Case& c : cases) {
        // A null pointer cannot initialise a std::wstring, so it becomes an empty string here. The
        // difference between null and empty is not lost, because the next call tests the original
        // pointer again.
        const std::wstring def = c.definition ? c.definition : L"";
        const std::wstring pos = c.pos ? c.pos : L"";
        // A missing attribute is passed as nullptr and an empty one as the address of an empty
        // string. That is what separates "word" from "word|" when definitions are included.
        EXPECT_EQ(zDupMatchString(c.term, c.definition ? &def : nullptr, c.pos ? &pos : nullptr, c.options),
                  c.expected)
            << "term \"" << zToUTF8(c.term) << "\"";
    }
}

// A termbase of two languages: entries with "Term" nodes carrying the term, a definition and a
// part of speech.
struct STermbase
{
    zcDocument doc;
    // These four pointers refer to the Term element and its attributes in the DTD of doc. They
    // serve as keys when entries are filled and are valid only as long as that DTD keeps them, so
    // nothing in the fixture deletes them.
    zcElement* term = nullptr;
    zcAttribute* text = nullptr;
    zcAttribute* definition = nullptr;
    zcAttribute* pos = nullptr;
    // The order matters: the DTD must exist before Term can be looked up, Term before attributes
    // can be added to it, and the dictionary with its languages before Entry() can insert into a
    // section.
    STermbase()
    {
        doc.CreateDoc(L"Terminology");
        doc.CreateEmptyTermDTD();
        doc.SetupDefaultSorting();
        term = doc.GetDTD()->FindElementByName(L"Term");
        text = AddAttr(term, 201, L"Text");
        definition = AddAttr(term, 202, L"Definition");
        pos = AddAttr(term, 203, L"PartOfSpeech");
        // Marks Text as the attribute that holds the term. The finder depends on this mark: the
        // test that clears m_aSpecial gets a warning and no filter.
        doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(text);
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        // Two languages give two sections, 0 for English and 1 for French. Entry() takes these
        // numbers.
        dict->Create(L"Terms", L"English", 0, L"French", 0, L"", L"");
    }

    // Attaches a new optional text attribute to the element and returns it, so that the caller can
    // set values through the pointer. The caller picks the ID, which must differ for each
    // attribute.
    zcAttribute* AddAttr(zcElement* e, moID id, const wchar_t* name)
    {
        auto* a = new zcAttribute(e);
        a->SetID(id);
        a->SetName(name);
        a->SetType(ATTR_CDATA);
        a->SetDefaultType(ATTRDEF_IMPLIED);
        e->AddAttribute(a);
        return a;
    }
    // One term node's values. An empty string is still set as an attribute value, so with
    // definitions included such a term matches as "word|" and not as "word".
    struct STerm
    {
        const wchar_t* text;
        const wchar_t* definition;
        const wchar_t* pos;
    };
    // Builds the entry completely, with one Term node per item, before inserting it into its
    // section. The first term doubles as the lemma sign; an empty list gives an empty lemma sign
    // and no nodes.
    zcEntry* Entry(int section, std::vector<STerm> terms)
    {
        auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(terms.empty() ? L"" : terms[0].text);
        for (const STerm& t : terms) {
            zcNode* n = doc.AllocateElement(term);
            n->SetAttributeS(text, t.text);
            n->SetAttributeS(definition, t.definition);
            n->SetAttributeS(pos, t.pos);
            e->AddChildLast(n);
        }
        doc.GetSection(static_cast<unsigned>(section))->InsertEntry(e);
        return e;
    }
    // Searches the whole document through the first term field. at(0) throws if the document has
    // no term field, so a broken fixture fails at once instead of returning no groups.
    std::vector<std::pair<std::wstring, std::vector<moID>>> Groups(const zsDupFinderOptions& o)
    {
        return zFindDuplicateTerms(&doc, zGetDupTermFields(&doc).at(0), o).GetGroups();
    }
};

// Google Test builds a new object for each test, so every test starts with an empty termbase and
// no warnings.
class Termbase : public ::testing::Test, public STermbase
{
protected:
    std::vector<std::wstring> warnings;
    // The handler captures this, so it must not outlive the fixture. TearDown replaces it with an
    // empty one before the object is destroyed.
    void SetUp() override { zSetVisibleWarningHandler([this](const std::wstring& w) { warnings.push_back(w); }); }
    void TearDown() override { zSetVisibleWarningHandler({}); }
};

using GroupList = std::vector<std::pair<std::wstring, std::vector<moID>>>;

// The same entries are searched with five sets of options. Each run after the first changes one
// option, and the groups that shrink or vanish show what that option does.
TEST_F(Termbase, GroupsFoundInTheFixture)
{
    zcEntry* com = Entry(0, {{L"com", L"a domain", L"noun"}});
    zcEntry* dotCom = Entry(0, {{L".com", L"", L"noun"}});
    zcEntry* word = Entry(0, {{L"Word", L"unit of language", L"noun"}});
    zcEntry* wordColon = Entry(1, {{L"word:", L"unit of language", L"verb"}});
    zcEntry* wordDotColon = Entry(1, {{L"word.:", L"", L"noun"}});
    Entry(0, {{L"...", L"", L""}});
    // Both terms normalise to "twice", yet no group is expected below: a group needs two different
    // entries, not two terms in one.
    Entry(0, {{L"twice", L"", L""}, {L"Twice", L"", L""}});  // the same term twice in one entry
    zcEntry* alone = Entry(1, {{L"alone", L"", L""}});
    const auto ids = [](std::initializer_list<zcEntry*> es) {
        std::vector<moID> v;
        for (zcEntry* e : es)
            v.push_back(e->GetID());
        // The expected groups list their IDs in ascending order, so the helper sorts them and the
        // callers may name entries in any order.
        std::sort(v.begin(), v.end());
        return v;
    };

    const zsDupFinderOptions defaults;
    EXPECT_EQ(Groups(defaults), (GroupList{{L"com", ids({com, dotCom})},
                                           {L"word", ids({word, wordColon, wordDotColon})}}));

    zsDupFinderOptions keepFront;
    keepFront.bIgnorePunctuationFront = false;
    // With front punctuation kept, ".com" no longer equals "com" and that pair is gone. The "word"
    // group stays, since its punctuation is at the end.
    EXPECT_EQ(Groups(keepFront), (GroupList{{L"word", ids({word, wordColon, wordDotColon})}}));

    zsDupFinderOptions withDef;
    withDef.bIncludeDefinitions = true;
    // "Word" and "word:" share a definition. "word.:" has an empty one and becomes "word|", and
    // the "com" pair splits into "com|a domain" and "com|".
    EXPECT_EQ(Groups(withDef), (GroupList{{L"word|unit of language", ids({word, wordColon})}}));

    zsDupFinderOptions withPos;
    withPos.bIncludePartOfSpeech = true;
    // "word:" is a verb, so it becomes "word(verb)" and stands alone, while the two nouns still
    // match.
    EXPECT_EQ(Groups(withPos), (GroupList{{L"com(noun)", ids({com, dotCom})},
                                          {L"word(noun)", ids({word, wordDotColon})}}));

    zsDupFinderOptions caseSensitive;
    caseSensitive.bCaseSensitive = true;
    // "Word" keeps its capital and leaves the group; the other two are lower case already.
    EXPECT_EQ(Groups(caseSensitive), (GroupList{{L"com", ids({com, dotCom})},
                                                {L"word", ids({wordColon, wordDotColon})}}));
    (void)alone;
}

TEST_F(Termbase, TheFinderInstallsFiltersThatOwnASnapshotKeyedByNodeID)
{
    zcEntry* com = Entry(0, {{L"com", L"", L""}});
    zcEntry* dotCom = Entry(1, {{L".com", L"", L""}});
    zcEntry* other = Entry(0, {{L"other", L"", L""}});
    CDupFinderController finder;
    // Initialising already runs a first search, so results and filters are there without a call to
    // DoFind.
    finder.InitDupFinder(nullptr, &doc);
    ASSERT_TRUE(finder.GetResults());
    // Both sections get a filter, as the duplicates may be spread over them.
    for (unsigned s = 0; s < 2; ++s) {
        zcFilter* f = doc.GetCurrentFilter(s);
        ASSERT_TRUE(f) << s;
        EXPECT_EQ(f->GetFilterString(), L"Duplicates");
    }
    zcFilter* filter = doc.GetCurrentFilter(0);
    EXPECT_TRUE(filter->Pass(com));
    // dotCom lies in section 1 but passes the filter of section 0: the answers cover the whole
    // document.
    EXPECT_TRUE(filter->Pass(dotCom));
    EXPECT_FALSE(filter->Pass(other));
    EXPECT_FALSE(filter->Pass(com->GetChild(0))) << "nodes that are not entries never pass";

    // A filter made from a run keeps that run's answers while the finder runs again.
    zcFilterDuplicates kept(finder.GetResults());
    // With its only partner renamed, ".com" has no duplicate left. The new run therefore finds no
    // group, while the kept filter still answers from the earlier run.
    com->GetChild(0)->SetAttributeS(text, L"changed");
    ASSERT_TRUE(finder.DoFind());
    EXPECT_TRUE(kept.Pass(com));
    // The filter is fetched again, because the pointer taken before DoFind need not be the
    // installed one any more.
    EXPECT_FALSE(doc.GetCurrentFilter(0)->Pass(com));

    // Rows name entries by ID; a deleted entry shows as "<deleted>".
    other->GetChild(0)->SetAttributeS(text, L"com");
    ASSERT_TRUE(finder.DoFind());
    // Deleted after the search, so the results still hold the entry's ID while the document no
    // longer has the entry.
    doc.DeleteTreeFromDoc(other);
    const std::vector<zsDupListRow> rows = zBuildDupListRows(&doc, *finder.GetResults(), finder.GetTermFields());
    // The deleted entry keeps its row and still counts in the position, so the survivor's group
    // reads "1/2" and "2/2".
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sGroup, L"1");
    EXPECT_EQ(rows[0].sMatch, L"com");
    EXPECT_EQ(rows[0].sPosition, L"1/2");
    EXPECT_EQ(rows[1].sPosition, L"2/2");
    EXPECT_TRUE(rows[0].bShaded && rows[1].bShaded);
    // The rows are told apart by entry ID, so the checks hold whichever of the two comes first.
    const zsDupListRow& gone = rows[0].nEntryID == other->GetID() ? rows[0] : rows[1];
    const zsDupListRow& kept2 = rows[0].nEntryID == other->GetID() ? rows[1] : rows[0];
    EXPECT_EQ(gone.sEntryID, L"<deleted>");
    EXPECT_TRUE(gone.aTerms.empty());
    EXPECT_EQ(kept2.sEntryID, std::to_wstring(dotCom->GetID()));
    EXPECT_EQ(kept2.aTerms, (std::vector<std::wstring>{L".com"}));
    warnings.clear();
    finder.SelectEntry(other->GetID());
    EXPECT_EQ(warnings, (std::vector<std::wstring>{L"Warning: Entry appears to have been deleted"}));
}

TEST_F(Termbase, ResultsOfAnotherDocumentDoNotReachThisDocumentsFilters)
{
    Entry(0, {{L"com", L"", L""}});
    Entry(1, {{L"com", L"", L""}});
    CDupFinderController finder;
    finder.InitDupFinder(nullptr, &doc);
    zcFilter* filter = doc.GetCurrentFilter(0);

    // A second, independent termbase. It is declared before its finder, so the finder is destroyed
    // while the document still exists.
    STermbase second;
    second.Entry(0, {{L"zz", L"", L""}});
    CDupFinderController other;
    other.InitDupFinder(nullptr, &second.doc);
    // Neither the installed filter nor its answers may change when a finder runs on another
    // document.
    EXPECT_EQ(doc.GetCurrentFilter(0), filter);
    EXPECT_TRUE(filter->Pass(doc.GetSection(0)->GetEntry(0)));
}

TEST_F(Termbase, FinderRefusesDocumentsThatAreNotTermbasesAndTakesItsFiltersAwayAtTheEnd)
{
    Entry(0, {{L"com", L"", L""}});
    Entry(1, {{L"com", L"", L""}});
    {
        // The inner scope ends the finder's life while the document goes on, which makes the
        // removal of its filters visible.
        CDupFinderController finder;
        finder.InitDupFinder(nullptr, &doc);
        EXPECT_TRUE(doc.GetCurrentFilter(0));
    }
    EXPECT_FALSE(doc.GetCurrentFilter(0)) << "no filter of a finder that is gone stays installed";

    // Without the special types no attribute is known to hold the term, so the finder warns and
    // installs nothing.
    doc.m_aSpecial.clear();
    CDupFinderController noTerms;
    noTerms.InitDupFinder(nullptr, &doc);
    EXPECT_FALSE(doc.GetCurrentFilter(0));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"DTD special type for term not found"), std::wstring::npos);

    zcDocument dictionary;
    dictionary.CreateDoc(L"Zedra");
    dictionary.CreateDefaultZedraDTD();
    CDupFinderController notTerm;
    notTerm.InitDupFinder(nullptr, &dictionary);
    // Warnings add up over the test: the first finder gave none, and each refused document gives
    // one.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[1].find(L"This is seemingly not a terminology document."), std::wstring::npos);
}

TEST_F(Termbase, TheDocumentsControllerOpensTheFinderAndAStructureChangeClosesIt)
{
    Entry(0, {{L"com", L"", L""}});
    Entry(1, {{L"com", L"", L""}});
    CQuietFrame frame;
    CDocController dc;
    dc.Init(&frame, &doc);
    dc.ToggleDuplicateFinder();
    ASSERT_TRUE(dc.GetDupFinder());
    EXPECT_TRUE(doc.GetCurrentFilter(0) && doc.GetCurrentFilter(1));

    zcDocument other;
    other.CreateDoc(L"Terminology");
    // The event goes to every listener, so the controller has to compare the DTD it receives with
    // its own document's.
    Evt_DTDStructureHasChanged.Trigger(nullptr, other.GetDTD());
    EXPECT_TRUE(dc.GetDupFinder()) << "another document's structure is not ours";

    // The same event with this document's DTD closes the finder, and its filters leave both
    // sections with it.
    Evt_DTDStructureHasChanged.Trigger(nullptr, doc.GetDTD());
    EXPECT_FALSE(dc.GetDupFinder());
    EXPECT_FALSE(doc.GetCurrentFilter(0) || doc.GetCurrentFilter(1));
    dc.Cleanup();
}

}  // namespace
