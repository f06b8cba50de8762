// The node commands of the entry tree without windows: a table of nodes, rights and structure
// rules (allowed, refused by rights, refused by structure), the delete question and its
// remembered answer, references into deleted senses, the clipboard across entries and sections,
// sibling and homonym moves, separate senses, the node menu's items and enabling, the output-order
// visibility toggle and the administration items behind their switch.
#include "editor/entry/nodeclipboard.h"
#include "editor/entry/nodedelete.h"
#include "editor/entry/nodeedit.h"
#include "editor/entry/nodemoves.h"
#include "editor/entry/nodemenu.h"
#include "editor/entry/tagset.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "Shared/editing/editgate.h"
#include "Shared/editing/fields.h"
#include "Shared/options/options.h"
#include "editor/control/textinput.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/privilege.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
/// A presenter that answers the remembered question and can tick its check box.
struct zsDontShowBox : zsRecordingBox {
  bool tick = false;
  int asked = 0;
  int ShowDontShowAgain(const wxString& m, const wxString& c, long style, wxWindow* w, bool withBox,
                        bool& checked) override {
    ++asked;
    checked = withBox && tick;
    return Show(m, c, style, w);
  }
};

class NodeEditTest : public EditingTest
{
protected:
  zsDontShowBox askBox;
  zcUser* user = nullptr;

  void SetUp() override {
    EditingTest::SetUp();
    zSetMessageBoxPresenter(&askBox);
    en->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
    if (zGetOptions())
      zGetOptions()->SetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false);
  }
  void TearDown() override {
    if (zGetOptions())
      zGetOptions()->SetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false);
    SetRights(true);
    EditingTest::TearDown();
  }
  /// Rights off: user management on with a logged-on user who may not edit entries.
  void SetRights(bool canEdit) {
    zcUserManager* um = doc->GetUserManager();
    if (!user && !canEdit) {
      um->SetHashIterations(1000);
      user = um->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
      for (int p : {100, 200, 300, 301, 302, 400}) user->RemovePrivilege(p);
      user->SetPrivilege(400);
      um->ForceLogon(user);
    }
    um->SetEnabled(!canEdit);
  }
  /// "lemma": sense 1 (Definition, TE "one" with text), sense 2 (TE "two").
  zcEntry* Sample(const wchar_t* lemma) {
    zcEntry* e = Entry(en, lemma);
    zcNode* s1 = Child(e, ELEMID_SENSE);
    Child(s1, ELEMID_DEFINITION);
    Text(Child(s1, ELEMID_TE), L"one");
    Text(Child(Child(e, ELEMID_SENSE), ELEMID_TE), L"two");
    return e;
  }
  static zcNode* Sense(zcEntry* e, int n) { return e->GetNthChildOfElementType(ELEMID_SENSE, n); }
  static zcNode* TE(zcNode* sense) { return sense->GetNthChildOfElementType(ELEMID_TE, 0); }
  int FieldIndex(zcNode* node, moID elemID) {
    const auto list = zNodeAddFieldsList(doc.get(), node);
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].aFields.size() == 2 && list[i].aFields[1].pElement->GetID() == elemID) return (int)i;
    return -1;
  }
  static std::wstring XML(zcNode* n) { return n->GenerateXML(true, false); }
};

TEST_F(NodeEditTest, CommandsOnATableOfNodesRightsAndStructure)
{
  askBox.answer = wxYES;
  enum Expect { ALLOWED, BY_RIGHTS, BY_STRUCTURE };
  struct Case {
    const char* what;
    int id;
    std::function<zcNode*(zcEntry*)> pick;
    Expect expect;
    std::function<bool(zcEntry*)> done;  // the change, checked only when allowed
  };
  const std::vector<Case> cases = {
      {"delete a sense", Node_Delete, [](zcEntry* e) { return Sense(e, 1); }, ALLOWED,
       [](zcEntry* e) { return e->GetNumChildrenOfElementType(ELEMID_SENSE) == 1; }},
      {"delete refuses the entry node", Node_Delete, [](zcEntry* e) { return e; }, BY_STRUCTURE, nullptr},
      {"delete the only text child", Node_DeleteTextChild, [](zcEntry* e) { return TE(Sense(e, 0)); }, ALLOWED,
       [](zcEntry* e) { return TE(Sense(e, 0))->GetNumChildren() == 0; }},
      {"delete text child of a node without one", Node_DeleteTextChild, [](zcEntry* e) { return Sense(e, 0); },
       BY_STRUCTURE, nullptr},
      {"add text to a translation", Node_AddText, [](zcEntry* e) { return TE(Sense(e, 1)); }, ALLOWED,
       [](zcEntry* e) { return TE(Sense(e, 1))->GetNumChildren() == 2; }},
      {"add text to a sense, which takes none", Node_AddText, [](zcEntry* e) { return Sense(e, 1); }, BY_STRUCTURE,
       nullptr},
      {"insert text after text inside a translation", Node_InsertTextAfter,
       [](zcEntry* e) { return TE(Sense(e, 1))->GetChild(0); }, ALLOWED,
       [](zcEntry* e) { return TE(Sense(e, 1))->GetNumChildren() == 2; }},
      {"insert text after a sense of an entry that takes none", Node_InsertTextAfter,
       [](zcEntry* e) { return Sense(e, 1); }, BY_STRUCTURE, nullptr},
      {"move the second sense up", Node_MoveUp, [](zcEntry* e) { return Sense(e, 1); }, ALLOWED,
       [](zcEntry* e) { return XML(TE(Sense(e, 0))).find(L"two") != std::wstring::npos; }},
      {"move the first sense up", Node_MoveUp, [](zcEntry* e) { return Sense(e, 0); }, BY_STRUCTURE, nullptr},
      {"make a sub-element of a sense, whose element does not list itself", Node_MakeSubElement,
       [](zcEntry* e) { return Sense(e, 0); }, BY_STRUCTURE, nullptr},
      {"make a separate sense of a translation", TE_MakeSense, [](zcEntry* e) { return TE(Sense(e, 0)); }, ALLOWED,
       [](zcEntry* e) {
         return e->GetNumChildrenOfElementType(ELEMID_SENSE) == 3 && !TE(Sense(e, 0)) &&
                XML(TE(Sense(e, 2))).find(L"one") != std::wstring::npos;
       }},
      {"make a separate sense of a definition (not a translation)", TE_MakeSense,
       [](zcEntry* e) { return Sense(e, 0)->GetNthChildOfElementType(ELEMID_DEFINITION, 0); }, BY_STRUCTURE,
       nullptr},
  };
  int row = 0;
  for (const Case& c : cases) {
    for (bool rights : {true, false}) {
      if (!rights && c.expect == BY_STRUCTURE) continue;
      zcEntry* e = Sample((L"row" + std::to_wstring(row++)).c_str());
      doc->ClearDirty();
      const std::wstring before = XML(e);
      SetRights(rights);
      bool handled = false;
      const zsNodeEditOutcome out = zRunNodeCommand(c.pick(e), c.id, nullptr, handled);
      SetRights(true);
      EXPECT_TRUE(handled) << c.what;
      const bool allowed = rights && c.expect == ALLOWED;
      EXPECT_EQ(out.bChanged, allowed) << c.what << (rights ? "" : " (without the right)");
      if (allowed) {
        EXPECT_TRUE(c.done(e)) << c.what;
        EXPECT_TRUE(e->HasChanged() && doc->IsDirty()) << c.what << ": entry changed, document dirty";
      } else {
        EXPECT_EQ(XML(e), before) << c.what << (rights ? "" : " (without the right)");
        EXPECT_FALSE(e->HasChanged() || doc->IsDirty()) << c.what;
      }
    }
  }
}

TEST_F(NodeEditTest, AddElementFollowsTheFieldListAndItsRelations)
{
  zcEntry* e = Sample(L"add");
  const int def = FieldIndex(Sense(e, 1), ELEMID_DEFINITION);
  ASSERT_GE(def, 0);
  EXPECT_TRUE(zNodeAddElement(Sense(e, 1), def).bChanged);
  EXPECT_EQ(Sense(e, 1)->GetNumChildrenOfElementType(ELEMID_DEFINITION), 1);
  EXPECT_EQ(Sense(e, 1)->GetChild(0)->GetElementTypeID(), (moID)ELEMID_DEFINITION) << "in structure order";
  // A second definition is refused (zero or one); an index beyond the list adds nothing.
  EXPECT_FALSE(zNodeAddElement(Sense(e, 1), def).bChanged);
  EXPECT_FALSE(zNodeAddElement(Sense(e, 1), 10000).bChanged);
  EXPECT_EQ(Sense(e, 1)->GetNumChildrenOfElementType(ELEMID_DEFINITION), 1);
  // One-step paths first; the start element alone is dropped.
  const auto list = zNodeAddFieldsList(doc.get(), e);
  ASSERT_FALSE(list.empty());
  bool deeper = false;
  for (const zcFieldsList& f : list) {
    EXPECT_GE(f.aFields.size(), 2u);
    if (f.aFields.size() > 2) deeper = true;
    else EXPECT_FALSE(deeper) << "a one-step path after a deeper one";
  }
}

TEST_F(NodeEditTest, DeleteAsksAndRemembersTheAnswer)
{
  zcEntry* e = Sample(L"ask");
  // No: nothing changes.
  askBox.answer = wxNO;
  EXPECT_FALSE(zNodeDelete(Sense(e, 1)).bChanged);
  EXPECT_EQ(askBox.asked, 1);
  EXPECT_EQ(e->GetNumChildrenOfElementType(ELEMID_SENSE), 2);
  ASSERT_FALSE(askBox.styles.empty());
  EXPECT_EQ(askBox.styles.back() & (wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION),
            wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) << "a Yes/No question with No as default";
  // Yes with the box ticked: deleted, and the next delete asks nothing.
  askBox.answer = wxYES;
  askBox.tick = true;
  EXPECT_TRUE(zNodeDelete(Sense(e, 1)).bChanged);
  EXPECT_EQ(askBox.asked, 2);
  EXPECT_TRUE(zGetOptions()->GetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false));
  askBox.answer = wxNO;
  EXPECT_TRUE(zNodeDelete(TE(Sense(e, 0))).bChanged) << "the remembered answer counts as Yes";
  EXPECT_EQ(askBox.asked, 2);
  // An empty node is deleted without a question.
  zGetOptions()->SetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false);
  zcNode* empty = Child(Sense(e, 0), ELEMID_EXAMPLE);
  EXPECT_TRUE(zNodeDelete(empty).bChanged);
  EXPECT_EQ(askBox.asked, 2);
}

TEST_F(NodeEditTest, DeleteForgetsTheClipboardAndCleansReferencesToTheSense)
{
  askBox.answer = wxYES;
  zcEntry* a = Sample(L"alpha");
  zcEntry* b = Sample(L"beta");
  zcNode* sense = Sense(a, 1);
  auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
  b->AddChildOrdered(refs);
  refs->AddRefSense(a->GetID(), sense->GetID(), 0);
  doc->CopyNode(TE(sense));
  const size_t before = askBox.messages.size();
  const zsNodeEditOutcome out = zNodeDelete(sense);
  EXPECT_TRUE(out.bChanged);
  EXPECT_EQ(doc->GetClipboard(), nullptr) << "the clipboard forgets a deleted node";
  EXPECT_EQ(b->GetNthChildOfClassType(NODE_REFERENCES, 0), nullptr)
      << "the references node goes with the reference to the only referred sense";
  EXPECT_TRUE(b->HasChanged()) << "the referring entry is marked changed";
  ASSERT_EQ(askBox.messages.size(), before + 1) << "one question: the references one";
  EXPECT_NE(askBox.messages.back().find(L"beta"), std::wstring::npos);
}

// A references node goes with its last reference (it would stand in the entry as a bare arrow);
// one that still holds another reference stays with it. For the delete of a subtree and of a node
// alone alike.
TEST_F(NodeEditTest, AReferencesNodeGoesWithItsLastReferenceOnly)
{
  askBox.answer = wxYES;
  int n = 0;
  for (bool alone : {false, true})
    for (bool another : {false, true}) {
      SCOPED_TRACE(std::string(alone ? "delete this only" : "delete") + (another ? ", another reference" : ", the only one"));
      const std::wstring tag = std::to_wstring(++n);
      zcEntry* a = Sample((L"target" + tag).c_str());
      zcEntry* other = Sample((L"other" + tag).c_str());
      zcEntry* b = Sample((L"referring" + tag).c_str());
      zcNode* sense = Sense(a, 1);
      auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
      b->AddChildOrdered(refs);
      refs->AddRefSense(a->GetID(), sense->GetID(), 0);
      if (another)
        refs->AddRefEntry(other->GetID(), 0);
      b->SetChanged(false, false);
      EXPECT_TRUE((alone ? zNodeDeleteThisOnly(sense) : zNodeDelete(sense)).bChanged);
      zcNode* left = b->GetNthChildOfClassType(NODE_REFERENCES, 0);
      EXPECT_EQ(left, another ? refs : nullptr);
      if (left) {
        EXPECT_EQ(refs->GetNumRefEntries(), 1);
        EXPECT_TRUE(refs->HasRefEntry(other->GetID()));
      }
      EXPECT_TRUE(b->HasChanged());
      EXPECT_TRUE(doc->IsDirty());
    }
}

TEST_F(NodeEditTest, RefusedCheckOutChangesNothing)
{
  zcEntry* e = Sample(L"locked");
  UseDriver(true);
  gate.refused.insert(e);
  const std::wstring before = XML(e);
  for (int id : {(int)Node_Delete, (int)Node_AddText, (int)Node_MoveUp, (int)Node_Cut}) {
    bool handled = false;
    const zsNodeEditOutcome out = zRunNodeCommand(id == Node_AddText ? TE(Sense(e, 1)) : Sense(e, 1), id, nullptr,
                                                  handled);
    EXPECT_FALSE(out.bChanged) << id;
    EXPECT_EQ(out.pRefused, e) << id;
  }
  EXPECT_EQ(XML(e), before);
  EXPECT_EQ(doc->GetClipboard(), nullptr);
}

TEST_F(NodeEditTest, CutAndPasteAcrossEntriesMovesAndMarksBoth)
{
  zcEntry* from = Sample(L"from");
  zcEntry* to = Sample(L"to");
  zcNode* sense = Sense(from, 1);
  EXPECT_TRUE(zMayCut(sense));
  EXPECT_FALSE(zMayCut(from)) << "entries are neither cut";
  EXPECT_FALSE(zMayCopy(from)) << "nor copied";
  zNodeCut(sense);
  ASSERT_EQ(doc->GetClipboard(), sense);
  EXPECT_FALSE(zMayPaste(TE(Sense(to, 0)))) << "a sense does not go under a translation";
  EXPECT_FALSE(zMayPaste(TE(sense))) << "never into the clipboard node's own subtree";
  EXPECT_FALSE(zNodePaste(TE(sense), true).bChanged) << "nor after a node inside it";
  EXPECT_FALSE(zMayPaste(TE(Sense(to, 0))->GetChild(0))) << "text takes no paste";
  ASSERT_TRUE(zMayPaste(to));
  doc->ClearDirty();
  const zsNodeEditOutcome out = zNodePaste(to, false);
  EXPECT_TRUE(out.bChanged);
  EXPECT_EQ(sense->GetParent(), to);
  EXPECT_EQ(from->GetNumChildrenOfElementType(ELEMID_SENSE), 1);
  EXPECT_EQ(to->GetNumChildrenOfElementType(ELEMID_SENSE), 3);
  EXPECT_TRUE(from->HasChanged() && to->HasChanged() && doc->IsDirty());
  EXPECT_EQ(doc->GetClipboard(), sense) << "a pasted cut node stays the clipboard node";
}

// A cut text node pasted beside text is joined into that text in place: the paste target the
// views show stays the same live node, the clipboard and the ID index name only live nodes, and
// every node that goes is announced before it is freed.
TEST_F(NodeEditTest, PastingACutTextNodeKeepsTheTargetAndJoinsTheTextInPlace)
{
  zcEntry* bank = Sample(L"bank");
  zcNode* te1 = TE(Sense(bank, 0));
  zcNode* te2 = TE(Sense(bank, 1));
  zcNode* added = Text(te1, L" more");
  const moID te2ID = te2->GetID();
  std::vector<zcNode*> announced;
  int owner = 0;
  Evt_NodeDeleteFromMem.AddHandler(&owner, [&](zcEvent*, void*, void* b) { announced.push_back(static_cast<zcNode*>(b)); });
  zNodeCut(added);
  ASSERT_EQ(doc->GetClipboard(), added);
  const zsNodeEditOutcome out = zNodePaste(te2, false);
  Evt_NodeDeleteFromMem.RemoveHandler(&owner);
  ASSERT_TRUE(out.bChanged);
  ASSERT_TRUE(bank->FindDescendantByMemoryAddress(reinterpret_cast<intptr_t>(out.pSelect)))
      << "the node to select is a live node of the entry";
  EXPECT_EQ(out.pSelect, te2);
  EXPECT_EQ(doc->FindNodeByID(te2ID), te2);
  ASSERT_EQ(te2->GetNumChildren(), 1);
  EXPECT_EQ(std::wstring(static_cast<zcText*>(te2->GetChild(0))->GetText()), L"two more");
  ASSERT_EQ(te1->GetNumChildren(), 1);
  EXPECT_EQ(announced, std::vector<zcNode*>{added}) << "only the joined text node went, announced";
  zcNode* clip = doc->GetClipboard();
  EXPECT_TRUE(!clip || bank->FindDescendantByMemoryAddress(reinterpret_cast<intptr_t>(clip)));
  EXPECT_TRUE(bank->HasChanged());
}

// Moving a text node past an error node keeps the moved node and the error node's text; text
// that lands beside text is joined into the moved node.
TEST_F(NodeEditTest, MovePastAnErrorNodeKeepsTheMovedNodeAndTheErrorText)
{
  zcEntry* e = Sample(L"errmove");
  zcNode* te = TE(Sense(e, 0));
  zcErrorNode* broken = doc->AllocateErrorNode();
  broken->SetErrorText(L"<b>half");
  te->AddChildLast(broken);
  zcNode* moved = Text(te, L"tail ");
  ASSERT_GE(zGetMoveUpTarget(moved), 0);
  const zsNodeEditOutcome out = zNodeMove(moved, true);
  ASSERT_TRUE(out.bChanged);
  ASSERT_TRUE(e->FindDescendantByMemoryAddress(reinterpret_cast<intptr_t>(out.pSelect)));
  EXPECT_EQ(out.pSelect, moved);
  ASSERT_EQ(moved->GetParent(), te);
  EXPECT_EQ(std::wstring(static_cast<zcText*>(moved)->GetText()), L"tail one");
  EXPECT_EQ(te->GetNumChildren(), 2);
  EXPECT_EQ(broken->GetParent(), te) << "the text that did not parse is kept";
}

// A referenced sense moved into another entry, by cut and paste or as a tagged node: the
// references name the entry it is in now (one that held only that sense, one that held it beside
// a sense that stays), the referring entries are marked changed, and deleting the sense later
// takes the references to it away.
TEST_F(NodeEditTest, ReferencesFollowASenseMovedToAnotherEntry)
{
  askBox.answer = wxYES;
  for (bool tagged : {false, true}) {
    SCOPED_TRACE(tagged ? "tagged move" : "cut and paste");
    zcEntry* from = Sample(tagged ? L"from2" : L"from");
    zcEntry* to = Sample(tagged ? L"to2" : L"to");
    zcEntry* one = Sample(tagged ? L"one2" : L"one");
    zcEntry* both = Sample(tagged ? L"both2" : L"both");
    zcNode* moved = Sense(from, 1);
    zcNode* stays = Sense(from, 0);
    auto refsOf = [&](zcEntry* e) {
      auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
      e->AddChildOrdered(refs);
      return refs;
    };
    zcReferences* onlyMoved = refsOf(one);
    onlyMoved->AddRefSense(from->GetID(), moved->GetID(), 2);
    zcReferences* withStaying = refsOf(both);
    withStaying->AddRefSense(from->GetID(), stays->GetID(), 1);
    withStaying->AddRefSense(from->GetID(), moved->GetID(), 1);
    for (zcEntry* e : {from, to, one, both})
      e->SetChanged(false, false);

    if (tagged) {
      zcTagSet tags;
      tags.Tag(moved);
      EXPECT_EQ(zMoveTaggedNodes(tags, Sense(to, 1), false,
                                 [&](zcEntry* e) { return doc->RequestModify3(e, false, nullptr); }).nMoved,
                1);
    } else {
      zNodeCut(moved);
      EXPECT_TRUE(zNodePaste(to, false).bChanged);
    }
    ASSERT_EQ(zGetNodeEntry(moved), to);
    EXPECT_FALSE(onlyMoved->HasRefEntry(from->GetID()));
    EXPECT_TRUE(onlyMoved->HasRefSense(to->GetID(), moved->GetID()));
    EXPECT_EQ(onlyMoved->GetRefTypeByEntry(to->GetID()), 2u) << "the reference keeps its type";
    EXPECT_EQ(onlyMoved->GetRefSense(to->GetID(), 0), moved) << "the reference resolves";
    EXPECT_TRUE(withStaying->HasRefSense(from->GetID(), stays->GetID()));
    EXPECT_FALSE(withStaying->HasRefSense(from->GetID(), moved->GetID()));
    EXPECT_TRUE(withStaying->HasRefSense(to->GetID(), moved->GetID()));
    EXPECT_TRUE(one->HasChanged() && both->HasChanged()) << "the referring entries are marked changed";

    EXPECT_TRUE(zNodeDelete(moved).bChanged);
    EXPECT_EQ(one->GetNthChildOfClassType(NODE_REFERENCES, 0), nullptr)
        << "no reference to the deleted sense is left, nor the references node it was the last of";
    EXPECT_FALSE(withStaying->HasRefEntry(to->GetID()));
    EXPECT_TRUE(withStaying->HasRefSense(from->GetID(), stays->GetID()));
  }
}

TEST_F(NodeEditTest, CopyPastesAClonePasteAfterAndCutAcrossSectionsCopies)
{
  zcEntry* a = Sample(L"copya");
  zcEntry* other = Entry(af, L"ander");
  Child(other, ELEMID_SENSE);
  zNodeCopy(Sense(a, 0));
  EXPECT_TRUE(zNodePaste(a, false).bChanged);
  EXPECT_EQ(a->GetNumChildrenOfElementType(ELEMID_SENSE), 3);
  EXPECT_EQ(XML(Sense(a, 0)), XML(Sense(a, 2))) << "the copy has the same content";
  EXPECT_NE(Sense(a, 0)->GetID(), Sense(a, 2)->GetID()) << "and its own IDs";
  // Paste after puts the copy right after the target.
  EXPECT_TRUE(zNodePaste(Sense(a, 0), true).bChanged);
  EXPECT_EQ(XML(Sense(a, 1)), XML(Sense(a, 0)));
  // A cut across sections is pasted as a copy; the cut node stays where it was.
  zcNode* cut = Sense(a, 3);
  zNodeCut(cut);
  EXPECT_TRUE(zNodePaste(other, false).bChanged);
  EXPECT_EQ(cut->GetParent(), a);
  EXPECT_EQ(other->GetNumChildrenOfElementType(ELEMID_SENSE), 2);
  EXPECT_EQ(doc->GetClipboard(), cut);
}

// A references node copied in another dictionary (its own node IDs) and pasted here leads to
// what this dictionary has at the same place; a reference to what it lacks is left out and
// reported, never left pointing at whatever node has that ID here. Within one dictionary a pasted
// copy keeps the references as they are.
TEST_F(NodeEditTest, ReferencesPastedFromAnotherDictionaryLeadToTheSamePlaceHereOrAreReported)
{
  zcEntry* bread = Sample(L"bread");
  zcEntry* target = Sample(L"target");

  std::unique_ptr<zcDocument> other(new zcDocument);
  other->CreateDoc(L"Zedra");
  other->CreateDefaultZedraDTD();
  other->SetupDefaultSorting();
  auto* otherDict = static_cast<zcDictionary*>(other->AllocateElementByID(ELEMID_DICTIONARY));
  other->SetDictionary(otherDict);
  otherDict->Create(L"Other", L"English", 0, L"Afrikaans", 0, L"", L"");
  zcLanguage* otherEn = otherDict->GetLanguage(0);
  auto add = [&](const wchar_t* lemma, int senses) {
    auto* e = static_cast<zcEntry*>(other->AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(lemma);
    otherEn->InsertEntry(e);
    for (int i = 0; i < senses; ++i)
      e->AddChildLast(other->AllocateElementByID(ELEMID_SENSE));
    return e;
  };
  // Numbered differently from this dictionary.
  for (const wchar_t* filler : {L"aa", L"ab", L"ac", L"ad"})
    add(filler, 2);
  zcEntry* theirBread = add(L"bread", 2);
  zcEntry* durian = add(L"durian", 1);
  zcEntry* apple = add(L"apple", 1);
  auto* theirRefs = static_cast<zcReferences*>(other->AllocateElementByID(ELEMID_REFERENCES));
  apple->AddChildOrdered(theirRefs);
  theirRefs->AddRefSense(theirBread->GetID(), Sense(theirBread, 1)->GetID(), 0);
  theirRefs->AddRefEntry(durian->GetID(), 0);
  ASSERT_NE(theirBread->GetID(), bread->GetID());
  ASSERT_NE(Sense(theirBread, 1)->GetID(), Sense(bread, 1)->GetID());

  doc->CopyNode(theirRefs);
  ASSERT_TRUE(zMayPaste(target));
  box.messages.clear();
  askBox.messages.clear();
  ASSERT_TRUE(zNodePaste(target, false).bChanged);
  auto* pasted = static_cast<zcReferences*>(target->GetNthChildOfClassType(NODE_REFERENCES, 0));
  ASSERT_NE(pasted, nullptr);
  ASSERT_EQ(pasted->GetNumRefSenses(bread->GetID()), 1);
  EXPECT_EQ(pasted->GetRefSense(bread->GetID(), 0), Sense(bread, 1)) << "the second sense of this bread";
  EXPECT_FALSE(pasted->HasRefEntry(durian->GetID())) << "no reference to whatever has that ID here";
  EXPECT_FALSE(pasted->HasRefEntry(theirBread->GetID()));
  EXPECT_EQ(pasted->GetElement(), doc->GetDTD()->FindElementByName(theirRefs->GetElementName().c_str()))
      << "the pasted node is of this dictionary's element type";
  ASSERT_EQ(askBox.messages.size(), 1u);
  EXPECT_NE(askBox.messages.back().find(L"durian"), std::wstring::npos) << zToUTF8(askBox.messages.back());

  // Within this dictionary the copy refers to the very same nodes.
  zcEntry* third = Sample(L"third");
  doc->CopyNode(pasted);
  askBox.messages.clear();
  ASSERT_TRUE(zNodePaste(third, false).bChanged);
  auto* again = static_cast<zcReferences*>(third->GetNthChildOfClassType(NODE_REFERENCES, 0));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetRefSense(bread->GetID(), 0), Sense(bread, 1));
  EXPECT_TRUE(askBox.messages.empty());
  doc->CopyNode(nullptr);
}

TEST_F(NodeEditTest, SiblingMovesFollowTheContentModel)
{
  zcEntry* e = Entry(en, L"order");
  zcNode* s = Child(e, ELEMID_SENSE);
  zcNode* def = Child(s, ELEMID_DEFINITION);
  zcNode* te1 = Child(s, ELEMID_TE);
  zcNode* te2 = Child(s, ELEMID_TE);
  zcNode* ex = Child(s, ELEMID_EXAMPLE);
  EXPECT_EQ(zGetMoveUpTarget(te2), 1) << "same element: the adjacent place";
  EXPECT_EQ(zGetMoveUpTarget(te1), -1) << "a translation may not come before the definition";
  EXPECT_EQ(zGetMoveUpTarget(ex), -1) << "an example may not come before translations";
  EXPECT_EQ(zGetMoveDownTarget(def), -1);
  EXPECT_EQ(zGetMoveDownTarget(ex), -1) << "the last child does not move down";
  EXPECT_EQ(zGetMoveDownTarget(te1), 3);
  EXPECT_TRUE(zNodeMove(te1, false).bChanged);
  EXPECT_EQ(s->FindIndex(te1), 2);
  EXPECT_EQ(zGetMoveUpTarget(e), -1) << "entries move only as homonyms";
  SetRights(false);
  EXPECT_EQ(zGetMoveUpTarget(te1), -1) << "without the right both moves are off";
  EXPECT_EQ(zGetMoveDownTarget(te2), -1);
}

TEST_F(NodeEditTest, HomonymMovesSwapNumbersAndMarkBothEntries)
{
  zcEntry* first = Entry(en, L"bank");
  zcEntry* second = Entry(en, L"bank");
  first->SetHomNum(1);
  second->SetHomNum(2);
  zcEntry* single = Entry(en, L"zebra");
  ASSERT_EQ(en->FindLemmaIndex(first) + 1, en->FindLemmaIndex(second));
  EXPECT_FALSE(zMayMoveEntryUp(first));
  EXPECT_FALSE(zMayMoveEntryDown(second)) << "the last homonym does not move down";
  EXPECT_FALSE(zMayMoveEntryDown(single)) << "an entry without homonym number never moves";
  const zsNodeEditOutcome out = zEntryMove(first, false);
  EXPECT_TRUE(out.bChanged);
  EXPECT_EQ(out.pSwappedWith, second);
  EXPECT_EQ(first->GetHomNum(), 2);
  EXPECT_EQ(second->GetHomNum(), 1);
  EXPECT_EQ(en->FindLemmaIndex(second) + 1, en->FindLemmaIndex(first));
  EXPECT_TRUE(first->HasChanged() && second->HasChanged()) << "both entries are marked changed";
  // Back up: the same exchange.
  EXPECT_TRUE(en->IsSorted()) << "the section stays sorted";
  EXPECT_TRUE(zEntryMove(first, true).bChanged);
  EXPECT_EQ(first->GetHomNum(), 1);
  EXPECT_FALSE(zEntryMove(first, true).bChanged);
}

TEST_F(NodeEditTest, SeparateSenseWithoutEntryChangesNothing)
{
  zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
  zcNode* te = Child(sense, ELEMID_TE);
  EXPECT_FALSE(zNodeMakeSeparateSense(te).bChanged);
  EXPECT_EQ(te->GetParent(), sense) << "the translation stays in its sense";
  doc->DeleteTreeFromMem(sense);
}

TEST_F(NodeEditTest, DeleteThisOnlyKeepsTheChildrenInItsPlace)
{
  askBox.answer = wxYES;
  zcEntry* e = Sample(L"rug");
  zcNode* s0 = Sense(e, 0);
  const std::wstring kids = s0->GenerateXMLChildren(false);
  const zsNodeEditOutcome out = zNodeDeleteThisOnly(s0);
  EXPECT_TRUE(out.bChanged);
  EXPECT_EQ(e->GetNumChildrenOfElementType(ELEMID_SENSE), 1);
  EXPECT_EQ(out.pSelect, e->GetChild(0)) << "the first child is selected";
  EXPECT_EQ(e->GetNumChildrenOfElementType(ELEMID_DEFINITION), 1);
  EXPECT_EQ(e->GetChild(0)->GetElementTypeID(), (moID)ELEMID_DEFINITION);
}

TEST_F(NodeEditTest, DeleteThisOnlyCleansReferencesToTheSenseAfterItsQuestion)
{
  // The sense goes, its children stay: references to the sense must not outlive it.
  zcEntry* a = Sample(L"alpha");
  zcEntry* b = Sample(L"beta");
  zcNode* sense = Sense(a, 1);
  auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
  b->AddChildOrdered(refs);
  refs->AddRefSense(a->GetID(), sense->GetID(), 0);
  b->SetChanged(false, false);

  askBox.answer = wxNO;
  EXPECT_FALSE(zNodeDeleteThisOnly(sense).bChanged);
  EXPECT_TRUE(refs->HasRefSense(a->GetID(), sense->GetID())) << "No keeps the sense and its references";
  EXPECT_NE(askBox.messages.back().find(L"beta"), std::wstring::npos) << "the question names the referring entry";

  askBox.answer = wxYES;
  const moID senseID = sense->GetID();
  const zsNodeEditOutcome out = zNodeDeleteThisOnly(sense);
  EXPECT_TRUE(out.bChanged);
  EXPECT_EQ(b->GetNthChildOfClassType(NODE_REFERENCES, 0), nullptr)
      << "the references node goes with the reference to the only referred sense";
  EXPECT_TRUE(b->HasChanged()) << "the referring entry is marked changed";
  EXPECT_TRUE(out.bRefCacheStale);
}

TEST_F(NodeEditTest, DeletingASenseOfASubEntryCleansTheReferencesToIt)
{
  // A reference names a sub-entry's sense by the sub-entry or by its main entry (a demoted
  // entry's senses keep the main entry's name): either way it must go with the sense.
  askBox.answer = wxYES;
  const struct {
    const char* what;
    zsNodeEditOutcome (*edit)(zcNode*, zcNodeEditViews*);
    bool byMainEntry;
  } cases[] = {{"delete, named by the main entry", zNodeDelete, true},
               {"delete, named by the sub-entry", zNodeDelete, false},
               {"delete this only, named by the main entry", zNodeDeleteThisOnly, true},
               {"delete this only, named by the sub-entry", zNodeDeleteThisOnly, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zcEntry* host = Sample(L"host");
    auto* sub = static_cast<zcEntry*>(Child(Sense(host, 0), ELEMID_SUBENTRY));
    zcNode* sense = Child(sub, ELEMID_SENSE);
    Text(Child(sense, ELEMID_TE), L"inside");
    zcEntry* referrer = Sample(L"referrer");
    auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
    referrer->AddChildOrdered(refs);
    const moID named = c.byMainEntry ? host->GetID() : sub->GetID();
    const moID senseID = sense->GetID();
    refs->AddRefSense(named, senseID, 0);
    referrer->SetChanged(false, false);
    const zsNodeEditOutcome out = c.edit(sense, nullptr);
    ASSERT_TRUE(out.bChanged);
    // The reference to the only referred sense goes, and the References node with its last one.
    EXPECT_EQ(referrer->GetNthChildOfElementType(ELEMID_REFERENCES, 0), nullptr);
    EXPECT_TRUE(referrer->HasChanged());
  }
}

TEST_F(NodeEditTest, AChangeInsideASubEntryMarksItsTopLevelEntryToo)
{
  // Save writes the top-level entries marked changed: marking the sub-entry alone loses the edit.
  askBox.answer = wxYES;
  const struct {
    const char* what;
    zsNodeEditOutcome (*edit)(zcNode*, zcNodeEditViews*);
  } cases[] = {{"delete", zNodeDelete}, {"delete this only", zNodeDeleteThisOnly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zcEntry* host = Sample(L"host");
    auto* sub = static_cast<zcEntry*>(Child(Sense(host, 0), ELEMID_SUBENTRY));
    zcNode* def = Child(Child(sub, ELEMID_SENSE), ELEMID_DEFINITION);
    Text(def, L"inside");
    host->SetChanged(false, false);
    sub->SetChanged(false, false);
    const zsNodeEditOutcome out = c.edit(def, nullptr);
    ASSERT_TRUE(out.bChanged);
    EXPECT_TRUE(sub->HasChanged());
    EXPECT_TRUE(host->HasChanged());
    EXPECT_NE(std::find(out.aChanged.begin(), out.aChanged.end(), host), out.aChanged.end()) << "announced";
  }
}

TEST_F(NodeEditTest, MenuItemsAndTheirEnabling)
{
  zcEntry* e = Sample(L"menu");
  zsNodeMenuSettings settings;
  auto menu = zBuildNodeContextMenu(doc.get(), Sense(e, 1), settings);
  auto enabled = [&](int id) {
    const zsNodeMenuItem* item = zFindNodeMenuItem(menu, id);
    return item ? (item->bEnabled ? 1 : 0) : -1;
  };
  EXPECT_EQ(enabled(Node_Delete), 1);
  EXPECT_EQ(enabled(Node_Cut), 1);
  EXPECT_EQ(enabled(Node_Paste), 0) << "nothing on the clipboard";
  EXPECT_EQ(enabled(Node_MoveUp), 1);
  EXPECT_EQ(enabled(Node_MoveDn), 0);
  EXPECT_EQ(enabled(Node_DeleteThisOnly), 1);
  EXPECT_EQ(enabled(Node_AddElement), 1) << "the first add item (Definition)";
  // The entry: no delete item, no base move items, no homonym items without a number.
  menu = zBuildNodeContextMenu(doc.get(), e, settings);
  EXPECT_EQ(enabled(Node_Delete), -1);
  EXPECT_EQ(enabled(Node_MoveUp), -1);
  EXPECT_EQ(enabled(Node_Cut), 0);
  EXPECT_EQ(enabled(Node_DemoteToSubentry), 1) << "shown (says it is not available when chosen)";
  // A sub-entry gets the promote items; a translation the separate-sense item.
  zcNode* sub = Child(e, ELEMID_SUBENTRY);
  menu = zBuildNodeContextMenu(doc.get(), sub, settings);
  EXPECT_EQ(enabled(Node_PromoteCopy), 1);
  EXPECT_EQ(enabled(Node_PromoteMove), 1);
  menu = zBuildNodeContextMenu(doc.get(), TE(Sense(e, 1)), settings);
  EXPECT_EQ(enabled(TE_MakeSense), 1);
  EXPECT_EQ(enabled(Node_AddText), 1);
  // A text node next to another text node offers to combine them; a text node alone does not.
  zcNode* te = TE(Sense(e, 1));
  auto combineItem = [&](zcNode* n) {
    for (const zsNodeMenuItem& i : zBuildNodeContextMenu(doc.get(), n, settings))
      for (const zsCommandNode& c : i.aCommands)
        if (c.m_sLabel.find(L"Auto-combine") != std::wstring::npos) return true;
    return false;
  };
  EXPECT_FALSE(combineItem(te->GetChild(0)));
  Text(te, L"more");
  EXPECT_TRUE(combineItem(te->GetChild(0)));
  // Without the right every edit item is disabled.
  SetRights(false);
  menu = zBuildNodeContextMenu(doc.get(), Sense(e, 1), settings);
  for (int id : {(int)Node_Delete, (int)Node_Cut, (int)Node_Paste, (int)Node_PasteAfter, (int)Node_MoveUp,
                 (int)Node_AddElement})
    EXPECT_EQ(enabled(id), 0) << id;
}

/// The terms of the menu's text-command submenus, each with its language code ("term [code]").
std::vector<std::wstring> TextCommandTerms(const std::vector<zsNodeMenuItem>& menu)
{
  const std::wstring start = L"Search / AI / Text Commands for: \"";
  std::vector<std::wstring> out;
  for (const zsNodeMenuItem& i : menu)
    if (i.eKind == zsNodeMenuItem::COMMANDS && i.sLabel.rfind(start, 0) == 0) {
      std::wstring label = i.sLabel.substr(start.size());
      const size_t close = label.rfind(L'"');
      const std::wstring code = close + 1 < label.size() ? label.substr(close + 1) : L"";
      out.push_back(label.substr(0, close) + code);
    }
  return out;
}

// In a dictionary: an entry gives its headword; a node whose element stands in the section's
// special-type list gives the value of the first listed attribute its element has (a listed
// attribute the element lacks is passed over), in the language of the other section when the
// node has none of its own; text gives its text. Empty and repeated terms give no submenu.
TEST_F(NodeEditTest, TextCommandTermsOfADictionaryNode)
{
  // Attributes first: nodes take their element's attributes when they are made.
  zcElement* teElem = doc->GetDTD()->GetElementByID(ELEMID_TE);
  ASSERT_NE(teElem, nullptr);
  zcAttribute* equiv = NewAttr(teElem, L"equiv");
  zcAttribute* other = NewAttr(teElem, L"other");
  const zcAttribute* teLang = teElem->FindAttributeByName(L"xml:lang") ? teElem->FindAttributeByName(L"xml:lang")
                                                                       : NewAttr(teElem, L"xml:lang");
  en->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 999999), zcAttributeDesc(ELEMID_TE, equiv->GetID()),
                   zcAttributeDesc(ELEMID_TE, other->GetID())};
  // A third section made after its element got "xml:lang": the first other section with a
  // language gives the code.
  const zcAttribute* lang = af->GetElement()->FindAttributeByName(L"xml:lang");
  if (!lang)
    lang = NewAttr(af->GetElement(), L"xml:lang");
  zcLanguage* third = dict->AddLanguage(L"Dutch", 0);
  ASSERT_NE(third, nullptr);
  third->SetAttributeS(lang, L"af");
  zcEntry* e = Sample(L"lamp");
  zcNode* te = TE(Sense(e, 1));
  te->SetAttributeS(equiv, L"lamp, lig");
  te->SetAttributeS(other, L"never");
  zsNodeMenuSettings settings;
  settings.bFull = true;
  std::vector<std::wstring> terms = TextCommandTerms(zBuildNodeContextMenu(doc.get(), te, settings));
  ASSERT_FALSE(terms.empty());
  EXPECT_EQ(terms.front(), L"lamp, lig [af]");
  EXPECT_EQ(std::count(terms.begin(), terms.end(), L"two"), 1) << "the text";
  terms = TextCommandTerms(zBuildNodeContextMenu(doc.get(), e, settings));
  ASSERT_FALSE(terms.empty());
  EXPECT_EQ(terms.front(), L"lamp");
  // The node's own language wins over the other section's.
  te->SetAttributeS(teLang, L"nl");
  EXPECT_EQ(TextCommandTerms(zBuildNodeContextMenu(doc.get(), te, settings)).front(), L"lamp, lig [nl]");
  // A value equal to the text gives one submenu, an empty one none.
  te->SetAttributeS(equiv, L"two");
  terms = TextCommandTerms(zBuildNodeContextMenu(doc.get(), te, settings));
  EXPECT_EQ(terms.front(), L"two [nl]");
  EXPECT_EQ(std::count_if(terms.begin(), terms.end(), [](const std::wstring& t) { return t.rfind(L"two", 0) == 0; }), 1);
  te->SetAttributeS(equiv, L"");
  terms = TextCommandTerms(zBuildNodeContextMenu(doc.get(), te, settings));
  EXPECT_EQ(std::count(terms.begin(), terms.end(), L" [nl]"), 0);
  EXPECT_EQ(std::count_if(terms.begin(), terms.end(), [](const std::wstring& t) { return t.rfind(L"never", 0) == 0; }),
            1)
      << "a plain attribute's term";
}

// In a termbase the first listed term attribute its element owns gives the first term.
class TermbaseMenuTest : public NodeEditTest
{
protected:
  const wchar_t* DocumentType() const override { return L"Terminology"; }
};

TEST_F(TermbaseMenuTest, TextCommandTermsOfATermbaseNode)
{
  ASSERT_TRUE(zIsTermDocument(doc.get()));
  zcElement* teElem = doc->GetDTD()->GetElementByID(ELEMID_TE);
  ASSERT_NE(teElem, nullptr);
  zcAttribute* term = NewAttr(teElem, L"term");
  zcAttribute* second = NewAttr(teElem, L"term2");
  zcEntry* e = Sample(L"concept 1");
  zcNode* te = TE(Sense(e, 1));
  zcSpecialType* special = doc->FindSpecial(SPECIAL_TERM_TERM, true);
  ASSERT_NE(special, nullptr);
  special->aDesc = {zcAttributeDesc(ELEMID_SENSE, 999999), zcAttributeDesc(ELEMID_TE, term->GetID()),
                    zcAttributeDesc(ELEMID_TE, second->GetID())};
  te->SetAttributeS(term, L"Glühbirne");
  te->SetAttributeS(second, L"never");
  zsNodeMenuSettings settings;
  settings.bFull = true;
  const std::vector<std::wstring> terms = TextCommandTerms(zBuildNodeContextMenu(doc.get(), te, settings));
  ASSERT_FALSE(terms.empty());
  EXPECT_EQ(terms.front(), L"Glühbirne");
  // The entry's own node: no term attribute of its element, so its first term is no headword
  // term of this step (its attribute terms follow).
  const std::vector<std::wstring> entryTerms = TextCommandTerms(zBuildNodeContextMenu(doc.get(), e, settings));
  EXPECT_EQ(std::count(entryTerms.begin(), entryTerms.end(), L"Glühbirne"), 0);
}

TEST_F(NodeEditTest, AddItemsOverflowIntoPagedSubmenus)
{
  int first = 0, page = 0;
  zNodeMenuOverflow(54, 1, first, page);  // p = 40.5
  EXPECT_EQ(first, 27);
  EXPECT_EQ(page, 40);
  zNodeMenuOverflow(100, 1000, first, page);
  EXPECT_EQ(first, 14);
  EXPECT_EQ(page, 1) << "a page is never empty";
  // A structure with 300 children of the sense: 256 items, 27 in the menu, then pages of 40.
  zcElement* sense = Elem(L"Sense");
  for (int i = 0; i < 300; ++i)
    sense->AddChildElement(NewElem((L"x" + std::to_wstring(i)).c_str()), CHILD_ZEROORMORE, 0);
  zcEntry* e = Entry(en, L"wide");
  zsNodeMenuSettings settings;
  settings.nFirstOverflow = 27;
  settings.nPageSize = 40;
  const auto menu = zBuildNodeContextMenu(doc.get(), Child(e, ELEMID_SENSE), settings);
  int top = 0, total = 0;
  std::function<void(const std::vector<zsNodeMenuItem>&, int)> count = [&](const std::vector<zsNodeMenuItem>& items,
                                                                          int depth) {
    for (const zsNodeMenuItem& i : items) {
      if (i.eKind == zsNodeMenuItem::ITEM && i.nID >= Node_AddElement && i.nID <= Node_AddElementLast) {
        ++total;
        if (depth == 0) ++top;
      }
      count(i.aChildren, depth + 1);
    }
  };
  count(menu, 0);
  EXPECT_EQ(total, 256);
  EXPECT_EQ(top, 27);
  EXPECT_NE(zFindNodeMenuItem(menu, Node_AddElementLast), nullptr);
}

} // namespace

namespace
{
TEST_F(NodeEditTest, FieldListDepthIsClampedAndTrimmed)
{
  zcElement* entry = Elem(L"Lemma");
  auto sizeAt = [&](int depth) {
    zGetOptions()->SetInt(L"/TreeView", L"MaxDepth", depth);
    std::vector<zcFieldsList> list;
    zBuildFieldsList_TempWrapper(doc.get(), list, entry);
    zTrimAndReorderFieldsList(list);
    return list;
  };
  const auto one = sizeAt(1);
  EXPECT_EQ(sizeAt(0).size(), one.size()) << "0 behaves as 1";
  EXPECT_EQ(sizeAt(-5).size(), one.size()) << "negative behaves as 1";
  EXPECT_EQ(sizeAt(1000).size(), sizeAt(100).size()) << "1000 behaves as 100";
  // Depth 1: exactly the entry's children in structure order.
  ASSERT_EQ(one.size(), (size_t)entry->GetNumChildren());
  for (unsigned i = 0; i < entry->GetNumChildren(); ++i)
    EXPECT_EQ(one[i].aFields[1].pElement, entry->GetChildElement(i));
  // An element without children: the trimmed list is empty.
  std::vector<zcFieldsList> none;
  zBuildFieldsList_TempWrapper(doc.get(), none, Elem(L"Example"));
  zTrimAndReorderFieldsList(none);
  EXPECT_TRUE(none.empty());
  zGetOptions()->SetInt(L"/TreeView", L"MaxDepth", 3);
}
} // namespace

namespace
{
TEST_F(NodeEditTest, TextDialogEditsTheOnlyTextChildOrAddsOne)
{
  zcEntry* e = Sample(L"dialog");
  zcNode* te = TE(Sense(e, 1));  // one text child, "two"
  std::wstring shown;
  bool accept = true;
  zSetTextInputPresenter([&](const zsTextInputRequest& r, std::wstring& value) {
    shown = value;
    value = L"zwei";
    return accept;
  });
  EXPECT_TRUE(zNodeAddText(te, true).bChanged);
  EXPECT_EQ(shown, L"two") << "the dialog starts from the only text child";
  EXPECT_EQ(te->GetNumChildren(), 1) << "which it edits instead of adding a second";
  EXPECT_EQ(te->GenerateXMLChildren(false), L"zwei");
  // Cancelled: nothing changes.
  accept = false;
  zcNode* empty = Child(Sense(e, 1), ELEMID_TE);
  EXPECT_FALSE(zNodeAddText(empty, true).bChanged);
  EXPECT_EQ(empty->GetNumChildren(), 0);
  // Accepted on an element without text: a new text child with the entered text.
  accept = true;
  EXPECT_TRUE(zNodeAddText(empty, true).bChanged);
  EXPECT_EQ(empty->GenerateXMLChildren(false), L"zwei");
  zSetTextInputPresenter(nullptr);
}
TEST_F(NodeEditTest, ToggleVisibleFlipsTheElementInTheOutputOrderForStructureEditorsOnly)
{
  zcEntry* e = Sample(L"toggle");
  zcNode* def = Sense(e, 0)->GetNthChildOfElementType(ELEMID_DEFINITION, 0);
  zcOrder* order = doc->GetCurrentOrder();
  ASSERT_TRUE(def && order);
  zcElementOrderItems* items = order->GetOrderElement(Sense(e, 0)->GetElement());
  ASSERT_TRUE(items && items->FindIndexElement(ELEMID_DEFINITION) >= 0);
  auto shown = [&] { return items->GetOrderItem((unsigned)items->FindIndexElement(ELEMID_DEFINITION))->IsVisible(); };
  int announced = 0;
  Evt_StylesChanged.AddHandler(&announced, [&](zcEvent*, void*, void*) { ++announced; });
  enum Rights { ALL, ENTRIES_ONLY, STRUCTURE_ONLY, READER };
  struct Row {
    const char* what;
    Rights rights;
    bool flips;
  };
  const Row rows[] = {
      {"a user who may edit the structure", ALL, true},
      {"a user who may edit entries but not the structure", ENTRIES_ONLY, false},
      {"a user who may edit the structure but not entries", STRUCTURE_ONLY, true},
      {"the reader (edit gate closed)", READER, false},
  };
  for (const Row& r : rows) {
    doc->ClearDirty();
    e->SetChanged(false, false);
    announced = 0;
    const bool before = shown();
    if (r.rights == ENTRIES_ONLY || r.rights == STRUCTURE_ONLY) {
      SetRights(false);
      user->SetPrivilege(r.rights == ENTRIES_ONLY ? PRIVILEGE_EDITENTRIES : PRIVILEGE_EDITDTD);
    }
    zSetEditGateClosed(r.rights == READER);
    bool handled = false;
    const zsNodeEditOutcome out = zRunNodeCommand(def, Node_Element_Styles_ToggleVisible, nullptr, handled);
    zSetEditGateClosed(false);
    if (user) {
      user->RemovePrivilege(PRIVILEGE_EDITENTRIES);
      user->RemovePrivilege(PRIVILEGE_EDITDTD);
    }
    SetRights(true);
    EXPECT_TRUE(handled) << r.what;
    EXPECT_EQ(shown(), r.flips ? !before : before) << r.what;
    EXPECT_EQ(doc->IsDirty(), r.flips) << r.what << ": the document is dirty when the order changed";
    EXPECT_EQ(announced, r.flips ? 1 : 0) << r.what << ": the style change is announced (previews rebuild)";
    EXPECT_FALSE(out.bChanged || e->HasChanged()) << r.what << ": no entry changes";
  }
  // Twice restores the order.
  const bool start = shown();
  EXPECT_TRUE(zNodeToggleVisibleInOutputOrder(def));
  EXPECT_TRUE(zNodeToggleVisibleInOutputOrder(def));
  EXPECT_EQ(shown(), start);
  // A text node has no element to toggle.
  EXPECT_FALSE(zNodeToggleVisibleInOutputOrder(TE(Sense(e, 1))->GetChild(0)));
  Evt_StylesChanged.RemoveHandler(&announced);
  // The menu item is enabled for structure editors only.
  zsNodeMenuSettings settings;
  const auto full = zBuildNodeContextMenu(doc.get(), def, settings);
  const zsNodeMenuItem* item = zFindNodeMenuItem(full, Node_Element_Styles_ToggleVisible);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->bEnabled);
  SetRights(false);
  const auto menu = zBuildNodeContextMenu(doc.get(), def, settings);
  EXPECT_FALSE(zFindNodeMenuItem(menu, Node_Element_Styles_ToggleVisible)->bEnabled);
  SetRights(true);
}

TEST_F(NodeEditTest, AdministrationItemsAndCommandsNeedTheSwitchAndTheStructureRight)
{
  zcEntry* e = Sample(L"admin");
  zcNode* sense = Sense(e, 0);
  askBox.answer = wxYES;
  struct Row {
    const char* what;
    bool switchOn;
    bool rights;  // false: a user without any right
    bool offered;
  };
  const Row rows[] = {
      {"switch off", false, true, false},
      {"switch on", true, true, true},
      {"switch on, no structure right", true, false, false},
  };
  for (const Row& r : rows) {
    zSetAdvancedAdministration(r.switchOn);
    SetRights(r.rights);
    const auto menu = zBuildNodeContextMenu(doc.get(), sense, zsNodeMenuSettings());
    for (int id : {(int)Node_AssignNewID, (int)Node_FixDuplicateIDsWithinEntry}) {
      const zsNodeMenuItem* item = zFindNodeMenuItem(menu, id);
      EXPECT_EQ(item != nullptr, r.offered) << r.what << ": " << zGetEditCommandName(id);
      if (item) {
        EXPECT_TRUE(item->bEnabled) << r.what;
      }
    }
    const moID before = sense->GetID();
    bool handled = false;
    const zsNodeEditOutcome out = zRunNodeCommand(sense, Node_AssignNewID, nullptr, handled);
    EXPECT_TRUE(handled) << r.what;
    EXPECT_EQ(out.bChanged, r.offered) << r.what;
    EXPECT_EQ(sense->GetID() != before, r.offered) << r.what << ": a new ID only where the item is offered";
    SetRights(true);
    zSetAdvancedAdministration(false);
  }
}
} // namespace
