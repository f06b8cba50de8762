/*
 * Finds nodes that share an ID or have none, and gives new IDs to the duplicates within one entry.
 * The repair makes sure the entry is loaded and checked out before it searches, asks the user,
 * changes the IDs under the document's write lock and announces the change after releasing it. ID
 * 0 means no ID, so zeros never count as duplicates of each other.
 */
#include "Shared/editing/duplicateids.h"

#include <algorithm>
#include <utility>

#include <wx/defs.h>
#include <wx/string.h>

#include "Shared/editing/editgate.h"
#include "Shared/messages/messagebox.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"

namespace {

wxString W(const std::wstring& s) { return wxString(s.c_str()); }

wxString NodeKind(zcNode* n)
{
    if (n->IsClass(NODE_TEXTNODE)) return W(g_LocEngine.FindTranslation("TEXTNODE"));
    if (n->IsClass(NODE_ERROR)) return "[error]";
    if (n->IsClass(NODE_CDATA)) return "[CDATA]";
    if (n->GetElement()) return W(n->GetElement()->GetName());
    return "[Unknown node type]";
}

wxString ConfirmationText(const std::vector<zcNode*>& nodes)
{
    wxString text = W(g_LocEngine.FindTranslation("GENERIC_CONFIRM_DANGEROUS"));
    text += "\r\n\r\n";
    text += wxString::Format("Number of nodes with duplicate IDs: %d", (int)nodes.size());
    text += "\r\n\r\nDetails:";
    for (zcNode* n : nodes) {
        text += "\r\n" + NodeKind(n) + " " + wxString::Format("(ID:%d)", (int)n->GetID());
        zcNode* parent = n->GetParent();
        if (parent && parent->GetElement()) {
            text += " (Parent node: " + W(parent->GetElement()->GetName()) +
                    wxString::Format(" ParentID=%d", (int)parent->GetID()) + ")";
        }
    }
    return text;
}

}  // namespace

// Sorts (ID, node) pairs so that equal IDs form runs, then takes each run longer than one. IDs 5,
// 7, 5, 0, 5 become 5, 5, 5, 7: the run from 0 to 3 yields three nodes and the single 7 none.
void zFindDuplicateIDsWithinEntry(zcNode* node, std::vector<zcNode*>& out)
{
    out.clear();
    if (!node) return;
    std::vector<zcNode*> all;
    node->GetAllDescendants(all);
    std::vector<std::pair<moID, zcNode*>> byID;
    byID.reserve(all.size());
    for (zcNode* n : all)
        if (n->GetID() != 0) byID.emplace_back(n->GetID(), n);
    std::sort(byID.begin(), byID.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < byID.size();) {
        size_t j = i + 1;
        while (j < byID.size() && byID[j].first == byID[i].first) ++j;
        if (j - i > 1)
            for (size_t k = i; k < j; ++k) out.push_back(byID[k].second);
        i = j;
    }
    // Sorting by address lets unique drop repeated nodes; the result is therefore in no document
    // order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Returns the number of IDs changed, and 0 for every early exit. Each node of a duplicate group is
// given a new ID, so none of them is favoured as the holder of the old one.
int zFixDuplicateIDsWithinEntry(zcEntry* entry)
{
    moLog("zFixDuplicateIDsWithinEntry");
    if (!entry) return 0;
    zcDocument* doc = zGetNodeDoc(entry);
    if (!doc) {
        zMessageBox("No document");
        return 0;
    }
    if (!zRequestLoadSafe(entry)) {
        zMessageBox("Unable to load entry, so no changes have been made");
        return 0;
    }
    if (zcIO* io = zApp()->GetCurrentIO()) {
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        bool granted = zRequestCheckoutHelper(io->GetDoc(), io, entry, status, false, nullptr, nullptr);
        // Being granted is not enough: any reported change status also stops the repair. Without a
        // current IO there is no checkout step.
        if (!granted || status != CHANGEDSTATUS_NONE) {
            zMessageBox("Entry could not be checked out, so no changes have been made");
            return 0;
        }
    }
    std::vector<zcNode*> nodes;
    zFindDuplicateIDsWithinEntry(entry, nodes);
    if (nodes.empty()) {
        zMessageBox("Number of nodes with duplicate IDs: 0");
        return 0;
    }
    // Without user interaction the question is skipped and the repair goes ahead.
    if (!zApp()->GetNoUserInteraction()) {
        int answer = zMessageBox(ConfirmationText(nodes), W(g_LocEngine.FindTranslation("MESSAGETITLE_WARNING")),
                                 wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
        if (answer != wxYES) return 0;
    }
    wxString report = "New IDs generated:";
    zcIDAssigner* assigner = doc->GetIDAssigner();
    int changed = 0;
    {
        zcDocumentWriteLock lock(doc);
        for (zcNode* n : nodes) {
            moID oldID = n->GetID();
            moID newID = assigner ? assigner->AssignID() : 0;
            // With no assigner, or when it returns 0, the node keeps its old ID and is not
            // counted.
            if (!newID) continue;
            n->SetID(newID);
            report += wxString::Format(" %d=>%d", (int)oldID, (int)newID);
            ++changed;
        }
        entry->SetChanged(true, false);
    }
    // Triggered outside the lock's scope, so handlers do not run while this function holds the
    // write lock.
    Evt_EntryChanged.Trigger(nullptr, entry);
    zMessageBox(report);
    return changed;
}

// Compares neighbours after sorting and adds both nodes of each equal pair. An ID held by three
// nodes gives two pairs, so four entries with the middle node twice. The stable sort keeps nodes
// with equal IDs in the order in which they were collected.
void zFindDuplicateIDs(zcDocument* doc, std::vector<zcNode*>& out)
{
    moLog("zFindDuplicateIDs");
    out.clear();
    zcNode* root = doc ? doc->GetDictionary() : nullptr;
    if (!root || root->GetNumChildren() == 0)
        return;
    std::vector<zcNode*> all;
    all.reserve(static_cast<size_t>(root->GetNumDescendants()) + 1);
    root->GetAllDescendants(all);  // the root first
    std::stable_sort(all.begin(), all.end(), [](zcNode* a, zcNode* b) { return a->GetID() < b->GetID(); });
    for (size_t i = 1; i < all.size(); ++i)
        if (all[i - 1]->GetID() != 0 && all[i - 1]->GetID() == all[i]->GetID()) {
            out.push_back(all[i - 1]);
            out.push_back(all[i]);
        }
}

// Appends without clearing `out`, as the recursion relies on it; callers wanting a fresh list must
// pass an empty one. Nodes without an element are not reported, but their children are still
// visited.
void zFindZeroIDs(zcNode* node, std::vector<zcNode*>& out)
{
    if (!node)
        return;
    if (node->GetElement() && node->GetID() == 0)
        out.push_back(node);
    for (int i = 0; i < node->GetNumChildren(); ++i)
        zFindZeroIDs(node->GetChild(i), out);
}
