/*
 * Turns entries into sub-entries and sub-entries into main entries, by move or by copy. The
 * commands gather the nodes and ask the user, then hand over to DoPasteEntriesAsSubentries or
 * DoPromoteToEntry, which check entries out, fall back to a copy where a move is not possible, and
 * change the tree under the write lock. A question or a checkout can let in another user's
 * deletion, so nodes are put into a zcNodeSet beforehand and looked up again before their pointers
 * are used. Demotions share the announcement holder m_pHeld, so nested runs report their changes
 * together.
 */
#include "editor/control/subentries.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>

#include <wx/defs.h>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/dontshowagain.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/controllerframe.h"
#include "editor/control/doccontroller.h"
#include "editor/control/entrydelete.h"
#include "editor/control/tagcommands.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/model/announce.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"

namespace {

// Tried in this order for the element a demotion creates, once the lookup by built-in ID has found
// nothing.
const wchar_t* const kSubentryTypeNames[] = {L"Combination", L"Subentry", L"SubEntry", L"subEntry"};
const wchar_t* const kSubentryLikeNames[] = {L"Combination", L"Subentry", L"subentry", L"subEntry"};
const size_t kMaxListedLemmas = 5;
// The caution is added from 21 tagged entries on; 20 still give the plain question.
const size_t kCautionAbove = 20;
// Limits both the question about lost values and the closing list of entries that were copied
// instead of moved.
const size_t kMaxListedLosses = 30;
/// How long a conversion runs before its progress dialog appears.
const std::chrono::milliseconds kProgressAfter(1000);

// Tells which attributes are left out of the loss report: automatic numbers, user and date stamps,
// the homonym number and the incomplete mark. It affects the report alone; Helper_CopyAttributes
// still copies such a value when the target has an attribute of the same name.
bool IsStampOrCounter(const zcAttribute* attr)
{
    switch (attr->GetDefaultType()) {
    case ATTRDEF_AUTONUMBER:
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED:
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED:
        return true;
    default:
        return attr->GetID() == ATTRID_ENTRY_HOMNUM || attr->GetID() == ATTRID_ENTRY_INCOMPLETE;
    }
}

std::wstring Lemma(zcEntry* entry)
{
    return entry ? entry->GetLemmaSignL() : std::wstring();
}

// True when nobody can answer a question. The operations then show no box or progress display, and
// choose a copy where a move would lose values.
bool Quiet()
{
    return zApp()->GetNoUserInteraction();
}

// "No" is the default button, and any result other than wxYES counts as a refusal.
bool AskYesNo(const std::wstring& question)
{
    return zMessageBox(question, zTranslate("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) ==
           wxYES;
}

/// The line a lost value gets in the question: "<entry>: <attribute> = <value>".
std::wstring LossLine(zcNode* owner, const zsLostAttribute& lost)
{
    zcEntry* entry = zGetNodeEntry(owner);
    return zStrFormat(L"%ls: %ls = %ls", Lemma(entry).c_str(), lost.sName.c_str(), lost.sValue.c_str());
}

/// Points the cross-reference at `to` instead of `from`, keeping its type, its senses (which
/// moved with the content) and its place among the references.
void RedirectReference(zcReferences* refs, moID from, moID to)
{
    int index = -1;
    for (int i = 0; i < refs->GetNumRefEntries(); ++i)
        if (refs->GetRefEntryID(i) == from)
            index = i;
    if (index < 0)
        return;
    // The type and the senses are looked up under `from`, so they have to be read before that
    // entry is removed from the references.
    const moID type = refs->GetRefTypeByEntry(from);
    std::vector<std::pair<moID, moID>> senses;
    for (int i = 0; i < refs->GetNumRefSenses(from); ++i) {
        const moID sense = refs->GetRefSenseID(from, i);
        senses.emplace_back(sense, refs->GetRefTypeBySense(sense));
    }
    refs->RemoveRefEntry(from);
    // When `to` is already among the references it keeps its own place, and the moving below is
    // left out.
    const bool wasListed = refs->HasRefEntry(to);
    refs->AddRefEntry(to, type);
    for (const auto& [sense, senseType] : senses)
        refs->AddRefSense(to, sense, senseType);
    // Moves the added reference up from the end to the old place. With [A, from, C, D] the index
    // is 1; after the exchange the list is [A, C, D, to], and two steps, at 3 and at 2, give [A,
    // to, C, D]. A negative result from MoveU ends the loop early.
    if (!wasListed)
        for (int at = refs->GetNumRefEntries() - 1; at > index; --at)
            if (refs->MoveU(to) < 0)
                break;
}

/// The frame's progress dialog behind the delay: quick conversions show none. Unattended or
/// without a frame there is no display.
class CConversionProgress
{
public:
    explicit CConversionProgress(zcControllerFrame* frame)
        : m_pDialog(frame && !Quiet() ? frame->NewProgressDisplay() : nullptr), m_After(m_pDialog.get(), kProgressAfter)
    {
    }
    // Null when there is no dialog, so the conversion code tests one pointer and then skips all
    // progress calls.
    zcProgress* Get() { return m_pDialog ? &m_After : nullptr; }

private:
    // Must be declared before m_After, which is built from this pointer and, being destroyed
    // first, never outlives the dialog it wraps.
    std::unique_ptr<zcProgress> m_pDialog;
    zcProgressAfter m_After;
};

void ReportCancelled(int converted, size_t total)
{
    const std::wstring text = zStrFormat(L"Conversion cancelled: %d of %d entries were converted to subentries; the "
                                         L"others are unchanged.",
                                         converted, static_cast<int>(total));
    moLog(L"%ls", text.c_str());
    if (!Quiet())
        zMessageBox(text, zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_INFORMATION);
}

/// The headwords of the first few entries, one a line, and how many more there are.
std::wstring FewLemmas(const std::vector<zcEntry*>& entries)
{
    std::wstring list;
    size_t listed = 0;
    // Seven entries, none of them null, give five headwords and then "... and 2 more"; exactly
    // five give no closing line.
    for (zcEntry* entry : entries) {
        if (!entry)
            continue;
        if (listed == kMaxListedLemmas) {
            list += zStrFormat(L"... and %d more\r\n", static_cast<int>(entries.size() - listed));
            break;
        }
        list += Lemma(entry) + L"\r\n";
        ++listed;
    }
    return list;
}

}  // namespace

/// The announcements of one conversion run, held while it runs and sent when it ends: each
/// inserted sub-entry once, then each changed entry once, for what is still in the document. A
/// run of many sources so refreshes the windows that show the growing target once, not once per
/// source. The section windows of the document let the rows of the moved-away sources go together
/// at the end, as in a batch deletion.
class zcHeldEntryAnnouncements
{
public:
    zcHeldEntryAnnouncements(zcDocument* doc, zcControllerFrame* frame) : m_pDoc(doc)
    {
        // Only windows that show this document take part. Each one begun here is remembered,
        // because Send must end the run on the same targets; they have to stay alive until then.
        for (zcTagCommandTarget* target : zGetTagCommandTargets(frame))
            if (target->GetTagDocument() == doc) {
                m_apTargets.push_back(target);
                target->BeginDeletionRun();
            }
    }
    ~zcHeldEntryAnnouncements() { Send(); }
    zcHeldEntryAnnouncements(const zcHeldEntryAnnouncements&) = delete;
    zcHeldEntryAnnouncements& operator=(const zcHeldEntryAnnouncements&) = delete;

    void Inserted(zcNode* node)
    {
        // A node that the watch set refuses is not listed a second time, so its insertion is
        // announced once.
        if (m_Watch.AddNode(node))
            m_apInserted.push_back(node);
    }
    void Modified(zcEntry* entry)
    {
        // Repeats are filtered by a set of their own rather than by m_Watch, since a node may
        // already be watched there as an inserted one. An entry that receives three sources is
        // thus announced once.
        if (entry && m_setModified.insert(entry).second) {
            m_Watch.AddNode(entry);
            m_apModified.push_back(entry);
        }
    }
    void Send()
    {
        if (m_bSent)
            return;
        // Set before anything is sent, so that a later call, such as the one from the destructor,
        // does nothing.
        m_bSent = true;
        // The windows end their run even when nothing was inserted or changed, because the
        // constructor has begun it on each of them.
        for (zcTagCommandTarget* target : m_apTargets)
            target->EndDeletionRun();
        if (m_apInserted.empty() && m_apModified.empty())
            return;
        // Insertions go out before changes. Both loops look the node up in the watch set first,
        // because it may have been deleted since it was recorded.
        zcDocumentWriteLock lock(m_pDoc);
        for (zcNode* node : m_apInserted)
            if (m_Watch.NodeInSet(node))
                Evt_NodeInserted.Trigger(nullptr, node);
        for (zcEntry* entry : m_apModified)
            if (m_Watch.NodeInSet(entry))
                Helper_EntryModified(m_pDoc, entry);
    }

private:
    zcDocument* m_pDoc;
    std::vector<zcTagCommandTarget*> m_apTargets;
    // Holds the recorded nodes so that Send can tell which of them are still in the document.
    zcNodeSet m_Watch;
    std::vector<zcNode*> m_apInserted;
    std::vector<zcEntry*> m_apModified;
    std::set<zcEntry*> m_setModified;
    bool m_bSent = false;
};

namespace {

/// Holds the controller's announcements for the scope, unless an outer scope holds them already.
class CHoldScope
{
public:
    CHoldScope(zcHeldEntryAnnouncements*& slot, zcDocument* doc, zcControllerFrame* frame) : m_Slot(slot)
    {
        // An empty slot makes this scope the owner; a filled one belongs to an outer scope, and
        // m_pOwn stays null. When DemoteTaggedEntriesToSubentries converts three entries, its own
        // scope owns the holder and the three inner scopes merely add to it.
        if (!m_Slot) {
            m_pOwn = std::make_unique<zcHeldEntryAnnouncements>(doc, frame);
            m_Slot = m_pOwn.get();
        }
    }
    ~CHoldScope() { End(); }
    /// Sends the announcements when this scope holds them (an outer scope sends its own).
    void End()
    {
        if (m_pOwn) {
            // Sends while the slot is still filled, then clears the slot before the holder is
            // destroyed, so that the controller keeps no dangling pointer.
            m_pOwn->Send();
            m_Slot = nullptr;
            m_pOwn.reset();
        }
    }
    // Not to be used after End on the owning scope, because the slot is null from then on.
    zcHeldEntryAnnouncements* operator->() { return m_Slot; }

private:
    zcHeldEntryAnnouncements*& m_Slot;
    std::unique_ptr<zcHeldEntryAnnouncements> m_pOwn;
};

}  // namespace

// ---- shared pieces -----------------------------------------------------------------------------

zcElement* zFindSubentryElement(zcDTD* dtd)
{
    if (!dtd)
        return nullptr;
    // The built-in element wins over the names. Among the names the table order decides: a DTD
    // with both "Combination" and "Subentry" gives "Combination".
    if (zcElement* builtIn = dtd->GetElementByID(ELEMID_SUBENTRY))
        return builtIn;
    for (const wchar_t* name : kSubentryTypeNames)
        if (zcElement* e = dtd->FindElementByName(name))
            return e;
    return nullptr;
}

bool zIsSubentryLikeNode(const zcNode* node)
{
    // Main entries are excluded; sub-entries are of entry kind too and count.
    if (!node || !node->IsElementNode() || (zIsEntryNode(node) && !node->IsKindOfClass(NODE_SUBENTRY)))
        return false;
    if (node->IsKindOfClass(NODE_SUBENTRY))
        return true;
    // Other elements count by exact, case-sensitive name. The name is read through GetElement(),
    // which both promote functions test for null before they call this.
    const std::wstring name = node->GetElement()->GetName();
    return std::any_of(std::begin(kSubentryLikeNames), std::end(kSubentryLikeNames),
                       [&](const wchar_t* n) { return name == n; });
}

std::vector<zsLostAttribute> zFindLostAttributes(const zcNode* source, const zcElement* target)
{
    std::vector<zsLostAttribute> lost;
    if (!source || !source->GetElement() || !target)
        return lost;
    const zcElement* elem = source->GetElement();
    for (unsigned i = 0; i < elem->GetNumAttributes(); ++i) {
        const zcAttribute* attr = elem->GetAttribute(i);
        // Attributes are matched by name alone, so one that the target has under another name is
        // reported as lost.
        if (!attr || target->FindAttributeByName(attr->GetName()) || IsStampOrCounter(attr))
            continue;
        // The display form is taken because the user reads it in the question; an attribute that
        // displays as nothing is no loss.
        std::wstring value = source->GetAttributeDisplayAsString(attr);
        if (!value.empty())
            lost.push_back({attr, attr->GetName(), std::move(value)});
    }
    return lost;
}

std::vector<zsLostAttribute> Helper_CopyAttributes(zcNode* source, zcNode* target)
{
    if (!source || !target || !source->GetElement() || !target->GetElement())
        return {};
    const zcElement* from = source->GetElement();
    const zcElement* to = target->GetElement();
    for (unsigned i = 0; i < from->GetNumAttributes(); ++i) {
        const zcAttribute* attr = from->GetAttribute(i);
        const zcAttribute* into = attr ? to->FindAttributeByName(attr->GetName()) : nullptr;
        if (!into)
            continue;
        // Reading and writing use the raw form with the same separator, so the value is taken
        // apart as it was put together. An empty value is not written, which leaves whatever the
        // target already holds.
        const std::wstring value = source->GetAttributeRawAsString(attr, L",");
        if (!value.empty())
            target->SetAttributeRawByString(into, value.c_str(), false, L",");
    }
    // The rest is returned rather than reported, so that the caller decides what to do with it;
    // the demotion logs it and the promotion ignores it.
    return zFindLostAttributes(source, to);
}

void Helper_CloneChildren(zcDocument* doc, zcNode* target, zcNode* source)
{
    if (!doc || !target || !source)
        return;
    for (zcNode* child : source->GetChildren()) {
        // Each child gets a new node of its own kind, which CloneTree then fills. Child kinds
        // other than elements, CDATA and text have no copy and are left out.
        zcNode* copy = nullptr;
        if (child->IsElementNode())
            copy = doc->AllocateElement(child->GetElement(), true, false);
        else if (child->IsClass(NODE_CDATA))
            copy = doc->AllocateCDataNode();
        else if (child->IsClass(NODE_TEXTNODE))
            copy = doc->AllocateTextNode();
        if (!copy)
            continue;
        // Source and target document are the same, as copies are made within one document.
        zcCloneContext ctx;
        ctx.pTargetDoc = doc;
        ctx.pSourceDoc = doc;
        copy->CloneTree(child, ctx);
        target->AddChildLast(copy);
    }
}

void Helper_EntryModified(zcDocument* doc, zcEntry* entry)
{
    if (!doc || !entry)
        return;
    // The change is registered and the entry marked as changed before Evt_EntryChanged runs, so
    // handlers meet an entry that is already marked.
    zNodeModified(doc, entry, true, true);
    entry->SetChanged(true, false);
    Evt_EntryChanged.Trigger(nullptr, entry);
}

std::wstring zDescribeEntry(const wchar_t* kind, zcEntry* entry)
{
    // Accepts a null entry, which gives ID 0 and an empty headword. The headword is cut to 32
    // characters to keep log lines short.
    return zStrFormat(L"%ls(id=%d ptr=%ls %ls)", kind, entry ? static_cast<int>(entry->GetID()) : 0,
                      zPointerToStringHex(entry).c_str(), zStrLeft(Lemma(entry), 32).c_str());
}

std::wstring zBuildPasteAsSubentriesQuestion(zcEntry* destination, const std::vector<zcEntry*>& sources)
{
    // A single source that is also the destination means demotion in place, so neither a list nor
    // a target is named.
    if (sources.size() == 1 && sources[0] == destination)
        return L"Are you sure you want to demote this entry to a subentry?";
    std::wstring q = L"Are you sure you want to convert the following entries to subentries?\r\n\r\n";
    q += FewLemmas(sources);
    return q + zStrFormat(L"\r\nEntries: %d\r\nTarget: ", static_cast<int>(sources.size())) + Lemma(destination);
}

std::wstring zBuildDemoteTaggedQuestion(const std::vector<zcEntry*>& tagged)
{
    const size_t count = tagged.size();
    std::wstring q = zStrFormat(L"Are you sure you want to demote ALL %d tagged entries to subentries 'in-place'?",
                                static_cast<int>(count));
    q += L"\r\n\r\n" + FewLemmas(tagged);
    if (count > kCautionAbove)
        q += L"\r\n\r\nCAUTION: This operation will make SIGNIFICANT changes to the document that cannot be undone. "
             L"Do not proceed if you are not sure of what you are doing.";
    return q;
}

std::wstring zBuildLostAttributesQuestion(const std::vector<std::wstring>& lines)
{
    std::wstring q = L"The following values have no matching attribute in the target element and would be lost:\r\n\r\n";
    for (size_t i = 0; i < lines.size() && i < kMaxListedLosses; ++i)
        q += lines[i] + L"\r\n";
    if (lines.size() > kMaxListedLosses)
        q += zStrFormat(L"... and %d more\r\n", static_cast<int>(lines.size() - kMaxListedLosses));
    return q + L"\r\nTo preserve all data, make sure entry and subentry elements have matching named attributes "
               L"in the DTD. Continue and lose these values?";
}

// ---- the operations ----------------------------------------------------------------------------

bool CDocController::IsSubentryLikeNode(const zcNode* node)
{
    return zIsSubentryLikeNode(node);
}

bool CDocController::ConfirmLosses(const std::vector<std::wstring>& lines)
{
    // Without losses there is nothing to ask, and the operation goes on as if confirmed.
    if (lines.empty())
        return true;
    return AskYesNo(zBuildLostAttributesQuestion(lines));
}

bool CDocController::DoSubentryCommand(int id, zcNode* node)
{
    // The result tells whether something was converted: a refusal, an empty tag list and an
    // unknown command all give false.
    switch (id) {
    case SUBENTRYCMD_DEMOTE:
        return DemoteToSubentry(node);
    case SUBENTRYCMD_DEMOTE_TAGGED:
        return DemoteTaggedEntriesToSubentries();
    case SUBENTRYCMD_PASTE_TAGGED_MOVE:
        return PasteTaggedEntriesAsSubentries(node, false);
    case SUBENTRYCMD_PASTE_TAGGED_COPY:
        return PasteTaggedEntriesAsSubentries(node, true);
    case SUBENTRYCMD_PROMOTE_COPY:
        return PromoteToEntry(node, true) != nullptr;
    case SUBENTRYCMD_PROMOTE_MOVE:
        return PromoteToEntry(node, false) != nullptr;
    default:
        return false;
    }
}

bool CDocController::DemoteToSubentry(zcNode* node)
{
    zLogUsage("cmd,DemoteToSubentry");
    // The entry that holds the clicked node is demoted in place, wherever in it the click was.
    zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
    if (!entry)
        return false;
    // Passing the entry as both target and only source is what makes this a demotion in place: the
    // entry stays, and its content moves into a new sub-entry below it.
    return PasteEntriesAsSubentries(entry, {entry}, false);
}

bool CDocController::PasteTaggedEntriesAsSubentries(zcNode* target, bool copy)
{
    zLogUsage("cmd,PasteTaggedEntriesAsSubentries");
    if (!m_pDoc || !m_pFrame || !target || !target->GetElement())
        return false;
    // The tags are taken from the window that shows the target, not from the selected window as in
    // DemoteTaggedEntriesToSubentries.
    CSectionWindow* window = m_pFrame->FindSectionWindowForNode(target);
    if (!window) {
        moLogVisibleWarning("Failed to find section window");
        return false;
    }
    const zcTaggedEntriesSource* tags = m_pFrame->GetTaggedEntriesSource(window);
    if (!tags) {
        moLogVisibleWarning("Tagging is not available in this section window, so there are no tagged entries to convert.");
        return false;
    }
    return PasteEntriesAsSubentries(target, tags->GetTaggedEntries(), copy);
}

bool CDocController::PasteEntriesAsSubentries(zcNode* target, const std::vector<zcEntry*>& sources, bool copy)
{
    if (!m_pDoc || !target || !target->GetElement())
        return false;
    if (!target->IsKindOfClass(NODE_ENTRY)) {
        moLogVisibleWarning("Selected target node must be an entry or sub-entry type");
        return false;
    }
    // The target may itself be a sub-entry, in which case the new node goes below it;
    // `destination` is the entry that holds it, and that is the one checked out and announced.
    zcEntry* destination = zGetNodeEntry(target, true);
    if (!destination)
        return false;
    if (sources.empty()) {
        moLogVisibleWarning("No tagged entries found. Please first 'tag' the entries that you want as sub-entries.");
        return false;
    }
    // Unattended, the conversion starts without a question or a progress display; a positive count
    // means success.
    if (Quiet())
        return DoPasteEntriesAsSubentries(target, sources, copy) > 0;

    // The text is built while the entries are known to be present; the sets are filled before the
    // box opens, because entries may be deleted remotely while it waits for an answer.
    const std::wstring question = zBuildPasteAsSubentriesQuestion(destination, sources);
    zcNodeSet destSet, sourceSet;
    destSet.AddNode(destination);
    for (zcEntry* s : sources)
        sourceSet.AddNode(s);
    if (!AskYesNo(question))
        return false;
    if (!destSet.NodeInSet(destination)) {
        moLogVisibleWarning("Sorry, it seems the selected destination entry for the subentry demote has been remotely "
                            "deleted - unable to continue.");
        return false;
    }
    // Keeps the order of the tags and drops nulls and entries deleted meanwhile. One missing
    // source does not stop the others; only an empty rest does.
    std::vector<zcEntry*> remaining;
    for (zcEntry* s : sources)
        if (s && sourceSet.NodeInSet(s))
            remaining.push_back(s);
    if (remaining.empty()) {
        moLogVisibleWarning("Sorry, it seems that the selected entry/entries for subentry demote has/have been "
                            "remotely deleted - nothing left to do.");
        return false;
    }
    CConversionProgress progress(m_pFrame);
    bool cancelled = false;
    const int converted = DoPasteEntriesAsSubentries(target, remaining, copy, progress.Get(), &cancelled);
    if (cancelled)
        ReportCancelled(converted, remaining.size());
    return converted > 0;
}

bool CDocController::DemoteTaggedEntriesToSubentries()
{
    zLogUsage("cmd,DemoteTaggedEntriesToSubentries");
    if (!m_pDoc || !m_pFrame)
        return false;
    CSectionWindow* window = m_pFrame->GetSelectedSectionWindow();
    if (!window) {
        moLogVisibleWarning("Failed to find section window");
        return false;
    }
    const zcTaggedEntriesSource* tags = m_pFrame->GetTaggedEntriesSource(window);
    // The list is a copy, so a change of the tags during the run does not disturb the loop below.
    const std::vector<zcEntry*> tagged = tags ? tags->GetTaggedEntries() : std::vector<zcEntry*>();
    if (tagged.empty()) {
        moLogVisibleWarning("No tagged entries found. Please first 'tag' the entries that you want to demote.");
        return false;
    }
    zcNodeSet set;
    for (zcEntry* e : tagged)
        set.AddNode(e);
    if (!Quiet() && !AskYesNo(zBuildDemoteTaggedQuestion(tagged)))
        return false;
    // One run: the entries are announced when it ends, and Cancel stops before the next entry.
    CHoldScope held(m_pHeld, m_pDoc, m_pFrame);
    CConversionProgress display(m_pFrame);
    zcProgress* progress = display.Get();
    const int count = static_cast<int>(tagged.size());
    if (progress)
        progress->Init(zTranslate("GENERIC_PLEASEWAIT"), zProgressCountText(0, count), count,
                       zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE | zPROGRESS_ELAPSED_TIME |
                           zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME);
    int converted = 0, position = 0;
    bool cancelled = false;
    for (zcEntry* entry : tagged) {
        // The position is the number of entries dealt with so far: before the third of five it is
        // 2. A false result from Update is the user's Cancel, and it is asked for only when
        // ShouldUpdate agrees.
        if (progress && progress->ShouldUpdate() && !progress->Update(position, zProgressCountText(position, count))) {
            cancelled = true;
            break;
        }
        ++position;
        if (!entry)
            continue;
        if (!set.NodeInSet(entry)) {
            moLogVisibleWarning("Skipping tagged entry that appears to have been deleted by another user remotely");
            continue;
        }
        // Adds 0 or 1, as one source is passed. No progress is handed on, because this loop
        // already counts the entries.
        converted += DoPasteEntriesAsSubentries(entry, {entry}, false);
    }
    // Ended before the report, so the windows already show the converted entries when the message
    // box opens.
    held.End();
    if (cancelled)
        ReportCancelled(converted, tagged.size());
    return converted > 0;
}

// Converts the sources one after another and returns how many succeeded. The steps that can refuse
// the whole run come first: finding the element, loading the section, asking about losses and
// checking out the destination. Then each source is checked out or loaded, its referring entries
// and homonyms too for a move, and only then is the tree changed. A source that cannot be moved is
// copied, and one that cannot be read is skipped.
int CDocController::DoPasteEntriesAsSubentries(zcNode* target, const std::vector<zcEntry*>& sources, bool copy,
                                               zcProgress* progress, bool* cancelled)
{
    moLog("CDocController::DoPasteEntriesAsSubentries");
    if (!m_pDoc || !target || !target->GetElement() || !target->IsKindOfClass(NODE_ENTRY))
        return 0;
    zcLanguage* section = zGetNodeSection(target);
    zcEntry* destination = zGetNodeEntry(target, true);
    if (!section || !destination)
        return 0;
    // Made once while the entry is surely there, so that later messages about its deletion need
    // not touch the pointer.
    const std::wstring destDesc = zDescribeEntry(L"destentry", destination);
    moLog(L"Demote[%ls]", destDesc.c_str());
    zcNodeSet destSet, sourceSet;
    destSet.AddNode(destination);
    destSet.AddNode(target);
    for (zcEntry* s : sources)
        sourceSet.AddNode(s);

    zcElement* subElem = zFindSubentryElement(m_pDoc->GetDTD());
    if (!subElem) {
        moLogVisibleWarning("Subentry element not found. You'll need a 'Subentry' element in the DTD. Please contact "
                            "Brenlow if you need assistance.");
        return 0;
    }
    // Loading can take time and bring in remote deletions, so the destination and the target are
    // looked up again right after it.
    if (zRequestLoadAll(section, false, nullptr, nullptr) <= 0) {
        moLogVisibleWarning(L"The entries of the section could not be loaded, so nothing was converted. [%ls]",
                            destDesc.c_str());
        return 0;
    }
    if (!destSet.NodeInSet(destination) || !destSet.NodeInSet(target)) {
        moLogVisibleWarning(L"Destination entry appears to have been remotely deleted by another user. Unable to "
                            L"continue. [%ls]",
                            destDesc.c_str());
        return 0;
    }

    // Values that a move would lose (the source entry goes, and the sub-entry type lacks them)
    // are listed before anything changes; unattended, such a source is copied instead.
    const bool mayDelete = zUserCanDeleteEntries(m_pDoc);
    std::vector<std::wstring> lossLines;
    std::vector<zcEntry*> losing;
    if (!copy) {
        for (zcEntry* s : sources) {
            // The destination as its own source is passed over, because it stays in the document
            // with its attributes.
            if (!s || s == destination || !sourceSet.NodeInSet(s))
                continue;
            const std::vector<zsLostAttribute> lost = zFindLostAttributes(s, subElem);
            for (const zsLostAttribute& l : lost)
                lossLines.push_back(LossLine(s, l));
            if (!lost.empty())
                losing.push_back(s);
        }
    }
    // Refusing ends the run before anything has been checked out or changed. Unattended, the
    // question is left out and `losing` later turns those sources into copies.
    if (!losing.empty() && mayDelete && !Quiet() && !ConfirmLosses(lossLines))
        return 0;
    if (!destSet.NodeInSet(destination)) {
        moLogVisibleWarning(L"Destination entry appears to have been remotely deleted by another user. Unable to "
                            L"continue. [%ls]",
                            destDesc.c_str());
        return 0;
    }

    zeChangedStatus status = CHANGEDSTATUS_NONE;
    // The destination changes in copies and moves alike, so without its checkout nothing can be
    // converted; the status only selects the message.
    if (!zRequestModify(destination, status, false, nullptr)) {
        if (status == CHANGEDSTATUS_DELETED)
            moLogVisibleWarning(L"Destination entry appears to have been remotely deleted by another user. Unable to "
                                L"continue. [%ls]",
                                destDesc.c_str());
        else
            moLogVisibleWarning(L"Can't modify entry. The entry may be checked out to another user, or this may be a "
                                L"temporary error. [%ls]",
                                destDesc.c_str());
        return 0;
    }
    if (ZSOFTASSERT(destSet.NodeInSet(destination), "DestEntry.NodeInSet(pDestEntry)"))
        return 0;

    int converted = 0;
    std::vector<std::wstring> copiedInstead;
    CHoldScope held(m_pHeld, m_pDoc, m_pFrame);
    const int count = static_cast<int>(sources.size());
    int position = 0;
    if (progress)
        progress->Init(zTranslate("GENERIC_PLEASEWAIT"), zProgressCountText(0, count), count,
                       zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE | zPROGRESS_ELAPSED_TIME |
                           zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME);
    // For a loss that should not happen after a successful checkout. The callers then leave the
    // loop, whereas a source that vanished before its checkout is merely skipped.
    const auto stop = [&](const wchar_t* text, const std::wstring& srcDesc) {
        moLogVisibleWarning(L"%ls [%ls][%ls]", text, destDesc.c_str(), srcDesc.c_str());
        ZSOFTASSERT(0, "stopping subentry demote");
    };
    bool stopped = false;
    for (zcEntry* source : sources) {
        // Cancel comes between two sources: each is converted wholly or not at all.
        if (progress && progress->ShouldUpdate() && !progress->Update(position, zProgressCountText(position, count))) {
            if (cancelled)
                *cancelled = true;
            moLog("CDocController::DoPasteEntriesAsSubentries: cancelled after %d conversion(s)", converted);
            break;
        }
        ++position;
        if (!source)
            continue;
        if (!sourceSet.NodeInSet(source)) {
            moLogVisibleWarning(L"Tagged entry skipped as it seems to have been remotely deleted by another user "
                                L"during the attempt to convert it to a subentry [%ls]",
                                destDesc.c_str());
            continue;
        }
        const std::wstring srcDesc = zDescribeEntry(L"sourceentry", source);
        moLog(L"Demote[%ls]", srcDesc.c_str());
        // Decided anew for each source, so one that has to be copied does not turn the following
        // ones into copies.
        bool copyMode = copy;
        bool checkedOut = false;
        std::wstring fallback;
        if (!copyMode && source != destination && !mayDelete) {
            copyMode = true;
            fallback = L"you may not delete entries";
        } else if (!copyMode && source != destination && Quiet() &&
                   std::find(losing.begin(), losing.end(), source) != losing.end()) {
            copyMode = true;
            fallback = L"values would have been lost";
        }
        if (!copyMode) {
            // A move empties or deletes the source, so it must be checked out. Failure does not
            // end the attempt: the source is copied instead, and the reason is kept for the
            // closing list.
            checkedOut = zRequestModify(source, status, true, nullptr);
            if (!checkedOut) {
                copyMode = true;
                fallback = status == CHANGEDSTATUS_DELETED ? L"it was deleted by another user"
                                                            : L"it could not be checked out";
            }
            if (!destSet.NodeInSet(destination)) {
                stop(L"Destination entry somehow remotely deleted even though it was checked out to us already; "
                     L"stopping subentry demote.",
                     srcDesc);
                stopped = true;
                break;
            }
            if (!sourceSet.NodeInSet(source)) {
                moLogVisibleWarning(L"Tagged source entry seemingly remotely deleted during attempt to check it out "
                                    L"to convert it to subentry on destination-entry [%ls][%ls]",
                                    destDesc.c_str(), srcDesc.c_str());
                continue;
            }
        }
        // A copy leaves the source as it is, so a safe load is enough in place of a checkout.
        if (copyMode && !checkedOut && !zRequestLoadSafe(source)) {
            moLogVisibleWarning(L"Skipping entry, possible external modifications detected, please try again [%ls][%ls]",
                                destDesc.c_str(), srcDesc.c_str());
            continue;
        }

        // A move redirects the cross-references that point at the source, so each referring
        // entry must be checked out too; one that cannot be turns the move into a copy.
        std::vector<zcReferences*> referrers;
        std::vector<zcEntry*> referringEntries;
        std::vector<std::pair<zcEntry*, int>> renumber;
        if (!copyMode && source != destination) {
            LemmaFindReferrers(source, referrers);
            // Gathers each referring entry once, even when several of its references name the
            // source. The source is left out because it goes away, the destination because it is
            // already checked out.
            zcNodeSet referrerSet;
            for (zcReferences* r : referrers)
                if (zcEntry* e = zGetNodeEntry(r, true); e && e != source && e != destination)
                    referrerSet.AddNode(e);
            // Walks a snapshot, because entries can leave the set while others are being checked
            // out. Each is looked up before its checkout and again after it.
            for (zcNode* node : referrerSet.Snapshot()) {
                auto* referrer = static_cast<zcEntry*>(node);
                if (!referrerSet.NodeInSet(referrer)) {
                    moLogVisibleWarning(L"Entry that has cross-references to the target entry appears to have been "
                                        L"remotely deleted just before we could check it out to adapt "
                                        L"cross-references for the subentry demote. Falling back to do doing a 'copy' "
                                        L"instead of a 'move'. [%ls][%ls]",
                                        destDesc.c_str(), srcDesc.c_str());
                    copyMode = true;
                    fallback = L"an entry that refers to it was deleted by another user";
                    break;
                }
                if (!zRequestModify(referrer, status, true, nullptr) || !referrerSet.NodeInSet(referrer)) {
                    moLogVisibleWarning(L"Warning: Could not check out an entry that has cross-references to the "
                                        L"target entry, falling back to doing a 'copy' instead of a 'move'. [%ls][%ls]",
                                        destDesc.c_str(), srcDesc.c_str());
                    copyMode = true;
                    fallback = L"an entry that refers to it could not be checked out";
                    break;
                }
                if (!sourceSet.NodeInSet(source) || !destSet.NodeInSet(destination))
                    break;
                referringEntries.push_back(referrer);
            }
            // The homonyms the source leaves are renumbered, as a deletion renumbers them.
            if (!copyMode) {
                // Only planned here. The numbers are set during the move itself, so a homonym that
                // cannot be checked out leaves them all as they were.
                renumber = zPlanEntryDeletion(source).aRenumber;
                zcNodeSet homonymSet;
                for (const auto& [h, n] : renumber)
                    homonymSet.AddNode(h);
                for (const auto& [h, n] : renumber) {
                    if (!homonymSet.NodeInSet(h) || !zRequestModify(h, status, true, nullptr) ||
                        !homonymSet.NodeInSet(h)) {
                        moLogVisibleWarning(L"Warning: Could not check out a homonym of the entry, falling back to "
                                            L"doing a 'copy' instead of a 'move'. [%ls][%ls]",
                                            destDesc.c_str(), srcDesc.c_str());
                        copyMode = true;
                        fallback = L"a homonym of it could not be checked out";
                        break;
                    }
                }
            }
            if (copyMode) {
                // The original stays after a copy, so references keep naming it and the homonyms
                // keep their numbers. Empty lists make sure that the steps below change none of
                // them.
                renumber.clear();
                referrers.clear();
                referringEntries.clear();
                if (sourceSet.NodeInSet(source) && !zRequestLoadSafe(source)) {
                    moLogVisibleWarning(L"Skipping entry, possible external modifications detected, please try again "
                                        L"[%ls][%ls]",
                                        destDesc.c_str(), srcDesc.c_str());
                    continue;
                }
            }
        }
        // Last look before the change: the checkouts above may have taken time, and from here on
        // the pointers are used without another test.
        if (!sourceSet.NodeInSet(source)) {
            stop(L"Source entry somehow remotely deleted even though it must have been checked out already to us; "
                 L"stopping subentry demote.",
                 srcDesc);
            stopped = true;
            break;
        }
        if (!destSet.NodeInSet(destination) || !destSet.NodeInSet(target)) {
            stop(L"Destination entry somehow remotely deleted even though it was checked out to us already; stopping "
                 L"subentry demote.",
                 srcDesc);
            stopped = true;
            break;
        }
        // Such a move would hang the target's own ancestor content below the target. If entry E
        // holds sub-entry S, E cannot move into S; copying E into S is allowed, and so is demoting
        // E in place, where target and source are the same node.
        if (!copyMode && target != source && target->IsDescendantOf(source)) {
            moLogVisibleWarning(L"An entry cannot be moved into its own sub-entry; skipped. [%ls][%ls]",
                                destDesc.c_str(), srcDesc.c_str());
            continue;
        }
        // Noted only after the tests that skip a source, so skipped entries do not appear in the
        // list of copies.
        if (!fallback.empty())
            copiedInstead.push_back(Lemma(source) + L" (" + fallback + L")");

        // The change itself, under the document's write lock.
        zcDocumentWriteLock lock(m_pDoc);
        zcNode* sub = m_pDoc->AllocateElement(subElem, true, false);
        if (!sub) {
            moLogVisibleWarning(L"The new sub-entry could not be made. [%ls][%ls]", destDesc.c_str(), srcDesc.c_str());
            break;
        }
        for (const zsLostAttribute& l : Helper_CopyAttributes(source, sub))
            moLog(L"Demote: %ls kept on the source only (%ls = %ls)", srcDesc.c_str(), l.sName.c_str(),
                  l.sValue.c_str());
        if (copyMode) {
            // The content is cloned before the new node is attached. When the target is the source
            // or lies within it, the copy would otherwise contain itself.
            Helper_CloneChildren(m_pDoc, sub, source);
            target->AddChildOrdered(sub);
            held->Inserted(sub);
            section->m_bRebuildRefCache = true;
            m_pDoc->MarkReferencesStale();
        } else {
            // Takes the first child until none is left, since each removal shifts the others
            // forward. The nodes themselves move and are not rebuilt. The new node is attached
            // after the loop; in an in-place demotion it would otherwise be picked up as a child
            // too.
            while (source->GetNumChildren() > 0) {
                zcNode* child = source->GetChild(0);
                source->RemoveChildByIndex(0);
                sub->AddChildOrdered(child);
            }
            // In an in-place demotion the entry keeps its ID, so references to it stay right and
            // nothing is deleted. Otherwise they are redirected to the destination entry, not to
            // the new sub-entry, and this must happen before the deletion because the source's ID
            // is read for it.
            if (source != destination) {
                for (zcReferences* refs : referrers)
                    RedirectReference(refs, source->GetID(), destination->GetID());
                for (const auto& [h, n] : renumber)
                    h->SetHomNum(n);
                // Handlers are told while the source still exists; the next line removes it.
                Evt_EntryPreDelete.Trigger(nullptr, source);
                m_pDoc->DeleteTreeFromDoc(source);
            }
            section->m_bRebuildRefCache = true;
            target->AddChildOrdered(sub);
            held->Inserted(sub);
            m_pDoc->MarkReferencesStale();
            for (zcEntry* referrer : referringEntries)
                held->Modified(referrer);
            for (const auto& [h, n] : renumber)
                held->Modified(h);
        }
        ++converted;
        m_pDoc->SetDirty();
        // Recorded after every conversion but announced once, so ten sources for one destination
        // give a single change of it.
        held->Modified(destination);
    }
    held.End();
    // The announcements have been sent by now, so this warning appears over refreshed windows. It
    // gathers the reasons for all sources rather than warning once for each.
    if (!copiedInstead.empty()) {
        std::wstring list;
        for (size_t i = 0; i < copiedInstead.size() && i < kMaxListedLosses; ++i)
            list += L"\r\n" + copiedInstead[i];
        if (copiedInstead.size() > kMaxListedLosses)
            list += zStrFormat(L"\r\n... and %d more", static_cast<int>(copiedInstead.size() - kMaxListedLosses));
        moLogVisibleWarning(L"%d of the entries were copied instead of moved, so the original entries remain:%ls",
                            static_cast<int>(copiedInstead.size()), list.c_str());
    }
    if (stopped)
        moLog("CDocController::DoPasteEntriesAsSubentries: stopped after %d conversion(s)", converted);
    return converted;
}

zcEntry* CDocController::PromoteToEntry(zcNode* node, bool copy)
{
    moLog("CDocController::PromoteToEntry");
    if (!m_pDoc || !node || !node->GetElement() || !zIsSubentryLikeNode(node))
        return nullptr;
    // Adding entries is needed for both forms of promotion, so without that right nothing happens.
    zcEntry* entry = zGetNodeEntry(node, true);
    if (!zGetNodeSection(node) || !entry || !zUserCanAddEntries(m_pDoc))
        return nullptr;
    // A move takes the node out of its entry; a user who may not edit entries gets a copy instead.
    if (!zUserCanEditEntries(m_pDoc))
        copy = true;
    zcNodeSet set;
    set.AddNode(entry);
    set.AddNode(node);
    if (!Quiet()) {
        zcOptions* options = zGetOptions();
        // The option is registered with "0", so the warning is shown until the user turns it off
        // in the box.
        if (options)
            options->AddProperty(zTYPE_BOOL, L"/UserInterface/TreeView", L"DontShowPromoteWarning", L"0",
                                 L"Don't show warning every time");
        const std::wstring question =
            L"Are you sure you want to promote this node to a main entry?\r\n\r\nWarning: Depending on your document "
            L"configuration, information may be lost IF there is not a 1-to-1 correspondence of source attributes to "
            L"target attributes.";
        if (zMessageBoxDontShowAgain(options, L"/UserInterface/TreeView", L"DontShowPromoteWarning", question,
                                     zTranslate("MESSAGETITLE_CONFIRM"),
                                     wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES)
            return nullptr;
    }
    // The box may have been open for a while, so both nodes are looked up again before they are
    // used.
    if (!set.NodeInSet(entry) || !set.NodeInSet(node)) {
        moLogVisibleWarning("Sorry, cannot continue as the source entry is no longer present. The entry may have been "
                            "deleted by another user.");
        return nullptr;
    }
    return DoPromoteToEntry(node, copy);
}

// Makes a main entry from the node's attributes and content and returns it, or null when nothing
// was made. It repeats the tests of PromoteToEntry, so it does not depend on having been called
// from there. Everything that can fail or turn the move into a copy comes before the write lock;
// after the new entry has been allocated no step turns back.
zcEntry* CDocController::DoPromoteToEntry(zcNode* node, bool copy)
{
    moLog("CDocController::DoPromoteToEntry");
    if (!m_pDoc || !node || !node->GetElement() || !zIsSubentryLikeNode(node))
        return nullptr;
    zcLanguage* section = zGetNodeSection(node);
    zcEntry* entry = zGetNodeEntry(node, true);
    zcElement* entryElem = m_pDoc->GetDTD() ? m_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
    if (!section || !entry || !entryElem || !zUserCanAddEntries(m_pDoc))
        return nullptr;
    if (!zUserCanEditEntries(m_pDoc))
        copy = true;
    zcNodeSet set;
    set.AddNode(entry);
    set.AddNode(node);
    const char* const gone =
        "Sorry, cannot continue as the source entry is no longer present. The entry may have been deleted by another "
        "user.";

    // A move loses the sub-entry's values that an entry cannot hold: ask first; unattended the
    // sub-entry stays (a copy).
    if (!copy) {
        std::vector<std::wstring> lines;
        // Compares against the main entry element, the reverse of the demotion. Refusing gives up
        // the promotion altogether and does not fall back to a copy.
        for (const zsLostAttribute& l : zFindLostAttributes(node, entryElem))
            lines.push_back(LossLine(node, l));
        if (!lines.empty()) {
            if (Quiet()) {
                moLogVisibleWarning("The sub-entry was copied instead of moved, because moving it would lose values "
                                    "that a main entry cannot hold.");
                copy = true;
            } else if (!ConfirmLosses(lines)) {
                return nullptr;
            }
        }
    }
    if (!copy) {
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        // A deleted entry ends the promotion, while an entry held by another user only rules out
        // the move.
        if (!zRequestModify(entry, status, false, nullptr)) {
            if (status == CHANGEDSTATUS_DELETED) {
                moLogVisibleWarning("%s", gone);
                return nullptr;
            }
            moLogVisibleWarning("Can't modify entry. The entry may be checked out to another user, or this may be a "
                                "temporary error. Falling back to 'copy' instead of 'move'.");
            copy = true;
        }
    }
    // A move takes the referenced senses (and the sub-entry, when references name it) into the
    // new entry: the entries whose references follow them are checked out too; one that cannot be
    // turns the move into a copy.
    std::vector<zcReferences*> referrers;
    std::vector<zcEntry*> referringEntries;
    if (!copy) {
        // Finds the references into the node's content. When the node is of entry kind, those
        // naming the node itself are added, each reference once, so that it is not handled twice
        // later.
        SubtreeFindReferrers(node, referrers);
        if (node->IsKindOfClass(NODE_ENTRY)) {
            std::vector<zcReferences*> toSub;
            LemmaFindReferrers(static_cast<zcEntry*>(node), toSub);
            for (zcReferences* r : toSub)
                if (std::find(referrers.begin(), referrers.end(), r) == referrers.end())
                    referrers.push_back(r);
        }
        zcNodeSet referrerSet;
        for (zcReferences* r : referrers)
            if (zcEntry* e = zGetNodeEntry(r, true); e && e != entry)
                referrerSet.AddNode(e);
        for (zcNode* held : referrerSet.Snapshot()) {
            auto* referrer = static_cast<zcEntry*>(held);
            zeChangedStatus status = CHANGEDSTATUS_NONE;
            if (!referrerSet.NodeInSet(referrer) || !zRequestModify(referrer, status, true, nullptr) ||
                !referrerSet.NodeInSet(referrer)) {
                moLogVisibleWarning("An entry that refers to the sub-entry could not be checked out, so the sub-entry "
                                    "was copied instead of moved.");
                // `referrers` may stay filled, because it is read again only for a move.
                copy = true;
                referringEntries.clear();
                break;
            }
            if (std::find(referringEntries.begin(), referringEntries.end(), referrer) == referringEntries.end())
                referringEntries.push_back(referrer);
        }
    }
    // A copy needs the entry loaded but not checked out. If the entry is gone, the load is left
    // out and the next test reports it.
    if (copy && set.NodeInSet(entry) && !zRequestLoad(entry)) {
        moLogVisibleWarning("Failed to load source entry. This might be a temporary error.");
        return nullptr;
    }
    if (!set.NodeInSet(entry) || !set.NodeInSet(node)) {
        moLogVisibleWarning("%s", gone);
        return nullptr;
    }

    zcDocumentWriteLock lock(m_pDoc);
    // Allocated before the node loses anything, so a failure here leaves the document unchanged.
    auto* fresh = static_cast<zcEntry*>(m_pDoc->AllocateElementByID(ELEMID_ENTRY, true, false));
    if (!fresh) {
        moLogVisibleWarning("The new entry could not be made.");
        return nullptr;
    }
    Helper_CopyAttributes(node, fresh);
    if (node->IsKindOfClass(NODE_SUBENTRY)) {
        // Follows the copying of attributes so that the completed headword replaces the copied
        // one. The "~" stands for the parent's headword: "~ tree" below "apple" becomes "apple
        // tree". A node that was accepted by its element name alone keeps just the copied
        // attributes.
        std::wstring lemma = node->GetAttributeSByID(ATTRID_ENTRY_LEMMASIGN);
        if (lemma.find(L'~') != std::wstring::npos)
            lemma = zStrReplace(lemma, L"~", entry->GetLemmaSignL());
        if (!lemma.empty())
            fresh->SetLemmaSign(lemma.c_str());
    }
    if (copy) {
        Helper_CloneChildren(m_pDoc, fresh, node);
    } else {
        // The content itself moves, keeping its node IDs: cross-references into its senses
        // still reach them in the new entry.
        while (node->GetNumChildren() > 0) {
            zcNode* child = node->GetChild(0);
            node->RemoveChildByIndex(0);
            fresh->AddChildLast(child);
        }
    }
    // The entry joins the section before references are redirected to it, so they never name an
    // entry that is not yet in the document.
    section->InsertEntry(fresh);
    Helper_OnInsertNewLemma(fresh, false);
    fresh->SetChanged(true, false);
    fresh->SetNew(true, false);
    m_pDoc->SetDirty();
    if (!copy) {
        // The references follow: to the sub-entry itself they name the new entry, to its senses
        // the entry they lie in now.
        for (zcReferences* refs : referrers)
            RedirectReference(refs, node->GetID(), fresh->GetID());
        // RedirectReference has done nothing for a reference that does not list the node's ID,
        // such as one that reaches a sense under another entry; this call deals with the senses
        // that moved.
        zReferencesFollowMovedNode(fresh);
        m_pDoc->MarkReferencesStale();
        for (zcEntry* referrer : referringEntries)
            Helper_EntryModified(m_pDoc, referrer);
        moLog("DelOrig");
        // Comes after the last use of the node's ID. The node has no children left by now, so
        // deleting it takes no content along.
        zDeleteNodeAnnounced(m_pDoc, node);
        Helper_EntryModified(m_pDoc, entry);
    }
    // Needed for a copy as well, since a new entry has appeared. The cache is rebuilt at once
    // here, whereas the demotion only flags it.
    m_pDoc->MarkReferencesStale();
    section->RebuildRefCache(false);
    return fresh;
}
