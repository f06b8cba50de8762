/*
 * Checks the operations on a dictionary's element types: adding, removing, renaming, moving,
 * sorting and changing IDs, plus the texts shown for them. Where a document is needed it comes
 * fresh from NewDictionary or WithX; a zDTD function is called on it, and the outcome is then read
 * back from the element list, the node tree, the dirty and changed flags and the events. An
 * EventCount must be alive before the call whose event it counts. The edit gate is shared by the
 * whole process, so a test that closes it must open it again.
 */
#include "editor/structure/dtdelements.h"

#include <gtest/gtest.h>

#include "Shared/editing/editgate.h"
#include "quendle/model/dtdtext.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"
#include "structurefixture.h"

using namespace structuretest;

namespace {

zcElement* Elem(zcDocument* doc, const wchar_t* name)
{
    return doc->GetDTD()->FindElementByName(name);
}

// Copies the names in DTD order, so an index in the result is also the row that zDTDMoveElement
// takes. The copy stays as it was when the elements move later, which makes before and after
// comparisons possible.
std::vector<std::wstring> ElementNames(zcDocument* doc)
{
    std::vector<std::wstring> out;
    for (unsigned i = 0; i < doc->GetDTD()->GetNumElements(); ++i)
        out.push_back(doc->GetDTD()->GetElement(i)->GetName());
    return out;
}

/// Counts the triggers of an event while alive.
struct EventCount
{
    // The handler is registered under this object's address and writes through it, so a counter
    // must stay where it was built and not be copied or moved.
    explicit EventCount(zcEvent& e) : event(e)
    {
        event.AddHandler(this, [this](zcEvent*, void*, void*) { ++n; });
    }
    // The event outlives the counter; a handler left behind would add to a counter that is gone
    // the next time the event is triggered.
    ~EventCount() { event.RemoveHandler(this); }
    zcEvent& event;
    int n = 0;
};

/// A Definition under a sense of each entry, holding `texts` with an X node between each two.
struct MarkedDefinitions
{
    // The sole owner here: x and definitions are plain pointers into this document and are valid
    // no longer than it is.
    std::unique_ptr<zcDocument> doc;
    zcElement* x = nullptr;
    std::vector<zcNode*> definitions;
};

// Builds three entries, a, b and c, in section 0. definitions[i] lies in entry i, and it is still
// empty, so each test adds its own texts and X nodes.
MarkedDefinitions WithX()
{
    MarkedDefinitions m;
    m.doc = NewDictionary({L"a", L"b", L"c"});
    zcDocument* doc = m.doc.get();
    m.x = zDTDAddElement(doc, L"X");
    // Lists X as an allowed child of Definition. This also gives the removal test a child rule
    // that has to disappear together with the type.
    Elem(doc, L"Definition")->AddChildElement(m.x, CHILD_ZEROORMORE, 0);
    for (int i = 0; i < 3; ++i) {
        zcEntry* entry = doc->GetSection(0)->GetEntry(i);
        zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
        entry->AddChildLast(sense);
        zcNode* def = doc->AllocateElementByID(ELEMID_DEFINITION);
        sense->AddChildLast(def);
        m.definitions.push_back(def);
    }
    // Building the tree may leave the entries marked as changed and the document dirty. Both marks
    // are cleared, so that whatever a test finds afterwards comes from its own calls.
    for (zcEntry* e : {doc->GetSection(0)->GetEntry(0), doc->GetSection(0)->GetEntry(1), doc->GetSection(0)->GetEntry(2)})
        e->SetChanged(false, false);
    doc->ClearDirty();
    return m;
}

// Writes the direct children as one string, a text node as [text] and any other node as <name>.
// Two neighbouring texts that were not joined stay visible: "[a][b]" against "[ab]".
std::wstring Texts(zcNode* node)
{
    std::wstring out;
    for (zcNode* c : node->GetChildren())
        out += c->IsKindOfClass(NODE_TEXTNODE) ? L"[" + static_cast<zcText*>(c)->GetText() + L"]"
                                               : L"<" + c->GetElementName() + L">";
    return out;
}

}  // namespace

TEST(StructureElements, MoveButtonsFollowTheRowRules)
{
    struct Case
    {
        int row, count;
        bool up, down;
    };
    // E0 E1 E2 E3 E4: rows 0 and 1 never move, E2 only down, E4 (last) only up.
    const Case cases[] = {
        {0, 5, false, false}, {1, 5, false, false}, {2, 5, false, true}, {3, 5, true, true},
        {4, 5, true, false},  {2, 3, false, false}, {-1, 5, false, false}, {5, 5, false, false},
    };
    // With three rows, row 2 is both the first that may move and the last of the list, so neither
    // direction is open. Rows -1 and 5 of 5 lie outside the list and must give false instead of
    // failing.
    for (const Case& c : cases) {
        EXPECT_EQ(zCanMoveElementUp(c.row, c.count), c.up) << "row " << c.row << " of " << c.count;
        EXPECT_EQ(zCanMoveElementDown(c.row, c.count), c.down) << "row " << c.row << " of " << c.count;
    }
}

TEST(StructureElements, KindAndIDColumnsNameTheBuiltInOnes)
{
    // The kinds have gaps: 3, 5 and 13 have no name and must come out as (UNKNOWN), also where
    // they lie between named ones.
    const std::pair<int, const wchar_t*> kinds[] = {
        {0, L"User"},    {1, L"DocumentRoot"},    {2, L"Section/Language"}, {3, L"(UNKNOWN)"},
        {4, L"Entry"},   {5, L"(UNKNOWN)"},       {6, L"SmartReferences"},  {7, L"Subentry"},
        {13, L"(UNKNOWN)"},
    };
    for (const auto& [kind, name] : kinds)
        EXPECT_EQ(zElementKindName(kind), name) << kind;
    // An ID with a built-in name shows as the number and the name in brackets; 3, 11, 13 and 100
    // have none and show as the bare number.
    const std::pair<moID, const wchar_t*> ids[] = {
        {0, L"0 [Node]"}, {4, L"4 [Entry]"}, {8, L"8 [TranslationEquivalent]"}, {3, L"3"},
        {11, L"11"},      {12, L"12 [GaSaSe(Deprecated)]"}, {13, L"13"}, {100, L"100"},
    };
    for (const auto& [id, text] : ids)
        EXPECT_EQ(zElementIDText(id), text) << id;
}

TEST(StructureElements, NameChecksRepairWarnAndRefuse)
{
    auto doc = NewDictionary();
    zcElement* sense = Elem(doc.get(), L"Sense");
    struct Case
    {
        const wchar_t* entered;
        const zcElement* self;
        zsElementNameCheck::Result result;
        const wchar_t* name;
        size_t invalidAt;
    };
    // nInvalidAt counts from 1, and 0 means nothing was repaired. In "us age" the blank is
    // character 3 and becomes an underscore; "1st" fails at character 1 and gets an underscore in
    // front. With self given, the element's own name is Unchanged instead of InUse, while a change
    // of case alone counts as a new name.
    const Case cases[] = {
        {L"usage", nullptr, zsElementNameCheck::Ok, L"usage", 0},
        {L"us age", nullptr, zsElementNameCheck::Ok, L"us_age", 3},
        {L"1st", nullptr, zsElementNameCheck::Ok, L"_1st", 1},
        {L"Sense", nullptr, zsElementNameCheck::InUse, L"Sense", 0},
        {L"xmlNote", nullptr, zsElementNameCheck::Reserved, L"xmlNote", 0},
        {L"Sense", sense, zsElementNameCheck::Unchanged, L"Sense", 0},
        {L"sense", sense, zsElementNameCheck::Ok, L"sense", 0},
        {L"TE", sense, zsElementNameCheck::InUse, L"TE", 0},
    };
    for (const Case& c : cases) {
        const zsElementNameCheck check = zCheckElementName(doc->GetDTD(), c.entered, c.self);
        EXPECT_EQ(check.eResult, c.result) << check.sName.size();
        EXPECT_EQ(check.sName, c.name);
        EXPECT_EQ(check.nInvalidAt, c.invalidAt);
    }
    EXPECT_NE(zInvalidElementNameWarning(3, L"us age").find(L"at character 3 of us age"), std::wstring::npos);
}

TEST(StructureElements, AnAddedElementIsAUserTypeLastWithTheNextIDAndACommaBetween)
{
    auto doc = NewDictionary();
    // The old count is also the index at which the new element must appear, since it is appended.
    // The next ID has to be read before the add, which uses it up.
    const unsigned before = doc->GetDTD()->GetNumElements();
    const moID next = doc->GetDTD()->GetNextTypeID();
    zcElement* usage = zDTDAddElement(doc.get(), L"usage");
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(doc->GetDTD()->GetNumElements(), before + 1);
    EXPECT_EQ(doc->GetDTD()->GetElement(before), usage);
    EXPECT_EQ(usage->GetClass(), 0);
    EXPECT_EQ(usage->GetID(), next);
    EXPECT_EQ(usage->GetNumChildren(), 0u);
    // The new type gets a style in each style set, with the comma between, but no entry in the
    // output order. The style set index i is used for the output orders too.
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcStyleElement* style = doc->GetStyleSet(i)->FindElementStyle(usage);
        ASSERT_NE(style, nullptr) << "style set " << i;
        EXPECT_EQ(style->GetBetween(), L",");
        EXPECT_EQ(doc->GetOrderByIndex(i)->GetOrderElement(usage), nullptr);
    }
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(zDTDAddElement(doc.get(), L"usage"), nullptr) << "a name in use adds nothing";
}

TEST(StructureElements, NothingChangesWithoutTheRightOrWithTheGateClosed)
{
    auto m = WithX();
    zSetEditGateClosed(true);
    EXPECT_EQ(zDTDAddElement(m.doc.get(), L"other"), nullptr);
    EXPECT_FALSE(zDTDRemoveElement(m.doc.get(), m.x, nullptr).bRemoved);
    EXPECT_FALSE(zDTDRenameElement(m.doc.get(), m.x, L"Y", nullptr));
    // Row 3 is neither among the fixed rows nor the last one, so the row rules would let it go
    // down; the -1 comes from the gate.
    EXPECT_EQ(zDTDMoveElement(m.doc.get(), 3, false, nullptr), -1);
    // The checks above are EXPECTs, which carry on after a failure, so this line is reached and
    // later tests do not run against a closed gate.
    zSetEditGateClosed(false);
    EXPECT_NE(Elem(m.doc.get(), L"X"), nullptr);
    EXPECT_FALSE(m.doc->IsDirty());
}

TEST(StructureElements, RemovingAnElementDeletesEveryOccurrenceAndJoinsTheTextsAroundIt)
{
    auto m = WithX();
    zcDocument* doc = m.doc.get();
    // Hands the child back, so that the outer X can be kept and filled further down.
    auto add = [&](zcNode* parent, zcNode* child) {
        parent->AddChildLast(child);
        return child;
    };
    // "a<b" X "c": the texts become one, kept as text. X X between texts: both go, one text.
    add(m.definitions[0], doc->AllocateTextNodeWithValue(L"a<b"));
    add(m.definitions[0], doc->AllocateElement(m.x));
    add(m.definitions[0], doc->AllocateTextNodeWithValue(L"c"));
    add(m.definitions[1], doc->AllocateTextNodeWithValue(L"1"));
    zcNode* outer = add(m.definitions[1], doc->AllocateElement(m.x));
    add(m.definitions[1], doc->AllocateTextNodeWithValue(L"2"));
    // A nested occurrence between two texts inside the outer one: gone with it.
    add(outer, doc->AllocateTextNodeWithValue(L"in"));
    add(outer, doc->AllocateElement(m.x));
    add(outer, doc->AllocateTextNodeWithValue(L"side"));
    // X is now an allowed child of two types, Sense and Definition, and the removal has to take it
    // out of both lists.
    Elem(doc, L"Sense")->AddChildElement(m.x, CHILD_ZEROORMORE, 0);
    // One X in the first definition, and in the second the outer one and the one nested in it: 1 +
    // 2 = 3. A nested occurrence counts although it disappears with its parent.
    EXPECT_EQ(zCountElementOccurrences(doc, m.x), 3);

    EventCount deleted(Evt_ElementDeleted);
    const zsElementRemoval removal = zDTDRemoveElement(doc, m.x, nullptr);
    EXPECT_TRUE(removal.bRemoved);
    EXPECT_EQ(removal.nOccurrences, 3);
    // The "<" must survive the join as a plain character; joining the two values as markup would
    // read it as the start of a tag.
    EXPECT_EQ(Texts(m.definitions[0]), L"[a<bc]");
    EXPECT_EQ(Texts(m.definitions[1]), L"[12]");
    EXPECT_EQ(Elem(doc, L"X"), nullptr);
    EXPECT_EQ(Elem(doc, L"Sense")->GetChildIndexByName(L"X"), -1);
    EXPECT_EQ(Elem(doc, L"Definition")->GetChildIndexByName(L"X"), -1);
    EXPECT_EQ(deleted.n, 1);
    // Three occurrences but two entries: the second entry holds two of them and is listed once.
    EXPECT_EQ(removal.aChanged.size(), 2u);
    for (zcEntry* e : removal.aChanged)
        EXPECT_TRUE(e->HasChanged());
    EXPECT_FALSE(doc->GetSection(0)->GetEntry(2)->HasChanged()) << "an entry without X is left alone";
    EXPECT_TRUE(doc->IsDirty());
}

TEST(StructureElements, AnOccurrenceHoldingAnErrorNodeOrBesideAnElementJoinsNothing)
{
    auto m = WithX();
    zcDocument* doc = m.doc.get();
    zcNode* d = m.definitions[0];
    d->AddChildLast(doc->AllocateTextNodeWithValue(L"a"));
    zcNode* x = doc->AllocateElement(m.x);
    d->AddChildLast(x);
    // The error node inside X stops the join: X itself still goes, but "a" and "b" stay two text
    // nodes.
    x->AddChildLast(doc->AllocateErrorNode());
    d->AddChildLast(doc->AllocateTextNodeWithValue(L"b"));
    zcNode* d2 = m.definitions[1];
    d2->AddChildLast(doc->AllocateTextNodeWithValue(L"a"));
    // X is the last child here, so there is no text after it that "a" could be joined with.
    d2->AddChildLast(doc->AllocateElement(m.x));
    ASSERT_TRUE(zDTDRemoveElement(doc, m.x, nullptr).bRemoved);
    EXPECT_EQ(Texts(d), L"[a][b]");
    EXPECT_EQ(Texts(d2), L"[a]");
}

TEST(StructureElements, RenamingKeepsTheNodesAndRefusesANameInUse)
{
    auto m = WithX();
    zcNode* node = m.doc->AllocateElement(m.x);
    m.definitions[0]->AddChildLast(node);
    EventCount renamed(Evt_ElementRenamed);
    EXPECT_TRUE(zDTDRenameElement(m.doc.get(), m.x, L"Mark", nullptr));
    // The element object stays the same and only its name changes, which is why the node made
    // before the renaming reports the new name without being touched.
    EXPECT_EQ(Elem(m.doc.get(), L"Mark"), m.x);
    EXPECT_EQ(node->GetElementName(), L"Mark");
    EXPECT_EQ(renamed.n, 1);
    EXPECT_FALSE(zDTDRenameElement(m.doc.get(), m.x, L"Sense", nullptr));
    EXPECT_EQ(std::wstring(m.x->GetName()), L"Mark");
    // The refused renaming must not trigger the event, so the count stays at 1.
    EXPECT_EQ(renamed.n, 1);
}

TEST(StructureElements, ANoDeleteElementIsNotRemoved)
{
    auto doc = NewDictionary({L"a"});
    zcElement* section = Elem(doc.get(), L"Section");
    // Makes sure that the flag is set, since the refusal checked next is meant to come from it.
    ASSERT_TRUE(section->GetFlags() & ELEMENTFLAG_NODELETE);
    EXPECT_FALSE(zDTDRemoveElement(doc.get(), section, nullptr).bRemoved);
    EXPECT_NE(Elem(doc.get(), L"Section"), nullptr);
    // Both sections are still there, so the refusal came before any occurrence was deleted.
    EXPECT_EQ(doc->GetNumSections(), 2);
}

TEST(StructureElements, TheEntriesOwnElementTypeIsNotRemoved)
{
    auto doc = NewDictionary({L"a"});
    const int entries = doc->GetSection(0)->GetNumEntries();
    zcElement* entry = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(zDTDRemoveElement(doc.get(), entry, nullptr).bRemoved);
    EXPECT_EQ(doc->GetDTD()->GetElementByID(ELEMID_ENTRY), entry);
    // The entries are occurrences of this type, so going ahead with the removal would empty the
    // section; the count shows that none was taken.
    EXPECT_EQ(doc->GetSection(0)->GetNumEntries(), entries);
    if (entries > 0)
        EXPECT_EQ(doc->GetSection(0)->GetEntry(0)->GetElement(), entry);
}

TEST(StructureElements, MovesExchangeNeighboursFromRowTwoOn)
{
    auto doc = NewDictionary();
    const auto names = ElementNames(doc.get());
    EventCount reordered(Evt_ElementsReordered);
    // Three refusals, each giving -1: row 2 may not go up into the fixed rows, row 1 may not move
    // at all, and the last row has nothing below it. None of them may trigger the event.
    EXPECT_EQ(zDTDMoveElement(doc.get(), 2, true, nullptr), -1);
    EXPECT_EQ(zDTDMoveElement(doc.get(), 1, false, nullptr), -1);
    EXPECT_EQ(zDTDMoveElement(doc.get(), static_cast<int>(names.size()) - 1, false, nullptr), -1);
    EXPECT_EQ(reordered.n, 0);
    // A move that succeeds returns the new row, here 2 + 1 = 3, and that row is what the move back
    // starts from.
    EXPECT_EQ(zDTDMoveElement(doc.get(), 2, false, nullptr), 3);
    auto expected = names;
    std::swap(expected[2], expected[3]);
    EXPECT_EQ(ElementNames(doc.get()), expected);
    EXPECT_EQ(zDTDMoveElement(doc.get(), 3, true, nullptr), 2);
    EXPECT_EQ(ElementNames(doc.get()), names);
    EXPECT_EQ(reordered.n, 2);
}

TEST(StructureElements, SortingKeepsTheFirstThreeRowsAndReportsOnlyAChange)
{
    auto doc = NewDictionary();
    // The comparison belongs to the document's first sort method and is borrowed, so it must not
    // be used after doc is gone.
    zcStrCmp* cmp = doc->GetSortMethod(0)->GetSort();
    ASSERT_NE(cmp, nullptr);
    const auto before = ElementNames(doc.get());
    EventCount reordered(Evt_ElementsReordered);
    EXPECT_TRUE(zDTDSortElements(doc.get(), cmp, nullptr));
    const auto after = ElementNames(doc.get());
    EXPECT_EQ(std::vector<std::wstring>(after.begin(), after.begin() + 3),
              std::vector<std::wstring>(before.begin(), before.begin() + 3));
    // Sorting begins at row 3, so the first pair to compare is rows 3 and 4. Rows 2 and 3 need not
    // be in order, as row 2 is fixed. A result of 0 is allowed for names that compare equal.
    for (size_t i = 4; i < after.size(); ++i)
        EXPECT_LE(cmp->Cmp(after[i - 1].c_str(), after[i].c_str()), 0) << i;
    EXPECT_EQ(reordered.n, 1);
    EXPECT_FALSE(zDTDSortElements(doc.get(), cmp, nullptr)) << "already sorted: nothing moves";
    EXPECT_EQ(reordered.n, 1);
}

TEST(StructureElements, ANewIDIsRefusedWhenItIsNotANumberZeroBuiltInOrTaken)
{
    auto doc = NewDictionary();
    zcElement* x = zDTDAddElement(doc.get(), L"X");
    zcElement* y = zDTDAddElement(doc.get(), L"Y");
    const std::wstring own = std::to_wstring(x->GetID());
    struct Case
    {
        std::wstring text;
        zeElementIDRefusal refusal;
    };
    const Case cases[] = {
        {L"", zeElementIDRefusal::NotANumber},     {L"abc", zeElementIDRefusal::NotANumber},
        {L"12a", zeElementIDRefusal::NotANumber},  {L"-5", zeElementIDRefusal::NotANumber},
        {L"0", zeElementIDRefusal::Zero},          {L"5", zeElementIDRefusal::BuiltIn},
        {L"12", zeElementIDRefusal::BuiltIn},      {std::to_wstring(y->GetID()), zeElementIDRefusal::InUse},
        {own, zeElementIDRefusal::None},           {L" 4000 ", zeElementIDRefusal::None},
    };
    // Blanks around the number are accepted, other characters before or after the digits are not:
    // " 4000 " passes, "12a" and "-5" do not. An element may be given the ID it already has, while
    // the ID of Y is taken.
    for (const Case& c : cases) {
        moID id = 0;
        EXPECT_EQ(zCheckNewElementID(doc->GetDTD(), x, c.text, id), c.refusal) << std::string(c.text.begin(), c.text.end());
    }
    moID id = 0;
    EXPECT_EQ(zCheckNewElementID(doc->GetDTD(), Elem(doc.get(), L"Sense"), L"5", id), zeElementIDRefusal::None)
        << "a built-in element may keep its own ID";
}

TEST(StructureElements, ChangingAnIDRenamesTheSpecialFieldsAndKeepsTheNodes)
{
    auto m = WithX();
    zcDocument* doc = m.doc.get();
    zcNode* node = doc->AllocateElement(m.x);
    m.definitions[0]->AddChildLast(node);
    const moID old = m.x->GetID();
    zcSpecialType* target = doc->FindSpecial(SPECIAL_REFTARGET, true);
    // The element is named by its ID in two places outside the node tree, a special type and the
    // section's own list. Both must follow the change, or they would go on pointing to an ID that
    // no element has.
    target->aDesc.push_back(zcAttributeDesc(old, 0));
    doc->GetSection(0)->m_aTEDesc.push_back(zcAttributeDesc(old, 0));

    ASSERT_TRUE(zDTDSetElementID(doc, m.x, 4000));
    EXPECT_EQ(m.x->GetID(), 4000u);
    EXPECT_EQ(doc->GetDTD()->GetElementByID(4000), m.x);
    // The old ID must lead nowhere once the new one is in force; otherwise two IDs would find the
    // same element.
    EXPECT_EQ(doc->GetDTD()->GetElementByID(old), nullptr);
    EXPECT_TRUE(zHasDesc(doc->FindSpecial(SPECIAL_REFTARGET, false)->aDesc, 4000, 0));
    EXPECT_FALSE(zHasDesc(doc->FindSpecial(SPECIAL_REFTARGET, false)->aDesc, old, 0));
    EXPECT_TRUE(zHasDesc(doc->GetSection(0)->m_aTEDesc, 4000, 0));
    EXPECT_EQ(node->GetElementTypeID(), 4000u);
    EXPECT_TRUE(doc->GetSection(0)->GetEntry(0)->HasChanged()) << "the entry is written again with the new ID";
    EXPECT_FALSE(zDTDSetElementID(doc, m.x, 5)) << "a built-in ID";

    const moID first = zDTDGenerateElementID(doc, m.x);
    const moID second = zDTDGenerateElementID(doc, m.x);
    EXPECT_NE(first, 0u);
    // The first call gives X a new ID and uses it up, so the second call yields the one after it.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(zElementIDText(second), std::to_wstring(second));
}

TEST(StructureElements, TheCopyTextsListNamesAndAttributes)
{
    auto doc = NewDictionary();
    const std::wstring plain = zElementListText(doc->GetDTD(), false);
    const std::wstring full = zElementListText(doc->GetDTD(), true);
    // The 17 characters are both names with their line breaks: 8 + 1 + 7 + 1.
    EXPECT_EQ(plain.substr(0, 17), L"Database\nSection\n");
    // In the full list each attribute stands on its own line after a tab, below its element; the
    // plain list therefore holds no tab.
    EXPECT_NE(full.find(L"Lemma\n\tLemmaSign\n"), std::wstring::npos);
    EXPECT_EQ(plain.find(L'\t'), std::wstring::npos);
    EXPECT_EQ(zElementListText(nullptr, true), L"");
}
