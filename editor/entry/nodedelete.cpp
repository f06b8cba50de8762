#include "editor/entry/nodedelete.h"

#include <algorithm>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/dontshowagain.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/entry/nodeeditsteps.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/numbering.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"

using namespace zdnodeedit;

namespace
{
const wchar_t* const kDeleteWarningPath = L"/UserInterface/TreeView";
const wchar_t* const kDeleteWarningKey = L"DontShowNodeDeleteWarning";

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
    const std::wstring text = zTranslateWith("TREEVIEW_DELETE_ARE_YOU_SURE", kind);
    return zMessageBoxDontShowAgain(options, kDeleteWarningPath, kDeleteWarningKey, text,
                                    zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) ==
           wxYES;
}

using SenseLinks = std::vector<std::pair<zcReferences*, zcNode*>>;

/// The references from outside `node` to the given senses.
SenseLinks LinksFromOutside(zcNode* node, const std::vector<zcNode*>& senses)
{
    SenseLinks links;
    for (zcNode* sense : senses) {
        std::vector<zcReferences*> referrers;
        SenseFindReferrers(sense, referrers);
        for (zcReferences* r : referrers)
            if (!r->IsDescendantOf(node))
                links.emplace_back(r, sense);
    }
    return links;
}

/// Shows the entries holding the links and asks whether to go on (unattended: yes), then checks
/// them out. False when the user says no or a check-out is refused.
bool ConfirmLinkRemoval(const SenseLinks& links)
{
    std::wstring text = zTranslate("TREEVIEW_DELETE_REFCHECK");
    std::set<zcEntry*> holders;
    for (const auto& [refs, sense] : links)
        if (zcEntry* e = zGetNodeEntry(refs); e && holders.insert(e).second)
            text += L"\n" + std::wstring(e->GetLemmaSign() ? e->GetLemmaSign() : L"");
    text += L"\n\n" + zTranslate("TREEVIEW_DELETE_REFCHECK_ARE_YOU_SURE");
    if (!zApp()->GetNoUserInteraction() &&
        zMessageBox(text, zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES)
        return false;
    for (zcEntry* e : holders) {
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        if (!zRequestModify(e, status, g_Options.m_bAutoCheckout)) {
            zMessageBox(L"Could not check out or modify all required entries.", zTranslate("MESSAGETITLE_ERROR"),
                        wxOK | wxICON_ERROR);
            moLog("DEL: Checkout Entries: Some Failed");
            return false;
        }
    }
    return true;
}

/// Removes the links from their holders (marked changed). Under the document's write lock.
/// Returns the holders left without any reference, each once (DropEmptied takes them away).
std::vector<zcReferences*> RemoveLinks(const SenseLinks& links, zsNodeEditOutcome& out)
{
    std::vector<zcReferences*> emptied;
    for (const auto& [refs, sense] : links) {
        // The entry the reference names: a sub-entry's sense may be named by its main entry.
        const moID entryID = refs->GetRefEntryIDFromSenseID(sense->GetID());
        if (!entryID)
            continue;
        refs->RemoveRefSense(sense->GetID());
        if (refs->GetNumRefSenses(entryID) == 0)
            refs->RemoveRefEntry(entryID);
        Touch(refs, out);
        if (refs->GetNumRefEntries() == 0 && std::find(emptied.begin(), emptied.end(), refs) == emptied.end())
            emptied.push_back(refs);
    }
    if (!links.empty())
        out.bRefCacheStale = true;
    return emptied;
}

/// The holders a removal left without any reference go with their last one: the views let go of
/// each first, then it leaves under the write lock and its parent is marked changed. After the
/// write lock of the removal was released.
void DropEmptied(zcDocument* doc, const std::vector<zcReferences*>& emptied, zcNodeEditViews* views,
                 zsNodeEditOutcome& out)
{
    for (zcReferences* refs : emptied) {
        if (views)
            views->NodeLeaving(refs, refs->GetParent());
        zcDocumentWriteLock lock(doc);
        if (zcNode* parent = zDropEmptiedReferences(refs))
            Touch(parent, out);
    }
}

} // namespace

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
    const SenseLinks links = LinksFromOutside(node, senses);
    moLog("EDIT:");
    moLog("Node_Delete:Referrers:%d", (int)links.size());
    bool asked = false;
    if (!links.empty()) {
        if (!ConfirmLinkRemoval(links))
            return out;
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
    if (views)
        views->NodeLeaving(node, parent);
    std::vector<zcReferences*> emptied;
    {
        zcDocumentWriteLock lock(doc);
        emptied = RemoveLinks(links, out);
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
        // The text on either side of the deleted node is one text again.
        JoinAdjacentText(parent, nullptr);
    }
    DropEmptied(doc, emptied, views, out);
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
    // Unattended, nothing is deleted without its question. The node's children stay; references
    // to the node itself (a sense) are asked about and removed like those of a deleted subtree.
    if (zApp()->GetNoUserInteraction())
        return out;
    const SenseLinks links = IsSense(node) ? LinksFromOutside(node, {node}) : SenseLinks();
    if (links.empty() ? !AskDelete(NodeKindName(node, false)) : !ConfirmLinkRemoval(links))
        return out;
    zcNode* parent = node->GetParent();
    zcNode* first = node->GetChild(0);
    if (views)
        views->NodeLeaving(node, first ? first : parent);
    zcDocument* doc = DocOf(node);
    std::vector<zcReferences*> emptied;
    {
        zcDocumentWriteLock lock(doc);
        emptied = RemoveLinks(links, out);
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
    DropEmptied(doc, emptied, views, out);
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

