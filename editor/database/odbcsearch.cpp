// Copies of entries not in memory for a search on another thread (the server's): their tree rows
// read on a connection of the search's own and built into detached trees, so that the search
// neither waits for the thread that loads entries nor changes the document.
#include "editor/database/odbc.h"

#include <map>
#include <set>

#include "Shared/database/dbtable.h"
#include "platform/odbc/dbconnection.h"
#include "platform/odbc/dbpool.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/text/strings.h"

namespace {

const wchar_t* const kListSeparator = L"&___zedralex__list__separator___;";
/// Entry IDs per statement of the rows read by ID (some systems bind no more than 999 values).
constexpr size_t kIDsPerStatement = 500;

/// The shell of the entry in a section of the document's dictionary, or null.
zcEntry* Shell(zcDocument* doc, uint32_t id)
{
    auto* entry = dynamic_cast<zcEntry*>(doc->FindNodeByID(id));
    // An entry whose parent is not a section, or whose section hangs anywhere but directly under
    // the dictionary, gives null. An ID that is unknown or belongs to another kind of node ends
    // the same way, because dynamic_cast passes null on.
    auto* section = entry ? dynamic_cast<zcLanguage*>(entry->GetParent()) : nullptr;
    return section && section->GetParent() == doc->GetDictionary() ? entry : nullptr;
}

/// A detached copy of the shell with its rows applied (rows of one entry, in the loaders'
/// order); null when a row is malformed, as a load would leave that entry unloaded.
zcEntry* BuildCopy(zcDocument* doc, zcEntry* shell, const std::vector<const zsTreeRow*>& rows)
{
    auto* copy = dynamic_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY, false, true));
    if (!copy)
        return nullptr;
    copy->SetID(shell->GetID());
    copy->SetLemmaSign(shell->GetLemmaSign());
    copy->SetHomNum(shell->GetHomNum());
    // Finds the copied nodes by ID. The entry itself is put in first, so rows that name the entry
    // as their node resolve to the copy and not to the shell in the document.
    std::map<uint32_t, zcNode*> nodes{{shell->GetID(), copy}};
    std::vector<std::pair<zcNode*, uint32_t>> children;
    const auto fail = [&](const zsTreeRow& row) {
        moLog(L"Search copy: entry %u has the malformed row of node %d \"%ls\"; left out", shell->GetID(), row.nNodeID,
              row.sData.substr(0, 40).c_str());
        for (auto& [child, parent] : children)
            zDeleteTree(child);
        zDeleteTree(copy);
        return nullptr;
    };
    // Children first (attributes and references name nodes that rows of later nodes make).
    for (const zsTreeRow* row : rows) {
        // The sign of the sort order tells the kinds of row apart: negative for a child, 0 for an
        // attribute, positive for a reference. In a child row the node ID is the parent, while the
        // child's own ID or its text is in the data. Node 7 with data "12" and sort order -2 thus
        // makes element 12 under node 7.
        if (row->nSortOrder >= 0)
            continue;
        zcNode* child = nullptr;
        uint32_t id = 0;
        switch (row->nTypeID) {
        case zTREE_TEXT:
            child = doc->AllocateTextNodeWithValue(row->sData);
            break;
        case zTREE_CDATA:
            if (zcCDATA* cdata = doc->AllocateCDataNode()) {
                cdata->SetText(row->sData);
                child = cdata;
            }
            break;
        case zTREE_ERROR: {
            int64_t type = 0;
            if (!zParseInt64(row->sData, type) || type < 0 || type > 0xFFFF)
                return fail(*row);
            if (zcErrorNode* error = doc->AllocateErrorNode()) {
                error->SetErrorType(static_cast<unsigned>(type));
                child = error;
            }
            break;
        }
        default:
            if (!zParseTreeID(row->sData, id))
                return fail(*row);
            // Such rows are passed over without refusing the entry. Zero and negative types must
            // stop here, because the cast to unsigned below would turn a negative one into a huge
            // element ID.
            if (row->nTypeID == ELEMID_DICTIONARY || row->nTypeID == ELEMID_SECTION || row->nTypeID == ELEMID_ENTRY ||
                row->nTypeID <= 0)
                continue;
            child = doc->AllocateElementByID(static_cast<unsigned>(row->nTypeID), false, true);
            if (child) {
                child->SetID(id);
                // With a repeated ID, emplace keeps the first node. The later one still becomes a
                // child, but rows that name the ID go to the first.
                nodes.emplace(id, child);
            }
        }
        if (child)
            children.emplace_back(child, static_cast<uint32_t>(row->nNodeID));
    }
    // Linking waits until all nodes exist, because a child's row may come before the row that
    // makes its parent. Children are appended in row order, and one whose parent was not made goes
    // directly under the entry.
    for (auto& [child, parentID] : children) {
        auto found = nodes.find(parentID);
        zcNode* parent = found != nodes.end() ? found->second : copy;
        // Walks up from the parent to keep a node from ending below itself. If rows put 12 under
        // 15 and 15 under 12, then 12 is linked first; for 15 the walk goes from 12 to 15, meets
        // the child, and 15 goes under the entry instead.
        for (zcNode* p = parent; p; p = p->GetParent())
            if (p == child) {
                parent = copy;
                break;
            }
        parent->AddChildLast(child);
    }
    // Carries the latest entry reference over to the sense rows after it, which hold a target but
    // no reference type of their own. An entry row with target 40 followed by a sense row with
    // target 77 gives AddRefSense(40, 77) with the type of the first row. The rows must therefore
    // keep their order.
    moID lastTarget = 0, lastType = 0;
    for (const zsTreeRow* row : rows) {
        if (row->nSortOrder < 0)
            continue;
        auto found = nodes.find(static_cast<uint32_t>(row->nNodeID));
        zcNode* owner = found != nodes.end() ? found->second : nullptr;
        if (!owner)
            continue;
        if (row->nSortOrder == 0) {
            const zcAttribute* attr =
                owner->GetElement() ? owner->GetElement()->FindAttributeByID(static_cast<moID>(row->nTypeID)) : nullptr;
            if (attr)
                owner->SetAttributeRawByString(attr, row->sData.c_str(), false, kListSeparator);
            continue;
        }
        auto* refs = dynamic_cast<zcReferences*>(owner);
        uint32_t target = 0;
        if (!zParseTreeID(row->sData, target))
            return fail(*row);
        if (!refs)
            continue;
        if (row->nTypeID == zTREE_SENSE_REFERENCE) {
            if (lastTarget != 0)
                refs->AddRefSense(lastTarget, target, lastType);
            continue;
        }
        lastTarget = target;
        lastType = static_cast<moID>(row->nTypeID);
        refs->AddRefEntry(target, lastType);
    }
    return copy;
}

}  // namespace

// Returns false when there is no connection or a read fails, and true with an empty list when
// nothing matches. The copies are raw pointers that nothing here frees, so they pass to the
// caller.
bool zcODBC::CopyUnloadedEntriesHolding(const std::wstring& text, bool caseSensitive,
                                        const std::vector<uint32_t>& alsoIDs, std::vector<zcEntry*>& copies)
{
    copies.clear();
    if (!m_pDoc || !m_pDoc->GetDictionary())
        return true;
    const auto wanted = [this](uint32_t id) -> zcEntry* {
        zcEntry* shell = Shell(m_pDoc, id);
        return shell && !shell->IsNew() && !IsNodeLoaded(id) ? shell : nullptr;
    };
    std::vector<uint32_t> ids;
    // The set drops duplicate IDs, so that no entry's rows are asked for twice.
    for (uint32_t id : std::set<uint32_t>(alsoIDs.begin(), alsoIDs.end()))
        if (wanted(id))
            ids.push_back(id);
    if (text.empty() && ids.empty())
        return true;
    zsDbConnectInfo info;
    {
        // The lock covers only the copying of the connection data. Opening a connection can take
        // long, and other users of the mutex need not wait for it.
        std::lock_guard<std::mutex> lock(m_ConnectInfoMutex);
        if (!m_pConnectInfo)
            return false;
        info = *m_pConnectInfo;
    }
    zcDbConnection* connection = OpenWorkerConnection(info);
    if (!connection)
        return false;
    std::vector<zsTreeRow> rows;
    bool ok = true;
    {
        // The table object holds the search's connection, so the enclosing block ends its life
        // before that connection is forgotten and freed below.
        std::unique_ptr<zcDbTable> tree = NewSchemaTable(connection, L"tree");
        const auto read = [&](bool started) {
            if (!started)
                return false;
            while (tree->SelectNext())
                rows.push_back({tree->GetInt(0), tree->GetString(1), tree->GetInt(2), tree->GetString(3), tree->GetInt(4)});
            // SelectNext returns false both at the end of the rows and on an error, so the two are
            // told apart here, before the read is ended. Without this a broken read would pass for
            // a complete one.
            const bool complete = !tree->HasReadFailed();
            tree->EndRead();
            return complete;
        };
        ok = tree != nullptr;
        if (ok && !text.empty()) {
            const zsBoundStatement statement =
                zEntriesHoldingStatement(tree->GetVariant(), tree->GetName(), text, caseSensitive);
            ok = read(tree->StartSQLRead(statement.sSql, statement.aValues));
        }
        // Entries the text's statement returned are not read again.
        std::set<uint32_t> seen;
        for (const zsTreeRow& row : rows)
            if (uint32_t id = 0; zParseTreeID(row.sEntryID, id))
                seen.insert(id);
        std::vector<uint32_t> more;
        for (uint32_t id : ids)
            if (!seen.count(id))
                more.push_back(id);
        // Reads the remaining IDs in batches and stops at the first failure. With 1200 IDs the
        // statements bind 500, 500 and 200 values.
        for (size_t at = 0; ok && at < more.size(); at += kIDsPerStatement) {
            std::vector<zcDbValue> values;
            for (size_t i = at; i < std::min(more.size(), at + kIDsPerStatement); ++i)
                values.emplace_back(std::to_wstring(more[i]));
            // Sorting by entry, node and sort order puts the rows into the order BuildCopy relies
            // on. The IDs are bound as text, matching the entry_id column, which is read as a
            // string.
            ok = read(tree->StartRead(L"entry_id,node_id,sortorder", zsDbCondition().AndIn(L"entry_id", std::move(values))));
        }
        if (!ok)
            moLogError(L"Search copy: the tree rows could not be read: %ls", tree ? tree->GetLastError().c_str() : L"");
    }
    zcDbTable::ForgetConnection(connection);
    zDbFreeConnection(connection);
    if (!ok)
        return false;

    // Holds pointers into rows, which must not grow or be changed from here on. Rows whose entry
    // ID cannot be parsed are left out.
    std::map<uint32_t, std::vector<const zsTreeRow*>> byEntry;
    for (const zsTreeRow& row : rows)
        if (uint32_t id = 0; zParseTreeID(row.sEntryID, id))
            byEntry[id].push_back(&row);
    // Wanted entries without rows have no content beyond their shell.
    for (uint32_t id : ids)
        byEntry.try_emplace(id);
    for (const auto& [id, entryRows] : byEntry) {
        // Tested again because an entry may have been loaded while the rows were read, and because
        // IDs found by the text have not been tested yet.
        zcEntry* shell = wanted(id);
        if (!shell)
            continue;
        // An entry that cannot be copied is missing from the result, but the search goes on and
        // still returns true.
        if (zcEntry* copy = BuildCopy(m_pDoc, shell, entryRows)) {
            copy->SetOutsideParent(shell->GetParent());
            copies.push_back(copy);
        }
    }
    return true;
}
