// The entry list of an open: every undeleted row of the entries table becomes an entry shell
// (lemma sign and homonym number, no tree). A large list on PostgreSQL is read on several
// connections at once: each takes a share of the table's pages through a cursor of its own, all in
// the one snapshot the main connection exports. Each share's rows become shells on a thread of its
// own; the loading thread attaches them in the order of the shares.
#include "editor/database/odbc.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cwctype>
#include <deque>
#include <iterator>
#include <mutex>
#include <new>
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
constexpr int kEntryBlockRows = 5000;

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
    // A share keeps about two of the machine's threads busy (its fetching thread and the one making
    // its shells) beside its server process: more shares than half the hardware threads only
    // queue for the processors, and each costs a connection made one after another. So the
    // setting's count (made for batched loads) is capped there; a count set for this object is not.
    const int most = m_nWorkers > 0 ? m_nWorkers
                                    : std::min(GetNumWorkers(),
                                               std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2));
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
    // IDs of rows not attached (a node of that ID is in the document already).
    std::vector<uint32_t> skipped;
    // The rows in the window, merged from the shares' lists at the end. Its room is made (the
    // memory touched) on a thread of its own while the rows are read: for a million rows that is
    // some 4,000 fresh pages, which cost the loading thread tens of milliseconds at the end.
    std::vector<std::pair<uint32_t, zcDateTime>> seen;
    std::thread makingRoom;
    struct JoinMakingRoom
    {
        std::thread& thread;
        ~JoinMakingRoom()
        {
            if (thread.joinable())
                thread.join();
        }
    } joinMakingRoom{makingRoom};
    if (rows > kEntryBlockRows)
        makingRoom = std::thread([&seen, rows] {
            try {
                seen.resize(static_cast<size_t>(rows * 1.05));
            } catch (const std::bad_alloc&) {
                seen = {};
            }
        });
    // Every share is read and made into shells on a thread of its own (beside its read's fetching
    // thread), in blocks handed to this thread, which attaches them as they come: the first
    // share's, then the second's, and so on, so that an entry joins its section as a single read
    // would add it, in the order the rows are stored (a section already in order is then not
    // sorted again). Shells not attached when the load stops are deleted.
    struct Waiting
    {
        zcEntry* entry;
        zcLanguage* section;
    };
    // Why a share's rows stopped short of its end.
    enum class Stop { None, NoSection, NoEntryElement, OutOfMemory };
    struct Share
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::vector<Waiting>> blocks;
        bool done = false;
        Stop stop = Stop::None;
        long zeroIDs = 0;  ///< rows of node ID 0, skipped
        /// The share's rows in the window with their modified times, in ID order once it is done.
        std::vector<std::pair<uint32_t, zcDateTime>> seen;
    };
    const int shareCount = static_cast<int>(parts.size());
    std::vector<Share> shares(parts.size());
    std::atomic<bool> stopAll{false};
    struct DeleteBlock
    {
        std::vector<Waiting>& block;
        ~DeleteBlock()
        {
            for (Waiting& w : block)
                if (w.entry)
                    zDeleteTree(w.entry);
        }
    };
    struct DeleteWaiting
    {
        std::vector<Share>& shares;
        ~DeleteWaiting()
        {
            for (Share& share : shares)
                for (std::vector<Waiting>& block : share.blocks)
                    DeleteBlock gone{block};
        }
    } deleteWaiting{shares};
    // Attaches a shell, unless its ID is already in the document (a repeated row).
    const auto attach = [&](zcEntry* entry, zcLanguage* section) {
        const moID id = entry->GetID();
        if (m_pDoc->FindNodeByID(id)) {
            SkipRow(L"entries (repeated node ID)", id);
            skipped.push_back(static_cast<uint32_t>(id));
            zDeleteTree(entry);
            return;
        }
        ++count;
        section->AddChildLast(entry);
        entry->ClearEditedFlags();
        MarkNodeAsNotLoaded(entry);
    };
    // A shell of the current row of `entries`, or null with the reason (a row of node ID 0 gives
    // null and no reason: it is skipped). Touches nothing of the document but its read-only
    // structure, so the shares' threads run it.
    const auto shell = [&](zcDbTable* entries, zcLanguage*& section, Stop& why) -> zcEntry* {
        const auto found = sections.find(entries->GetInt(1));
        if (found == sections.end()) {
            why = Stop::NoSection;
            return nullptr;
        }
        section = found->second;
        const moID id = static_cast<moID>(entries->GetInt(0));
        if (id == 0)
            return nullptr;
        auto* entry = dynamic_cast<zcEntry*>(m_pDoc->AllocateElementByID(ELEMID_ENTRY, false, true));
        if (!entry) {
            why = Stop::NoEntryElement;
            return nullptr;
        }
        entry->SetID(id);
        entry->SetLemmaSign(entries->GetString(2).c_str());
        entry->SetHomNum(entries->GetInt(3));
        return entry;
    };
    constexpr size_t kShellBlock = 4096;
    // Share k's thread: its rows become shells, handed over a block at a time.
    const auto readShare = [&](size_t k) {
        zcDbTable* part = parts[k];
        Share& share = shares[k];
        Stop why = Stop::None;
        long zeroIDs = 0;
        std::vector<Waiting> block;
        const auto handOver = [&] {
            std::lock_guard<std::mutex> lock(share.mutex);
            if (!block.empty())
                share.blocks.push_back(std::move(block));
            share.changed.notify_one();
        };
        try {
            block.reserve(kShellBlock);
            while (!stopAll.load(std::memory_order_relaxed) && part->SelectNext()) {
                zcLanguage* section = nullptr;
                zcEntry* entry = shell(part, section, why);
                if (!entry) {
                    if (why != Stop::None)
                        break;
                    ++zeroIDs;
                    continue;
                }
                if (const zsDbTimestamp modified = part->GetTimestamp(5); later(modified, since))
                    share.seen.emplace_back(static_cast<uint32_t>(entry->GetID()), zTimestampToDateTime(modified));
                block.push_back({entry, section});
                if (block.size() == kShellBlock) {
                    handOver();
                    block = {};
                    block.reserve(kShellBlock);
                }
            }
        } catch (const std::bad_alloc&) {
            why = Stop::OutOfMemory;
        }
        if (why != Stop::None)
            stopAll = true;
        else
            std::sort(share.seen.begin(), share.seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::lock_guard<std::mutex> lock(share.mutex);
        if (!block.empty())
            share.blocks.push_back(std::move(block));
        share.done = true;
        share.stop = why;
        share.zeroIDs = zeroIDs;
        share.changed.notify_one();
    };
    {
        std::vector<std::thread> readers;
        struct JoinReaders
        {
            std::vector<std::thread>& threads;
            std::atomic<bool>& stopAll;
            ~JoinReaders()
            {
                stopAll = true;
                for (std::thread& t : threads)
                    if (t.joinable())
                        t.join();
            }
        } joinReaders{readers, stopAll};
        for (size_t k = 0; k < parts.size(); ++k)
            readers.emplace_back(readShare, k);
        for (size_t k = 0; k < parts.size() && !stopAll.load(); ++k) {
            Share& share = shares[k];
            for (;;) {
                std::vector<Waiting> block;
                {
                    std::unique_lock<std::mutex> lock(share.mutex);
                    share.changed.wait(lock, [&] { return share.done || !share.blocks.empty() || stopAll.load(); });
                    if (share.blocks.empty() || stopAll.load())
                        break;
                    block = std::move(share.blocks.front());
                    share.blocks.pop_front();
                }
                DeleteBlock unattached{block};
                for (Waiting& w : block)
                    attach(std::exchange(w.entry, nullptr), w.section);
            }
        }
        for (std::thread& t : readers)
            t.join();
    }
    for (const Share& share : shares)
        for (long n = 0; n < share.zeroIDs; ++n)
            SkipRow(L"entries (repeated node ID)", 0);
    if (const auto stopped = std::find_if(shares.begin(), shares.end(), [](const Share& s) { return s.stop != Stop::None; });
        stopped != shares.end()) {
        switch (stopped->stop) {
        case Stop::NoSection: AddLoadError("The database is missing a section entry, and cannot be loaded"); break;
        case Stop::NoEntryElement: AddLoadError("The structure of the database has no entry element."); break;
        case Stop::OutOfMemory: AddLoadError("There is not enough memory to load the entry list."); break;
        case Stop::None: break;
        }
        endReads();
        return false;
    }
    bool failed = false;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (parts[k]->HasReadFailed()) {
            moLog(L"zcODBC: the entry list's read failed: %ls", parts[k]->GetLastError().c_str());
            failed = true;
            workerFailed = workerFailed || k > 0;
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
    // The shares' rows in the window, each share's in ID order already, merged; a row not attached
    // leaves nothing to remember.
    std::sort(skipped.begin(), skipped.end());
    size_t total = 0;
    for (const Share& share : shares)
        total += share.seen.size();
    if (makingRoom.joinable())
        makingRoom.join();
    seen.clear();
    seen.reserve(total);
    std::vector<size_t> next(shares.size(), 0);
    for (;;) {
        const std::pair<uint32_t, zcDateTime>* least = nullptr;
        size_t from = 0;
        for (size_t k = 0; k < shares.size(); ++k)
            if (next[k] < shares[k].seen.size() && (!least || shares[k].seen[next[k]].first < least->first)) {
                least = &shares[k].seen[next[k]];
                from = k;
            }
        if (!least)
            break;
        if (skipped.empty() || !std::binary_search(skipped.begin(), skipped.end(), least->first))
            seen.push_back(*least);
        ++next[from];
    }
    // Few rows in the window (a dictionary not written just now) keep no room for the others.
    if (seen.capacity() > 2 * seen.size() + 1024)
        seen.shrink_to_fit();
    m_SeenModified.SetSorted(std::move(seen));
    m_nLastEntryListConnections = shareCount;
    moLog("NumLemmas = %ld", count);
    return true;
}
