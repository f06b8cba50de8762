// Filter node actions on a small dictionary: nested matches deleted once, entry nodes never
// deleted, unwrapped or moved, refused check-outs skipped, every change marking its entry and the
// document, moves keeping node IDs in document order, the Lua action stopping at the first
// failure but going past an entry another user holds, and the statistics pages.
#include "editor/filtering/nodeactions.h"

#include <gtest/gtest.h>

#include <set>

#include "quendle/filter/combine.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/model/filter.h"
#include "quendle/model/references.h"
#include "quendle/text/path.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
// Answers the actions' questions from fields the tests set, and logs what it is told. Both ways of
// running a script end in RunScriptOnNode, so held and failAt work the same for a script file and
// for typed text.
struct RecordingHost : zcFilterNodeActionHost
{
    // Entries whose check-out RequestModify turns down.
    std::set<zcEntry*> refuse;
    std::vector<zcEntry*> changed;
    std::vector<zcNode*> scripted;
    std::wstring script;
    // Compared with the number of successful runs so far: 2 lets two nodes through and fails the
    // third. A size is never negative, so -1 fails nothing.
    int failAt = -1;
    std::vector<std::wstring> warnings;
    bool RequestModify(zcDocument*, zcEntry* entry) override { return !refuse.count(entry); }
    void EntryChanged(zcEntry* entry) override { changed.push_back(entry); }
    std::wstring AskScriptFile() override { return script; }
    bool RunScriptOnNode(const std::wstring&, zcNode* node, zcEntry* entry, std::wstring& error) override
    {
        // Checked before failAt, so a held entry gives its own error whatever failAt says. Neither
        // failure reaches scripted.
        if (held.count(entry)) {
            error = L"the entry could not be checked out";
            return false;
        }
        if (static_cast<int>(scripted.size()) == failAt) {
            error = L"boom";
            return false;
        }
        // Only successes are logged. After a failAt failure the size stays put, so further runs
        // fail too until a test clears the list or changes failAt.
        scripted.push_back(node);
        return true;
    }
    std::wstring AskScriptText() override { return scriptText; }
    bool RunScriptTextOnNode(const std::wstring& text, zcNode* node, zcEntry* entry, std::wstring& error) override
    {
        ranText = text;
        // Logged before the outcome is known, so unlike scripted this list also holds refused and
        // failed attempts.
        entries.push_back(entry);
        return RunScriptOnNode(text, node, entry, error);
    }
    bool HeldElsewhere(zcDocument*, zcEntry* entry) override { return held.count(entry) > 0; }
    void ShowPage(const std::wstring&, const std::wstring&) override {}
    void Warn(const std::wstring& text) override { warnings.push_back(text); }
    std::wstring scriptText, ranText;
    // Read by HeldElsewhere as well as by the run itself, so the refusal and the later question
    // about its cause agree.
    std::set<zcEntry*> held;  ///< entries another user holds: a run on them fails
    std::vector<zcEntry*> entries;
};

class NodeActions : public EditingTest
{
protected:
    // Appends the matches entry by entry into one vector, so they come grouped by entry in the
    // section's list order.
    std::vector<zcNode*> Matches(zcFilter* f)
    {
        std::vector<zcNode*> nodes;
        for (int i = 0; i < en->GetNumEntries(); ++i)
            zCollectFilterMatches(f, en->GetEntry(i), nodes);
        return nodes;
    }
    // Takes the nodes by value, so an action that empties its list empties only this copy. The
    // stats member goes into every call, so figures from one run are still there in the next.
    int Run(zeFilterNodeAction a, std::vector<zcNode*> nodes)
    {
        return zRunFilterNodeAction(a, doc.get(), nodes, host, stats);
    }
    // Gives the markup of the children alone, without the tag of n itself: for a TE it is just the
    // text.
    std::wstring XML(zcNode* n) { return n->GenerateXMLChildren(false, false); }
    RecordingHost host;
    zsFilterNodeStats stats;
};
} // namespace

TEST_F(NodeActions, RegistryOrderPrivilegesAndNetworkFlags)
{
    const auto& actions = zGetFilterNodeActions();
    ASSERT_EQ(actions.size(), 10u);
    for (size_t i = 0; i < actions.size(); ++i) {
        // The enum values must follow the table order from 0 to 9, so an action can serve as an
        // index into the registry.
        EXPECT_EQ(static_cast<size_t>(actions[i].eAction), i);
        // The first eight actions carry privilege 301 and work on the whole list; the last two
        // carry 0 and do not. A new action has to respect this split or the bounds here must move.
        EXPECT_EQ(actions[i].nPrivilege, i < 8 ? 301 : 0);
        EXPECT_EQ(actions[i].bWholeList, i < 8);
        // The flag and the marker in the visible name have to be changed together.
        EXPECT_EQ(actions[i].bNotNetworkReady, actions[i].sName.find(L"[not ODBC-ready]") != std::wstring::npos);
    }
}

TEST_F(NodeActions, MatchesAreCollectedOnceInDocumentOrder)
{
    zcEntry* e = EntryWithTEs(en, L"a", {L"one", L"two"});
    zcNode* sense2 = Child(e, ELEMID_SENSE);
    Text(Child(sense2, ELEMID_TE), L"three");
    // Two conditions highlighting the same nodes: each once.
    zcFilterOr either;
    either.AddFilter(new zcFilterElement(Elem(L"TE")));
    either.AddFilter(new zcFilterElement(Elem(L"TE")));
    const std::vector<zcNode*> nodes = Matches(&either);
    // Each of the three TEs satisfies both conditions, so without the check for duplicates there
    // would be six.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0], e->GetChild(0)->GetChild(0));
    EXPECT_EQ(nodes[1], e->GetChild(0)->GetChild(1));
    // The TE of the second sense comes after both TEs of the first.
    EXPECT_EQ(nodes[2], sense2->GetChild(0));
}

TEST_F(NodeActions, DeleteRemovesNestedMatchesOnceAndNeverTheEntry)
{
    zcEntry* e = EntryWithTEs(en, L"a", {L"one"});
    zcEntry* keep = EntryWithTEs(en, L"b", {L"two"});
    zcFilterOr f;
    f.AddFilter(new zcFilterElement(Elem(L"Sense")));
    f.AddFilter(new zcFilterElement(Elem(L"TE")));
    f.AddFilter(new zcFilterElement(doc->GetDTD()->GetElementByID(ELEMID_ENTRY)));
    // Both entries match alike; only the check-out tells them apart.
    host.refuse = {keep};
    std::vector<zcNode*> nodes = Matches(&f);
    ASSERT_EQ(nodes.size(), 6u);  // entry, sense, TE of each
    // Called directly instead of through Run, because the caller's own list is examined next. Of
    // six matches just one counts: the sense of "a". Its TE goes as part of it, entry nodes are
    // passed over, and everything in "b" is refused.
    EXPECT_EQ(zRunFilterNodeAction(zeFilterNodeAction::Delete, doc.get(), nodes, host, stats), 1);
    // The list held pointers to nodes that have just been deleted, so the action leaves nothing in
    // it to follow.
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(e->GetNumChildren(), 0);         // the sense went, its TE with it, once
    EXPECT_EQ(en->GetNumEntries(), 2);          // entries stay
    EXPECT_EQ(XML(keep), L"<Sense><TE>two</TE></Sense>");  // refused: left alone
    EXPECT_TRUE(e->HasChanged());
    EXPECT_FALSE(keep->HasChanged());
    // One notice for the entry, although two of the nodes below it were matched.
    EXPECT_EQ(host.changed, std::vector<zcEntry*>{e});
    EXPECT_TRUE(doc->IsDirty());
}

TEST_F(NodeActions, UnwrapAndMergeTextsGoThroughCheckOutAndSkipEntries)
{
    zcEntry* e = EntryWithTEs(en, L"a", {L"one"});
    zcNode* te = e->GetChild(0)->GetChild(0);
    // Gives the TE two neighbouring text nodes, "one" and " more", which the merge below needs.
    Text(te, L" more");
    zcFilterOr f;
    f.AddFilter(new zcFilterElement(Elem(L"Sense")));
    f.AddFilter(new zcFilterElement(doc->GetDTD()->GetElementByID(ELEMID_ENTRY)));
    // The entry matches too but is skipped, so the count is 1 for the sense.
    EXPECT_EQ(Run(zeFilterNodeAction::DeleteKeepChildren, Matches(&f)), 1);
    EXPECT_EQ(XML(e), L"<TE>one more</TE>");
    EXPECT_EQ(e->GetChild(0), te);  // the TE took the sense's place
    // The markup reads the same whether the texts are merged or not; only the child count shows
    // that they are still separate here.
    EXPECT_EQ(te->GetNumChildren(), 2);
    zcFilterElement tes(Elem(L"TE"));
    EXPECT_EQ(Run(zeFilterNodeAction::CombineAdjacentTexts, Matches(&tes)), 1);
    EXPECT_EQ(te->GetNumChildren(), 1);
    EXPECT_EQ(XML(te), L"one more");
    // Two actions each changed the entry once, so it is reported twice.
    EXPECT_EQ(host.changed, (std::vector<zcEntry*>{e, e}));
    EXPECT_TRUE(e->HasChanged());
}

TEST_F(NodeActions, DeleteTextChildrenAndMoveToEndMarkTheirEntries)
{
    zcEntry* e = EntryWithTEs(en, L"a", {L"one", L"two", L"three"});
    zcNode* sense = e->GetChild(0);
    zcNode* first = sense->GetChild(0);
    zcNode* second = sense->GetChild(1);
    const moID firstID = first->GetID(), secondID = second->GetID();
    // The entry is put in the list on purpose: it is not moved and not counted, which leaves 2.
    std::vector<zcNode*> nodes = {first, second, e};
    EXPECT_EQ(Run(zeFilterNodeAction::MoveToEnd, nodes), 2);
    // The nodes go to the end in list order: "three" stays and becomes first, then "one" and "two"
    // follow in their old relative order.
    EXPECT_EQ(XML(sense), L"<TE>three</TE><TE>one</TE><TE>two</TE>");
    // The same object sits at the new place, so the node was moved and not copied. Its ID and the
    // document's lookup by ID must survive the move as well.
    EXPECT_EQ(sense->GetChild(1), first);
    EXPECT_EQ(first->GetID(), firstID);
    EXPECT_EQ(second->GetID(), secondID);
    EXPECT_EQ(doc->FindNodeByID(firstID), first);
    EXPECT_TRUE(e->HasChanged());
    EXPECT_TRUE(doc->IsDirty());

    // Resets the flag and the log, so that the checks below speak for the second action alone.
    e->SetChanged(false, false);
    host.changed.clear();
    // Only first loses a text and is counted. The sense has TE children, and the texts deeper down
    // are not its own children.
    EXPECT_EQ(Run(zeFilterNodeAction::DeleteTextChildren, {first, sense}), 1);  // the sense has no text child
    EXPECT_EQ(first->GetNumChildren(), 0);
    EXPECT_EQ(host.changed, std::vector<zcEntry*>{e});
    EXPECT_TRUE(e->HasChanged());
}

TEST_F(NodeActions, LuaActionStopsAtTheFirstFailureAndNeedsAnExistingFile)
{
    zcEntry* e = EntryWithTEs(en, L"a", {L"1", L"2", L"3", L"4"});
    std::vector<zcNode*> nodes;
    for (int i = 0; i < 4; ++i)
        nodes.push_back(e->GetChild(0)->GetChild(i));
    EXPECT_EQ(Run(zeFilterNodeAction::RunLuaScript, nodes), 0);  // no file chosen
    host.script = L"/no/such/script.lua";
    EXPECT_EQ(Run(zeFilterNodeAction::RunLuaScript, nodes), 0);
    // The file only has to exist. The host never opens it, so its content does not matter.
    host.script = zCreateTempFile(L".lua");
    host.failAt = 2;
    // Runs happen at sizes 0 and 1, the third meets size 2 and fails, and the fourth node is not
    // tried. The result counts the two successes.
    EXPECT_EQ(Run(zeFilterNodeAction::RunLuaScript, nodes), 2);
    EXPECT_EQ(host.scripted, (std::vector<zcNode*>{nodes[0], nodes[1]}));
    // The log was not cleared since the start, so this single warning also shows that the two
    // calls without a usable file gave none.
    EXPECT_EQ(host.warnings, std::vector<std::wstring>{L"Script error, stopping action on remaining nodes in list"});
}

TEST_F(NodeActions, LuaOverEntriesRunsPerMatchedNodeAndStopsAtTheFirstFailure)
{
    zcEntry* a = EntryWithTEs(en, L"a", {L"1", L"2"});
    zcEntry* b = EntryWithTEs(en, L"b", {L"3"});
    // Matches of two entries, interleaved: grouped by entry in order of first appearance.
    std::vector<zcNode*> nodes = {a->GetChild(0)->GetChild(0), b->GetChild(0)->GetChild(0), a->GetChild(0)->GetChild(1)};
    EXPECT_EQ(Run(zeFilterNodeAction::RunLuaScriptText, nodes), 0) << "no script typed: nothing runs";
    EXPECT_TRUE(host.scripted.empty());
    host.scriptText = L"function main() return 1 end";
    EXPECT_EQ(Run(zeFilterNodeAction::RunLuaScriptText, nodes), 3);
    EXPECT_EQ(host.ranText, host.scriptText);
    // The third node is run before the second, because it belongs to the entry that appeared
    // first.
    EXPECT_EQ(host.scripted, (std::vector<zcNode*>{nodes[0], nodes[2], nodes[1]}));
    EXPECT_EQ(host.entries, (std::vector<zcEntry*>{a, a, b}));

    // failAt is measured against the size of this list, so it must start empty for the count below
    // to hold.
    host.scripted.clear();
    EXPECT_EQ(Run(zeFilterNodeAction::RunLuaScriptFiles, nodes), 0) << "no file chosen";
    host.script = L"/no/such/script.lua";
    EXPECT_EQ(Run(zeFilterNodeAction::RunLuaScriptFiles, nodes), 0);
    host.script = zCreateTempFile(L".lua");
    host.failAt = 1;
    // The first node of "a" succeeds at size 0 and its second fails at size 1. The node of "b" is
    // then never reached, so the result is 1.
    EXPECT_EQ(Run(zeFilterNodeAction::RunLuaScriptFiles, nodes), 1);
    EXPECT_EQ(host.scripted, (std::vector<zcNode*>{nodes[0]})) << "the failure stops the other entries too";
    EXPECT_EQ(host.warnings, std::vector<std::wstring>{L"Script error, stopping action on remaining nodes in list"});
}

// A run refused on an entry another user holds skips that entry's nodes; the entries after it are
// still run, and a failure on an entry nobody else holds still stops the rest.
TEST_F(NodeActions, LuaOverEntriesSkipsAnEntryHeldElsewhereAndGoesOn)
{
    zcEntry* a = EntryWithTEs(en, L"a", {L"1"});
    // The held entry has two matches and stands between two free ones, so both the skipping of its
    // second node and the going on to "c" can be seen.
    zcEntry* b = EntryWithTEs(en, L"b", {L"2", L"3"});
    zcEntry* c = EntryWithTEs(en, L"c", {L"4"});
    const std::vector<zcNode*> nodes = {a->GetChild(0)->GetChild(0), b->GetChild(0)->GetChild(0),
                                        b->GetChild(0)->GetChild(1), c->GetChild(0)->GetChild(0)};
    host.scriptText = L"function main() end";
    host.held = {b};
    for (zeFilterNodeAction action : {zeFilterNodeAction::RunLuaScriptText, zeFilterNodeAction::RunLuaScriptFiles}) {
        SCOPED_TRACE(static_cast<int>(action));
        // Only the file action needs this; the text action takes scriptText.
        host.script = zCreateTempFile(L".lua");
        host.scripted.clear();
        host.entries.clear();
        host.warnings.clear();
        host.failAt = -1;
        // The nodes of "a" and "c" succeed; the two of "b" do not count.
        EXPECT_EQ(Run(action, nodes), 2);
        EXPECT_EQ(host.scripted, (std::vector<zcNode*>{nodes[0], nodes[3]}));
        // The text action logs the entries "a", "b" and "c" once each. The file action calls
        // RunScriptOnNode directly, which does not write to this list, hence 0.
        EXPECT_EQ(host.entries.size(), action == zeFilterNodeAction::RunLuaScriptText ? 3u : 0u)
            << "one run on the held entry, none on its second node";
        // The run on "b" did return an error, but a held entry is passed over without a message.
        EXPECT_TRUE(host.warnings.empty());

        // The first entry's failure is the script's own: the held one and the last are not run.
        host.scripted.clear();
        // With scripted emptied, the very first run fails. Its entry "a" is not in held, so the
        // failure ends the action and gives the warning.
        host.failAt = 0;
        EXPECT_EQ(Run(action, nodes), 0);
        EXPECT_TRUE(host.scripted.empty());
        EXPECT_EQ(host.warnings, std::vector<std::wstring>{L"Script error, stopping action on remaining nodes in list"});
    }
}

TEST_F(NodeActions, StatisticsPages)
{
    zcEntry* e = EntryWithTEs(en, L"a", {L"b<c", L"a", L"b<c"});
    std::vector<zcNode*> tes;
    // Takes the text nodes inside the TEs, not the TEs themselves.
    for (int i = 0; i < 3; ++i)
        tes.push_back(e->GetChild(0)->GetChild(i)->GetChild(0));
    Run(zeFilterNodeAction::ListChildValues, tes);
    // The row for "a" comes first although "b<c" was met before it, equal values share one row
    // with their count, and the value is escaped for HTML.
    EXPECT_EQ(zChildValuesPage(stats), L"<html><body><p>Results:</p><table><tr><td>a</td><td>1</td></tr>"
                                       L"<tr><td>b&lt;c</td><td>2</td></tr></table></body></html>");
    // The count for "a" reaches 2 because the 1 from the previous run is still in stats.
    Run(zeFilterNodeAction::ListChildValues, {tes[1]->GetParent()});  // an element: the XML of its children
    EXPECT_NE(zChildValuesPage(stats).find(L"<tr><td>a</td><td>2</td></tr>"), std::wstring::npos);
    Run(zeFilterNodeAction::NodeTypeCounts, {tes[0]->GetParent(), tes[0]});
    const std::wstring page = zNodeTypeCountsPage(stats);
    // A text node has no element name, so it is listed under "-" while its class name still gets a
    // row of its own.
    EXPECT_NE(page.find(L"<tr><td>-</td><td>1</td></tr>"), std::wstring::npos);  // the text node
    EXPECT_NE(page.find(L"<tr><td>TE</td><td>1</td></tr>"), std::wstring::npos);
    EXPECT_NE(page.find(L"<tr><td>zcText</td><td>1</td></tr>"), std::wstring::npos);
}

TEST_F(NodeActions, SensesNamedByCrossReferencesElsewhereAreNotDeletedOrUnwrapped)
{
    zcEntry* target = EntryWithTEs(en, L"bank", {L"oewer"});
    zcEntry* other = EntryWithTEs(en, L"river", {L"rivier"});
    zcEntry* self = EntryWithTEs(en, L"shore", {L"strand"});
    zcNode* sense = target->GetChild(0);
    auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
    other->AddChildOrdered(refs);
    // "river" now points at the sense of "bank", from outside the subtree that is to be deleted.
    refs->AddRefSense(target->GetID(), sense->GetID(), 1);
    // A reference inside the deleted subtree itself goes with it and keeps nothing.
    zcNode* selfSense = self->GetChild(0);
    auto* inner = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
    selfSense->AddChildLast(inner);
    // This reference names the very sense that contains it.
    inner->AddRefSense(self->GetID(), selfSense->GetID(), 1);

    // Only the sense of "shore" is deleted, so the count is 1.
    EXPECT_EQ(Run(zeFilterNodeAction::Delete, {sense, selfSense}), 1);
    EXPECT_EQ(target->GetChild(0), sense);  // kept: "river" points at it
    // A node left in place must not mark its entry as changed.
    EXPECT_FALSE(target->HasChanged());
    EXPECT_EQ(self->GetNumChildren(), 0);
    ASSERT_EQ(host.warnings.size(), 1u);
    // Position 0 means the message begins with these words; the rest of it is left open.
    EXPECT_EQ(host.warnings[0].find(L"1 matching node(s) were left in place"), 0u);

    // Unwrapping takes the sense itself away: kept too; an unreferenced sense is unwrapped.
    host.warnings.clear();
    zcNode* otherSense = other->GetChild(0);
    // The sense of "river" holds no reference target, so it alone is unwrapped and counted.
    EXPECT_EQ(Run(zeFilterNodeAction::DeleteKeepChildren, {sense, otherSense}), 1);
    EXPECT_EQ(target->GetChild(0), sense);
    // The TE has moved up into the place of its sense, ahead of the references element.
    EXPECT_EQ(other->GetChild(0)->GetElementTypeID(), static_cast<moID>(ELEMID_TE));
    EXPECT_EQ(host.warnings.size(), 1u);
    // The reference sits beside the unwrapped sense, not in it, and still names the sense that was
    // kept.
    EXPECT_TRUE(refs->HasRefSense(target->GetID(), sense->GetID()));
}
