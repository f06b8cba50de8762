// The edit-event queue: which event runs at which tick (coalescing per node, one event per tick,
// events behind the due one not counted down), what an edit does to the document, and the edits
// that are dropped (cleared queue, node of another document, deleted node, unparsable text).
#include "Shared/editqueue/editqueue.h"
#include "Shared/editqueue/parseback.h"

#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/runtime/coreevents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A document with one entry holding two senses, each with a definition.
struct EditDoc
{
    // Only the document is owned here; the pointers below lead into its tree and become invalid
    // once a node is deleted or the document goes.
    std::unique_ptr<zcDocument> doc{new zcDocument};
    zcDictionary* dict = nullptr;
    zcEntry* entry = nullptr;
    zcNode* senseA = nullptr;
    zcNode* senseB = nullptr;

    // The DTD comes first because nodes are allocated by element ID, and the dictionary must be
    // created before it has a language to insert the entry into.
    EditDoc()
    {
        doc->CreateDoc(L"Zedra");
        doc->CreateDefaultZedraDTD();
        doc->SetupDefaultSorting();
        dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
        doc->SetDictionary(dict);
        dict->Create(L"Edit", L"English", 0, L"French", 0, L"", L"tests");
        entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        entry->SetLemmaSign(L"run");
        dict->GetLanguage(0)->InsertEntry(entry);
        senseA = doc->AllocateElementByID(ELEMID_SENSE);
        entry->AddChildOrdered(senseA);
        senseB = doc->AllocateElementByID(ELEMID_SENSE);
        entry->AddChildOrdered(senseB);
    }

    // The event names the top-level entry even when the node lies inside a sub-entry.
    zsEditEvent Event(zcNode* node, const std::wstring& text) const
    {
        zsEditEvent e;
        e.m_pDoc = doc.get();
        e.m_pNode = node;
        e.m_pEntry = entry;
        e.m_sText = text;
        return e;
    }
};

// What the queue carried out, by node (A or B) and text, seen through the node-modified event.
struct Recorder
{
    EditDoc& d;
    std::vector<std::string> done;
    // The handler is registered under this object's address and captures it, so the destructor has
    // to remove it. It compares against the current sense pointers of the EditDoc each time it is
    // called.
    explicit Recorder(EditDoc& doc) : d(doc)
    {
        Evt_NodeModified.AddHandler(this, [this](zcEvent*, void* a, void*) {
            if (a == d.senseA || a == d.senseB)
                done.push_back(std::string(a == d.senseA ? "A:" : "B:") +
                               std::to_string(static_cast<zcNode*>(a)->GetNumChildren()));
        });
    }
    ~Recorder() { Evt_NodeModified.RemoveHandler(this); }
    // zNodeModified announces the node before the parse too; keep one line per edit.
    std::vector<std::string> Edits() const
    {
        std::vector<std::string> out;
        // The odd positions hold the announcements made after the parse. For example A:0, A:1,
        // B:0, B:2 becomes A:1, B:2.
        for (size_t i = 1; i < done.size(); i += 2)
            out.push_back(done[i]);
        return out;
    }
};

// The number of definitions serves as a fingerprint: after the parse, a node's child count tells
// which text was carried out. Defs(2) gives two sibling definitions with the texts d0 and d1.
std::wstring Defs(int n)
{
    std::wstring xml;
    for (int i = 0; i < n; ++i)
        xml += L"<Definition>d" + std::to_wstring(i) + L"</Definition>";
    return xml;
}

// The queue is global and its events hold raw pointers, so it is emptied on both sides of each
// test; a leftover event would point into a destroyed document.
class EditQueue : public testing::Test
{
protected:
    void SetUp() override { zClearEditEvents(); }
    void TearDown() override { zClearEditEvents(); }
};

TEST_F(EditQueue, TicksCarryOutEveryDueEvent)
{
    // Each step: events added (node, number of definitions, delay), then one 100 ms tick and
    // the edits done by then ("A:n" = node A now has n children).
    struct Add
    {
        char node;
        int defs;
        int delay;
    };
    struct Step
    {
        std::vector<Add> adds;
        // This list is cumulative, since the recorder is not reset between the steps of a case.
        std::vector<std::string> doneAfterTick;
        size_t queued;
    };
    // The cases show when a tick of 100 carries out an event: when less than 100 of its delay is
    // left. 20 and 60 run at once, while 100 has to wait for the next tick; 150 has 50 left after
    // the first and runs at the second. One tick can carry out several events.
    const struct
    {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"delay 100 runs at the second tick, 20 and 60 at the first",
         {{{{'A', 1, 100}}, {}, 1}, {{}, {"A:1"}, 0}, {{{'B', 2, 20}}, {"A:1", "B:2"}, 0},
          {{{'A', 3, 60}}, {"A:1", "B:2", "A:3"}, 0}}},
        {"three keystrokes on one node leave one event with the last text",
         {{{{'A', 1, 100}, {'A', 2, 100}, {'A', 3, 100}}, {}, 1}, {{}, {"A:3"}, 0}}},
        {"a later keystroke restarts the delay",
         {{{{'A', 1, 100}}, {}, 1}, {{{'A', 2, 100}}, {}, 1}, {{}, {"A:2"}, 0}}},
        {"A (100) then B (20): B first, A at the next tick",
         {{{{'A', 1, 100}, {'B', 2, 20}}, {"B:2"}, 1}, {{}, {"B:2", "A:1"}, 0}}},
        {"two events of delay 20: both at the first tick, in queue order",
         {{{{'A', 1, 20}, {'B', 2, 20}}, {"A:1", "B:2"}, 0}}},
        {"a replaced event keeps its place before a newer node's event",
         {{{{'A', 1, 20}, {'B', 2, 20}, {'A', 4, 20}}, {"A:4", "B:2"}, 0}}},
        {"a due event behind one still waiting runs, the waiting one later",
         {{{{'A', 1, 150}, {'B', 2, 20}}, {"B:2"}, 1}, {{}, {"B:2", "A:1"}, 0}}},
    };
    for (const auto& c : cases) {
        EditDoc d;
        // Declared after the document, so it is destroyed first and its handler is gone before the
        // nodes are.
        Recorder rec(d);
        // The document of the previous case is already destroyed, so nothing queued for it may
        // survive into this one.
        zClearEditEvents();
        for (const Step& s : c.steps) {
            for (const Add& a : s.adds)
                g_EditController.AddEditEvent(d.Event(a.node == 'A' ? d.senseA : d.senseB, Defs(a.defs)), a.delay);
            zProcessEditEvents(100);
            EXPECT_EQ(rec.Edits(), s.doneAfterTick) << c.what;
            EXPECT_EQ(g_EditController.GetEvents().size(), s.queued) << c.what;
        }
    }
}

TEST_F(EditQueue, AnEditParsesTheTextAndMarksEntryAndDocument)
{
    EditDoc d;
    ASSERT_FALSE(d.doc->IsDirty() && d.entry->HasChanged());
    g_EditController.AddEditEvent(d.Event(d.senseA, L"<Definition>to move fast</Definition>"), 20);
    zProcessEditEvents(100);
    ASSERT_EQ(d.senseA->GetNumChildren(), 1);
    EXPECT_EQ(d.senseA->GetChild(0)->GenerateXMLChildren(false), L"to move fast");
    EXPECT_TRUE(d.entry->HasChanged());
    EXPECT_TRUE(d.doc->IsDirty());
}

TEST_F(EditQueue, AnEditInsideASubEntryMarksItsTopLevelEntryToo)
{
    // Save writes the top-level entries marked changed: marking the sub-entry alone loses the edit.
    EditDoc d;
    auto* sub = static_cast<zcEntry*>(d.doc->AllocateElementByID(ELEMID_SUBENTRY));
    d.senseA->AddChildOrdered(sub);
    zcNode* subSense = d.doc->AllocateElementByID(ELEMID_SENSE);
    sub->AddChildOrdered(subSense);
    // Both flags are reset after the tree is built, so that what is seen below comes from the edit
    // alone.
    d.entry->SetChanged(false, false);
    sub->SetChanged(false, false);
    // Without the second argument the nearest entry is found, here the sub-entry; with true the
    // search goes on to the top-level one.
    ASSERT_EQ(zGetNodeEntry(subSense), sub);
    ASSERT_EQ(zGetNodeEntry(subSense, true), d.entry);
    g_EditController.AddEditEvent(d.Event(subSense, L"<Definition>a short run</Definition>"), 20);
    zProcessEditEvents(100);
    ASSERT_EQ(subSense->GetNumChildren(), 1);
    EXPECT_TRUE(sub->HasChanged());
    EXPECT_TRUE(d.entry->HasChanged());
}

TEST_F(EditQueue, SingleLineTextKeepsLineBreaksAsMarkup)
{
    EditDoc d;
    zcNode* def = d.doc->AllocateElementByID(ELEMID_DEFINITION);
    d.senseA->AddChildOrdered(def);
    zsEditEvent e = d.Event(def, L"one\r\ntwo");
    e.m_bSingleLine = true;
    g_EditController.AddEditEvent(e, 20);
    zProcessEditEvents(100);
    // The carriage return and line feed together become a single %n, not one for each character.
    EXPECT_EQ(def->GenerateXMLChildren(false), L"one%ntwo");
}

TEST_F(EditQueue, ClearedEventsAreNeverCarriedOut)
{
    EditDoc d;
    g_EditController.AddEditEvent(d.Event(d.senseA, Defs(2)), 20);
    g_EditController.AddEditEvent(d.Event(d.senseB, Defs(2)), 20);
    zClearEditEvents();
    // Two ticks are far more than a delay of 20 needs, so an event that had survived the clearing
    // would have run by now.
    zProcessEditEvents(100);
    zProcessEditEvents(100);
    EXPECT_EQ(d.senseA->GetNumChildren(), 0);
    EXPECT_EQ(d.senseB->GetNumChildren(), 0);
    EXPECT_FALSE(d.entry->HasChanged());
}

TEST_F(EditQueue, AnEventOfAnotherDocumentIsDroppedUntouched)
{
    EditDoc d, other;
    zsEditEvent e = d.Event(d.senseA, Defs(1));
    // The event now names one document while its node lives in the other, which is the mismatch
    // the queue has to notice.
    e.m_pDoc = other.doc.get();
    g_EditController.AddEditEvent(e, 20);
    zProcessEditEvents(100);
    EXPECT_TRUE(g_EditController.GetEvents().empty());
    EXPECT_EQ(d.senseA->GetNumChildren(), 0);
    EXPECT_FALSE(d.entry->HasChanged()) << "nothing is marked before the check";
}

TEST_F(EditQueue, AnEventWhoseNodeWasDeletedMeanwhileIsDropped)
{
    EditDoc d;
    Recorder rec(d);
    g_EditController.AddEditEvent(d.Event(d.senseA, Defs(1)), 100);
    g_EditController.AddEditEvent(d.Event(d.senseB, Defs(1)), 100);
    // The node is first taken out of the document and then freed, while its event is still waiting
    // in the queue.
    d.doc->DeleteTreeFromDoc(d.senseA);
    d.doc->DeleteTreeFromMem(d.senseA);
    // Keeps the recorder from comparing against the address of a freed node.
    d.senseA = nullptr;
    // With a delay of 100 the events are due at the second tick; the third shows that nothing runs
    // twice or stays behind.
    zProcessEditEvents(100);
    zProcessEditEvents(100);
    zProcessEditEvents(100);
    EXPECT_EQ(rec.Edits(), (std::vector<std::string>{"B:1"}));
    EXPECT_TRUE(g_EditController.GetEvents().empty());
}

TEST_F(EditQueue, AnEventOfAChildThatItsParentsEditReplacedIsDropped)
{
    EditDoc d;
    // Parses directly, without the queue, so that the sense has a definition node which an event
    // can point to.
    ASSERT_TRUE(zParseNodeTextLenient(d.senseA, Defs(1), d.doc.get(), 0));
    zcNode* def = d.senseA->GetChild(0);
    // The definition's own field and the sense's XML both edited before the queue runs: the
    // sense's edit replaces the definition node, whose event must not touch the freed node.
    g_EditController.AddEditEvent(d.Event(d.senseA, Defs(2)), 20);
    // This event is queued behind the sense's own, so its node is already replaced when its turn
    // comes in the same tick.
    g_EditController.AddEditEvent(d.Event(def, L"late"), 20);
    zProcessEditEvents(100);
    ASSERT_EQ(d.senseA->GetNumChildren(), 2);
    zProcessEditEvents(100);
    EXPECT_TRUE(g_EditController.GetEvents().empty());
    // If the dropped event had still been carried out, the text "late" could appear in place of d0
    // or d1.
    EXPECT_EQ(d.senseA->GetChild(0)->GenerateXMLChildren(false), L"d0");
    EXPECT_EQ(d.senseA->GetChild(1)->GenerateXMLChildren(false), L"d1");
}

TEST_F(EditQueue, UnparsableTextBecomesAnErrorNodeKeepingTheText)
{
    EditDoc d;
    const std::wstring typed = L"<Definition>unclosed";
    // A valid edit comes first, so the broken one has a good child to replace; the count stays at
    // one throughout.
    g_EditController.AddEditEvent(d.Event(d.senseA, Defs(1)), 20);
    zProcessEditEvents(100);
    ASSERT_EQ(d.senseA->GetNumChildren(), 1);
    g_EditController.AddEditEvent(d.Event(d.senseA, typed), 20);
    zProcessEditEvents(100);
    ASSERT_EQ(d.senseA->GetNumChildren(), 1);
    auto* broken = dynamic_cast<zcErrorNode*>(d.senseA->GetChild(0));
    ASSERT_NE(broken, nullptr);
    // The error node keeps the typed text unchanged, so nothing the user wrote is lost.
    EXPECT_EQ(broken->GetErrorText(), typed);
    EXPECT_NE(broken->GetErrorSuggestion().find(L"line 1"), std::wstring::npos) << broken->GetErrorSuggestion();
    // Fixed text parses again and replaces the error node.
    g_EditController.AddEditEvent(d.Event(d.senseA, typed + L"</Definition>"), 20);
    zProcessEditEvents(100);
    ASSERT_EQ(d.senseA->GetNumChildren(), 1);
    EXPECT_EQ(d.senseA->GetChild(0)->GetElement()->GetID(), (moID)ELEMID_DEFINITION);
}

TEST(ParseBack, FromAChildIndexOnlyTheLaterChildrenAreReplaced)
{
    EditDoc d;
    ASSERT_TRUE(zParseNodeTextLenient(d.senseA, Defs(3), d.doc.get(), 0));
    ASSERT_EQ(d.senseA->GetNumChildren(), 3);
    // Starting at index 2 keeps children 0 and 1 and replaces the last one, so the count stays at
    // three.
    EXPECT_TRUE(zParseNodeTextLenient(d.senseA, L"<Definition>new</Definition>", d.doc.get(), 2));
    ASSERT_EQ(d.senseA->GetNumChildren(), 3);
    EXPECT_EQ(d.senseA->GetChild(0)->GenerateXMLChildren(false), L"d0");
    EXPECT_EQ(d.senseA->GetChild(2)->GenerateXMLChildren(false), L"new");
    // A false result does not mean that the tree is unchanged. From index 1 on, the two old
    // children are removed and one error node takes their place, which leaves two children.
    EXPECT_FALSE(zParseNodeTextLenient(d.senseA, L"<", d.doc.get(), 1));
    ASSERT_EQ(d.senseA->GetNumChildren(), 2);
    EXPECT_EQ(d.senseA->GetChild(1)->GetClassType(), NODE_ERROR);
}

} // namespace
