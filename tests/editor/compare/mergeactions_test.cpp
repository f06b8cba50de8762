// The merge actions of the compare window over small document pairs made in the test; the
// section's real entry side takes up what they change.
#include "editor/compare/mergeactions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "compare_fixture.h"
#include "editor/section/sectionentries.h"
#include "quendle/model/checkout.h"
#include "quendle/model/privilege.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/Shared/editing/editing_fixture.h"

using comparetest::zsDict;

namespace {

// Stands in for the list control of the section window. It keeps the row count and selected row it
// is given, so the entry side can read its own selection back, and it counts notifications instead
// of redrawing anything. Tests compare these counts before and after an action to see how often
// the views would have been made again.
struct zsNullView : zcSectionEntriesView
{
    size_t rows = 0;
    // Stays -1 until a row is selected. The batch tests pass this value to the entry model's
    // GetEntry to check that the list row and the selected entry belong together.
    long selected = -1;
    int selections = 0;  ///< the selected entry changed: panels, tree and editor made again
    int recents = 0;     ///< the recent-entries list changed
    void SetRowCount(size_t count) override { rows = count; }
    void RefreshRows(long, long) override {}
    long GetSelectedRow() const override { return selected; }
    void SelectRow(long row) override { selected = row; }
    void SelectionChanged(bool) override { ++selections; }
    void RecentChanged() override { ++recents; }
};

// Only the address is used: each zsSectionHost hands it to its entry side as the sender, and the
// value of the int is not read here.
int g_section;  // the section window, the sender of its edits

/// The dialog's host: the real entry side of the compared section.
struct zsSectionHost : zcMergeHost
{
    // Declared before entries because the constructor passes its address on, and because members
    // are destroyed in reverse order, so the view outlives the entry side that was given a pointer
    // to it.
    zsNullView view;
    std::unique_ptr<zcSectionEntries> entries;
    std::vector<std::wstring> messages;
    // One element per EntryContentChanged call, in call order, so an entry edited twice is in here
    // twice. Tests search it for an entry and do not compare its size.
    std::vector<zcEntry*> changed;
    zsSectionHost(zcDocument* doc, zcLanguage* section)
        : entries(std::make_unique<zcSectionEntries>(doc, section, &g_section, &view))
    {
        // The list is built from the section as it stands now. The host therefore has to be made
        // after the test has filled the dictionary, and later entries reach the list through
        // EntryInserted.
        entries->RebuildLemmaList();
    }
    void EntryInserted(zcEntry* entry, bool select) override { entries->OnInsertNewLemma(entry, select); }
    void BatchEnded(zcEntry* last) override
    {
        // A batch that added nothing ends with a null entry, and the selection then stays where it
        // was. Otherwise the entry is selected by its ID, which is what moves the selected row of
        // the view.
        if (last)
            entries->SetSelectedEntry(static_cast<unsigned>(last->GetID()), true);
    }
    void EntryContentChanged(zcEntry* entry) override
    {
        // Recorded before the entry side takes up the edit, so a test can tell that an entry went
        // through this path even if it was not the target of the action, such as an entry that
        // refers to a replaced one.
        changed.push_back(entry);
        entries->OnAttributeEdited(entry, nullptr, nullptr);
    }
    void ShowMessage(const std::wstring& text, bool) override { messages.push_back(text); }
};

// Gives the compare list as one string, a symbol and a label per row in list order, so one
// comparison checks the order, pairing, result and homonym numbers of all rows. An unchanged apple
// and a cat found only in the other dictionary give "=apple >cat".
std::string Rows(const zcCompareEngine& engine)
{
    std::string out;
    for (const auto& item : engine.Items()) {
        // Indexed by the compare class, so the order has to follow the class values: only in the
        // current dictionary, only in the other, the same, different with the current entry older,
        // and different otherwise. A new class needs its symbol here, or the index runs past the
        // array.
        static const char symbols[] = {'<', '>', '=', '^', '~'};
        out += out.empty() ? "" : " ";
        out += symbols[zGetCompareClass(*item)];
        // The label comes from the current entry where the row has one, and from the other side
        // (1) only for a row without a current entry. After an action a pair thus shows the number
        // its entry has in the current section.
        out += zToUTF8(engine.GetLemmaSignF(*item, item->pNode ? 0 : 1, false));
    }
    return out;
}

// Reads the totals the engine keeps and does not count the rows. Checked next to Rows, it shows
// whether an action that changed the result of a row also moved the totals.
std::string Counters(const zcCompareEngine& e)
{
    return "same " + std::to_string(e.m_nSame) + ", different " + std::to_string(e.m_nDifferent) + ", current " +
           std::to_string(e.m_nOnlyInCurrent) + ", other " + std::to_string(e.m_nOnlyInOther);
}

/// The text of every TE of an entry, in document order, joined by "|".
std::string TEs(zcNode* entry)
{
    std::vector<zcNode*> tes;
    entry->FindDescendantsOfElementType(ELEMID_TE, tes);
    std::string out;
    for (zcNode* te : tes) {
        // The bar is added only once there is some text, so an empty first TE leaves no mark in
        // the result, while an empty later one leaves its bar. Several text nodes inside one TE
        // are joined without a bar.
        out += out.empty() ? "" : "|";
        std::vector<zcNode*> texts;
        te->FindDescendantsOfClassType(NODE_TEXTNODE, texts);
        for (zcNode* t : texts)
            out += zToUTF8(static_cast<zcText*>(t)->GetText());
    }
    return out;
}

// Builds the sense with its TE and text and puts it after the last child of the entry. Entries
// made by zsDict::Add already have a first sense, so the one added here is the second: cat with
// "kat" and then "poes" reads "kat|poes".
zcNode* AddSense(zcDocument* doc, zcNode* entry, const wchar_t* te)
{
    zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
    zcNode* teNode = doc->AllocateElementByID(ELEMID_TE);
    teNode->AddChildLast(doc->AllocateTextNodeWithValue(te));
    sense->AddChildLast(teNode);
    entry->AddChildLast(sense);
    return sense;
}

// The element is returned empty; the caller adds the targets by node ID. It goes in with
// AddChildOrdered, which finds the place among the children, unlike AddSense, which appends.
zcReferences* AddRefs(zcDocument* doc, zcEntry* entry)
{
    auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
    entry->AddChildOrdered(refs);
    return refs;
}

// Finds a row by the label Rows prints, without the symbol, and returns null if there is none.
// Labels change during a test: once a second bank has been added, the row "bank" is found as "bank
// [1]". The engine owns the row returned.
zsCompareItem* RowOf(zcCompareEngine& engine, const std::string& label)
{
    for (const auto& item : engine.Items())
        if (zToUTF8(engine.GetLemmaSignF(*item, item->pNode ? 0 : 1, false)) == label)
            return item.get();
    return nullptr;
}

/// A current and an other dictionary, compared; the host over the current section.
struct zsPair
{
    // The dictionaries come first because the engine, the host and the actions are built on the
    // current document. Destruction runs the other way round, so these three are gone before the
    // document they point into.
    zsDict current, other;
    zcDocument* otherDoc = nullptr;
    std::unique_ptr<zcCompareEngine> engine;
    std::unique_ptr<zsSectionHost> host;
    std::unique_ptr<zcMergeActions> actions;

    // Call this once, after both dictionaries are filled: it hands the other document to the
    // engine, so a test cannot reach it through other.doc any more. Entry pointers taken before
    // stay usable, as the engine keeps the document. Options can only be set afterwards, because
    // the actions are made here.
    void Compare()
    {
        otherDoc = other.doc.get();
        engine = std::make_unique<zcCompareEngine>(current.doc.get());
        engine->SetOther(std::move(other.doc));
        zcCompareHost compareHost;
        // A failed assertion returns from Compare at this point, before the host and the actions
        // are made, so both pointers are then null.
        ASSERT_TRUE(engine->CompareDatabases(compareHost));
        host = std::make_unique<zsSectionHost>(current.doc.get(), current.section);
        actions = std::make_unique<zcMergeActions>(*engine, *host);
    }
};

} // namespace

// Follows one added entry through everything that has to agree afterwards: the row and the totals
// of the engine, the content and place in the section, the marks on the entry, the row count of
// the list and the dirty state of the document.
TEST(MergeActions, AddTakesAnOtherOnlyEntryInAndTurnsItsRowIntoAPair)
{
    zsPair p;
    p.current.Add(L"apple", L"appel");
    p.other.Add(L"apple", L"appel");
    zcEntry* cat = p.other.Add(L"cat", L"kat");
    AddSense(p.other.doc.get(), cat, L"poes");
    p.Compare();
    ASSERT_EQ(Rows(*p.engine), "=apple >cat");

    EXPECT_EQ(p.actions->Add(RowOf(*p.engine, "cat")), zeMergeOutcome::Done);
    // The row stays in its place and becomes an equal pair, since the copy has the content of the
    // entry it was made from. The totals follow: cat moves from "other" to "same", which gives
    // same 2 and other 0.
    EXPECT_EQ(Rows(*p.engine), "=apple =cat");
    EXPECT_EQ(Counters(*p.engine), "same 2, different 0, current 0, other 0");
    EXPECT_EQ(p.engine->m_nAdded, 1);
    std::vector<zcEntry*> found = p.current.section->FindEntries(L"cat");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(TEs(found[0]), "kat|poes");
    EXPECT_TRUE(found[0]->HasChanged());
    EXPECT_TRUE(found[0]->IsNew());
    // The entry has to be in the section at its sorted place, after apple at index 0, and not just
    // at the end of some list.
    EXPECT_EQ(p.current.section->FindLemmaIndex(found[0]), 1);
    EXPECT_EQ(p.host->view.rows, 2u);
    EXPECT_TRUE(p.current.doc->IsDirty());
}

// The row passed in is a pair, so there is already a current entry to keep. Add then leaves that
// pair alone, makes a further homonym from the other entry and inserts a new row for it, which
// comes back through the second argument.
TEST(MergeActions, AddOnADifferentPairAddsAHomonymAndARowAfterTheRunOfItsLemmaSign)
{
    zsPair p;
    p.current.Add(L"bank", L"bank");
    p.current.Add(L"bank", L"oever");
    p.current.Add(L"cat", L"kat");
    p.other.Add(L"bank", L"zitbank");
    p.other.Add(L"bank", L"oever");
    p.other.Add(L"cat", L"kat");
    p.Compare();
    ASSERT_EQ(Rows(*p.engine), "~bank [1] =bank [2] =cat");

    // The new homonym goes after the others, which keep their numbers and their pairs.
    zsCompareItem* added = nullptr;
    ASSERT_EQ(p.actions->Add(p.engine->Items()[0].get(), &added), zeMergeOutcome::Done);
    ASSERT_NE(added, nullptr);
    std::vector<zcEntry*> banks = p.current.section->FindEntries(L"bank");
    ASSERT_EQ(banks.size(), 3u);
    EXPECT_EQ(TEs(banks[0]) + " " + TEs(banks[1]) + " " + TEs(banks[2]), "bank oever zitbank");
    EXPECT_EQ(banks[2]->GetHomNum(), 3);
    EXPECT_EQ(added->pNode, banks[2]);
    EXPECT_EQ(p.engine->Items()[2].get(), added);
    // The new row counts as only in the current dictionary, although it was copied, because its
    // source stays paired with bank [1]. So "current" goes from 0 to 1, while same 2 and different
    // 1 stay as they were.
    EXPECT_EQ(Rows(*p.engine), "~bank [1] =bank [2] <bank [3] =cat");
    EXPECT_EQ(Counters(*p.engine), "same 2, different 1, current 1, other 0");
    // The lookup by entry has to know the inserted row too, not only the rows made by the
    // comparison.
    EXPECT_EQ(p.engine->FindItem(banks[2]), added);
}

TEST(MergeActions, ReplaceKeepsTheHomonymNumberAndTheReferencesToSensesStillThere)
{
    zsPair p;
    zcEntry* bank = p.current.Add(L"bank", L"oever");
    zcNode* second = AddSense(p.current.doc.get(), bank, L"kant");
    zcNode* first = bank->GetNthChildOfElementType(ELEMID_SENSE, 0);
    p.current.Add(L"bank", L"zitbank");
    zcEntry* zebra = p.current.Add(L"zebra", L"zebra");
    zcReferences* refs = AddRefs(p.current.doc.get(), zebra);
    // Zebra refers to both senses of bank by node ID. Replace gives bank new sense nodes, so these
    // references survive only if they are led over to the new nodes by their place in the entry.
    refs->AddRefSense(bank->GetID(), first->GetID(), 0);
    refs->AddRefSense(bank->GetID(), second->GetID(), 0);
    zcEntry* theirs = p.other.Add(L"bank", L"oeverland");
    p.other.Add(L"bank", L"zitbank");
    p.Compare();
    ASSERT_EQ(Rows(*p.engine), "~bank [1] =bank [2] <zebra");
    theirs->SetHomNum(7);  // the number stays the current one's

    EXPECT_EQ(p.actions->Replace(RowOf(*p.engine, "bank [1]")), zeMergeOutcome::Done);
    EXPECT_EQ(bank->GetHomNum(), 1);
    // Bank had "oever|kant" and takes over an entry with a single sense. That is why the reference
    // to the first sense has a new target and the one to the second sense has none.
    EXPECT_EQ(TEs(bank), "oeverland");
    EXPECT_TRUE(bank->HasChanged());
    // The sense at path 1 is referred to again; the one at path 2 is gone and reported.
    ASSERT_EQ(refs->GetNumRefSenses(bank->GetID()), 1);
    EXPECT_EQ(refs->GetRefSense(bank->GetID(), 0), bank->GetNthChildOfElementType(ELEMID_SENSE, 0));
    EXPECT_TRUE(refs->HasRefEntry(bank->GetID()));
    ASSERT_EQ(p.actions->LostRefs().size(), 1u);
    EXPECT_EQ(p.actions->LostRefs()[0].sReferrer, L"zebra");
    // The path counts senses from 1, so the lost second sense is "2". The message shown to the
    // user names the same place as "zebra: sense 2".
    EXPECT_EQ(p.actions->LostRefs()[0].sPath, L"2");
    ASSERT_EQ(p.host->messages.size(), 1u);
    EXPECT_NE(p.host->messages[0].find(L"zebra: sense 2"), std::wstring::npos);
    // The referring entry changed too and went through the post-edit sequence.
    EXPECT_TRUE(zebra->HasChanged());
    EXPECT_NE(std::find(p.host->changed.begin(), p.host->changed.end(), zebra), p.host->changed.end());
    // The pair now compares equal once the numbers agree again: one count moved.
    theirs->SetHomNum(1);
    // Changing the number on the node does not touch the stored result of the row, which still
    // shows the difference left by the 7. Only the next Replace compares the pair again and moves
    // it from "different" to "same": 1 and 1 become 0 and 2.
    EXPECT_EQ(Rows(*p.engine), "~bank [1] =bank [2] <zebra");
    EXPECT_EQ(p.actions->Replace(RowOf(*p.engine, "bank [1]")), zeMergeOutcome::Done);
    EXPECT_EQ(Rows(*p.engine), "=bank [1] =bank [2] <zebra");
    EXPECT_EQ(Counters(*p.engine), "same 2, different 0, current 1, other 0");
}

TEST(MergeActions, ARefusedCheckOutChangesNothing)
{
    zsPair p;
    zcEntry* bank = p.current.Add(L"bank", L"oever");
    p.other.Add(L"bank", L"zitbank");
    p.other.Add(L"cat", L"kat");
    p.Compare();
    zsLazyIO io;
    zsGateController gate;
    // The I/O object and the gate are locals of this test that are reached through global
    // registrations. Both registrations are taken back at the end, as they would otherwise point
    // at destroyed objects in the tests that follow.
    io.AttachDoc(p.current.doc.get());
    zApp()->AppSetIO(&io);
    g_CheckoutControllers.Set(p.current.doc.get(), &gate);
    gate.refused.insert(bank);
    // The whole entry is kept as XML, so a refusal that comes after part of the content was
    // already changed would show as well.
    const std::wstring before = bank->GenerateXML();
    EXPECT_EQ(p.actions->Replace(RowOf(*p.engine, "bank")), zeMergeOutcome::Refused);
    EXPECT_EQ(p.actions->Merge(RowOf(*p.engine, "bank")), zeMergeOutcome::Refused);
    EXPECT_EQ(bank->GenerateXML(), before);
    EXPECT_FALSE(bank->HasChanged());
    // A single action tells its refusal at once, so Replace and Merge give one message each. The
    // batch below only counts the refusal in its summary, which is why the number of messages is
    // still 2 after it.
    EXPECT_EQ(p.host->messages.size(), 2u);
    // The batch counts the refusals and goes on with the other rows.
    zsBatchOptions options;
    options.bReplaceAlways = true;
    std::vector<zsCompareItem*> rows;
    for (const auto& item : p.engine->Items())
        rows.push_back(item.get());
    const zsBatchSummary summary = p.actions->Batch(options, rows, {});
    EXPECT_EQ(summary.nRefused, 1);
    EXPECT_EQ(summary.nReplaced, 0);
    EXPECT_EQ(summary.nAdded, 1);
    EXPECT_EQ(bank->GenerateXML(), before);
    EXPECT_EQ(p.host->messages.size(), 2u);
    g_CheckoutControllers.Remove(p.current.doc.get());
    zApp()->AppSetIO(nullptr);
}

namespace {
/// Both dictionaries get a "Pron" allowed once under an entry, with a "Text" value.
zcAttribute* AddPron(zcDocument* doc)
{
    // Each document has a structure of its own, so this runs once per document. The returned
    // attribute belongs to that document and cannot be used for nodes of the other one.
    zcDTD* dtd = doc->GetDTD();
    auto* pron = new zcElement(dtd);
    pron->SetName(L"Pron");
    pron->SetID(dtd->AssignTypeID());
    dtd->AddElement(pron);
    // The limit of one per entry is what the merge test relies on: a second Pron cannot be added
    // beside the first, so the merge has to replace it.
    dtd->GetElementByID(ELEMID_ENTRY)->AddChildElement(pron, CHILD_ZEROORONE, 0);
    return AddElementAttribute(doc, pron, L"Text", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                               static_cast<int>(dtd->GetNextTypeID()), 0);
}

zcNode* AddPronTo(zcDocument* doc, zcAttribute* text, zcNode* entry, const wchar_t* value)
{
    // The element type is taken from the attribute, so the attribute has to be the one AddPron
    // returned for this same document.
    zcNode* node = doc->AllocateElement(text->GetOwnerElement());
    node->SetAttributeS(text, value);
    entry->AddChildOrdered(node);
    return node;
}

std::string Prons(zcNode* entry)
{
    std::string out;
    // Looks at direct children only and skips those without an element. It matches by name because
    // the type ID of Pron is assigned at run time and there is no constant for it.
    for (zcNode* child : entry->GetChildren())
        if (child->GetElement() && wcscmp(child->GetElement()->GetName(), L"Pron") == 0)
            out += (out.empty() ? "" : "|") + zToUTF8(child->GetAttributeSByName(L"Text"));
    return out;
}
} // namespace

TEST(MergeActions, MergeByElementType)
{
    struct Case {
        const char* what;
        bool etymInCurrent;
        bool ignoreSenses;
        std::string tes, prons;
        int children;
    };
    // In the first case the current entry has "appel" and the other has "appel" and "peer": the
    // equal sense is not added twice, peer is added, and one Pron remains, so there are 3
    // children. In the second case the senses are left out, so one sense and one Pron make 2.
    const Case cases[] = {
        // appel is a duplicate; the Pron allowed once is replaced; Etym is unknown here.
        {"duplicates, once-only child, unknown type", false, false, "appel|peer", "ˈæpəl", 3},
        {"an unticked element is not merged", false, true, "appel", "ˈæpəl", 2},
    };
    for (const Case& c : cases) {
        zsPair p;
        zcAttribute* mine = AddPron(p.current.doc.get());
        zcAttribute* theirs = AddPron(p.other.doc.get());
        zcEntry* apple = p.current.Add(L"apple", L"appel");
        AddPronTo(p.current.doc.get(), mine, apple, L"ˈæpl");
        zcEntry* other = p.other.Add(L"apple", L"appel");
        AddSense(p.other.doc.get(), other, L"peer");
        AddPronTo(p.other.doc.get(), theirs, other, L"ˈæpəl");
        zcDTD* dtd = p.other.doc->GetDTD();
        auto* etym = new zcElement(dtd);
        etym->SetName(L"Etym");
        etym->SetID(dtd->AssignTypeID());
        dtd->AddElement(etym);
        dtd->GetElementByID(ELEMID_ENTRY)->AddChildElement(etym, CHILD_ZEROORMORE, 0);
        other->AddChildLast(p.other.doc->AllocateElement(etym));
        p.Compare();
        // The element to leave out is given as the element of the current document's structure,
        // not of the other one's.
        if (c.ignoreSenses)
            p.actions->Options().aIgnoreFields.push_back({p.current.doc->GetDTD()->GetElementByID(ELEMID_SENSE), nullptr});

        EXPECT_EQ(p.actions->Merge(RowOf(*p.engine, "apple")), zeMergeOutcome::Done) << c.what;
        EXPECT_EQ(TEs(apple), c.tes) << c.what;
        EXPECT_EQ(Prons(apple), c.prons) << c.what;
        EXPECT_EQ(apple->GetNumChildren(), c.children) << c.what;
        EXPECT_TRUE(apple->HasChanged()) << c.what;
        // The senses stand in structure order before the Pron.
        EXPECT_EQ(apple->GetChild(0)->GetElementTypeID(), static_cast<moID>(ELEMID_SENSE)) << c.what;
    }
}

TEST(MergeActions, MergeBySameIDWithAndWithoutRestrictions)
{
    struct Case {
        const char* what;
        bool sameID;
        bool restrict;
        std::string tes;
    };
    // The first sense of the other entry has the ID of the current one and replaces it, so "appel"
    // becomes "peer"; "vrucht" has a new ID and is added. With the restriction to formal, the
    // informal vrucht stays out. By element type no text is a duplicate, so all three senses end
    // up in the entry.
    const Case cases[] = {
        {"same ID replaced, new ID added", true, false, "peer|vrucht"},
        {"only sub-elements with the chosen value", true, true, "peer"},
        {"restrictions have no effect by element type", false, true, "appel|peer|vrucht"},
    };
    for (const Case& c : cases) {
        zsPair p;
        zcDTD* dtd = p.other.doc->GetDTD();
        auto* list = new zcAttrList(L"registers");
        // The list and its items need IDs from the structure they are added to. The item IDs are
        // what the senses store and what a restriction names, not the texts "formal" and
        // "informal".
        list->SetID(dtd->AssignTypeID());
        const int formal = static_cast<int>(dtd->AssignTypeID());
        const int informal = static_cast<int>(dtd->AssignTypeID());
        list->AddListItem(formal, L"formal");
        list->AddListItem(informal, L"informal");
        dtd->AddAttrList(list);
        zcAttribute* reg = AddElementAttribute(p.other.doc.get(), dtd->GetElementByID(ELEMID_SENSE), L"Register",
                                               ATTR_LIST, ATTRDEF_IMPLIED, nullptr,
                                               static_cast<int>(dtd->GetNextTypeID()), 0);
        reg->SetList(list);
        zcEntry* apple = p.current.Add(L"apple", L"appel");
        zcEntry* other = p.other.Add(L"apple", L"peer");
        AddSense(p.other.doc.get(), other, L"vrucht");
        zcNode* s1 = other->GetNthChildOfElementType(ELEMID_SENSE, 0);
        zcNode* s2 = other->GetNthChildOfElementType(ELEMID_SENSE, 1);
        s1->SetAttributeListID(reg, static_cast<unsigned>(formal));
        // Set by hand because the two documents number their nodes independently. The current
        // entry has just one sense, so any ID other than the shared one counts as new.
        s2->SetAttributeListID(reg, static_cast<unsigned>(informal));
        // The first sense of both entries shares its node ID; the second is new.
        const moID shared = apple->GetNthChildOfElementType(ELEMID_SENSE, 0)->GetID();
        s1->SetID(shared);
        s2->SetID(shared + 1000);
        p.Compare();
        p.actions->Options().bSameID = c.sameID;
        // A restriction pairs an attribute of the other document with the ID of the list item a
        // sub-element must have to be taken over.
        if (c.restrict)
            p.actions->Options().aRestrictions.push_back({reg, formal});

        EXPECT_EQ(p.actions->Merge(RowOf(*p.engine, "apple")), zeMergeOutcome::Done) << c.what;
        EXPECT_EQ(TEs(apple), c.tes) << c.what;
    }
}

TEST(MergeActions, BatchReplaceIfNewerOnlyWherTheCurrentEntryIsOlder)
{
    zsPair p;
    zcAttribute* a = p.current.ChangedAttribute();
    zcAttribute* b = p.other.ChangedAttribute();
    // As in the default structure, the stamps are no content.
    a->SetFlags(a->GetFlags() | ATTRFLAG_NOCOMPARE);
    b->SetFlags(b->GetFlags() | ATTRFLAG_NOCOMPARE);
    zcEntry* older = p.current.Add(L"apple", L"appel");
    older->SetAttributeS(a, L"2024-01-01 10:00:00");
    p.other.Add(L"apple", L"peer")->SetAttributeS(b, L"2024-03-01 10:00:00");
    zcEntry* newer = p.current.Add(L"bank", L"oever");
    newer->SetAttributeS(a, L"2024-05-01 10:00:00");
    p.other.Add(L"bank", L"zitbank")->SetAttributeS(b, L"2024-03-01 10:00:00");
    zcEntry* same = p.current.Add(L"cat", L"kat");
    p.other.Add(L"cat", L"kat");
    p.other.Add(L"dog", L"hond");
    p.Compare();
    // The stamps decide the symbol: apple was changed here in January and there in March, so it
    // shows as older; bank was changed here in May, after the other's March, so it is merely
    // different.
    ASSERT_EQ(Rows(*p.engine), "^apple ~bank =cat >dog");

    zsBatchOptions options;
    // Boxes are addressed by their position: 3 is replace if newer and 1 is add. Adding is on by
    // default and has to be switched off, or the batch would also take in dog.
    zSetBatchOption(options, 3, true);
    zSetBatchOption(options, 1, false);
    std::vector<zsCompareItem*> rows;
    for (const auto& item : p.engine->Items())
        rows.push_back(item.get());
    const zsBatchSummary summary = p.actions->Batch(options, rows, {});
    EXPECT_EQ(summary.nReplaced, 1);
    EXPECT_EQ(summary.nAdded, 0);
    EXPECT_EQ(TEs(older), "peer");
    EXPECT_EQ(TEs(newer), "oever");
    // A row that the batch passes over must not be marked as changed, or it would look edited
    // although its content is the same.
    EXPECT_FALSE(newer->HasChanged());
    EXPECT_FALSE(same->HasChanged());
    EXPECT_EQ(Rows(*p.engine), "=apple ~bank =cat >dog");
}

TEST(MergeActions, BatchCancelStopsBeforeTheNextRowAndCountsWhatWasDone)
{
    zsPair p;
    for (const wchar_t* w : {L"ant", L"bee", L"cat", L"dog", L"eel"})
        p.other.Add(w, w);
    p.Compare();
    std::vector<zsCompareItem*> rows;
    for (const auto& item : p.engine->Items())
        rows.push_back(item.get());
    int asked = 0;
    std::vector<int> percents;
    zsBatchOptions options;
    // The callback is asked before each row and answers yes twice, so ant and bee are added and
    // the third call stops the batch before cat. The percentage is the share of rows done: 0, 1
    // and 2 of 5 give 0, 20 and 40, the last one recorded by the call that cancels.
    const zsBatchSummary first = p.actions->Batch(options, rows, [&](int percent) {
        percents.push_back(percent);
        return ++asked <= 2;
    });
    EXPECT_TRUE(first.bCancelled);
    EXPECT_EQ(first.nAdded, 2);
    EXPECT_EQ(percents, (std::vector<int>{0, 20, 40}));
    EXPECT_EQ(p.current.section->GetNumEntries(), 2);
    EXPECT_EQ(Rows(*p.engine), "=ant =bee >cat >dog >eel");
    // A cancelled batch still ends properly: the last entry it added is selected. The check
    // through the model makes sure that the row marked in the list is the row of that same entry.
    ASSERT_NE(p.host->entries->GetSelectedEntry(), nullptr);
    EXPECT_EQ(p.host->entries->GetSelectedEntry()->GetLemmaSignL(), L"bee");
    EXPECT_EQ(p.host->entries->GetModel().GetEntry(p.host->view.selected), p.host->entries->GetSelectedEntry());
    // A second batch adds exactly the rest.
    const zsBatchSummary second = p.actions->Batch(options, rows, {});
    EXPECT_FALSE(second.bCancelled);
    EXPECT_EQ(second.nAdded, 3);
    EXPECT_EQ(Rows(*p.engine), "=ant =bee =cat =dog =eel");
    EXPECT_EQ(Counters(*p.engine), "same 5, different 0, current 0, other 0");
    // Each batch ends with the last entry it added selected, on its row.
    ASSERT_NE(p.host->entries->GetSelectedEntry(), nullptr);
    EXPECT_EQ(p.host->entries->GetSelectedEntry()->GetLemmaSignL(), L"eel");
    EXPECT_EQ(p.host->entries->GetModel().GetEntry(p.host->view.selected), p.host->entries->GetSelectedEntry());
}

TEST(MergeActions, BatchOptionsReplaceAndMergeExcludeEachOther)
{
    struct Case {
        std::vector<std::pair<int, bool>> clicks;
        std::string expected;  // selection, add, always, if newer, merge
    };
    // Boxes 2, 3 and 4 exclude each other: switching on 3 after 2 gives "01010", with only the
    // later one set. Switching 4 off again brings none of the others back. Boxes 0 and 1 are
    // independent of these three, and box 1 starts switched on.
    const Case cases[] = {
        {{}, "01000"},
        {{{2, true}}, "01100"},
        {{{2, true}, {3, true}}, "01010"},
        {{{2, true}, {4, true}}, "01001"},
        {{{4, true}, {4, false}}, "01000"},
        {{{0, true}, {1, false}, {3, true}}, "10010"},
    };
    for (const Case& c : cases) {
        zsBatchOptions o;
        for (const auto& [box, on] : c.clicks)
            zSetBatchOption(o, box, on);
        std::string got;
        // The order of this list is the order of the digits in the expected strings, and also the
        // order of the box numbers 0 to 4.
        for (bool b : {o.bSelection, o.bAddAll, o.bReplaceAlways, o.bReplaceIfNewer, o.bMergeAll})
            got += b ? '1' : '0';
        EXPECT_EQ(got, c.expected);
    }
}

TEST(MergeActions, TagTakesOnlyTheCurrentEntriesOfTheListedRows)
{
    zsPair p;
    p.current.Add(L"apple", L"appel");
    p.current.Add(L"bank", L"oever");
    p.other.Add(L"bank", L"zitbank");
    p.other.Add(L"cat", L"kat");
    p.Compare();
    std::vector<zsCompareItem*> listed = {RowOf(*p.engine, "bank"), RowOf(*p.engine, "cat")};
    // Cat is listed but has no entry in the current dictionary, so it yields no target; apple has
    // one but is not listed. Only bank meets both conditions.
    const std::vector<zcEntry*> targets = zCompareTagTargets(listed);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0]->GetLemmaSignL(), L"bank");
}

TEST(MergeActions, TheSummaryNamesTheRefusedRowsOnlyWhenThereWereAny)
{
    // The caller supplies the words, and their order matters: the title first, then one label for
    // each count in the order of the lines.
    const std::vector<std::wstring> texts = {L"Summary", L"Added", L"Replaced", L"Merged", L"Refused"};
    zsBatchSummary s;
    s.nAdded = 3;
    // The spaces after the title belong to the text and are compared exactly. Added, replaced and
    // merged are named even when they are 0, while the line for refused rows appears only for a
    // count above 0.
    EXPECT_EQ(zBatchSummaryText(s, texts), L"Summary:                       \nAdded: 3\nReplaced: 0\nMerged: 0");
    s.nRefused = 2;
    EXPECT_EQ(zBatchSummaryText(s, texts),
              L"Summary:                       \nAdded: 3\nReplaced: 0\nMerged: 0\nRefused: 2");
}

TEST(MergeActions, WithoutTheRightTheActionIsRefusedAndNothingChanges)
{
    struct Case {
        std::vector<int> privileges;
        bool add, edit;
    };
    // Each right is granted without the other, which shows that Add asks for one and Merge for the
    // other. In the first case, with neither right, the comparison itself still has to work.
    const Case cases[] = {
        {{}, false, false},
        {{PRIVILEGE_ADDENTRIES}, true, false},
        {{PRIVILEGE_EDITENTRIES}, false, true},
    };
    for (const Case& c : cases) {
        zsPair p;
        zcEntry* bank = p.current.Add(L"bank", L"oever");
        p.other.Add(L"bank", L"zitbank");
        p.other.Add(L"cat", L"kat");
        zcUserManager* users = p.current.doc->GetUserManager();
        users->SetHashIterations(1000);
        zcUser* user = users->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
        // Takes away what a new user may have been given, so that the case starts from none of
        // these privileges and has exactly the ones it lists.
        for (int privilege : {100, 200, 300, 301, 302, 400})
            user->RemovePrivilege(privilege);
        for (int privilege : c.privileges)
            user->SetPrivilege(privilege);
        users->SetEnabled(true);
        users->ForceLogon(user);
        p.Compare();
        const std::wstring before = bank->GenerateXML();
        const auto expected = [](bool allowed) { return allowed ? zeMergeOutcome::Done : zeMergeOutcome::Refused; };
        EXPECT_EQ(p.actions->Add(RowOf(*p.engine, "cat")), expected(c.add));
        EXPECT_EQ(p.current.section->GetNumEntries(), c.add ? 2 : 1);
        EXPECT_EQ(p.actions->Merge(RowOf(*p.engine, "bank")), expected(c.edit));
        EXPECT_EQ(bank->GenerateXML() == before, !c.edit);
        const size_t messages = p.host->messages.size();
        // Each refused action tells its refusal once and an allowed one tells nothing: two
        // messages in the case without rights and one in each of the others.
        EXPECT_EQ(messages, static_cast<size_t>((c.add ? 0 : 1) + (c.edit ? 0 : 1)));
        users->SetEnabled(false);
    }
}

namespace {
// Reads a file into a new document and returns null if the reader reports anything but 0. The
// messages it collects are not passed on.
std::unique_ptr<zcDocument> ReadNative(const std::filesystem::path& path)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest request;
    request.pDoc = doc.get();
    request.pErrors = &errors;
    // Reading changes the document, so it happens under the write lock. Being declared after doc,
    // the lock is released while the document still exists, also when the function returns null
    // and the document goes with it.
    zcDocumentWriteLock lock(doc.get());
    if (zReadNativeXMLFile(request, path.wstring()) != 0)
        return nullptr;
    return doc;
}

// Adds up the references to senses of this entry over all elements that refer to it. References to
// the entry as a whole are not counted, so the sum changes exactly when a sense reference is lost
// or gained.
int SenseRefsTo(zcEntry* entry)
{
    std::vector<zcReferences*> referrers;
    LemmaFindReferrers(entry, referrers);
    int n = 0;
    for (zcReferences* refs : referrers)
        n += refs->GetNumRefSenses(entry->GetID());
    return n;
}

// The lemma sign alone is not enough, as homonyms share it. The number picks the one meant, also
// in another copy of the dictionary, where node pointers and IDs are of no use. Returns null if no
// entry has both.
zcEntry* FindEntry(zcLanguage* section, const std::wstring& lemma, int homonym)
{
    for (zcEntry* e : section->FindEntries(lemma.c_str()))
        if (e->GetHomNum() == homonym)
            return e;
    return nullptr;
}
} // namespace

// The sample holds cross-references to senses and numbered homonyms: a replaced entry it refers
// to keeps both over a save and a new read.
TEST(MergeActions, OnTheSampleAReplacedEntryKeepsItsReferencesAndNumberOverASave)
{
    const std::filesystem::path sample = std::filesystem::path(ZD_SOURCE_DIR) / "data/samples/sample.xml";
    std::unique_ptr<zcDocument> current = ReadNative(sample), other = ReadNative(sample);
    ASSERT_TRUE(current && other);
    zcLanguage* section = current->GetDictionary()->GetLanguage(0);
    zcEntry* target = nullptr;
    // Stops at the first entry with a sense that something refers to. Its lemma sign, number and
    // count of references are noted before the replacement, since they are what has to be found
    // again later.
    for (int i = 0; i < section->GetNumEntries() && !target; ++i) {
        zcEntry* e = section->GetEntry(i);
        if (SenseRefsTo(e) > 0 && (e->GetHomNum() > 0 || !target))
            target = e;
    }
    ASSERT_NE(target, nullptr) << "the sample has an entry whose senses are referred to";
    const std::wstring lemma = target->GetLemmaSignL();
    const int homonym = target->GetHomNum();
    const int refs = SenseRefsTo(target);
    // The other dictionary's entry differs in one translation.
    zcEntry* theirs = FindEntry(other->GetDictionary()->GetLanguage(0), lemma, homonym);
    ASSERT_NE(theirs, nullptr);
    std::vector<zcNode*> texts;
    theirs->FindDescendantsOfClassType(NODE_TEXTNODE, texts);
    ASSERT_FALSE(texts.empty());
    // Only a text changes and the structure stays the same, so every sense still has its
    // counterpart at the same place and no reference may be lost in the replacement.
    static_cast<zcText*>(texts[0])->SetText(L"a changed translation");

    zcCompareEngine engine(current.get());
    // The engine takes over the other document. The entry pointers into it stay in use until the
    // last comparison of this test, so the engine has to live that long.
    engine.SetOther(std::move(other));
    zcCompareHost compareHost;
    ASSERT_TRUE(engine.CompareDatabases(compareHost));
    zsSectionHost host(current.get(), section);
    zcMergeActions actions(engine, host);
    zsCompareItem* row = engine.FindItem(target);
    // Makes sure there is something to replace: the row has to be a pair with a difference, or the
    // checks after Replace would hold without it having done anything.
    ASSERT_TRUE(row && row->pNodeOther && row->nResult != 0);
    ASSERT_EQ(actions.Replace(row), zeMergeOutcome::Done);
    EXPECT_EQ(zGetCompareClass(*row), COMPARE_SAME);
    EXPECT_EQ(SenseRefsTo(target), refs);
    EXPECT_TRUE(actions.LostRefs().empty());

    // The process ID in the name keeps test processes that run at the same time from writing the
    // same file.
    const std::filesystem::path saved =
        std::filesystem::temp_directory_path() / ("mergeactions-" + std::to_string(getpid()) + ".xml");
    ASSERT_TRUE(zWriteNativeXMLFile(current.get(), saved.wstring()));
    std::unique_ptr<zcDocument> reread = ReadNative(saved);
    // Removed before the result is checked, so a failed read does not leave the file behind.
    std::filesystem::remove(saved);
    ASSERT_TRUE(reread);
    zcEntry* again = FindEntry(reread->GetDictionary()->GetLanguage(0), lemma, homonym);
    ASSERT_NE(again, nullptr) << "the replaced entry keeps its homonym number";
    zsCompareContext cc;
    // Compares the entry as read back from disk with the other dictionary's entry, so both the
    // replacement and the writing and reading have to keep the content.
    EXPECT_TRUE(again->CompareTree(row->pNodeOther, cc));
    EXPECT_EQ(SenseRefsTo(again), refs) << "the references to its senses are still there";
}

// A reference compares by the entry and sense it leads to, not by node IDs: after Replace gives
// the referred senses new nodes, the referring pair still compares equal; one leading to another
// sense than its partner's does not.
TEST(MergeActions, AfterReplacingAReferredEntryItsReferrersStillCompareEqual)
{
    zsPair p;
    struct zsSide
    {
        zcEntry* bank;
        zcEntry* zebra;
        zcReferences* refs;
    };
    // Gives both sides the same entries, with zebra and zoo each referring to the first sense of
    // bank. Only the translation of bank differs, so any other difference in the rows must come
    // from where a reference leads.
    const auto build = [](zsDict& d, const wchar_t* te) {
        zsSide s;
        s.bank = d.Add(L"bank", te);
        AddSense(d.doc.get(), s.bank, L"kant");
        s.zebra = d.Add(L"zebra", L"zebra");
        s.refs = AddRefs(d.doc.get(), s.zebra);
        s.refs->AddRefSense(s.bank->GetID(), s.bank->GetNthChildOfElementType(ELEMID_SENSE, 0)->GetID(), 0);
        d.Add(L"zoo", L"dierentuin");
        zcReferences* zooRefs = AddRefs(d.doc.get(), d.section->FindEntries(L"zoo").front());
        zooRefs->AddRefSense(s.bank->GetID(), s.bank->GetNthChildOfElementType(ELEMID_SENSE, 0)->GetID(), 0);
        return s;
    };
    const zsSide mine = build(p.current, L"oever");
    const zsSide theirs = build(p.other, L"oeverland");
    // The other's zoo leads to the second sense of bank instead.
    zcReferences* otherZoo =
        static_cast<zcReferences*>(p.other.section->FindEntries(L"zoo").front()->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
    otherZoo->RemoveRefSense(theirs.bank->GetNthChildOfElementType(ELEMID_SENSE, 0)->GetID());
    otherZoo->AddRefSense(theirs.bank->GetID(), theirs.bank->GetNthChildOfElementType(ELEMID_SENSE, 1)->GetID(), 0);
    p.Compare();
    ASSERT_EQ(Rows(*p.engine), "~bank =zebra ~zoo");

    EXPECT_EQ(p.actions->Replace(RowOf(*p.engine, "bank")), zeMergeOutcome::Done);
    ASSERT_EQ(mine.refs->GetNumRefSenses(mine.bank->GetID()), 1);
    // Makes sure the case is a real one: if the new sense had the same ID as its counterpart,
    // comparing plain IDs would also find zebra equal.
    EXPECT_NE(mine.refs->GetRefSense(mine.bank->GetID(), 0)->GetID(),
              theirs.refs->GetRefSense(theirs.bank->GetID(), 0)->GetID())
        << "the referred sense is a new node";
    // Compared again from the start.
    zcCompareHost compareHost;
    ASSERT_TRUE(p.engine->CompareDatabases(compareHost));
    // Bank is now equal and zebra stays equal despite the new sense node. Zoo still differs,
    // because it leads to the first sense here and to the second one there. The totals are counted
    // afresh: three rows, same 2 and different 1.
    EXPECT_EQ(Rows(*p.engine), "=bank =zebra ~zoo");
    EXPECT_EQ(Counters(*p.engine), "same 2, different 1, current 0, other 0");
}

// An entry taken over from a dictionary of its own (other node IDs) keeps its references to what
// this dictionary has at the same place; one leading to what this dictionary lacks is left out and
// reported, never left pointing at whatever node has that ID here.
TEST(MergeActions, TakenOverReferencesLeadToTheSamePlaceHereOrAreReported)
{
    zsPair p;
    zcEntry* bread = p.current.Add(L"bread", L"brood");
    zcNode* secondHere = AddSense(p.current.doc.get(), bread, L"kost");
    // The other dictionary numbers its nodes differently.
    for (const wchar_t* word : {L"aa", L"ab", L"ac"})
        p.other.Add(word, L"x");
    zcEntry* theirBread = p.other.Add(L"bread", L"brood");
    zcNode* secondThere = AddSense(p.other.doc.get(), theirBread, L"kost");
    zcEntry* durian = p.other.Add(L"durian", L"doerian");
    zcEntry* apple = p.other.Add(L"apple", L"appel");
    AddRefs(p.other.doc.get(), apple)->AddRefSense(theirBread->GetID(), secondThere->GetID(), 0);
    zcEntry* cherry = p.other.Add(L"cherry", L"kers");
    AddRefs(p.other.doc.get(), cherry)->AddRefEntry(durian->GetID(), 0);
    // Without different numbers the test would prove little, since a reference copied with its
    // plain ID would then find the right bread by chance.
    ASSERT_NE(theirBread->GetID(), bread->GetID());
    p.Compare();

    for (const char* row : {"apple", "cherry"})
        EXPECT_EQ(p.actions->Add(RowOf(*p.engine, row)), zeMergeOutcome::Done) << row;
    zcEntry* appleHere = p.current.section->FindEntries(L"apple").front();
    auto* refs = static_cast<zcReferences*>(appleHere->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
    ASSERT_NE(refs, nullptr);
    ASSERT_EQ(refs->GetNumRefSenses(bread->GetID()), 1);
    // The reference has to end at the second sense of the bread that is already here, not at the
    // other dictionary's node and not at the first sense, which any bread would have.
    EXPECT_EQ(refs->GetRefSense(bread->GetID(), 0), secondHere) << "the second sense of this dictionary's bread";
    zcEntry* cherryHere = p.current.section->FindEntries(L"cherry").front();
    auto* left = static_cast<zcReferences*>(cherryHere->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
    ASSERT_NE(left, nullptr);
    // The references element itself is taken over, but without this target. The ID asked for is
    // the one durian has in the other dictionary, which may belong to an unrelated node here.
    EXPECT_FALSE(left->HasRefEntry(durian->GetID())) << "no reference to whatever has that ID here";
    ASSERT_FALSE(p.host->messages.empty());
    EXPECT_NE(p.host->messages.back().find(L"cherry: durian"), std::wstring::npos) << zToUTF8(p.host->messages.back());
}

// In one batch, a taken-over reference to an entry the same batch adds later leads to that entry
// once the batch ends (and its row compares equal); one to an entry the batch did not add stays
// left out and reported.
TEST(MergeActions, ABatchResolvesReferencesToEntriesItAddsLater)
{
    zsPair p;
    for (const wchar_t* word : {L"aa", L"ab", L"ac"})
        p.other.Add(word, L"x");
    zcEntry* apple = p.other.Add(L"apple", L"appel");
    zcEntry* cherry = p.other.Add(L"cherry", L"kers");
    zcNode* secondThere = AddSense(p.other.doc.get(), cherry, L"kriek");
    zcEntry* durian = p.other.Add(L"durian", L"doerian");
    // Apple comes before cherry in the list, so when apple is added neither of its targets exists
    // here. The one to cherry can be resolved only after the rows have been added; the one to
    // durian cannot, as durian's row is not passed in.
    zcReferences* theirs = AddRefs(p.other.doc.get(), apple);
    theirs->AddRefSense(cherry->GetID(), secondThere->GetID(), 0);
    theirs->AddRefEntry(durian->GetID(), 0);
    p.Compare();

    // The batch over every row but durian's.
    std::vector<zsCompareItem*> rows;
    for (const auto& item : p.engine->Items())
        if (item.get() != RowOf(*p.engine, "durian"))
            rows.push_back(item.get());
    const zsBatchSummary summary = p.actions->Batch(zsBatchOptions(), rows, {});
    EXPECT_EQ(summary.nAdded, 5);

    zcEntry* cherryHere = p.current.section->FindEntries(L"cherry").front();
    zcEntry* appleHere = p.current.section->FindEntries(L"apple").front();
    auto* refs = static_cast<zcReferences*>(appleHere->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
    ASSERT_NE(refs, nullptr);
    ASSERT_EQ(refs->GetNumRefSenses(cherryHere->GetID()), 1) << "the reference to the cherry the batch added";
    EXPECT_EQ(refs->GetRefSense(cherryHere->GetID(), 0), cherryHere->GetNthChildOfElementType(ELEMID_SENSE, 1));
    EXPECT_FALSE(refs->HasRefEntry(durian->GetID()));
    const std::wstring lost = p.actions->LostRefsMessage();
    EXPECT_NE(lost.find(L"apple: durian"), std::wstring::npos) << zToUTF8(lost);
    // The reference to cherry was unresolved for a while but must not be reported, so what is lost
    // is settled only at the end of the batch.
    EXPECT_EQ(lost.find(L"cherry"), std::wstring::npos) << zToUTF8(lost);
    EXPECT_EQ(Rows(*p.engine), "=aa =ab =ac ~apple =cherry >durian")
        << "apple still lacks its reference to durian";
    // Once this batch has run, the loss reported for the earlier one is no longer listed.
    p.actions->Batch(zsBatchOptions(), {RowOf(*p.engine, "durian")}, {});
    EXPECT_TRUE(p.actions->LostRefs().empty());
}

namespace {
/// The pair of the multi-row Add tests: two other-only entries holding references (apple to a
/// sense of cherry, which comes later in the list, and to durian; eel to durian), a differing pair
/// (bank, whose Add makes a homonym) and durian, which stays unselected. `forward` leaves apple's
/// reference to cherry out (for the comparison with one Add per row, which cannot resolve it).
void MakeAddRowsPair(zsPair& p, bool forward = true)
{
    p.current.Add(L"bank", L"oever");
    p.current.Add(L"fig", L"vijg");
    for (const wchar_t* word : {L"aa", L"ab"})
        p.other.Add(word, L"x");
    zcEntry* apple = p.other.Add(L"apple", L"appel");
    p.other.Add(L"bank", L"zitbank");
    zcEntry* cherry = p.other.Add(L"cherry", L"kers");
    zcNode* second = AddSense(p.other.doc.get(), cherry, L"kriek");
    zcEntry* durian = p.other.Add(L"durian", L"doerian");
    zcEntry* eel = p.other.Add(L"eel", L"aal");
    p.other.Add(L"fig", L"vijg");
    zcReferences* theirs = AddRefs(p.other.doc.get(), apple);
    if (forward)
        theirs->AddRefSense(cherry->GetID(), second->GetID(), 0);
    theirs->AddRefEntry(durian->GetID(), 0);
    AddRefs(p.other.doc.get(), eel)->AddRefEntry(durian->GetID(), 0);
    // Comes last, because Compare hands over the other document and nothing can be added to it
    // through p.other afterwards.
    p.Compare();
}

/// Every row but durian's and fig's, in list order (what the user selected).
std::vector<zsCompareItem*> AddRowsSelection(zsPair& p)
{
    // Six rows: aa, ab, apple, bank, cherry and eel. Bank is a pair, so adding it makes a homonym,
    // while the other five turn into pairs.
    std::vector<zsCompareItem*> rows;
    for (const auto& item : p.engine->Items())
        if (item.get() != RowOf(*p.engine, "durian") && item.get() != RowOf(*p.engine, "fig"))
            rows.push_back(item.get());
    return rows;
}

/// The section as saved would hold it: each entry's XML, homonym number and marks.
std::string SectionState(zcLanguage* section)
{
    std::string out;
    // Goes through the entries in section order, so two sections with the same entries in a
    // different order give different strings.
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* e = section->GetEntry(i);
        out += zToUTF8(e->GenerateXML(true, false, true)) + " hom " + std::to_string(e->GetHomNum()) +
               (e->HasChanged() ? " changed" : "") + (e->IsNew() ? " new" : "") + "\n";
    }
    return out;
}
} // namespace

// Add with several rows selected is one batch: each entry is listed without being selected (the
// panels and the recent entries are not made again per row), the last one is selected once, a
// reference to an entry added later in the same Add leads to it, and the references still lost are
// told in one message.
TEST(MergeActions, AddOfSeveralRowsSelectsTheLastOnceAndReportsOnce)
{
    zsPair p;
    MakeAddRowsPair(p);
    ASSERT_EQ(Rows(*p.engine), ">aa >ab >apple ~bank >cherry >durian >eel =fig");
    // Taken here because making the host may already have notified the view; only the differences
    // from these values belong to AddRows.
    const int selections = p.host->view.selections, recents = p.host->view.recents;
    std::vector<zsCompareItem*> newRows;
    std::vector<int> percents;
    const zsBatchSummary summary = p.actions->AddRows(AddRowsSelection(p), [&](int percent) {
        percents.push_back(percent);
        return true;
    }, &newRows);
    EXPECT_EQ(summary.nAdded, 6);
    EXPECT_EQ(summary.nRefused, 0);
    EXPECT_FALSE(summary.bCancelled);
    // One call before each of the six rows with the whole percentage of the rows done: 1 of 6
    // gives 16, 2 give 33 and 5 give 83. There is no call for 100 after the last row.
    EXPECT_EQ(percents, (std::vector<int>{0, 16, 33, 50, 66, 83}));
    EXPECT_EQ(Rows(*p.engine), "=aa =ab ~apple ~bank [1] <bank [2] =cherry >durian ~eel =fig")
        << "apple and eel lack their references to durian";
    // Only rows that had to be inserted come back, which is the second bank. Rows that became
    // pairs are the ones the caller passed in.
    ASSERT_EQ(newRows.size(), 1u);
    EXPECT_EQ(newRows[0], RowOf(*p.engine, "bank [2]"));
    EXPECT_EQ(p.engine->m_nAdded, 6);

    std::vector<zcEntry*> banks = p.current.section->FindEntries(L"bank");
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(TEs(banks[0]) + " " + std::to_string(banks[0]->GetHomNum()) + ", " + TEs(banks[1]) + " " +
                  std::to_string(banks[1]->GetHomNum()),
              "oever 1, zitbank 2");
    EXPECT_TRUE(banks[0]->HasChanged()) << "its new number is saved with it";
    zcEntry* cherry = p.current.section->FindEntries(L"cherry").front();
    zcEntry* apple = p.current.section->FindEntries(L"apple").front();
    auto* refs = static_cast<zcReferences*>(apple->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
    ASSERT_NE(refs, nullptr);
    ASSERT_EQ(refs->GetNumRefSenses(cherry->GetID()), 1) << "the reference to the cherry added after it";
    EXPECT_EQ(refs->GetRefSense(cherry->GetID(), 0), cherry->GetNthChildOfElementType(ELEMID_SENSE, 1));

    // The views: one selection, of the last entry added, on its row.
    EXPECT_EQ(p.host->view.selections - selections, 1);
    EXPECT_LE(p.host->view.recents - recents, 1);
    ASSERT_NE(p.host->entries->GetSelectedEntry(), nullptr);
    EXPECT_EQ(p.host->entries->GetSelectedEntry()->GetLemmaSignL(), L"eel");
    EXPECT_EQ(p.host->entries->GetModel().GetEntry(p.host->view.selected), p.host->entries->GetSelectedEntry());

    // AddRows changes the section but shows nothing; telling the user is a separate call with its
    // summary. The lost references of apple and eel then come in a single message.
    EXPECT_TRUE(p.host->messages.empty()) << "nothing is told while the rows are added";
    p.actions->ReportAddedRows(summary);
    ASSERT_EQ(p.host->messages.size(), 1u);
    const std::string report = zToUTF8(p.host->messages[0]);
    EXPECT_NE(report.find("apple: durian"), std::string::npos) << report;
    EXPECT_NE(report.find("eel: durian"), std::string::npos) << report;
    EXPECT_EQ(report.find("cherry"), std::string::npos) << report;
}

// Without references leading forward, the batch leaves the section as one Add per row does:
// the same entries, content, homonym numbers and marks (a new entry has nothing to restore).
TEST(MergeActions, AddOfSeveralRowsEndsAsOneAddPerRow)
{
    zsPair batch, single;
    MakeAddRowsPair(batch, false);
    MakeAddRowsPair(single, false);
    batch.actions->AddRows(AddRowsSelection(batch), {});
    // The rows are collected once, before the first Add. They stay valid when adding bank inserts
    // a row, because the engine's list holds its items by pointer.
    for (zsCompareItem* row : AddRowsSelection(single))
        single.actions->Add(row);
    EXPECT_EQ(Rows(*batch.engine), Rows(*single.engine));
    EXPECT_EQ(Counters(*batch.engine), Counters(*single.engine));
    EXPECT_EQ(SectionState(batch.current.section), SectionState(single.current.section));
    EXPECT_EQ(batch.host->entries->GetSelectedEntry()->GetLemmaSignL(),
              single.host->entries->GetSelectedEntry()->GetLemmaSignL());
    EXPECT_EQ(single.host->messages.size(), 2u) << "one Add per row tells each row's lost reference";
    // An empty summary is enough here: the lost references are kept by the actions themselves, so
    // both still come out, in one message instead of two.
    batch.actions->ReportAddedRows({});
    EXPECT_EQ(batch.host->messages.size(), 1u);
}

// A cancel stops before the next row: the rows done stay done (and their references are taken
// over), the last of them is selected, the rest is untouched and a second Add does exactly it.
TEST(MergeActions, AddOfSeveralRowsCancelledKeepsTheRowsDone)
{
    zsPair p;
    MakeAddRowsPair(p);
    const std::vector<zsCompareItem*> rows = AddRowsSelection(p);
    int asked = 0;
    // Answers yes for three rows, so aa, ab and apple are added and the call before bank stops the
    // batch. Together with bank and fig, which were there already, the section then has 5 entries.
    const zsBatchSummary first = p.actions->AddRows(rows, [&](int) { return ++asked <= 3; });
    EXPECT_TRUE(first.bCancelled);
    EXPECT_EQ(first.nAdded, 3);
    EXPECT_EQ(Rows(*p.engine), "=aa =ab ~apple ~bank >cherry >durian >eel =fig");
    EXPECT_EQ(p.current.section->GetNumEntries(), 5);
    ASSERT_NE(p.host->entries->GetSelectedEntry(), nullptr);
    EXPECT_EQ(p.host->entries->GetSelectedEntry()->GetLemmaSignL(), L"apple");
    // apple's reference to the cherry not yet added is left out and reported.
    p.actions->ReportAddedRows(first);
    ASSERT_EQ(p.host->messages.size(), 1u);
    // A reference to cherry would have been resolved in a full run. As the batch stopped before
    // that row, it counts as lost like the one to durian.
    EXPECT_NE(p.host->messages[0].find(L"apple: cherry"), std::wstring::npos) << zToUTF8(p.host->messages[0]);

    std::vector<zsCompareItem*> rest;
    // Bank is left out this time, so no homonym is made and its row keeps the label without a
    // number. Apple and eel both still show a difference, since durian has not been added.
    for (zsCompareItem* row : {RowOf(*p.engine, "cherry"), RowOf(*p.engine, "eel")})
        rest.push_back(row);
    const zsBatchSummary second = p.actions->AddRows(rest, {});
    EXPECT_EQ(second.nAdded, 2);
    EXPECT_EQ(Rows(*p.engine), "=aa =ab ~apple ~bank =cherry >durian ~eel =fig");
    EXPECT_EQ(p.host->entries->GetSelectedEntry()->GetLemmaSignL(), L"eel");
}

// Without the add right nothing changes, and the refusal is told once, not once per row.
TEST(MergeActions, AddOfSeveralRowsWithoutTheRightIsRefusedOnce)
{
    zsPair p;
    MakeAddRowsPair(p);
    zcUserManager* users = p.current.doc->GetUserManager();
    users->SetHashIterations(1000);
    zcUser* user = users->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
    user->RemovePrivilege(PRIVILEGE_ADDENTRIES);
    users->SetEnabled(true);
    users->ForceLogon(user);
    const std::string before = SectionState(p.current.section);
    const zsBatchSummary summary = p.actions->AddRows(AddRowsSelection(p), {});
    EXPECT_EQ(summary.nAdded, 0);
    // The count is 1 although six rows were passed in: the right is a matter of the whole action
    // and is refused once, before any row is touched.
    EXPECT_EQ(summary.nRefused, 1);
    EXPECT_EQ(SectionState(p.current.section), before);
    EXPECT_EQ(Rows(*p.engine), ">aa >ab >apple ~bank >cherry >durian >eel =fig");
    p.actions->ReportAddedRows(summary);
    ASSERT_EQ(p.host->messages.size(), 1u);
    EXPECT_NE(p.host->messages[0].find(L"may not add"), std::wstring::npos);
    users->SetEnabled(false);
}
