/*
 * Runs the edit commands of the entry tree on one node. zRunNodeCommand turns a command id into a
 * call of the function that does the work, here or in the delete, clipboard and move code. The
 * edits here share one course: test the right and the structure, check the entry out, change the
 * tree under the document's write lock, note the change with Touch, and call Announce after the
 * lock is released. A refusal returns the outcome without a node to select. The add commands
 * depend on the field list, whose order gives their ids a meaning.
 */
#include "editor/entry/nodeedit.h"

#include <algorithm>
#include <chrono>

#include "Shared/editing/duplicateids.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/fields.h"
#include "Shared/editing/stylelookup.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "editor/control/textinput.h"
#include "editor/entry/nodeclipboard.h"
#include "editor/entry/nodedelete.h"
#include "editor/entry/nodeeditsteps.h"
#include "editor/entry/nodemoves.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/runtime/appcontext.h"

using namespace zdnodeedit;

namespace
{
// Starts at the parent, so a node that is itself an entry is not its own answer; where entries are
// nested, the nearest one above wins.
zcNode* LemmaParent(zcNode* node)
{
    for (zcNode* n = node ? node->GetParent() : nullptr; n; n = n->GetParent())
        if (n->IsKindOfClass(NODE_ENTRY))
            return n;
    return nullptr;
}

} // namespace

// Gives the name zRunNodeCommand puts into its debug scope. Unknown ids yield "?", so the result
// can be joined to a string without a null test.
const char* zGetEditCommandName(int id)
{
    // The whole range shares one name; which element was meant can be told from the number logged
    // beside it.
    if (id >= Node_AddElement && id <= Node_AddElementLast)
        return "Node_AddElement";
    // Both ends belong to the range: 10292 and 10806 have names of their own in the switch.
    if (id >= 10293 && id <= 10805)
        return "Custom";
    switch (id) {
    case 10000: return "EditCommandFirst";
    case 10001: return "Node_DeleteThisOnly";
    case 10002: return "Node_Delete";
    case 10003: return "Node_Cut";
    case 10004: return "Node_Copy";
    case 10005: return "Node_Paste";
    case 10007: return "Node_PasteAll";
    case 10008: return "Node_DemoteToSubentry";
    case 10009: return "Node_DemoteTaggedToSubentries";
    case 10010: return "Node_PasteEntriesAsSubentriesCut";
    case 10011: return "Node_PasteEntriesAsSubentriesCopy";
    case 10014: return "Node_DeleteTextChild";
    case 10015: return "Node_DeleteCDATAChild";
    case 10273: return "Node_AddText";
    case 10274: return "Node_AddOrEditTextDlg";
    case 10275: return "Node_MakeSubElement";
    case 10276: return "Node_AssignNewID";
    case 10277: return "Node_FixDuplicateIDsWithinEntry";
    case 10278: return "Node_InsertAfter";
    case 10279: return "Node_InsertTextAfter";
    case 10280: return "Node_MoveUp";
    case 10281: return "Node_MoveDn";
    case 10282: return "Node_ElementCommandsSubmenu";
    case 10283: return "Node_Element_Styles_EditStyle";
    case 10284: return "Node_Element_Styles_ToggleVisible";
    case 10285: return "Node_Element_Stats_Details";
    case 10286: return "Node_Element_Stats_Sibling_Patterns";
    case 10287: return "Node_Element_Stats_Child_Values";
    case 10288: return "Node_Element_Stats_Child_ValuesL";
    case 10289: return "Node_Element_Stats_Child_ValuesR";
    case 10290: return "Node_Element_Stats_Child_ValuesBetween";
    case 10291: return "Node_Element_Filter";
    case 10292: return "Node_zQuery";
    case 10806: return "Ref_Edit";
    case 10807: return "TE_MakeSense";
    case 10808: return "EditCommandLast";
    default: return "?";
    }
}

// ---- field lists -------------------------------------------------------------------------------

void zBuildFieldsList_TempWrapper(zcDocument* doc, std::vector<zcFieldsList>& list, zcElement* elem)
{
    zcDebugInfo scope("zBuildFieldsList_TempWrapper");
    (void)doc;  // no document gets an exclusion set from its title in this version
    const auto start = std::chrono::steady_clock::now();
    int depth = 3;
    if (zcOptions* options = zGetOptions())
        depth = options->GetInt(L"/TreeView", L"MaxDepth", 3);
    // Keeps a stored setting within bounds: 0 becomes 1 and 500 becomes 100. Without options the
    // depth stays 3.
    depth = std::clamp(depth, 1, 100);
    zBuildFieldsList(list, elem, true, false, depth, nullptr);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The list is used however long it took; past half a second the user is only pointed to the
    // depth setting.
    if (ms > 500)
        moLogVisibleWarning("BuildFieldsList slow - it is suggested to try lower your /TreeView MaxDepth setting "
                            "(size %d took %d ms)",
                            (int)list.size(), (int)ms);
}

// Puts direct children before deeper paths and keeps the order within each group. Paths with fewer
// than two fields name nothing below the node and are dropped: lengths 3, 2, 1, 2 become 2, 2, 3.
void zTrimAndReorderFieldsList(std::vector<zcFieldsList>& list)
{
    std::vector<zcFieldsList> oneStep, deeper;
    for (zcFieldsList& f : list) {
        if (f.aFields.size() < 2)
            continue;
        (f.aFields.size() == 2 ? oneStep : deeper).push_back(std::move(f));
    }
    // The elements of the old list have been moved from by now, so it is overwritten here and not
    // read again.
    list = std::move(oneStep);
    for (zcFieldsList& f : deeper)
        list.push_back(std::move(f));
}

// The position in the returned list is the index zNodeAddElement takes. A change to the trimming
// or the order therefore changes which element an add command makes.
std::vector<zcFieldsList> zNodeAddFieldsList(zcDocument* doc, zcNode* node)
{
    std::vector<zcFieldsList> list;
    if (!node || !node->GetElement())
        return list;
    zBuildFieldsList_TempWrapper(doc, list, node->GetElement());
    moLog("EDIT:");
    moLog("DONE (%d)", (int)list.size());
    zTrimAndReorderFieldsList(list);
    moLog("EDIT:");
    moLog("DONE (%d)", (int)list.size());
    return list;
}

// ---- adding ------------------------------------------------------------------------------------

zsNodeEditOutcome zNodeAddElement(zcNode* node, int index)
{
    zsNodeEditOutcome out;
    if (!node || !node->GetElement() || !MayEdit(node))
        return out;
    zcDocument* doc = DocOf(node);
    // Built anew for each command, so the index fits only while the depth setting and the
    // structure are those the caller numbered its choices by.
    const std::vector<zcFieldsList> list = zNodeAddFieldsList(doc, node);
    // The assertion yields true when its condition fails, so an index outside the list ends the
    // command here.
    if (ZSOFTASSERT(index >= 0 && index < (int)list.size(), "uFieldIndex<aFieldsLists.size()"))
        return out;
    // The trim keeps only paths of two or more fields, so path[1], the element that goes directly
    // under the node, exists. Only this first step is tested against the structure here.
    const std::vector<zcField>& path = list[index].aFields;
    if (!zMayAddChildElement(node, path[1].pElement) || !CheckOut(node, out))
        return out;
    const bool addLast = node->GetElement()->AllowsPCDATA() && doc && doc->GetProperties() &&
                         doc->GetProperties()->GetBool(L"/TreeView", L"AlwaysAddLast", false);
    {
        zcDocumentWriteLock lock(doc);
        zcNode* made = zBuildTreeFromFieldList(node, path, (int)path.size(), false, true, addLast);
        // Null or the node itself means nothing was built, so there is nothing to mark or
        // announce.
        if (!made || made == node)
            return out;
        Touch(node, out);
        out.pSelect = made;
    }
    Announce(out);
    return out;
}

zsNodeEditOutcome zNodeAddText(zcNode* node, bool dialog)
{
    zsNodeEditOutcome out;
    if (!node || !node->GetElement() || !node->GetElement()->AllowsPCDATA() || !MayEdit(node))
        return out;
    // Set only when the text is the sole child. With a text and an element below the node, the
    // dialog starts empty and its text is added as a new last child.
    zcNode* only = node->GetNumChildren() == 1 && node->GetChild(0)->IsClass(NODE_TEXTNODE) ? node->GetChild(0)
                                                                                            : nullptr;
    std::wstring text;
    if (dialog) {
        if (only)
            text = static_cast<zcText*>(only)->GetText();
        zsTextInputRequest request;
        request.sTitle = L"Enter data";
        request.sExplanation = L"Enter text for text-node child";
        request.sLabel = L"val";
        // Unattended, the dialog is skipped and the text goes on as it is: the present text is
        // written back, or an empty one is added.
        if (!zApp()->GetNoUserInteraction() && !zAskTextInput(request, text))
            return out;
    }
    // Comes after the dialog, so cancelling it leaves the entry without a check-out.
    if (!CheckOut(node, out))
        return out;
    zcDocument* doc = DocOf(node);
    {
        zcDocumentWriteLock lock(doc);
        zcText* target = nullptr;
        if (dialog && only) {
            target = static_cast<zcText*>(only);
            target->SetText(text);
        } else {
            target = doc->AllocateTextNodeWithValue(text);
            node->AddChildLast(target);
        }
        Touch(target, out);
        out.pSelect = target;
    }
    Announce(out);
    return out;
}

zsNodeEditOutcome zNodeInsertTextAfter(zcNode* node)
{
    zsNodeEditOutcome out;
    zcNode* parent = node ? node->GetParent() : nullptr;
    if (!parent || !parent->GetElement() || !parent->GetElement()->AllowsPCDATA() || !MayEdit(node) ||
        !CheckOut(node, out))
        return out;
    zcDocument* doc = DocOf(node);
    {
        zcDocumentWriteLock lock(doc);
        zcText* text = doc->AllocateTextNode();
        // The clamp keeps the place within 0 and the number of children: after the last of three
        // children the index is 3, which appends.
        parent->InsertChild(std::clamp(node->FindOurIndex() + 1, 0, parent->GetNumChildren()), text);
        Touch(text, out);
        out.pSelect = text;
    }
    Announce(out);
    return out;
}

zsNodeEditOutcome zNodeMakeSubElement(zcNode* node)
{
    zsNodeEditOutcome out;
    zcElement* elem = node ? node->GetElement() : nullptr;
    if (!elem || zIsEntryNode(node) || !node->GetParent() || !MayEdit(node))
        return out;
    // An element type that does not list itself as a child may be nested in itself only with the
    // superuser switch on.
    const bool listsItself = elem->GetChildIndexByID(elem->GetID()) >= 0;
    if (!listsItself && !zsSuperuserSettings::bAllowAddChildWithNoChildRelation)
        return out;
    if (!CheckOut(node, out))
        return out;
    zcDocument* doc = DocOf(node);
    {
        zcDocumentWriteLock lock(doc);
        zcNode* made = AllocateElementHelper(elem, doc);
        if (!made)
            return out;
        // The new element takes the node's place first, and only then receives the node as its
        // child. The other way round, the node would no longer stand under the parent when its
        // place is looked up.
        node->GetParent()->ReplaceChild(node, made);
        made->AddChildOrdered(node);
        CalculateAutoNumbering(made);
        CalculateAutoNumbering(node);
        Touch(made, out);
        out.pSelect = made;
    }
    Announce(out);
    return out;
}

zsNodeEditOutcome zNodeAssignNewID(zcNode* node)
{
    zsNodeEditOutcome out;
    if (!node || !MayEdit(node))
        return out;
    // The question is left out when unattended, and the ID is then assigned without asking. It
    // comes before the check-out, so a No leaves the entry alone.
    if (!zApp()->GetNoUserInteraction() &&
        zMessageBox(zTranslate("TREEVIEW_ADMIN_ASSIGN_ID_WARNING"), zTranslate("MESSAGETITLE_WARNING"),
                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES)
        return out;
    moLog("ReqModify");
    if (!CheckOut(node, out)) {
        zMessageBox(L"Failed to checkout (lock) entry for editing (probably in use by another user?)");
        return out;
    }
    zcDocument* doc = DocOf(node);
    {
        zcDocumentWriteLock lock(doc);
        const moID id = doc->GetIDAssigner() ? doc->GetIDAssigner()->AssignID() : 0;
        // Zero stands for no ID, also when the document has no assigner; the node then keeps the
        // one it has.
        if (id == 0)
            return out;
        node->SetID(id);
        Touch(node, out);
        out.pSelect = node;
    }
    Announce(out);
    return out;
}

// ---- output order ------------------------------------------------------------------------------

bool zNodeToggleVisibleInOutputOrder(zcNode* node)
{
    zcElement* elem = node ? node->GetElement() : nullptr;
    zcDocument* doc = DocOf(node);
    // This changes the style of the element type, not an entry, so the right to edit the DTD is
    // asked and no entry is checked out.
    if (!elem || !doc || zIsEditGateClosed() || !zUserCanEditDTD(doc) || !doc->GetCurrentOrder())
        return false;
    zcDocumentWriteLock lock(doc);
    zToggleElementStyleVisibility(elem, doc);
    return true;
}

// ---- senses ------------------------------------------------------------------------------------

zcNode* MakeNewSense(zcDocument* doc, zcNode* sense, zcNode* te, zcNode* lemmaParent)
{
    // The caller holds the write lock and has checked the entry out. Moves te out of its sense
    // into a new sense under lemmaParent, and returns null when no sense could be allocated.
    zcDebugInfo scope("MakeNewSense");
    zcElement* teElem = te->GetElement();
    // Has to come before the test below, which would otherwise still count te among the sense's
    // children.
    sense->RemoveChild(te);
    zcChildRelation rel;
    // A sense that must have such a child gets a new one when te was its last. If a second one
    // remains, nothing is added.
    if (sense->GetElement() && sense->GetElement()->GetChildByID(teElem->GetID(), rel) &&
        (rel.eConstraint == CHILD_ONE || rel.eConstraint == CHILD_ONEORMORE) &&
        !sense->HaveChildrenOfElementType(teElem->GetID())) {
        if (zcNode* fresh = AllocateElementHelper(teElem, doc))
            sense->AddChildOrdered(fresh);
    }
    zcNode* made = AllocateElementByIDHelper(ELEMID_SENSE, doc);
    if (!made) {
        sense->AddChildOrdered(te);
        return nullptr;
    }
    // The allocated sense may arrive with children of te's type; they go, so that te takes their
    // place. Counting down keeps the indexes still to visit valid after each removal.
    for (int i = made->GetNumChildren() - 1; i >= 0; --i) {
        zcNode* c = made->GetChild(i);
        if (c->GetElement() == teElem) {
            made->RemoveChild(c);
            doc->DeleteTreeFromMem(c);
        }
    }
    made->AddChildOrdered(te);
    lemmaParent->AddChildOrdered(made);
    return made;
}

// Splits te off into a sense of its own. Needs a DTD that has the sense element, a te that its
// section describes as such, and a sense as its direct parent.
zsNodeEditOutcome zNodeMakeSeparateSense(zcNode* te)
{
    zsNodeEditOutcome out;
    zcNode* sense = te ? te->GetParent() : nullptr;
    zcDocument* doc = DocOf(te);
    zcLanguage* section = zGetNodeSection(te);
    if (!te || !te->GetElement() || !MayEdit(te) || !doc || !doc->GetDTD() ||
        !doc->GetDTD()->CheckElementExists(ELEMID_SENSE) || !section || !te->IsSpecialType(section->m_aTEDesc))
        return out;
    if (ZSOFTASSERT(IsSense(sense), "IsSenseNode(pParent)"))
        return out;
    // The lemma parent is found first: without one nothing changes.
    zcNode* lemmaParent = LemmaParent(sense);
    if (ZSOFTASSERT(lemmaParent != nullptr, "pEntry") || !CheckOut(te, out))
        return out;
    {
        zcDocumentWriteLock lock(doc);
        zcNode* made = MakeNewSense(doc, sense, te, lemmaParent);
        if (!made)
            return out;
        // Only the senses directly under the lemma parent gained a member, so only their numbers
        // are recomputed.
        CalculateAutoNumberingForElement(lemmaParent, ELEMID_SENSE);
        Touch(made, out);
        Touch(sense, out);
        out.pSelect = made;
    }
    Announce(out);
    return out;
}

// ---- dispatch ----------------------------------------------------------------------------------

zsNodeEditOutcome zRunNodeCommand(zcNode* node, int id, zcNodeEditViews* views, bool& handled)
{
    // The string is a named local declared before the scope object, so the pointer passed on stays
    // valid until that object is destroyed.
    const std::string scopeName = std::string("HandleCmd(") + std::to_string(id) + ":" + zGetEditCommandName(id) + ")";
    zcDebugInfo scope(scopeName.c_str());
    // True also when a command is refused or changes nothing; only an id that no case takes sets
    // it back to false at the end.
    handled = true;
    const bool entry = node && node->IsKindOfClass(NODE_ENTRY);
    if (id >= Node_AddElement && id <= Node_AddElementLast)
        return zNodeAddElement(node, id - Node_AddElement);
    switch (id) {
    case Node_DeleteThisOnly: return zNodeDeleteThisOnly(node, views);
    case Node_Delete: return zNodeDelete(node, views);
    case Node_Cut: return zNodeCut(node);
    case Node_Copy: return zNodeCopy(node);
    // Tested beforehand, so a refused paste ends silently here, while Node_PasteAfter goes
    // straight to zNodePaste and may show its message.
    case Node_Paste: return zMayPaste(node) ? zNodePaste(node, false, views) : zsNodeEditOutcome();
    case Node_PasteAfter: return zNodePaste(node, true, views);
    case Node_DeleteTextChild: return zNodeDeleteTextChild(node, false, views);
    case Node_DeleteCDATAChild: return zNodeDeleteTextChild(node, true, views);
    case Node_AddText: return zNodeAddText(node, false);
    case Node_AddOrEditTextDlg: return zNodeAddText(node, true);
    case Node_MakeSubElement: return zNodeMakeSubElement(node);
    case Node_InsertTextAfter: return zNodeInsertTextAfter(node);
    case Node_MoveUp:
    case Node_MoveDn:
        // An entry is moved by a function of its own, other nodes by zNodeMove.
        if (entry)
            return zEntryMove(static_cast<zcEntry*>(node), id == Node_MoveUp);
        return zNodeMove(node, id == Node_MoveUp);
    case TE_MakeSense: return zNodeMakeSeparateSense(node);
    case Node_Element_Styles_ToggleVisible:
        zNodeToggleVisibleInOutputOrder(node);
        return zsNodeEditOutcome();
    case Node_AssignNewID:
        return zUserMayUseAdministrationSwitches(DocOf(node)) ? zNodeAssignNewID(node) : zsNodeEditOutcome();
    case Node_FixDuplicateIDsWithinEntry: {
        zsNodeEditOutcome out;
        if (node && MayEdit(node) && zUserMayUseAdministrationSwitches(DocOf(node))) {
            moLog("Node_FixDuplicateIDsWithinEntry");
            // The outcome counts as a change only if at least one ID was replaced; with no
            // duplicates it goes back empty.
            if (zFixDuplicateIDsWithinEntry(zGetNodeEntry(node)) > 0) {
                out.bChanged = true;
                out.pSelect = node;
                NoteChanged(out, zGetNodeEntry(node));
            }
        }
        return out;
    }
    default: break;
    }
    handled = false;
    return zsNodeEditOutcome();
}
