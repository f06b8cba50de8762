#include "Shared/stresstest/consistency.h"

#include <gtest/gtest.h>

#include "Shared/testdata/fixture.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/io/io.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

#include <set>

namespace
{

bool Mentions(const zsConsistencyReport& report, const std::string& text)
{
    for (const std::string& line : report.aFailures)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::string All(const zsConsistencyReport& report)
{
    std::string s;
    for (const std::string& line : report.aFailures)
        s += line + "\n";
    return s;
}

struct StressConsistency : ::testing::Test
{
    zcDocument doc;
    zcEntrySnapshot snapshot;
    void SetUp() override
    {
        zBuildFixtureDictionary(doc, 300, 7);
        snapshot.Take(&doc);
    }
    zcLanguage* Section() { return doc.GetDictionary()->GetLanguage(0); }
    // An entry of the first section that has no references node yet.
    zcEntry* EntryWithoutReferences()
    {
        for (int i = 0; i < Section()->GetNumEntries(); ++i) {
            zcEntry* e = Section()->GetEntry(i);
            std::vector<zcNode*> refs;
            e->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
            if (refs.empty())
                return e;
        }
        return nullptr;
    }
    zsConsistencyReport Check()
    {
        zsConsistencyReport report;
        zCheckDocumentConsistency(&doc, &snapshot, report);
        return report;
    }
};

}  // namespace

TEST_F(StressConsistency, TheFixtureDocumentPassesEveryCheck)
{
    const zsConsistencyReport report = Check();
    EXPECT_TRUE(report.Ok()) << All(report);
    EXPECT_EQ(snapshot.Size(), static_cast<size_t>(Section()->GetNumEntries() +
                                                   doc.GetDictionary()->GetLanguage(1)->GetNumEntries()));
}

TEST_F(StressConsistency, AnEditThatMarksTheEntryAndKeepsTheCachePasses)
{
    zcEntry* e = EntryWithoutReferences();
    ASSERT_NE(e, nullptr);
    zcNode* refs = doc.AllocateElementByID(ELEMID_REFERENCES);
    e->AddChildOrdered(refs);
    static_cast<zcReferences*>(refs)->AddRefEntry(Section()->GetEntry(0), 0);
    e->SetChanged(true, false);
    const zsConsistencyReport report = Check();
    EXPECT_TRUE(report.Ok()) << All(report);
}

// An edit path that adds a references node but drops the section's reference-cache update.
TEST_F(StressConsistency, ADroppedReferenceCacheUpdateIsCaughtAndRepairedOnce)
{
    Section()->RebuildRefCache(true);
    zcEntry* e = EntryWithoutReferences();
    ASSERT_NE(e, nullptr);
    zcNode* refs = doc.AllocateElementByID(ELEMID_REFERENCES);
    e->AddChildOrdered(refs);
    static_cast<zcReferences*>(refs)->AddRefEntry(Section()->GetEntry(0), 0);
    e->SetChanged(true, false);
    Section()->m_bRebuildRefCache = false;  // the dropped update

    zsConsistencyReport first = Check();
    EXPECT_TRUE(Mentions(first, "REFCACHECHECKFAIL: section 0: 0 in cache but not in tree, 1 in tree but not in cache"))
        << All(first);
    EXPECT_EQ(first.aFailures.size(), 1u) << All(first);

    const zsConsistencyReport second = Check();
    EXPECT_TRUE(second.Ok()) << All(second);
}

TEST_F(StressConsistency, AReferenceToADeletedEntryIsReported)
{
    zcEntry* referrer = EntryWithoutReferences();
    zcEntry* target = Section()->GetEntry(Section()->GetNumEntries() - 1);
    ASSERT_NE(referrer, target);
    zcNode* refs = doc.AllocateElementByID(ELEMID_REFERENCES);
    referrer->AddChildOrdered(refs);
    static_cast<zcReferences*>(refs)->AddRefEntry(target, 0);
    referrer->SetChanged(true, false);
    const moID targetID = target->GetID();
    doc.DeleteTreeFromDoc(target);
    doc.DeleteTreeFromMem(target);

    const zsConsistencyReport report = Check();
    EXPECT_TRUE(Mentions(report, "names entry " + std::to_string(targetID) + ", which does not exist")) << All(report);
}

TEST_F(StressConsistency, AnUnmarkedChangeAndAnUnsortedLemmaSignAreReported)
{
    // Homonym numbers written directly (no re-sort, nothing marked) put a pair out of order in a
    // section that still counts as sorted.
    zcEntry* first = Section()->GetEntry(0);
    zcEntry* second = Section()->GetEntry(1);
    second->SetLemmaSign(first->GetLemmaSign());
    ASSERT_TRUE(Section()->IsSorted());
    first->SetHomNum(2);
    second->SetHomNum(1);
    EXPECT_TRUE(Mentions(Check(), "SORTORDER: section 0: entry 0")) << All(Check());
    Section()->ResortEntries(false, false, false);
    for (zcEntry* pair : {first, second})
        pair->SetChanged(true, false);

    zcEntry* e = Section()->GetEntry(2);
    e->SetLemmaSign(L"\u05ea\u05ea\u05ea zzz");  // text only: neither re-sorted nor marked
    zsConsistencyReport report = Check();
    EXPECT_TRUE(Mentions(report, "CHANGEDFLAG: entry " + std::to_string(e->GetID()))) << All(report);

    // The editor's way: re-sort, renumber, mark.
    std::vector<zcEntry*> affected;
    Section()->OnLemmaSignChanged(e, affected, true);
    for (zcEntry* a : affected)
        a->SetChanged(true, false);
    e->SetChanged(true, false);
    report = Check();
    EXPECT_TRUE(report.Ok()) << All(report);
}

TEST_F(StressConsistency, HomonymNumbersOutOfStepAreReported)
{
    zcEntry* lone = nullptr;
    for (int i = 0; i < Section()->GetNumEntries() && !lone; ++i) {
        zcEntry* e = Section()->GetEntry(i);
        if (e->HasHomNumAttribute() && Section()->GetNumExactHomonyms(e) == 1)
            lone = e;
    }
    ASSERT_NE(lone, nullptr);
    lone->SetHomNum(3);
    lone->SetChanged(true, false);
    zsConsistencyReport report;
    zCheckHomonymNumbers(&doc, report);
    EXPECT_TRUE(Mentions(report, "has 1 entries numbered 3")) << All(report);
}

// A save clears the flags of what it wrote, a restore from the file puts the saved content back
// unmarked: neither is an unmarked change. A change after them without the mark is.
TEST_F(StressConsistency, ClearedFlagsAfterASaveOrARestoreAreNoFault)
{
    zcEntry* e = Section()->GetEntry(3);
    e->SetIncomplete(!e->IsIncomplete());
    e->SetChanged(true, false);
    EXPECT_TRUE(Check().Ok());
    e->ClearEditedFlags();  // saved
    EXPECT_TRUE(Check().Ok());

    e->SetIncomplete(!e->IsIncomplete());
    e->SetChanged(true, false);
    EXPECT_TRUE(Check().Ok());
    e->SetIncomplete(!e->IsIncomplete());  // restored from the file: back as saved, unmarked
    e->ClearEditedFlags();
    EXPECT_TRUE(Check().Ok());

    e->SetIncomplete(!e->IsIncomplete());  // an edit that forgets the mark
    const zsConsistencyReport report = Check();
    EXPECT_TRUE(Mentions(report, "CHANGEDFLAG: entry " + std::to_string(e->GetID()))) << All(report);
    EXPECT_TRUE(Mentions(report, "changed but is not marked changed")) << All(report);
}

namespace
{

// A checker that looks at the whole document only when asked: every check below is one made
// after an action on what that action could have changed.
struct StressIncremental : StressConsistency
{
    zcStressChecker checker;
    void SetUp() override
    {
        StressConsistency::SetUp();
        checker.Begin(&doc, 1000000);
    }
    zsConsistencyReport After(bool full = false)
    {
        zsConsistencyReport report;
        checker.Check(full, report);
        return report;
    }
    // An entry of the first section and the entry of that section its references name.
    std::pair<zcEntry*, zcEntry*> ReferrerAndTarget()
    {
        for (int i = 0; i < Section()->GetNumEntries(); ++i) {
            zcEntry* e = Section()->GetEntry(i);
            std::vector<zcNode*> refs;
            e->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
            for (zcNode* r : refs)
                for (int j = 0; j < static_cast<zcReferences*>(r)->GetNumRefEntries(); ++j)
                    if (zcEntry* t = static_cast<zcReferences*>(r)->GetRefEntry(j); t && t != e && t->GetParent() == Section())
                        return {e, t};
        }
        return {nullptr, nullptr};
    }
};

}  // namespace

// The action deletes an entry and leaves the references of another entry naming it: the check
// after the action looks at the deleted entry's referrers too and stops the run, although the
// action never touched the referrer.
TEST_F(StressIncremental, ADanglingReferenceInAReferrerOfTheChangedEntryIsCaught)
{
    auto [referrer, target] = ReferrerAndTarget();
    ASSERT_NE(referrer, nullptr);
    const moID targetID = target->GetID();
    doc.DeleteTreeFromDoc(target);  // the referrer's references are left as they were

    const zsConsistencyReport report = After();
    EXPECT_FALSE(checker.LastWasFull());
    EXPECT_LT(checker.LastChecked(), 10u);
    EXPECT_TRUE(Mentions(report, "names entry " + std::to_string(targetID) + ", which does not exist")) << All(report);
}

// An entry moved out of its section leaves its homonym alone with the number 1; the group it left
// is checked although no entry of it was touched.
TEST_F(StressIncremental, AHomonymLeftAloneByAnEntryThatLeftIsCaught)
{
    zcEntry* first = Section()->GetEntry(10);
    zcEntry* second = Section()->GetEntry(11);
    std::vector<zcEntry*> affected;
    second->SetLemmaSign(first->GetLemmaSign());
    Section()->OnLemmaSignChanged(second, affected, true);
    for (zcEntry* a : affected)
        a->SetChanged(true, false);
    EXPECT_TRUE(After().Ok());
    ASSERT_EQ(first->GetHomNum() + second->GetHomNum(), 3);

    zcEntry* leaving = first->GetHomNum() == 2 ? first : second;
    Section()->RemoveLemma(leaving);  // taken out, the other not renumbered
    const zsConsistencyReport report = After();
    EXPECT_TRUE(Mentions(report, "has 1 entries numbered 1")) << All(report);
    doc.DeleteTreeFromMem(leaving);
}

// A change announced but not marked is caught at once; one neither announced nor marked waits for
// the whole check, which the checker makes every so many actions and when asked.
TEST_F(StressIncremental, AnAnnouncedUnmarkedChangeIsCaughtAndAHiddenOneByTheWholeCheck)
{
    zcEntry* announced = Section()->GetEntry(20);
    announced->SetIncomplete(!announced->IsIncomplete());
    zNodeModified(&doc, announced, false, false);
    zsConsistencyReport report = After();
    EXPECT_TRUE(Mentions(report, "CHANGEDFLAG: entry " + std::to_string(announced->GetID()))) << All(report);

    zcEntry* hidden = Section()->GetEntry(30);
    hidden->SetIncomplete(!hidden->IsIncomplete());
    EXPECT_TRUE(After().Ok());
    report = After(true);
    EXPECT_TRUE(checker.LastWasFull());
    EXPECT_TRUE(Mentions(report, "CHANGEDFLAG: entry " + std::to_string(hidden->GetID()))) << All(report);
}

// Marked and saved within one action, an entry holds what was saved: no fault, then or at the
// whole check; a later change that forgets the mark is one.
TEST_F(StressIncremental, AnEntryMarkedAndSavedWithinOneActionIsNoFault)
{
    zcEntry* e = Section()->GetEntry(40);
    e->SetIncomplete(!e->IsIncomplete());
    e->SetChanged(true, false);
    e->ClearEditedFlags();  // the save
    EXPECT_TRUE(After().Ok());
    EXPECT_TRUE(After(true).Ok());

    e->SetIncomplete(!e->IsIncomplete());
    checker.Touch(e);
    const zsConsistencyReport report = After();
    EXPECT_TRUE(Mentions(report, "changed but is not marked changed")) << All(report);
}

// A node of an entry that lost its ID (or the entry itself) is named, by the whole check and by
// the check after the action that touched the entry; with its ID back, both pass again.
TEST_F(StressIncremental, ANodeWithoutAnIDIsNamedByTheWholeCheckAndAfterTheAction)
{
    zcEntry* entry = Section()->GetEntry(50);
    std::vector<zcNode*> nodes;
    entry->GetAllDescendants(nodes);
    zcNode* inner = nullptr;
    for (zcNode* n : nodes)
        if (n != entry && n->GetElement() && n->GetID())
            inner = n;
    ASSERT_NE(inner, nullptr);
    const std::string lemma = "\"" + zToUTF8(entry->GetLemmaSign()) + "\"";
    const struct
    {
        zcNode* node;
        bool full;
    } cases[] = {{inner, false}, {inner, true}, {entry, false}, {entry, true}};
    for (const auto& c : cases) {
        const moID id = c.node->GetID();
        const moID entryID = entry->GetID();
        c.node->SetID(0);
        checker.Touch(entry);
        const zsConsistencyReport report = After(c.full);
        const std::string named = c.node == entry ? "entry " + lemma + " has no ID"
                                                  : std::string("node ") + zToUTF8(c.node->GetElement()->GetName()) +
                                                        " of entry " + std::to_string(entryID) + " " + lemma + " has no ID";
        EXPECT_TRUE(Mentions(report, named)) << (c.full ? "whole: " : "after: ") << named << "\n" << All(report);
        c.node->SetID(id);
        checker.Begin(&doc, 1000000);
        EXPECT_TRUE(After(true).Ok());
    }
}

namespace
{
// A data source that reads entries lazily: the listed entries are not read yet.
struct LazySource : zcIO
{
    std::set<uint32_t> unread;
    bool IsNodeLoaded(uint32_t id) override { return unread.count(id) == 0; }
};
// The document and its source as the application's current ones, for as long as it lives.
struct CurrentSource
{
    CurrentSource(zcDocument* doc, zcIO* io)
    {
        zApp()->AppSetDoc(doc);
        zApp()->AppSetIO(io);
    }
    ~CurrentSource()
    {
        zApp()->AppSetIO(nullptr);
        zApp()->AppSetDoc(nullptr);
    }
};
}  // namespace

// On a database document an entry is read when it is first shown: its content arriving from the
// data source is no unmarked change, by the check after the action or by the whole check; a
// change to it afterwards that forgets the mark is one.
TEST_F(StressIncremental, AnEntryReadFromItsDataSourceIsNoUnmarkedChange)
{
    for (bool full : {false, true}) {
        zcEntry* e = Section()->GetEntry(full ? 61 : 60);
        LazySource source;
        source.unread.insert(e->GetID());
        const CurrentSource current(&doc, &source);
        checker.Begin(&doc, 1000000);
        // The read fills the entry (here: its incomplete mark) and the source knows it read.
        e->SetIncomplete(!e->IsIncomplete());
        source.unread.clear();
        checker.Touch(e);
        zsConsistencyReport report = After(full);
        EXPECT_TRUE(report.Ok()) << (full ? "whole: " : "after: ") << All(report);

        e->SetIncomplete(!e->IsIncomplete());
        checker.Touch(e);
        report = After(full);
        EXPECT_TRUE(Mentions(report, "changed but is not marked changed")) << All(report);
        checker.End();
    }
}
