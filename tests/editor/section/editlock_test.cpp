// The section window's own changes to the document take its write lock, for the change only: a
// background reader (a server request, an export) holding the read lock never sees half of one.
// Each change runs while a reader thread holds the read lock; it must wait for the reader.
#include "editor/section/sectionentries.h"
#include "editor/section/dtdfix.h"

#include <gtest/gtest.h>

#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"
#include "tests/Shared/editing/lockprobe.h"

namespace
{
struct QuietView : zcSectionEntriesView
{
    size_t rows = 0;
    long selected = -1;
    std::vector<zcEntry*> originals;
    std::vector<zcNode*> referenceEditors;
    void SetRowCount(size_t count) override { rows = count; }
    void RefreshRows(long, long) override {}
    long GetSelectedRow() const override { return selected; }
    void SelectRow(long row) override { selected = row; }
    void EntryAboutToBeModified(zcEntry* entry) override { originals.push_back(entry); }
    void EditReferences(zcNode* refs, const zcEntryMarks*) override { referenceEditors.push_back(refs); }
};

int g_owner;

class SectionEditLock : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        doc->CreatePOSAndLabelLists();
        for (const wchar_t* w : {L"apple", L"bread", L"cloud", L"door", L"fire"})
            Entry(en, w);
        logic = std::make_unique<zcSectionEntries>(doc.get(), en, &g_owner, &view);
        logic->RegisterEventHandlers();
        logic->RebuildLemmaList();
    }
    void TearDown() override
    {
        logic.reset();
        EditingTest::TearDown();
    }
    zcEntry* E(const wchar_t* lemma) { return en->FindEntries(lemma).at(0); }
    // The section's lemma signs with homonym numbers, in section order.
    std::string Order()
    {
        std::string out;
        for (int i = 0; i < en->GetNumEntries(); ++i) {
            zcEntry* e = en->GetEntry(i);
            out += zToUTF8(e->GetLemmaSignL()) + std::to_string(e->GetHomNum()) + " ";
        }
        return out;
    }
    void ExpectWaited(const zsLockProbe& probe, const std::string& before, const char* what)
    {
        EXPECT_TRUE(probe.waitedForReader) << what << ": changed without waiting for the reader";
        EXPECT_EQ(probe.seenByReader, before) << what << ": the reader saw the change";
        EXPECT_NE(probe.after, before) << what << ": nothing changed";
    }

    QuietView view;
    std::unique_ptr<zcSectionEntries> logic;
};

TEST_F(SectionEditLock, GuardedAttributeEditsWaitForTheReader)
{
    zcEntry* cloud = E(L"cloud");
    zcNode* sense = Child(cloud, ELEMID_SENSE);
    zcElement* senseElem = sense->GetElement();
    zcAttribute* pos = senseElem->FindAttributeByName(L"POS");
    zcAttribute* usage = senseElem->FindAttributeByName(L"Usage");
    zcAttribute* incomplete = cloud->GetElement()->FindAttributeByID(ATTRID_ENTRY_INCOMPLETE);
    ASSERT_TRUE(pos && usage && incomplete);
    const int verb = pos->GetList()->GetItemID(1);
    const int slang = usage->GetList()->GetItemID(2);
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::function<std::string()> state;
    };
    const Case cases[] = {
        {"Entry > toggle incomplete", [&] { logic->DoEdit_SetAttributeI(cloud, cloud, incomplete, 1); },
         [&] { return std::to_string(cloud->IsIncomplete()); }},
        {"single list item", [&] { logic->DoEdit_SetSingleListItem(cloud, sense, pos, verb); },
         [&] { return std::to_string(sense->GetAttributeListID(pos)); }},
        {"multi list item added", [&] { logic->DoEdit_SetMultiListItem(cloud, sense, usage, slang, true); },
         [&] { return std::to_string(sense->HasAttributeListID(usage, static_cast<unsigned>(slang))); }},
        {"multi list item removed", [&] { logic->DoEdit_SetMultiListItem(cloud, sense, usage, slang, false); },
         [&] { return std::to_string(sense->HasAttributeListID(usage, static_cast<unsigned>(slang))); }},
    };
    for (const Case& c : cases) {
        const std::string before = c.state();
        ExpectWaited(zProbeWriteLock(doc.get(), c.change, c.state), before, c.what);
        EXPECT_TRUE(cloud->HasChanged()) << c.what;
    }
}

TEST_F(SectionEditLock, HeadwordResortAndHomonymNumbersWaitForTheReader)
{
    // A renamed headword moves to its place and numbers the homonyms it joins.
    zcEntry* door = E(L"door");
    {
        zcDocumentWriteLock lock(doc.get());
        door->SetLemmaSign(L"bread");
    }
    std::string before = Order();
    ExpectWaited(zProbeWriteLock(doc.get(), [&] { logic->LemmaSignHasChanged(door); }, [&] { return Order(); }),
                 before, "headword re-sort");
    EXPECT_EQ(Order(), "apple0 bread1 bread2 cloud0 fire0 ");

    // A new entry numbers its homonyms.
    zcEntry* fire2 = nullptr;
    {
        zcDocumentWriteLock lock(doc.get());
        fire2 = Entry(en, L"fire");
    }
    before = Order();
    ExpectWaited(zProbeWriteLock(doc.get(), [&] { logic->OnInsertNewLemma(fire2); }, [&] { return Order(); }), before,
                 "homonym renumbering of a new entry");
    EXPECT_EQ(Order(), "apple0 bread1 bread2 cloud0 fire1 fire2 ");
}

TEST_F(SectionEditLock, DTDFixLinksWaitForTheReader)
{
    zcDTD* dtd = doc->GetDTD();
    zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
    zcElement* extra = NewElem(L"Extra");
    auto children = [&] {
        std::string out;
        for (unsigned i = 0; i < sense->GetNumChildren(); ++i)
            out += std::to_string(sense->GetChildElement(i)->GetID()) + " ";
        return out;
    };
    std::string before = children();
    ExpectWaited(zProbeWriteLock(doc.get(), [&] { EXPECT_TRUE(zDTDFixAddChildRelation(doc.get(), sense, extra)); },
                                 children),
                 before, "missing child relation");
    EXPECT_NE(sense->FindChildByID(extra->GetID()), nullptr);
    EXPECT_FALSE(zDTDFixAddChildRelation(doc.get(), sense, extra)) << "a relation it has is not added twice";

    ASSERT_GE(sense->GetNumChildren(), 3u);
    const moID first = sense->GetChildElement(0)->GetID();
    const moID second = sense->GetChildElement(1)->GetID();
    const moID third = sense->GetChildElement(2)->GetID();
    before = children();
    ExpectWaited(zProbeWriteLock(doc.get(), [&] { EXPECT_TRUE(zDTDFixMoveChildRelation(doc.get(), sense, 0, 2)); },
                                 children),
                 before, "child element order");
    EXPECT_EQ(sense->GetChildElement(0)->GetID(), second);
    EXPECT_EQ(sense->GetChildElement(1)->GetID(), third);
    EXPECT_EQ(sense->GetChildElement(2)->GetID(), first);
    // Already after it, or out of range: nothing moves.
    before = children();
    EXPECT_FALSE(zDTDFixMoveChildRelation(doc.get(), sense, 2, 1));
    EXPECT_FALSE(zDTDFixMoveChildRelation(doc.get(), sense, 0, static_cast<int>(sense->GetNumChildren())));
    EXPECT_EQ(children(), before);
}

// Every edit asks for the check-out again; the "before" picture is taken at the first one after
// a load or a save only, so that it shows the entry as stored and not as it was one key ago.
TEST_F(SectionEditLock, TheOriginalIsTakenAtTheFirstCheckOutAfterALoadOrSave)
{
    struct Driver : zcCheckoutSource
    {
        bool RequestCheckout(zcNode*, zcCheckout*, zeChangedStatus* status) override
        {
            *status = CHANGEDSTATUS_NONE;
            return true;
        }
    } driver;
    zcCheckoutControllerIO controller(doc.get(), &driver);
    g_CheckoutControllers.Set(doc.get(), &controller);
    logic->SubscribeCheckoutController();
    zcEntry* cloud = E(L"cloud");
    zcEntry* door = E(L"door");
    auto checkOut = [&](zcEntry* e) {
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        EXPECT_TRUE(controller.RequestModify(e, status, true, nullptr, nullptr));
    };
    for (int key = 0; key < 3; ++key)  // three keys typed into cloud
        checkOut(cloud);
    checkOut(door);
    checkOut(cloud);
    EXPECT_EQ(view.originals, (std::vector<zcEntry*>{cloud, door}));
    // Saved: the next edit of each starts from the saved state.
    logic->OnDocumentSaved();
    checkOut(cloud);
    checkOut(cloud);
    EXPECT_TRUE(logic->HandlePendingSave());
    checkOut(cloud);
    checkOut(door);
    EXPECT_EQ(view.originals, (std::vector<zcEntry*>{cloud, door, cloud, door}));
    // A document opened again starts afresh.
    logic.reset();
    QuietView fresh;
    zcSectionEntries reopened(doc.get(), en, &g_owner, &fresh);
    reopened.RegisterEventHandlers();
    checkOut(cloud);
    checkOut(cloud);
    EXPECT_EQ(fresh.originals, (std::vector<zcEntry*>{cloud}));
    reopened.UnregisterEventHandlers();
    g_CheckoutControllers.Remove(doc.get());
}

// A cross-reference container added to an entry opens the cross-reference editor on it; other
// nodes do not.
TEST_F(SectionEditLock, AnAddedReferencesContainerOpensTheReferencesEditor)
{
    zcEntry* cloud = E(L"cloud");
    zcNode* sense = Child(cloud, ELEMID_SENSE);
    zcNode* refs = Child(sense, ELEMID_REFERENCES);
    ASSERT_TRUE(refs->IsKindOfClass(NODE_REFERENCES));
    logic->OnNodeAdded(sense);
    EXPECT_TRUE(view.referenceEditors.empty());
    logic->OnNodeAdded(refs);
    EXPECT_EQ(view.referenceEditors, (std::vector<zcNode*>{refs}));
    EXPECT_TRUE(cloud->HasChanged());
}
} // namespace
