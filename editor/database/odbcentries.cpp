// Entry trees from the database: tree rows into the trees of the entry shells, and one entry
// read together with the entries related to it by references.
#include "editor/database/odbc.h"

#include <chrono>
#include <set>
#include <unordered_map>

#include <wx/defs.h>

#include "Shared/database/dbtable.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/messages/messagebox.h"
#include "platform/odbc/dbconnection.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/text/strings.h"

namespace {

const wchar_t* const kListSeparator = L"&___zedralex__list__separator___;";

/// The entry of the document with this ID, attached in a section of its dictionary.
zcEntry* AttachedEntry(zcDocument* doc, uint32_t id)
{
    // Stricter than being found by ID: the node must have the entry element and sit in a section
    // directly under the document's current dictionary. Rows are never put into a deleted or
    // detached entry this way.
    zcNode* node = doc->FindNodeByID(id);
    auto* entry = dynamic_cast<zcEntry*>(node);
    if (!entry || !entry->GetElement() || entry->GetElement()->GetID() != ELEMID_ENTRY)
        return nullptr;
    auto* section = dynamic_cast<zcLanguage*>(entry->GetParent());
    return section && section->GetParent() == doc->GetDictionary() ? entry : nullptr;
}

// Walks the whole list of deleted nodes. ProcessLoad asks this at most once for an entry ID that
// stays missing, since it remembers such IDs.
bool IsDeleted(const zcDocument* doc, uint32_t id)
{
    for (const zcNode* node : doc->m_apDeleted)
        if (node && node->GetID() == id)
            return true;
    return false;
}

/// Whether `ancestor` is `node` or above it.
bool IsAncestorOrSelf(const zcNode* ancestor, const zcNode* node)
{
    for (const zcNode* p = node; p; p = p->GetParent())
        if (p == ancestor)
            return true;
    return false;
}

}  // namespace

// Brings an entry back to a shell before its rows are applied, as a second set of rows would
// otherwise add its children twice. Lemma sign and homonym number stay, because the shell is
// recognised by them even without content.
void zcODBC::ClearNode(zcEntry* entry)
{
    if (!entry)
        return;
    entry->DeleteAllChildren();
    for (unsigned a = 0; a < entry->GetNumAttributes(); ++a) {
        const zcAttribute* attr = entry->GetAttributeDescriptor(static_cast<int>(a));
        if (attr && attr->GetID() != ATTRID_ENTRY_LEMMASIGN && attr->GetID() != ATTRID_ENTRY_HOMNUM)
            entry->ResetAttributeValue(static_cast<int>(a));
    }
}

// Only reports; neither node is changed. When the other node lies in no entry, firstEntry is the
// node ID itself, and a name that cannot be found is left blank.
void zcODBC::ReportTwiceUsedNodeID(uint32_t nodeID, uint32_t firstEntry, uint32_t entryID)
{
    const auto name = [&](uint32_t id) {
        const auto* entry = dynamic_cast<const zcEntry*>(m_pDoc->FindNodeByID(id));
        return std::wstring(entry && entry->GetLemmaSign() ? entry->GetLemmaSign() : L"");
    };
    const std::wstring text = L"Warning: Node ID " + std::to_wstring(nodeID) + L" in " + name(entryID) + L"(id=" +
                              std::to_wstring(entryID) + L") is used as well in " + name(firstEntry) + L"(id=" +
                              std::to_wstring(firstEntry) + L"). Both nodes were kept; the database analysis gives "
                              L"one of them a new ID.";
    moLog(L"ProcessLoad: %ls", text.c_str());
    AddLoadErrorW(text.c_str());
}

// Turns rows into trees in several passes: check the numbers, make the nodes, link them, set
// attributes, add references, mark the entries loaded. The sort order tells the kind of row: 0 is
// an attribute, above 0 a reference, below 0 a child node. The rows are used up, since the text of
// child rows is cleared. False means a lost connection, no dictionary, or an entry that could not
// be marked as loaded.
bool zcODBC::ProcessLoad(bool& invalidated, bool force, zcNode* node, std::vector<zsTreeRow>& rows)
{
    invalidated = false;
    moLog("<%s>", "ProcLoad");
    const auto started = std::chrono::steady_clock::now();
    if (!m_pDoc || !m_pDoc->GetDictionary())
        return false;
    // Both stay in force until the function returns, so listeners do not take the filling of a
    // shell for editing by the user.
    zcEventSuppressor noModified(&Evt_NodeModified), noInserted(&Evt_NodeInserted);

    // Numbers first: an entry with a malformed number in any of its rows stays a shell.
    std::vector<uint32_t> rowEntry(rows.size(), 0);
    std::set<uint32_t> refused;
    int malformed = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const zsTreeRow& row = rows[i];
        uint32_t id = 0, number = 0;
        // Without a readable entry ID there is no entry to refuse, so only the row is dropped. Its
        // slot in rowEntry stays 0, which the second loop skips.
        if (!zParseTreeID(row.sEntryID, id)) {
            moLog(L"ProcessLoad: dropped a row with the malformed entry ID \"%ls\"", row.sEntryID.substr(0, 40).c_str());
            ++malformed;
            continue;
        }
        rowEntry[i] = id;
        bool ok = true;
        // Rows whose data must be a number: reference targets, the node IDs of child elements, and
        // error types. Attribute values, text and CDATA are free text and pass unchecked. An error
        // row with "70000" is refused because it lies above 0xFFFF, which is 65535.
        if (row.nSortOrder > 0 || (row.nSortOrder < 0 && row.nTypeID != zTREE_TEXT && row.nTypeID != zTREE_CDATA)) {
            int64_t errorType = 0;
            ok = row.nSortOrder < 0 && row.nTypeID == zTREE_ERROR
                     ? zParseInt64(row.sData, errorType) && errorType >= 0 && errorType <= 0xFFFF
                     : zParseTreeID(row.sData, number);
        }
        if (!ok) {
            moLog(L"ProcessLoad: the row of node %d in entry %u holds the malformed number \"%ls\"; the entry stays unloaded",
                  row.nNodeID, id, row.sData.substr(0, 40).c_str());
            ++malformed;
            // The whole entry is refused, not just the row. With one node missing it would look
            // complete, and an edit and save could then store the gap.
            refused.insert(id);
        }
    }

    struct Child
    {
        zcEntry* entry;
        zcNode* node;
        uint32_t parent;
    };
    struct Attribute
    {
        zcEntry* entry;
        uint32_t owner;
        int32_t attribute;
        // Points into the caller's rows instead of copying. This holds because rows is not resized
        // here and only child rows have their text cleared.
        const std::wstring* text;
    };
    struct Reference
    {
        zcEntry* entry;
        uint32_t node;
        uint32_t target;
        int32_t type;
    };
    std::unordered_map<uint32_t, zcEntry*> entries;
    // The nodes of this call by entry and node ID: a node ID another entry uses as well names,
    // within each entry, that entry's own node.
    const auto key = [](uint32_t entry, uint32_t id) { return (static_cast<uint64_t>(entry) << 32) | id; };
    // Node 7 of entry 5 has the key 21474836487 and node 7 of entry 6 has 25769803783, so the two
    // never replace each other.
    std::unordered_map<uint64_t, zcNode*> nodes;
    // The entry each element node ID of this call was first made in.
    std::unordered_map<uint32_t, uint32_t> madeIn;
    int twice = 0;
    std::vector<zcEntry*> touched;
    std::set<uint32_t> missing;
    std::vector<Child> children;
    std::vector<Attribute> attributes;
    std::vector<Reference> references;

    for (size_t i = 0; i < rows.size(); ++i) {
        const uint32_t id = rowEntry[i];
        // A checked-out entry may hold unsaved edits, so only force lets rows into it. An entry in
        // m_mapLoaded is skipped even then. Entries filled by this call are marked loaded only at
        // the end, otherwise their own second row would be skipped here.
        if (!id || refused.count(id) || (!force && m_mapCheckedOut.count(id)) || m_mapLoaded.count(id) ||
            missing.count(id))
            continue;
        zsTreeRow& row = rows[i];
        zcEntry* entry = nullptr;
        if (auto found = entries.find(id); found != entries.end())
            entry = found->second;
        else
            entry = AttachedEntry(m_pDoc, id);
        if (!entry) {
            // Entered before anything else is tried, so that the remaining rows of the same entry
            // cause neither another check nor another warning.
            missing.insert(id);
            if (IsDeleted(m_pDoc, id)) {
                moLog("ProcessLoad: %s [%u]", "Entry deleted, skipping", id);
                continue;
            }
            moLog("ProcessLoad: %s [%u]", "Entry not in the document", id);
            // Another user may have added the entry since the last update, and catching up can
            // bring its shell. Only a lost connection ends the load here; after any other failure
            // the lookup below decides.
            if (!CheckDocUpToDate(node, invalidated) && m_pConnection && m_pConnection->IsConnectionLost())
                return false;
            entry = AttachedEntry(m_pDoc, id);
            if (!entry) {
                moLogVisibleWarning("Error - Encountered non-existent entry during load, this could indicate a severe "
                                    "problem, please close the database and log back in before doing any further "
                                    "work. If the problem persists please contact support [%u]",
                                    id);
                continue;
            }
            // The shell has arrived after all, so the later rows of this entry must be let
            // through.
            missing.erase(id);
        }
        // Runs at the first accepted row of each entry. Clearing at a later row would throw away
        // what is already set. The entry is also registered under its own ID, because rows for its
        // direct children and its attributes name that ID.
        if (!entries.count(id)) {
            ClearNode(entry);
            entries[id] = entry;
            nodes[key(id, id)] = entry;
            touched.push_back(entry);
        }

        if (row.nSortOrder == 0) {
            // Kept for later, since the row of the owning node may still follow. Here nNodeID is
            // the owner and nTypeID the attribute.
            attributes.push_back({entry, static_cast<uint32_t>(row.nNodeID), row.nTypeID, &row.sData});
            continue;
        }
        uint32_t number = 0;
        if (row.nSortOrder > 0) {
            // The first loop has already refused entries with a number that does not parse, so the
            // result needs no test.
            zParseTreeID(row.sData, number);
            references.push_back({entry, static_cast<uint32_t>(row.nNodeID), number, row.nTypeID});
            continue;
        }
        zcNode* child = nullptr;
        // For child rows nNodeID is the parent. The data is the content of a text or CDATA node,
        // the type of an error node, or the node's own ID for an element.
        switch (row.nTypeID) {
        case zTREE_TEXT:
            child = m_pDoc->AllocateTextNodeWithValue(row.sData);
            break;
        case zTREE_ERROR: {
            int64_t type = 0;
            zParseInt64(row.sData, type);
            zcErrorNode* error = m_pDoc->AllocateErrorNode();
            if (error)
                error->SetErrorType(static_cast<unsigned>(type));
            child = error;
            break;
        }
        case zTREE_CDATA:
            if (zcCDATA* cdata = m_pDoc->AllocateCDataNode()) {
                cdata->SetText(row.sData);
                child = cdata;
            }
            break;
        default:
            zParseTreeID(row.sData, number);
            // Dictionary, section and entry elements cannot lie inside an entry's tree, and the
            // special row types were handled by the cases above. Any other type that is not
            // positive names no element.
            if (row.nTypeID == ELEMID_DICTIONARY || row.nTypeID == ELEMID_SECTION || row.nTypeID == ELEMID_ENTRY ||
                row.nTypeID <= 0) {
                moLog("ProcessLoad: dropped the child row of element %d with node ID %u in entry %u", row.nTypeID,
                      number, id);
                continue;
            }
            child = m_pDoc->AllocateElementByID(static_cast<unsigned>(row.nTypeID), false, true);
            if (!child)
                break;
            child->SetID(number);
            // A node ID in use (made earlier in this call, or of a node in the document) is kept
            // on both nodes for the database analysis to repair; the rows naming it within this
            // entry go to the entry's first node of that ID.
            uint32_t holder = 0;
            // Nodes made in this call are not linked into the tree yet, so madeIn is asked before
            // the document. If node 90 comes first in entry 5 and again in entry 6, madeIn[90] is
            // 5 and the second one is reported with 5 as its holder.
            if (auto made = madeIn.find(number); made != madeIn.end())
                holder = made->second;
            else if (zcNode* there = m_pDoc->FindNodeByID(number))
                holder = zGetNodeEntry(there, true) ? zGetNodeEntry(there, true)->GetID() : number;
            else
                madeIn[number] = id;
            if (holder) {
                ReportTwiceUsedNodeID(number, holder, id);
                ++twice;
            }
            // emplace leaves an existing key alone, which is what makes the entry's first node of
            // that ID the one later rows find.
            nodes.emplace(key(id, number), child);
            break;
        }
        if (!child) {
            moLog("ProcessLoad: no node could be made for the row of type %d in entry %u; dropped", row.nTypeID, id);
            continue;
        }
        row.sData.clear();
        children.push_back({entry, child, static_cast<uint32_t>(row.nNodeID)});
    }

    // A node of this call belongs to the entry it was read for; one of the tree to the entry it is in.
    const auto lookUp = [&](zcEntry* entry, uint32_t id) -> zcNode* {
        if (auto found = nodes.find(key(entry->GetID(), id)); found != nodes.end())
            return found->second;
        return entry->FindDescendantByID(id);
    };
    // Linking waits until all nodes exist, so a child row may come before its parent's row.
    // Siblings end up in row order, because each is added last.
    for (const Child& c : children) {
        zcNode* parent = lookUp(c.entry, c.parent);
        // Linking a node below itself would close a loop. If 10 names 11 as parent and 11 names
        // 10, 10 goes under 11 first; then 11 is found above 10 and is put directly under the
        // entry. A node without a known parent goes there too, so its content is not lost.
        if (!parent || IsAncestorOrSelf(c.node, parent)) {
            moLog("orphaned[%u]", c.parent);
            parent = c.entry;
        }
        parent->AddChildLast(c.node);
    }

    {
        // Covers attributes and references only and ends with this block, before the entries are
        // marked as loaded.
        zcEventSuppressor noAttributes(&Evt_AttributeModified);
        for (const Attribute& a : attributes) {
            zcNode* owner = lookUp(a.entry, a.owner);
            const zcAttribute* attr =
                owner && owner->GetElement() ? owner->GetElement()->FindAttributeByID(static_cast<moID>(a.attribute)) : nullptr;
            if (!owner) {
                moLogVisibleWarning(L"Attribute for non-existent node found on entry - discarding attribute contents [%ls] [%u]",
                                    a.entry->GetLemmaSign() ? a.entry->GetLemmaSign() : L"", a.entry->GetID());
                continue;
            }
            if (!attr) {
                moLog("ProcessLoad: node %u has no attribute %d; its value was dropped", a.owner, a.attribute);
                continue;
            }
            owner->SetAttributeRawByString(attr, a.text->c_str(), false, kListSeparator);
        }

        // A sense row carries only the sense, so it belongs to the entry reference read before it.
        // Target 12 of type 3 followed by sense 55 gives AddRefEntry(12, 3) and then
        // AddRefSense(12, 55, 3). The order of the rows must therefore be kept; 0 means no entry
        // reference has come yet.
        moID lastTarget = 0, lastType = 0;
        for (const Reference& r : references) {
            auto* refs = dynamic_cast<zcReferences*>(lookUp(r.entry, r.node));
            if (!refs) {
                moLog("ProcessLoad: the reference row of node %u in entry %u names no references node; dropped", r.node,
                      r.entry->GetID());
                continue;
            }
            // The section keeps a cache built from references, and the ones added here would be
            // missing from it.
            if (zcLanguage* section = zGetNodeSection(refs))
                section->m_bRebuildRefCache = true;
            if (r.type == zTREE_SENSE_REFERENCE) {
                if (lastTarget != 0)
                    refs->AddRefSense(lastTarget, r.target, lastType);
                else
                    moLogVisibleWarning(L"Sense reference with no lemma reference - discarding [%ls] [%u]",
                                        r.entry->GetLemmaSign() ? r.entry->GetLemmaSign() : L"", r.target);
                continue;
            }
            lastTarget = r.target;
            lastType = static_cast<moID>(r.type);
            refs->AddRefEntry(r.target, lastType);
        }
    }

    // Rows go into entries already in the tree (their shells' values too): a change of the content.
    if (!rows.empty())
        m_pDoc->NoteChange();
    bool ok = true;
    // Done last, when the trees are complete. A failure for one entry makes the result false but
    // does not keep the others from being marked.
    for (zcEntry* entry : touched)
        if (!MarkNodeAsLoaded(entry)) {
            moLogError("MarkNodeAsLoaded failed for entry %u", entry->GetID());
            ok = false;
        }
    if (twice > 0)
        moLogVisibleWarning("%d nodes of the database's entry trees have a node ID another node has as well; both "
                            "were kept (the load errors name them). Tools > Administration repairs them.",
                            twice);
    if (malformed > 0)
        moLogVisibleWarning("%d rows of the database's entry trees hold malformed numbers; they were dropped and the "
                            "entries they belong to were not loaded (the log names them).",
                            malformed);
    moLog("<~%s:%lld>", "ProcLoad",
          static_cast<long long>(
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
    return ok;
}

// Refuses only a thread that holds the read lock without the write lock. A thread holding neither
// may go on, since the load takes the write lock itself.
bool zcODBC::LoadRefusedUnderReadLock(const char* where) const
{
    const zcReadersWriterLock& lock = m_pDoc->GetLock();
    if (!lock.IsReadLockedByCurrentThread() || lock.IsWriteLockedByCurrentThread())
        return false;
    moLogError("%s: refused, this thread reads the document (a load needs its write lock)", where);
    return true;
}

// ---- one entry with its related entries ---------------------------------------------------------------

bool zcODBC::LoadEntry(zcNode* node, bool& invalidated, bool checkUpToDate)
{
    invalidated = false;
    auto* entry = dynamic_cast<zcEntry*>(node);
    // Any node inside an entry will do. A null node stays a null entry, which LoadEntryWithRelated
    // refuses.
    if (!entry && node)
        entry = zGetNodeEntry(node, true);
    return LoadEntryWithRelated(entry, invalidated, false, checkUpToDate);
}

// Each round of the loop is a complete attempt. After a successful reconnect it starts from the
// top, so the table, the statement and the rows all belong to the new connection. If invalidated
// comes back true, the caller should look its nodes up again before using them.
bool zcODBC::LoadEntryWithRelated(zcEntry* entry, bool& invalidated, bool force, bool checkUpToDate)
{
    invalidated = false;
    if (!m_pConnection || !m_pDoc || !entry || LoadRefusedUnderReadLock("LoadEntryWithRelated"))
        return false;
    moLog("<%s>", "LE");
    for (;;) {
        zcDbTable* tree = GetTable(L"tree");
        if (!tree || !m_pConnection)
            return false;
        const auto now = std::chrono::steady_clock::now();
        // Limits how often the database is asked. With an interval of 2000 ms, a load 1500 ms
        // after the last check goes without one and a load after 2500 ms checks again. The zero
        // time point stands for "not checked yet".
        if (checkUpToDate && (m_tLastUpToDateCheck == std::chrono::steady_clock::time_point{} ||
                              now - m_tLastUpToDateCheck > std::chrono::milliseconds(m_nEntryCheckIntervalMs))) {
            if (!CheckDocUpToDate(entry, invalidated)) {
                if (m_pConnection->IsConnectionLost() && HandleReconnect("CheckDocUpToDate"))
                    continue;
                return false;
            }
            // Set only after a successful check, so a failed one is repeated at the next load
            // instead of waiting for the interval.
            m_tLastUpToDateCheck = now;
        }
        // Comes before the next use of entry, since the changes taken over may have rebuilt what
        // the pointer refers to.
        if (invalidated)
            return false;
        if (entry->IsNew())
            return true;
        // In this mode the load of one entry is replaced by a load of the whole document, which
        // counts as successful only if it did not invalidate anything.
        if (zGetIndexBy()) {
            moLog("Index by mode enabled, doing LoadAll instead...");
            bool cancelled = false;
            return LoadAll(nullptr, false, entry, cancelled, invalidated) && !invalidated;
        }
        const uint32_t id = entry->GetID();
        // With m_bAlwaysReload a loaded entry gets past this test, but it is still in memory for
        // the steps below, and ProcessLoad skips its own rows.
        if (!m_bAlwaysReload && !force && IsNodeLoaded(id))
            return true;

        moLog("Get related references");
        std::vector<zcEntry*> targets, referrers;
        zGetRelatedReferences(entry, targets, referrers);
        moLog("Done Get related references");
        // An entry in memory already brings its related entries' rows only where they are new.
        const bool inMemory = m_mapLoaded.count(id) > 0 || (!force && m_mapCheckedOut.count(id) > 0);
        // Stays empty for a shell, whose related entries are all wanted. If entry 7 is in memory,
        // refers to 12 and is referred to by 30, the list is 30, 12.
        std::vector<uint32_t> excluded;
        if (inMemory) {
            for (const zcEntry* e : referrers)
                excluded.push_back(e->GetID());
            for (const zcEntry* e : targets)
                excluded.push_back(e->GetID());
        }
        const zsBoundStatement statement = zRelatedEntriesStatement(
            tree->GetVariant(), m_pConnection->GetServerMajor(), tree->GetName(), id, excluded, inMemory);
        if (!tree->StartSQLRead(statement.sSql, statement.aValues)) {
            // Only a lost connection is worth another attempt. Any other error would come back
            // with the same statement, so the user is told and the load ends.
            if (m_pConnection->IsConnectionLost()) {
                if (HandleReconnect("LoadEntryWithRelated"))
                    continue;
                return false;
            }
            moLogError(L"LoadEntryWithRelated: %ls", tree->GetLastError().c_str());
            zMessageBox("Failed to retrieve entry information from database.\n Please ensure with your database "
                        "administrator that the database is functioning correctly.\nIf this problem is persistent "
                        "then it could be the result of an unsupported database configuration, or a migration to a "
                        "newer DBMS that has been performed via a database dump instead of via a saved file.\nPlease "
                        "contact support for further information.",
                        "Error", wxOK | wxICON_ERROR);
            return false;
        }
        // Past the statement's limit the related entries in memory come back too: their rows go here.
        const std::set<uint32_t> skipped =
            excluded.size() > kMaxExcludedEntries ? std::set<uint32_t>(excluded.begin(), excluded.end())
                                                  : std::set<uint32_t>();
        std::vector<zsTreeRow> rows;
        rows.reserve(64);
        bool own = false;
        while (tree->SelectNext()) {
            zsTreeRow row{tree->GetInt(0), tree->GetString(1), tree->GetInt(2), tree->GetString(3), tree->GetInt(4)};
            uint32_t rowEntry = 0;
            const bool parsed = zParseTreeID(row.sEntryID, rowEntry);
            if (parsed && skipped.count(rowEntry))
                continue;
            // Notes whether any row belongs to the requested entry itself. Rows with an unreadable
            // entry ID are passed on as well, because ProcessLoad logs and counts them.
            own = own || (parsed && rowEntry == id);
            rows.push_back(std::move(row));
        }
        tree->EndRead();
        // SelectNext ends the loop in the same way when the connection breaks. Without this test a
        // partial set of rows would be applied and the entries marked as loaded with content
        // missing.
        if (m_pConnection->IsConnectionLost()) {
            if (HandleReconnect("LoadEntryWithRelated"))
                continue;
            return false;
        }
        // Applied under the document's write lock, as the batched load applies its batches.
        zcReadersWriterLock& lock = m_pDoc->GetLock();
        const bool locked = lock.WriteLock();
        const bool applied = ProcessLoad(invalidated, force, entry, rows);
        if (locked)
            lock.WriteUnlock();
        if (applied) {
            // An entry without a row has no content: its shell is the whole entry.
            if (!own && !inMemory)
                MarkNodeAsLoaded(entry);
            if (!invalidated)
                return true;
            // ProcessLoad took over changes on the way, so one more check has to succeed before
            // the load counts as done. Its own flag is dropped, while invalidated stays true for
            // the caller.
            bool again = false;
            if (CheckDocUpToDate(entry, again))
                return true;
        }
        // Reached when applying the rows or the check after it failed. A new round is made only
        // for a lost connection that could be restored.
        if (m_pConnection->IsConnectionLost() && HandleReconnect("LoadEntryWithRelated"))
            continue;
        return false;
    }
}
