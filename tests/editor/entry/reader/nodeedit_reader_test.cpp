// The reader build of the node commands and the node menu: with the edit gate closed (as the
// reader's start-up closes it) no command changes the document, and the node menu offers no item
// that would.
#include "Shared/editing/editgate.h"
#include "editor/entry/nodeclipboard.h"
#include "editor/entry/nodedelete.h"
#include "editor/entry/nodeedit.h"
#include "editor/entry/nodemoves.h"
#include "editor/entry/nodemenu.h"

#include "../entry_fixture.h"

namespace {

// Holds the edit gate closed for the length of each test, around the sample document's own set-up
// and tear-down.
class ReaderNodeEdits : public SampleDocTest {
protected:
  void SetUp() override {
    SampleDocTest::SetUp();
    // The gate closes only after the base class has built the sample document, so the set-up
    // itself runs with it open.
    zSetEditGateClosed(true);
  }
  void TearDown() override {
    // The gate's state is not a member of the fixture and would outlast it, so it is opened again
    // before the base class tears down and other tests run.
    zSetEditGateClosed(false);
    SampleDocTest::TearDown();
  }
};

TEST_F(ReaderNodeEdits, NoCommandChangesTheDocument)
{
  zcEntry* apple = Lemma(0, L"apple");
  zcEntry* always = Lemma(0, L"always");
  ASSERT_TRUE(apple && always);
  // The XML of both entries serves as the snapshot that the end of the test compares with.
  const std::wstring before = apple->GenerateXML() + always->GenerateXML();
  zcNode* sense = apple->GetChild(1);
  zcNode* te = sense->GetChild(0);
  // Gives the two paste commands something to paste, so their refusal cannot be put down to an
  // empty clipboard.
  doc->CopyNode(always->GetChild(0));
  const int ids[] = {Node_Delete, Node_DeleteThisOnly, Node_DeleteTextChild, Node_Cut, Node_Paste, Node_PasteAfter,
                     Node_AddElement, Node_AddText, Node_InsertTextAfter, Node_MakeSubElement, Node_AssignNewID,
                     Node_MoveUp, Node_MoveDn, TE_MakeSense, Node_FixDuplicateIDsWithinEntry};
  // Fifteen commands on four nodes, from the entry down to a child of te, make 60 runs. The same
  // node pointers are used throughout, which works only because no command deletes anything.
  for (int id : ids)
    for (zcNode* node : {(zcNode*)apple, sense, te, te->GetChild(0)}) {
      bool handled = false;
      EXPECT_FALSE(zRunNodeCommand(node, id, nullptr, handled).bChanged) << zGetEditCommandName(id);
    }
  EXPECT_EQ(apple->GenerateXML() + always->GenerateXML(), before);
  // The flags are checked besides the XML, as they would also reveal an edit that left the text
  // the same.
  EXPECT_FALSE(doc->IsDirty());
  EXPECT_FALSE(apple->HasChanged() || always->HasChanged());
  EXPECT_EQ(gate.requests, 0) << "no check-out is even asked";
}

TEST_F(ReaderNodeEdits, TheNodeMenuHasNoEditingItems)
{
  zcEntry* apple = Lemma(0, L"apple");
  ASSERT_TRUE(apple);
  // With a node copied, the paste items cannot be absent merely for want of something to paste.
  doc->CopyNode(Lemma(0, L"always")->GetChild(0));
  zsNodeMenuSettings settings;
  // Node_Copy is listed although copying leaves the document as it is: the menu is expected to
  // lack it as well.
  const int editing[] = {Node_Delete, Node_DeleteThisOnly, Node_DeleteTextChild, Node_Cut, Node_Copy, Node_Paste,
                         Node_PasteAfter, Node_AddElement, Node_AddText, Node_AddOrEditTextDlg, Node_InsertTextAfter,
                         Node_MakeSubElement, Node_MoveUp, Node_MoveDn, Node_PromoteCopy, Node_PromoteMove,
                         Node_DemoteToSubentry, Node_DemoteTaggedToSubentries, Node_PasteEntriesAsSubentriesCut,
                         Node_PasteEntriesAsSubentriesCopy, TE_MakeSense, Node_Element_Styles_EditStyle};
  zcNode* sense = apple->GetChild(0);
  for (zcNode* node : {(zcNode*)apple, sense, sense->GetChild(0), sense->GetChild(0)->GetChild(0),
                       apple->GetNthChildOfClassType(NODE_REFERENCES, 0)}) {
    // Ends the test before a menu is built for a null node, for instance if apple had no
    // references child.
    ASSERT_TRUE(node);
    const auto menu = zBuildNodeContextMenu(doc.get(), node, settings);
    for (int id : editing)
      EXPECT_EQ(zFindNodeMenuItem(menu, id), nullptr) << zGetEditCommandName(id) << " in the menu of "
                                                      << node->GetClassName().size();
  }
  // What stays: the element's statistics and, for references, the (read-only) editor.
  EXPECT_NE(zFindNodeMenuItem(zBuildNodeContextMenu(doc.get(), sense, settings), Node_Element_Stats_Details), nullptr);
  // With the check above, this shows that the menus are not simply empty, which would also satisfy
  // the loop.
  EXPECT_NE(zFindNodeMenuItem(zBuildNodeContextMenu(doc.get(), apple->GetNthChildOfClassType(NODE_REFERENCES, 0),
                                                    settings),
                              Ref_Edit),
            nullptr);
}

} // namespace
