// The entry list of an open: every undeleted row of the entries table becomes an entry shell
// (lemma sign and homonym number, no tree). A large list on PostgreSQL is read on several
// connections at once: each takes a share of the table's pages through a cursor of its own, all in
// the one snapshot the main connection exports, and the loading thread takes their blocks in turn.
#include "editor/database/odbc.h"

#include <algorithm>
#include <cwctype>
#include <thread>
#include <tuple>
#include <utility>

#include "Shared/database/dbtable.h"
#include "platform/odbc/dbconnection.h"
#include "platform/odbc/dbpool.h"
#include "platform/odbc/dbstatement.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dictionary.h"

namespace {

/// Rows per cursor block; the loading thread moves to the next connection's read after each.
constexpr int kEntryBlockRows = 20000;

/// The columns the shells need (node_id, section_id, name, number) and the modified time the
/// takeover's overlap window needs.
const std::vector<int> kShellColumns = {0, 1, 2, 3, 5};

zsDbCondition Undeleted() { return zsDbCondition(L"deleted", zsDbCondition::EQ, zcDbValue(int32_t{0})); }

/// A snapshot name as the server makes them (hexadecimal groups joined by '-'); it is put into
/// SET TRANSACTION SNAPSHOT as a literal, which takes no parameter.
bool IsSnapshotName(const std::wstring& name)
{
    return !name.empty() && name.size() <= 64 &&
           std::all_of(name.begin(), name.end(), [](wchar_t c) { return std::iswxdigit(c) || c == L'-'; });
}

/// Makes the session's transactions from the next on REPEATABLE READ (or READ COMMITTED again);
/// the transaction open until now ends (a snapshot statement must be its transaction's first).
bool SetRepeatableRead(zcDbConnection* connection, bool on)
{
    connection->RollbackTrans();
    return connection->ExecSql(std::wstring(L"SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL ") +
                               (on ? L"REPEATABLE READ" : L"READ COMMITTED")) &&
           connection->CommitTrans();
}

}  // namespace

int zcODBC::EntryListConnections(uint32_t& pages, double& rows)
{
    pages = 0;
    rows = 0;
    // Ranges of pages are scanned as ranges from PostgreSQL 14 on; before, each connection would
    // scan the whole table.
    if (m_bEntryListOnOneConnection || !m_pConnection || m_pConnection->Dbms() != zeDbms::PostgreSQL ||
        m_pConnection->GetServerMajor() < 14)
        return 1;
    const int most = GetNumWorkers();
    if (most < 2)
        return 1;
    zcDbTable* entries = GetTable(L"entries");
    {
        zcDbStatement query(*m_pConnection);
        if (!entries ||
            !query.Execute(L"SELECT relpages, reltuples FROM pg_class WHERE oid = to_regclass(?)",
                           {zcDbValue(zSqlName(entries->GetVariant(), entries->GetName()))}) ||
            !query.Fetch())
            return 1;
        const zcDbValue relpages = query.GetValue(0, zcDbStatement::kInteger);
        const zcDbValue reltuples = query.GetValue(1, zcDbStatement::kDouble);
        if (const int32_t* p = std::get_if<int32_t>(&relpages); p && *p > 0)
            pages = static_cast<uint32_t>(*p);
        // -1 on a table never analysed.
        if (const double* r = std::get_if<double>(&reltuples); r && *r > 0)
            rows = std::min(*r, 1e8);
    }
    m_pConnection->CommitTrans();
    // The table's statistics tell its size (none until it was first analysed: one connection).
    const int wanted = rows > 0 ? static_cast<int>(rows / std::max(1, m_nEntryListRowsPerConnection)) : 1;
    return std::clamp(std::min<long long>(wanted, pages), 1LL, static_cast<long long>(most));
}

bool zcODBC::StartEntryListRead(int connections, uint32_t pages, std::vector<zcDbTable*>& parts,
                                std::vector<std::unique_ptr<zcDbTable>>& workerTables)
{
    zcDbTable* entries = GetTable(L"entries");
    parts.assign(1, entries);
    if (connections > 1) {
        // The main connection's transaction exports its snapshot; the others take it before their
        // first read, so that together they see the table as it was at one moment. The driver runs
        // each statement after a transaction's first inside a savepoint, where neither exporting
        // nor taking a snapshot is allowed: the isolation level is the session's, and each
        // snapshot statement is its transaction's first.
        std::wstring snapshot;
        if (SetRepeatableRead(m_pConnection, true)) {
            zcDbStatement query(*m_pConnection);
            if (query.Execute(L"SELECT pg_export_snapshot()") && query.Fetch())
                if (const zcDbValue v = query.GetValue(0, zcDbStatement::kText); std::holds_alternative<std::wstring>(v))
                    snapshot = std::get<std::wstring>(v);
        }
        if (!IsSnapshotName(snapshot) || !OpenWorkers(connections - 1)) {
            moLog(L"zcODBC: the entry list is read on one connection (no snapshot to share or no second "
                  L"connection): %ls",
                  m_pConnection->GetLastError().c_str());
            SetRepeatableRead(m_pConnection, false);
            connections = 1;
        } else {
            connections = 1 + std::min(connections - 1, static_cast<int>(m_apWorkerConnections.size()));
            for (int k = 1; k < connections; ++k) {
                std::unique_ptr<zcDbTable> table =
                    NewSchemaTable(m_apWorkerConnections[static_cast<size_t>(k - 1)], L"entries");
                if (!table || !table->Open(false))
                    return false;
                parts.push_back(table.get());
                workerTables.push_back(std::move(table));
            }
            const auto bound = [&](int k) {
                return static_cast<uint32_t>(static_cast<uint64_t>(pages) * static_cast<uint64_t>(k) /
                                             static_cast<uint64_t>(connections));
            };
            std::vector<char> started(static_cast<size_t>(connections), 0);
            std::vector<std::thread> threads;
            for (int k = 1; k < connections; ++k)
                threads.emplace_back([&, k] {
                    zcDbConnection* connection = m_apWorkerConnections[static_cast<size_t>(k - 1)];
                    zcDbTable* table = parts[static_cast<size_t>(k)];
                    if (!SetRepeatableRead(connection, true) ||
                        !connection->ExecSql(L"SET TRANSACTION SNAPSHOT '" + snapshot + L"'"))
                        return;
                    table->SetCursorRows(kEntryBlockRows);
                    table->SetReadPageRange(bound(k), k + 1 < connections ? bound(k + 1) : 0);
                    started[static_cast<size_t>(k)] =
                        table->StartReadColumns(kShellColumns, L"", Undeleted()) ? 1 : 0;
                });
            entries->SetCursorRows(kEntryBlockRows);
            entries->SetReadPageRange(0, bound(1));
            started[0] = entries->StartReadColumns(kShellColumns, L"", Undeleted()) ? 1 : 0;
            for (std::thread& t : threads)
                t.join();
            if (std::find(started.begin(), started.end(), 0) != started.end()) {
                for (int k = 1; k < connections; ++k)
                    if (!started[static_cast<size_t>(k)])
                        moLog(L"zcODBC: a share of the entry list could not be read: %ls",
                              m_apWorkerConnections[static_cast<size_t>(k - 1)]->GetLastError().c_str());
                return false;
            }
            moLog("zcODBC: the entry list is read on %d connections", connections);
            return true;
        }
    }
    entries->SetCursorRows(kEntryBlockRows);
    return entries->StartReadColumns(kShellColumns, L"", Undeleted());
}

bool zcODBC::LoadEntryShells(const std::map<int, zcLanguage*>& sections)
{
    moLog("=== Load Entries");
    uint32_t pages = 0;
    double rows = 0;
    const int connections = EntryListConnections(pages, rows);
    std::vector<zcDbTable*> parts;
    std::vector<std::unique_ptr<zcDbTable>> workerTables;
    bool workerFailed = false;
    // Every read ends (its cursor closed, its fetching thread stopped) before the worker
    // connections go back to the pool.
    const auto endReads = [&] {
        for (zcDbTable* part : parts)
            if (part->IsReading())
                part->EndRead();
        workerTables.clear();
        parts.clear();
        if (connections > 1) {
            for (zcDbConnection* connection : m_apWorkerConnections)
                SetRepeatableRead(connection, false);
            CloseWorkers();
            // The snapshot's transaction ends, should the main connection's read not have ended it.
            if (zcDbTable::OpenTransactionCount(m_pConnection) == 0)
                SetRepeatableRead(m_pConnection, false);
        }
    };
    // The document's index of node IDs is made large enough at once: every ID in the database is
    // below its next node ID.
    if (zcDbTable* nextid = GetTable(L"nextid"); nextid && nextid->StartRead()) {
        if (nextid->SelectNext())
            m_pDoc->ReserveNodeIDs(static_cast<moID>(std::max(0, nextid->GetInt(0))));
        nextid->EndRead();
    }
    if (!StartEntryListRead(connections, pages, parts, workerTables)) {
        workerFailed = connections > 1;
        endReads();
        // A share that would not start is read again on one connection, unless the main
        // connection itself is gone (then the step is repeated after the reconnect).
        if (workerFailed && !m_pConnection->IsConnectionLost()) {
            m_bEntryListOnOneConnection = true;
            m_bRepeatLoadStep = true;
        }
        return false;
    }
    // Rows inside the takeover's overlap window are read as they are now: the next check skips
    // them unless they change again.
    const zsDbTimestamp since = zDateTimeToTimestamp(TakeoverSince());
    const auto later = [](const zsDbTimestamp& a, const zsDbTimestamp& b) {
        return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.fraction) >
               std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.fraction);
    };
    long count = 0;
    // The rows in the window, put in order before they join the map (the shares' rows interleave).
    std::vector<std::pair<uint32_t, zcDateTime>> seen;
    // An entry joins its section as a single read would add it, in the order the rows are stored:
    // the first share's at once, the others' once every share has been read. A section already in
    // order is then not sorted again. Shells not attached when the load stops are deleted.
    struct Waiting
    {
        zcEntry* entry;
        zcLanguage* section;
        bool seen;
        zsDbTimestamp modified;
    };
    std::vector<std::vector<Waiting>> waiting(parts.size());
    // Room for a share's rows and a tenth more, as the statistics count them (a million rows
    // would otherwise be copied as each list grows).
    for (size_t k = 1; k < waiting.size(); ++k)
        waiting[k].reserve(static_cast<size_t>(rows / static_cast<double>(parts.size()) * 1.1));
    struct DeleteWaiting
    {
        std::vector<std::vector<Waiting>>& lists;
        ~DeleteWaiting()
        {
            for (std::vector<Waiting>& list : lists)
                for (Waiting& w : list)
                    if (w.entry)
                        zDeleteTree(w.entry);
        }
    } deleteWaiting{waiting};
    // Attaches a shell, unless its ID is already in the document (a repeated row).
    const auto attach = [&](zcEntry* entry, zcLanguage* section, bool inWindow, const zsDbTimestamp& modified) {
        const moID id = entry->GetID();
        if (m_pDoc->FindNodeByID(id)) {
            SkipRow(L"entries (repeated node ID)", id);
            zDeleteTree(entry);
            return;
        }
        ++count;
        section->AddChildLast(entry);
        entry->ClearEditedFlags();
        MarkNodeAsNotLoaded(entry);
        if (inWindow)
            seen.emplace_back(id, zTimestampToDateTime(modified));
    };
    // One row of share `k`; false when the load must stop (its load error added).
    const auto take = [&](zcDbTable* entries, size_t k) {
        const auto section = sections.find(entries->GetInt(1));
        if (section == sections.end()) {
            AddLoadError("The database is missing a section entry, and cannot be loaded");
            return false;
        }
        const moID id = static_cast<moID>(entries->GetInt(0));
        if (id == 0) {
            SkipRow(L"entries (repeated node ID)", id);
            return true;
        }
        auto* entry = dynamic_cast<zcEntry*>(m_pDoc->AllocateElementByID(ELEMID_ENTRY, false, true));
        if (!entry) {
            AddLoadError("The structure of the database has no entry element.");
            return false;
        }
        entry->SetID(id);
        entry->SetLemmaSign(entries->GetString(2).c_str());
        entry->SetHomNum(entries->GetInt(3));
        const zsDbTimestamp modified = entries->GetTimestamp(5);
        const bool inWindow = later(modified, since);
        if (k == 0)
            attach(entry, section->second, inWindow, modified);
        else
            waiting[k].push_back({entry, section->second, inWindow, modified});
        return true;
    };
    // A block from each read in turn, so that every connection's fetching thread keeps going.
    const int shares = static_cast<int>(parts.size());
    std::vector<char> done(parts.size(), 0);
    size_t open = parts.size();
    bool failed = false;
    for (size_t k = 0; open > 0 && !failed; k = (k + 1) % parts.size()) {
        if (done[k])
            continue;
        zcDbTable* part = parts[k];
        int rows = 0;
        while (rows < kEntryBlockRows && part->SelectNext()) {
            ++rows;
            if (!take(part, k)) {
                endReads();
                return false;
            }
        }
        if (rows < kEntryBlockRows) {
            done[k] = 1;
            --open;
            if (part->HasReadFailed()) {
                moLog(L"zcODBC: the entry list's read failed: %ls", part->GetLastError().c_str());
                failed = true;
                workerFailed = k > 0;
            }
        }
    }
    endReads();
    if (failed) {
        // Rows cut short are no entry list. A lost main connection repeats the step on a new one;
        // a failed share repeats it on the main connection alone.
        if (workerFailed && !m_pConnection->IsConnectionLost()) {
            m_bEntryListOnOneConnection = true;
            m_bRepeatLoadStep = true;
        }
        return false;
    }
    if (m_pConnection->IsConnectionLost())
        return false;
    for (std::vector<Waiting>& list : waiting)
        for (Waiting& w : list)
            attach(std::exchange(w.entry, nullptr), w.section, w.seen, w.modified);
    std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_SeenModified.SetSorted(seen);
    m_nLastEntryListConnections = shares;
    moLog("NumLemmas = %ld", count);
    return true;
}
