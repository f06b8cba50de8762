// Drops in the entry tree as one guarded edit: rights and check-outs first, texts the move leaves
// side by side joined, both parents renumbered, references following a moved sense, the
// reference cache marked while the entry is rewritten.
#include "editor/entry/treedrop.h"

#include "Shared/editing/editgate.h"
#include "editor/entry/nodeedit.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
/// Records the nodes the windows are told of before they go.
struct LeavingViews : zcNodeEditViews
{
    std::vector<std::pair<zcNode*, zcNode*>> leaving;
    void NodeLeaving(zcNode* node, zcNode* next) override { leaving.emplace_back(node, next); }
};

class TreeDrop : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        doc->SetupDefaultAutonumbering();
        number = doc->GetDTD()->GetElementByID(ELEMID_SENSE)->FindAttributeByName(L"Number");
        ASSERT_NE(number, nullptr);
    }
    zsDropOutcome Drop(zcNode* source, zcNode* target) { return zDropDraggedNode(source, target, false, nullptr, &views); }
    std::vector<int> Numbers(zcNode* parent)
    {
        std::vector<int> out;
        for (int i = 0; i < parent->GetNumChildren(); ++i)
            if (parent->GetChild(i)->GetElementTypeID() == ELEMID_SENSE)
                out.push_back(parent->GetChild(i)->GetAttributeI(number));
        return out;
    }
    static std::vector<std::wstring> Texts(zcNode* parent)
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < parent->GetNumChildren(); ++i)
            if (parent->GetChild(i)->IsClass(NODE_TEXTNODE))
                out.push_back(static_cast<zcText*>(parent->GetChild(i))->GetText());
        return out;
    }
    zcAttribute* number = nullptr;
    LeavingViews views;
};

TEST_F(TreeDrop, DropsFollowThePlacementRulesAndRenumberBothParents)
{
    zcEntry* e = Entry(en, L"bank");
    zcNode* s1 = Child(e, ELEMID_SENSE);
    zcNode* s2 = Child(e, ELEMID_SENSE);
    zcNode* s3 = Child(e, ELEMID_SENSE);
    zcNode* ex = Child(s2, ELEMID_EXAMPLE);
    zcNode* te = Child(s2, ELEMID_TE);
    zcNode* sub = Child(e, ELEMID_SUBENTRY);
    zcNode* subSense = Child(sub, ELEMID_SENSE);
    CalculateAutoNumbering(e);
    CalculateAutoNumbering(sub);
    ASSERT_EQ(Numbers(e), (std::vector<int>{1, 2, 3}));
    struct Case
    {
        const char* what;
        zcNode *source, *target;
        bool moved;
        zcNode* parent;  // where the source is afterwards
        int index;
        std::vector<int> entryNumbers, subNumbers;
    };
    // Run in order: each case starts where the one before left the entry.
    const Case cases[] = {
        {"a sense onto another sense: just before it, the entry renumbered", s3, s1, true, e, 0, {1, 2, 3}, {1}},
        {"onto its own descendant: nothing", s2, ex, false, e, 2, {1, 2, 3}, {1}},
        {"an example onto a sense that may hold it: its last child", ex, s3, true, s3, 0, {1, 2, 3}, {1}},
        {"a translation onto that sense: before its example, as the structure orders them", te, s3, true, s3, 0,
         {1, 2, 3}, {1}},
        {"a sense onto the sub-entry's sense: into the sub-entry, both parents renumbered", s1, subSense, true, sub, 0,
         {1, 2}, {1, 2}},
        {"a sense onto a sub-entry: appended there", s2, sub, true, sub, 2, {1}, {1, 2, 3}},
        {"the sub-entry's sense back onto the entry: after its last sense, before the sub-entry", subSense, e, true,
         e, 1, {1, 2}, {1, 2}},
        {"a sense onto its own entry: after the entry's last sense", s3, e, true, e, 1, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        const zsDropOutcome out = Drop(c.source, c.target);
        EXPECT_EQ(out.bMoved, c.moved) << c.what;
        EXPECT_FALSE(out.bRefused) << c.what;
        EXPECT_EQ(c.source->GetParent(), c.parent) << c.what;
        EXPECT_EQ(c.parent->FindIndex(c.source), c.index) << c.what;
        EXPECT_EQ(Numbers(e), c.entryNumbers) << c.what;
        EXPECT_EQ(Numbers(sub), c.subNumbers) << c.what;
        if (c.moved) {
            EXPECT_TRUE(e->HasChanged()) << c.what;
        }
    }
}

TEST_F(TreeDrop, TextsTheMoveLeavesSideBySideAreJoinedAndTheWindowsHearOfEachBeforeItGoes)
{
    zcEntry* e = Entry(en, L"bank");
    zcNode* sense = Child(e, ELEMID_SENSE);
    zcNode* te1 = Child(sense, ELEMID_TE);
    zcNode* x = Text(te1, L"x");
    zcNode* y = Text(te1, L"y");
    zcNode* te2 = Child(sense, ELEMID_TE);
    zcNode* p = Text(te2, L"p");
    zcNode* q = Text(te2, L"q");
    zcNode* r = Text(te2, L"r");
    // x and y were built side by side; q dropped onto y lands between them: the three are one,
    // the dragged text keeping it; p and r, side by side once q left, are one too.
    int removed = 0;
    Evt_NodeRemoved.AddHandler(&removed, zEventFunction([&removed](zcEvent*, void*, void*) { ++removed; }));
    const zsDropOutcome out = Drop(q, y);
    Evt_NodeRemoved.RemoveHandler(&removed);
    ASSERT_TRUE(out.bMoved);
    EXPECT_EQ(Texts(te1), (std::vector<std::wstring>{L"xqy"}));
    EXPECT_EQ(te1->GetChild(0), q);
    EXPECT_EQ(out.pSelect, q);
    EXPECT_EQ(Texts(te2), (std::vector<std::wstring>{L"pr"}));
    EXPECT_EQ(te2->GetChild(0), p);
    EXPECT_EQ(out.nJoined, 3);
    EXPECT_EQ(removed, 3) << "every freed text went through the announced delete path";
    ASSERT_EQ(views.leaving.size(), 3u);
    EXPECT_EQ(views.leaving[0], std::make_pair(x, q));
    EXPECT_EQ(views.leaving[1], std::make_pair(y, q));
    EXPECT_EQ(views.leaving[2], std::make_pair(r, p));
    EXPECT_TRUE(e->HasChanged());
    // A text dropped onto the only text of another translation: one text, the dragged one first.
    zcNode* te3 = Child(sense, ELEMID_TE);
    Text(te3, L"z");
    EXPECT_TRUE(Drop(p, te3->GetChild(0)).bMoved);
    EXPECT_EQ(Texts(te3), (std::vector<std::wstring>{L"prz"}));
    EXPECT_EQ(te2->GetNumChildren(), 0);
}

TEST_F(TreeDrop, AReferencedSenseMovedIntoAnotherEntryTakesItsReferencesAlong)
{
    zcEntry* e = Entry(en, L"bank");
    zcNode* sub = Child(e, ELEMID_SUBENTRY);
    static_cast<zcEntry*>(sub)->SetLemmaSign(L"bank account");
    zcNode* sense = Child(sub, ELEMID_SENSE);
    zcEntry* other = Entry(en, L"money");
    auto* refs = static_cast<zcReferences*>(Child(other, ELEMID_REFERENCES));
    refs->AddRefSense(sub->GetID(), sense->GetID(), 0);
    en->m_bRebuildRefCache = false;
    const zsDropOutcome out = Drop(sense, e);
    ASSERT_TRUE(out.bMoved);
    EXPECT_EQ(sense->GetParent(), e);
    // The reference now names the entry the sense lies in.
    ASSERT_EQ(refs->GetNumRefEntries(), 1);
    EXPECT_EQ(refs->GetRefEntryID(0), e->GetID());
    EXPECT_TRUE(refs->HasRefSense(e->GetID(), sense->GetID()));
    EXPECT_FALSE(refs->HasRefEntry(sub->GetID()));
    EXPECT_TRUE(other->HasChanged()) << "the referring entry changed and is saved with the drop";
    EXPECT_NE(std::find(out.aChanged.begin(), out.aChanged.end(), other), out.aChanged.end());
    EXPECT_TRUE(en->m_bRebuildRefCache);
}

TEST_F(TreeDrop, ARefusedCheckOutOrMissingRightsMoveNothing)
{
    UseDriver(true);
    zcEntry* e = Entry(en, L"bank");
    zcNode* s1 = Child(e, ELEMID_SENSE);
    zcNode* s2 = Child(e, ELEMID_SENSE);
    zcNode* sub = Child(e, ELEMID_SUBENTRY);
    zcNode* subSense = Child(sub, ELEMID_SENSE);
    zcEntry* other = Entry(en, L"money");
    auto* refs = static_cast<zcReferences*>(Child(other, ELEMID_REFERENCES));
    refs->AddRefSense(sub->GetID(), subSense->GetID(), 0);
    // The source's entry refused.
    gate.refused = {e};
    zsDropOutcome out = Drop(s2, s1);
    EXPECT_TRUE(out.bRefused);
    EXPECT_EQ(out.eStatus, CHANGEDSTATUS_CHANGEDELSEWHERE);
    EXPECT_EQ(e->FindIndex(s2), 1);
    // An entry whose reference would follow the moved sense refused: nothing moves either.
    gate.refused = {other};
    out = Drop(subSense, e);
    EXPECT_TRUE(out.bRefused);
    EXPECT_EQ(out.pRefusedEntry, other);
    EXPECT_EQ(subSense->GetParent(), sub);
    EXPECT_TRUE(refs->HasRefEntry(sub->GetID()));
    gate.refused.clear();
    // Without the right to edit entries (the reader's closed gate) nothing is asked or moved.
    zSetEditGateClosed(true);
    const int asked = gate.requests;
    out = Drop(s2, s1);
    zSetEditGateClosed(false);
    EXPECT_TRUE(out.bRefused);
    EXPECT_EQ(gate.requests, asked);
    EXPECT_EQ(e->FindIndex(s2), 1);
    EXPECT_TRUE(Drop(subSense, e).bMoved);
}

TEST_F(TreeDrop, TheTrackingHelperMarksTheCacheForADeletedReferencesNodeOrAnUnfinishedDrop)
{
    zcEntry* e = Entry(en, L"bank");
    zcNode* sense = Child(e, ELEMID_SENSE);
    auto* refs = static_cast<zcReferences*>(Child(sense, ELEMID_REFERENCES));
    zcEntry* elsewhere = Entry(en, L"money");
    zcNode* otherSense = Child(elsewhere, ELEMID_SENSE);
    {
        zcRefCacheChangeTrackingHelper helper(doc.get(), en, e);
        helper.Commit();
        en->m_bRebuildRefCache = false;
        // A node of another entry is none of its business.
        helper.OnNodeDeleteFromDoc(otherSense);
        EXPECT_FALSE(en->m_bRebuildRefCache);
        helper.OnNodeDeleteFromDoc(refs);
        EXPECT_TRUE(en->m_bRebuildRefCache);
    }
    en->m_bRebuildRefCache = false;
    {
        zcRefCacheChangeTrackingHelper helper(doc.get(), en, e);
    }
    EXPECT_TRUE(en->m_bRebuildRefCache) << "a drop that never finished leaves the cache to be rebuilt";
    en->m_bRebuildRefCache = false;
    {
        zcRefCacheChangeTrackingHelper helper(doc.get(), en, e);
        helper.Commit();
    }
    EXPECT_FALSE(en->m_bRebuildRefCache);
}
}  // namespace
