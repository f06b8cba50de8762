#include "editor/entry/nodeedit.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "Shared/editing/duplicateids.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/fields.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/dontshowagain.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/control/textinput.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/numbering.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/format.h"

namespace
{
const wchar_t* const kDeleteWarningPath = L"/UserInterface/TreeView";
const wchar_t* const kDeleteWarningKey = L"DontShowNodeDeleteWarning";

bool IsTextLike(const zcNode* n)
{
    return n && (n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA));
}

bool IsError(const zcNode* n)
{
    return n && n->IsClass(NODE_ERROR);
}

bool IsSense(const zcNode* n)
{
    return n && n->GetElement() && n->GetElement()->GetClass() == NODE_SENSE;
}

zcDocument* DocOf(const zcNode* node)
{
    zcDocument* doc = zGetNodeDoc(node);
    return doc ? doc : zApp()->GetDoc();
}

bool MayEdit(const zcNode* node)
{
    return zUserCanEditEntries(DocOf(node));
}

/// Asks for the check-out of the node's entry; a refusal is recorded in the outcome.
bool CheckOut(zcNode* node, zsNodeEditOutcome& out)
{
    zcEntry* entry = zGetNodeEntry(node);
    if (!entry)
        return false;
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (zRequestModify(entry, status, g_Options.m_bAutoCheckout))
        return true;
    out.pRefused = entry;
    out.eRefusedStatus = status;
    return false;
}

void NoteChanged(zsNodeEditOutcome& out, zcEntry* entry)
{
    if (entry && std::find(out.aChanged.begin(), out.aChanged.end(), entry) == out.aChanged.end())
        out.aChanged.push_back(entry);
}

/// The node changed: stamped, its entry marked changed, the document dirty, the event.
void Touch(zcNode* node, zsNodeEditOutcome& out)
{
    zcDocument* doc = DocOf(node);
    zNodeModified(doc, node, true, true);
    if (zcEntry* entry = zGetNodeEntry(node)) {
        entry->SetChanged(true, true);
        NoteChanged(out, entry);
    }
    if (doc)
        doc->SetDirty();
    out.bChanged = true;
}

/// Evt_EntryChanged for every entry the command changed (after the write lock is released).
void Announce(const zsNodeEditOutcome& out)
{
    for (zcEntry* entry : out.aChanged)
        Evt_EntryChanged.Trigger(nullptr, entry);
}

std::wstring NodeKindName(const zcNode* node, bool bracketed)
{
    if (!node)
        return L"(Null)";
    if (node->IsClass(NODE_TEXTNODE))
        return zTranslate("TEXTNODE");
    if (node->IsClass(NODE_CDATA))
        return bracketed ? L"[CDATA]" : L"CDATA";
    if (node->IsClass(NODE_ERROR))
        return bracketed ? L"[error]" : L"ErrorNode";
    if (node->GetElement())
        return node->GetElement()->GetName();
    return L"?";
}

/// The remembered delete question; true for Yes (also when it is no longer shown).
bool AskDelete(const std::wstring& kind)
{
    zcOptions* options = zGetOptions();
    if (options)
        options->AddProperty(0, kDeleteWarningPath, kDeleteWarningKey, L"0", L"Don't show warning every time");
    const std::wstring text = zStrFormat(zTranslate("TREEVIEW_DELETE_ARE_YOU_SURE").c_str(), kind.c_str());
    return zMessageBoxDontShowAgain(options, kDeleteWarningPath, kDeleteWarningKey, text,
                                    zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) ==
           wxYES;
}

/// Re-reads the parent from its own XML (merging adjacent text, rebuilding error nodes).
void Reparse(zcNode* parent)
{
    if (!parent)
        return;
    const std::wstring xml = parent->GenerateXMLChildren(true, true);
    if (!parent->ParseXML(xml, DocOf(parent)))
        moLog("RegenParse: the parent could not be re-read; left as it was");
}

/// True when the element sequence fits the parent element's permitted children in order.
bool SequenceFits(zcElement* parent, const std::vector<zcElement*>& seq)
{
    unsigned rel = 0;
    int used = 0;
    for (zcElement* e : seq) {
        if (!e)
            continue;
        bool placed = false;
        while (rel < parent->GetNumChildren()) {
            const zcChildRelation r = parent->GetChild(rel);
            const bool many = r.eConstraint == CHILD_ZEROORMORE || r.eConstraint == CHILD_ONEORMORE;
            if (r.pElement == e && (many || used == 0)) {
                ++used;
                placed = true;
                break;
            }
            ++rel;
            used = 0;
        }
        if (!placed)
            return false;
    }
    return true;
}

int MoveTarget(zcNode* node, bool up)
{
    if (!node || !MayEdit(node) || zIsEntryNode(node) || !node->GetParent())
        return -1;
    zcNode* parent = node->GetParent();
    const int index = parent->FindIndex(node);
    const int count = parent->GetNumChildren();
    zcNode* neighbour = parent->GetChild(up ? index - 1 : index + 1);
    if (!neighbour)
        return -1;
    const bool overError = IsError(neighbour);
    if (overError && !parent->GetChild(up ? index - 2 : index + 2))
        return -1;
    zcElement* pe = parent->GetElement();
    const bool free = !pe || pe->AllowsPCDATA() || pe->FindAttributePCData() ||
                      parent->FindChildElementInChildNodes((int)pe->GetNumChildren()) != count;
    const int adjacent = up ? index - (overError ? 2 : 1) : index + (overError ? 3 : 2);
    if (free || (!overError && neighbour->GetElement() == node->GetElement()))
        return adjacent;
    std::vector<zcElement*> seq;
    for (zcNode* c : parent->GetChildren())
        seq.push_back(c->GetElement());
    for (int p = index; up ? p > 0 : p + 1 < count;) {
        const int q = up ? p - 1 : p + 1;
        std::swap(seq[p], seq[q]);
        p = q;
        if (SequenceFits(pe, seq))
            return up ? p : p + 1;
    }
    return -1;
}

zcNode* LemmaParent(zcNode* node)
{
    for (zcNode* n = node ? node->GetParent() : nullptr; n; n = n->GetParent())
        if (n->IsKindOfClass(NODE_ENTRY))
            return n;
    return nullptr;
}

/// The paste's target parent; null when the place is refused.
zcNode* PasteParent(zcNode* node, zcNode* clip, bool after, bool cut)
{
    zcNode* parent = after ? node->GetParent() : node;
    if (!parent || !clip)
        return nullptr;
    // Never into the clipboard node's own subtree (the move would detach it from the document).
    if (parent == clip || parent->IsDescendantOf(clip))
        return nullptr;
    if (after && node == clip && cut)
        return nullptr;
    if (!zsSuperuserSettings::bAllowAddChildWithNoChildRelation && !zMayAddChildNode(parent, clip))
        return nullptr;
    return parent;
}

void Renumber(zcNode* parent, zcNode* moved)
{
    if (!parent)
        return;
    if (IsTextLike(moved) || !moved->GetElement())
        CalculateAutoNumbering(parent);
    else
        CalculateAutoNumberingForElement(parent, moved->GetElementTypeID());
}

zsNodeEditOutcome PasteCopy(zcNode* node, zcNode* clip, bool after, zcNode* parent)
{
    zsNodeEditOutcome out;
    zcDocument* doc = DocOf(node);
    zcDocument* source = DocOf(clip);
    {
        zcDocumentWriteLock lock(doc);
        zcNode* copy = nullptr;
        if (clip->IsClass(NODE_CDATA))
            copy = doc->AllocateCDataNode();
        else if (clip->IsClass(NODE_TEXTNODE))
            copy = doc->AllocateTextNode();
        else if (clip->GetElement())
            copy = doc->AllocateElement(clip->GetElement(), true, false);
        if (!copy)
            return out;
        if (after)
            parent->InsertChild(node->FindOurIndex() + 1, copy);
        else
            parent->AddChildOrdered(copy);
        zcCloneContext ctx;
        ctx.pTargetDoc = doc;
        ctx.pSourceDoc = source;
        copy->CloneTree(clip, ctx);
        if (copy->HasDescendantsOfClassKind(NODE_REFERENCES) || copy->IsKindOfClass(NODE_REFERENCES) ||
            parent->HasDescendantsOfClassKind(NODE_REFERENCES)) {
            if (zcLanguage* s = zGetNodeSection(parent))
                s->m_bRebuildRefCache = true;
            if (zcLanguage* s = zGetNodeSection(clip))
                s->m_bRebuildRefCache = true;
            out.bRefCacheStale = true;
        }
        Renumber(parent, clip);
        Touch(IsTextLike(copy) ? parent : copy, out);
        out.pSelect = parent;
    }
    Announce(out);
    return out;
}
} // namespace

const char* zGetEditCommandName(int id)
{
    if (id >= Node_AddElement && id <= Node_AddElementLast)
        return "Node_AddElement";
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

// ---- rules -------------------------------------------------------------------------------------

bool zMayNotDelete(const zcNode* node)
{
    return !node || !node->GetParent() || node->IsDocumentRoot() || node->IsKindOfClass(NODE_DICTIONARY) ||
           node->IsKindOfClass(NODE_SECTION);
}

bool zMayCut(const zcNode* node)
{
    zcDebugInfo scope("MayCut");
    return node && MayEdit(node) && !zIsEntryNode(node) && node->GetParent();
}

bool zMayCopy(const zcNode* node)
{
    zcDebugInfo scope("MayCopy");
    return node && !zIsEntryNode(node);
}

bool zMayPaste(zcNode* node)
{
    zcDebugInfo scope("MayPaste");
    if (!node || !MayEdit(node) || IsTextLike(node) || IsError(node))
        return false;
    zcDocument* doc = DocOf(node);
    zcNode* clip = doc ? doc->GetClipboard() : nullptr;
    return PasteParent(node, clip, false, doc->GetClipType() == CLIP_CUT) != nullptr;
}

int zGetMoveUpTarget(zcNode* node)
{
    return MoveTarget(node, true);
}

int zGetMoveDownTarget(zcNode* node)
{
    return MoveTarget(node, false);
}

// Sections always keep their entries sorted: an entry moves only past its neighbouring homonym.
bool zMayMoveEntryUp(zcEntry* entry)
{
    zcLanguage* section = entry ? entry->GetLanguage() : nullptr;
    return section && MayEdit(entry) && entry->GetHomNum() > 1;
}

bool zMayMoveEntryDown(zcEntry* entry)
{
    zcLanguage* section = entry ? entry->GetLanguage() : nullptr;
    if (!section || !MayEdit(entry))
        return false;
    const int hom = entry->GetHomNum();
    return hom >= 1 && hom < (int)section->GetNumExactHomonyms(entry);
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
    depth = std::clamp(depth, 1, 100);
    zBuildFieldsList(list, elem, true, false, depth, nullptr);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (ms > 500)
        moLogVisibleWarning("BuildFieldsList slow - it is suggested to try lower your /TreeView MaxDepth setting "
                            "(size %d took %d ms)",
                            (int)list.size(), (int)ms);
}

void zTrimAndReorderFieldsList(std::vector<zcFieldsList>& list)
{
    std::vector<zcFieldsList> oneStep, deeper;
    for (zcFieldsList& f : list) {
        if (f.aFields.size() < 2)
            continue;
        (f.aFields.size() == 2 ? oneStep : deeper).push_back(std::move(f));
    }
    list = std::move(oneStep);
    for (zcFieldsList& f : deeper)
        list.push_back(std::move(f));
}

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

// ---- deleting ----------------------------------------------------------------------------------

zsNodeEditOutcome zNodeDelete(zcNode* node, zcNodeEditViews* views)
{
    zsNodeEditOutcome out;
    if (!node || !MayEdit(node) || zIsEntryNode(node))
        return out;
    moLogN("1");
    moLog("Del:ReqModify");
    if (zMayNotDelete(node) || !CheckOut(node, out))
        return out;
    zcDocument* doc = DocOf(node);
    moLogN("2");
    // References into the subtree's senses: asked about, then removed from their holders.
    bool empty = !(node->IsKindOfClass(NODE_REFERENCES) &&
                   static_cast<zcReferences*>(node)->GetNumRefEntries() > 0);
    std::vector<zcNode*> senses;
    if (IsSense(node))
        senses.push_back(node);
    node->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    std::vector<std::pair<zcReferences*, zcNode*>> links;
    for (zcNode* sense : senses) {
        std::vector<zcReferences*> referrers;
        SenseFindReferrers(sense, referrers);
        for (zcReferences* r : referrers)
            if (!r->IsDescendantOf(node))
                links.emplace_back(r, sense);
    }
    moLog("EDIT:");
    moLog("Node_Delete:Referrers:%d", (int)links.size());
    bool asked = false;
    if (!links.empty()) {
        std::wstring text = zTranslate("TREEVIEW_DELETE_REFCHECK");
        std::set<zcEntry*> holders;
        for (const auto& [refs, sense] : links)
            if (zcEntry* e = zGetNodeEntry(refs); e && holders.insert(e).second)
                text += L"\n" + std::wstring(e->GetLemmaSign() ? e->GetLemmaSign() : L"");
        text += L"\n\n" + zTranslate("TREEVIEW_DELETE_REFCHECK_ARE_YOU_SURE");
        if (!zApp()->GetNoUserInteraction() &&
            zMessageBox(text, zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES)
            return out;
        for (zcEntry* e : holders) {
            zeChangedStatus status = CHANGEDSTATUS_NONE;
            if (!zRequestModify(e, status, g_Options.m_bAutoCheckout)) {
                zMessageBox(L"Could not check out or modify all required entries.", zTranslate("MESSAGETITLE_ERROR"),
                            wxOK | wxICON_ERROR);
                moLog("DEL: Checkout Entries: Some Failed");
                return out;
            }
        }
        asked = true;
    }
    if (node->GetNumChildren() > 0 || !NodeIsEmpty(node))
        empty = false;
    if (!empty && !asked && !zApp()->GetNoUserInteraction() && !AskDelete(NodeKindName(node, true)))
        return out;

    moLog("Node_Delete");
    moLog("{");
    zcNode* parent = node->GetParent();
    const moID elemID = node->GetElementTypeID();
    const bool errorBeside = IsError(node->GetPrevious()) || IsError(node->GetNext());
    if (views)
        views->NodeLeaving(node, parent);
    {
        zcDocumentWriteLock lock(doc);
        for (const auto& [refs, sense] : links) {
            zcEntry* target = zGetNodeEntry(sense);
            const moID entryID = target ? target->GetID() : 0;
            if (!refs->HasRefSense(entryID, sense->GetID()))
                continue;
            refs->RemoveRefSense(sense->GetID());
            if (refs->GetNumRefSenses(entryID) == 0)
                refs->RemoveRefEntry(entryID);
            Touch(refs, out);
        }
        if (!links.empty())
            out.bRefCacheStale = true;
        if (node->IsKindOfClass(NODE_REFERENCES) || node->HasDescendantsOfClassKind(NODE_REFERENCES)) {
            if (zcLanguage* s = zGetNodeSection(parent))
                s->m_bRebuildRefCache = true;
            out.bRefCacheStale = true;
        }
        doc->DeleteTreeFromDoc(node);
        doc->DeleteTreeFromMem(node);
        if (elemID != 0)
            CalculateAutoNumberingForElement(parent, elemID);
        Touch(parent, out);
        if (errorBeside) {
            moLog("RegenParse");
            Reparse(parent);
        }
    }
    moLog("}");
    out.pSelect = parent;
    Announce(out);
    return out;
}

zsNodeEditOutcome zNodeDeleteThisOnly(zcNode* node, zcNodeEditViews* views)
{
    zsNodeEditOutcome out;
    if (!node || !MayEdit(node) || zIsEntryNode(node) || zMayNotDelete(node) || !CheckOut(node, out))
        return out;
    // Unattended, nothing is deleted without its question.
    if (zApp()->GetNoUserInteraction() || !AskDelete(NodeKindName(node, false)))
        return out;
    zcNode* parent = node->GetParent();
    zcNode* first = node->GetChild(0);
    if (views)
        views->NodeLeaving(node, first ? first : parent);
    zcDocument* doc = DocOf(node);
    {
        zcDocumentWriteLock lock(doc);
        int at = parent->FindIndex(node) + 1;
        while (node->GetNumChildren() > 0) {
            zcNode* child = node->GetChild(0);
            node->RemoveChild(child);
            parent->InsertChild(at++, child);
        }
        doc->DeleteTreeFromDoc(node);
        doc->DeleteTreeFromMem(node);
        Touch(parent, out);
    }
    out.pSelect = first ? first : parent;
    Announce(out);
    return out;
}

zsNodeEditOutcome zNodeDeleteTextChild(zcNode* node, bool cdata, zcNodeEditViews* views)
{
    zsNodeEditOutcome out;
    if (!node || !MayEdit(node))
        return out;
    zcNode* child = node->GetChild(0);
    if (!child || !(cdata ? child->IsClass(NODE_CDATA) : child->IsClass(NODE_TEXTNODE)) || !CheckOut(node, out))
        return out;
    if (!zApp()->GetNoUserInteraction() && !AskDelete(cdata ? L"[CDATA]" : zTranslate("TEXTNODE")))
        return out;
    moLog("Node_DeleteTextChild");
    if (views)
        views->NodeLeaving(child, node);
    zcDocument* doc = DocOf(node);
    {
        zcDocumentWriteLock lock(doc);
        doc->DeleteTreeFromDoc(child);
        doc->DeleteTreeFromMem(child);
        Touch(node, out);
    }
    out.pSelect = node;
    Announce(out);
    return out;
}

// ---- adding ------------------------------------------------------------------------------------

zsNodeEditOutcome zNodeAddElement(zcNode* node, int index)
{
    zsNodeEditOutcome out;
    if (!node || !node->GetElement() || !MayEdit(node))
        return out;
    zcDocument* doc = DocOf(node);
    const std::vector<zcFieldsList> list = zNodeAddFieldsList(doc, node);
    if (ZSOFTASSERT(index >= 0 && index < (int)list.size(), "uFieldIndex<aFieldsLists.size()"))
        return out;
    const std::vector<zcField>& path = list[index].aFields;
    if (!zMayAddChildElement(node, path[1].pElement) || !CheckOut(node, out))
        return out;
    const bool addLast = node->GetElement()->AllowsPCDATA() && doc && doc->GetProperties() &&
                         doc->GetProperties()->GetBool(L"/TreeView", L"AlwaysAddLast", false);
    {
        zcDocumentWriteLock lock(doc);
        zcNode* made = zBuildTreeFromFieldList(node, path, (int)path.size(), false, true, addLast);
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
        if (!zApp()->GetNoUserInteraction() && !zAskTextInput(request, text))
            return out;
    }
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
        if (id == 0)
            return out;
        node->SetID(id);
        Touch(node, out);
        out.pSelect = node;
    }
    Announce(out);
    return out;
}

// ---- clipboard ---------------------------------------------------------------------------------

zsNodeEditOutcome zNodeCut(zcNode* node)
{
    zsNodeEditOutcome out;
    if (!zMayCut(node) || !CheckOut(node, out))
        return out;
    DocOf(node)->Cut(node);
    out.pSelect = node;
    return out;
}

zsNodeEditOutcome zNodeCopy(zcNode* node)
{
    zsNodeEditOutcome out;
    if (!zMayCopy(node))
        return out;
    DocOf(node)->CopyNode(node);
    out.pSelect = node;
    return out;
}

zsNodeEditOutcome zNodePaste(zcNode* node, bool after, zcNodeEditViews* views)
{
    zcDebugInfo scope("OnPaste");
    zsNodeEditOutcome out;
    zcDocument* doc = DocOf(node);
    zcNode* clip = doc ? doc->GetClipboard() : nullptr;
    if (!node || !clip || !MayEdit(node) || IsTextLike(after ? node->GetParent() : node))
        return out;
    zcNode* parent = PasteParent(node, clip, after, doc->GetClipType() == CLIP_CUT);
    if (!parent) {
        moLog(after ? "CEdit: OnPasteAfter: Unhandled pasteafter (nID=%d)" : "CEdit: OnPaste: Unhandled paste (nID=%d)",
              after ? (int)Node_PasteAfter : (int)Node_Paste);
        return out;
    }
    if (!CheckOut(parent, out))
        return out;
    zcEntry* target = zGetNodeEntry(parent);
    zcEntry* source = zGetNodeEntry(clip);
    if (doc->GetClipType() == CLIP_COPY || zGetNodeSection(clip) != zGetNodeSection(parent) ||
        DocOf(clip) != doc)
        return PasteCopy(node, clip, after, parent);
    if (source != target && !CheckOut(clip, out))
        return out;
    zcNode* from = clip->GetParent();
    if (views)
        views->NodeLeaving(clip, from);
    {
        zcDocumentWriteLock lock(doc);
        if (after) {
            clip->RemoveNode();
            parent->InsertChild(std::clamp(node->FindOurIndex() + 1, 0, parent->GetNumChildren()), clip);
        } else {
            clip->MoveNode(parent);
        }
        if (clip->IsKindOfClass(NODE_REFERENCES) || clip->HasDescendantsOfClassKind(NODE_REFERENCES) ||
            parent->HasDescendantsOfClassKind(NODE_REFERENCES)) {
            if (zcLanguage* s = zGetNodeSection(parent))
                s->m_bRebuildRefCache = true;
            out.bRefCacheStale = true;
        }
        // Detaching made the document forget its clipboard; the moved node stays the cut node.
        doc->Cut(clip);
        Renumber(parent, clip);
        Renumber(from, clip);
        Touch(parent, out);
        if (from)
            Touch(from, out);
        if (IsTextLike(clip)) {
            Reparse(target);
            if (source != target)
                Reparse(source);
        }
        out.pSelect = parent;
    }
    Announce(out);
    return out;
}

// ---- moves -------------------------------------------------------------------------------------

zsNodeEditOutcome zNodeMove(zcNode* node, bool up)
{
    zsNodeEditOutcome out;
    const int target = up ? zGetMoveUpTarget(node) : zGetMoveDownTarget(node);
    if (target < 0 || !CheckOut(node, out))
        return out;
    zcNode* parent = node->GetParent();
    bool overError = false;
    {
        zcDocumentWriteLock lock(DocOf(node));
        int i = parent->FindIndex(node);
        if (up) {
            for (; target < i; --i) {
                overError = overError || IsError(node->GetPrevious());
                node->MoveNodeUp();
            }
            overError = overError || IsError(node->GetPrevious());
        } else {
            for (; i < target - 1; ++i) {
                overError = overError || IsError(node->GetNext());
                node->MoveNodeDown();
            }
            overError = overError || IsError(node->GetNext());
        }
        Touch(parent, out);
        if (overError)
            Reparse(parent);
    }
    out.pSelect = overError ? parent : node;
    Announce(out);
    return out;
}

zsNodeEditOutcome zEntryMove(zcEntry* entry, bool up)
{
    zsNodeEditOutcome out;
    if (!entry || !(up ? zMayMoveEntryUp(entry) : zMayMoveEntryDown(entry)))
        return out;
    zcNode* other = up ? entry->GetPrevious() : entry->GetNext();
    if (ZSOFTASSERT(other && other->IsKindOfClass(NODE_ENTRY),
                    up ? "pPrev!=NULL && pPrev->IsKindOfClass(NODE_ENTRY)"
                       : "pNext!=NULL && pNext->IsKindOfClass(NODE_ENTRY)"))
        return out;
    auto* neighbour = static_cast<zcEntry*>(other);
    if (neighbour->GetHomNum() != entry->GetHomNum() + (up ? -1 : 1))
        return out;
    if (!CheckOut(neighbour, out) || !CheckOut(entry, out))
        return out;
    moLog(up ? "MoveUp" : "MoveDn");
    {
        zcDocumentWriteLock lock(DocOf(entry));
        const int mine = entry->GetHomNum();
        entry->SetHomNum(neighbour->GetHomNum());
        neighbour->SetHomNum(mine);
        up ? entry->MoveNodeUp() : entry->MoveNodeDown();
        // The order is sorted again (lemma, then number); the section re-checks it, moving nothing.
        if (zcLanguage* section = entry->GetLanguage())
            section->ResortEntries(false, false, false);
        Touch(entry, out);
        Touch(neighbour, out);
    }
    out.pSelect = entry;
    out.pSwappedWith = neighbour;
    Announce(out);
    return out;
}

// ---- senses ------------------------------------------------------------------------------------

zcNode* MakeNewSense(zcDocument* doc, zcNode* sense, zcNode* te, zcNode* lemmaParent)
{
    zcDebugInfo scope("MakeNewSense");
    zcElement* teElem = te->GetElement();
    sense->RemoveChild(te);
    zcChildRelation rel;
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
    const std::string scopeName = std::string("HandleCmd(") + std::to_string(id) + ":" + zGetEditCommandName(id) + ")";
    zcDebugInfo scope(scopeName.c_str());
    handled = true;
    const bool entry = node && node->IsKindOfClass(NODE_ENTRY);
    if (id >= Node_AddElement && id <= Node_AddElementLast)
        return zNodeAddElement(node, id - Node_AddElement);
    switch (id) {
    case Node_DeleteThisOnly: return zNodeDeleteThisOnly(node, views);
    case Node_Delete: return zNodeDelete(node, views);
    case Node_Cut: return zNodeCut(node);
    case Node_Copy: return zNodeCopy(node);
    case Node_Paste: return zMayPaste(node) ? zNodePaste(node, false, views) : zsNodeEditOutcome();
    case Node_PasteAfter: return zNodePaste(node, true, views);
    case Node_DeleteTextChild: return zNodeDeleteTextChild(node, false, views);
    case Node_DeleteCDATAChild: return zNodeDeleteTextChild(node, true, views);
    case Node_AddText: return zNodeAddText(node, false);
    case Node_AddOrEditTextDlg: return zNodeAddText(node, true);
    case Node_MakeSubElement: return zNodeMakeSubElement(node);
    case Node_AssignNewID: return zNodeAssignNewID(node);
    case Node_InsertTextAfter: return zNodeInsertTextAfter(node);
    case Node_MoveUp:
    case Node_MoveDn:
        if (entry)
            return zEntryMove(static_cast<zcEntry*>(node), id == Node_MoveUp);
        return zNodeMove(node, id == Node_MoveUp);
    case TE_MakeSense: return zNodeMakeSeparateSense(node);
    case Node_FixDuplicateIDsWithinEntry: {
        zsNodeEditOutcome out;
        if (node && MayEdit(node)) {
            moLog("Node_FixDuplicateIDsWithinEntry");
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
