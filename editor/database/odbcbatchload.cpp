// The batched load of entry trees: batches of entry IDs read on worker threads, each with its own
// connection and tree table, served from an Asio work queue; the GUI thread applies the finished
// batches and shows progress with a rate and time estimates and a Cancel.
#include "editor/database/odbc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "Shared/database/dbtable.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "editor/database/versions.h"
#include "platform/odbc/dbconnection.h"
#include "platform/odbc/dbpool.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"

/// What the GUI thread and the worker threads of one batched load share: the finished batches
/// under the mutex, the event that wakes the GUI thread, and the flags the workers raise.
struct zsTreeBatchLoad
{
    // The requested IDs travel with the rows because an entry without rows leaves no trace in
    // them; LoadEntriesOnce compares the two.
    struct Batch
    {
        std::vector<uint32_t> ids;
        std::vector<zsTreeRow> rows;
    };
    // Guards queue and the decrement of running; the flags are atomic and are also read without
    // it.
    std::mutex mutex;
    std::condition_variable event;
    std::deque<Batch> queue;
    // cancel is raised by a failing worker as well as by the GUI thread, so it alone does not mean
    // that the user cancelled. failed marks a query error, and lost narrows that to a dropped
    // connection worth a reconnect.
    std::atomic<bool> cancel{false}, failed{false}, lost{false};
    // Workers that have not yet left their loop; the load is finished when this is zero and queue
    // is empty.
    std::atomic<int> running{0};
};

/// One queued batch.
struct zsTreeBatchTask
{
    // Borrowed from the stack of LoadEntriesOnce, which joins the workers before the object goes
    // away.
    zsTreeBatchLoad* load = nullptr;
    std::vector<uint32_t> ids;
};

namespace {

zODBCLoadProgress g_pLoadProgress = nullptr;
/// The tree table of the worker thread running a task.
thread_local zcDbTable* t_pWorkerTable = nullptr;

}  // namespace

void zSetODBCLoadProgress(zODBCLoadProgress progress) { g_pLoadProgress = progress; }

zcProgress* zNewODBCProgressDisplay() { return g_pLoadProgress ? g_pLoadProgress() : nullptr; }

// Runs queued tasks until run_one returns 0. All batches are posted before the workers start, so 0
// means the queue is used up. stop is tested only between tasks; a running statement has to be
// interrupted through its connection.
void zcODBC::LoaderWorkerThread(const std::atomic<bool>& stop, boost::asio::io_context& io, zcDbTable* table)
{
    // Tasks are not bound to a table when posted, so each one picks up the table of whichever
    // thread runs it.
    t_pWorkerTable = table;
    while (!stop.load() && io.run_one() > 0) {
    }
    t_pWorkerTable = nullptr;
}

// Reads the rows of one batch and queues them for LoadEntriesOnce. The first error ends the whole
// load: it raises the flags, and the other workers then leave without reporting errors of their
// own.
void zcODBC::ThreadedTreeQuery(const zsTreeBatchTask& task)
{
    zsTreeBatchLoad& load = *task.load;
    zcDbTable* table = t_pWorkerTable;
    if (load.cancel.load() || !table)
        return;
    zsTreeBatchLoad::Batch batch;
    batch.ids = task.ids;
    std::vector<zcDbValue> ids;
    ids.reserve(task.ids.size());
    for (uint32_t id : task.ids)
        ids.emplace_back(std::to_wstring(id));
    bool ok = table->StartRead(L"entry_id,node_id,sortorder", zsDbCondition().AndIn(L"entry_id", std::move(ids)));
    if (ok) {
        // Capacity for 32 rows per entry, so 100 entries reserve 3200; larger batches still fit by
        // growing.
        batch.rows.reserve(task.ids.size() * 32);
        while (table->SelectNext())
            batch.rows.push_back({table->GetInt(0), table->GetString(1), table->GetInt(2), table->GetString(3), table->GetInt(4)});
        // The loop ends on a failed read as well as after the last row, so without this test a
        // partial batch would pass for a complete one.
        ok = !table->HasReadFailed();
        table->EndRead();
    }
    if (!ok) {
        // A statement stopped by a Cancel is no failure of the load.
        if (load.cancel.load())
            return;
        moLogError(L"Threaded query failed: %ls", table->GetLastError().c_str());
        {
            // Batches not yet taken are dropped. If LoadEntries retries after a reconnect, it
            // collects the IDs of entries still unloaded, so these are queried again.
            std::lock_guard<std::mutex> lock(load.mutex);
            load.queue.clear();
        }
        if (table->GetConnection() && table->GetConnection()->IsConnectionLost())
            load.lost = true;
        load.failed = true;
        load.cancel = true;
        load.event.notify_all();
        return;
    }
    {
        // cancel may have been raised while the query ran, so it is tested again before the batch
        // is queued.
        std::lock_guard<std::mutex> lock(load.mutex);
        if (!load.cancel.load())
            load.queue.push_back(std::move(batch));
    }
    load.event.notify_all();
}

// A positive m_nWorkers overrides the option. hardware_concurrency may return 0 when the count is
// unknown, which gives a default of 3; with 8 hardware threads it is 10. An option value below 1
// is raised to 1.
int zcODBC::GetNumWorkers() const
{
    if (m_nWorkers > 0)
        return m_nWorkers;
    // Two more than the machine's hardware threads: a worker mostly waits for its server.
    const int standard = static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 2;
    zcOptions* options = zGetOptions();
    options->AddProperty(zTYPE_INTEGER, L"/Settings", L"ODBCNumThreads", std::to_wstring(standard));
    return std::max(1, options->GetInt(L"/Settings", L"ODBCNumThreads", standard));
}

// Returns null after logging the error. The caller owns the connection and gives it back with
// zDbFreeConnection.
zcDbConnection* zcODBC::OpenWorkerConnection(const zsDbConnectInfo& info)
{
    std::wstring error;
    zcDbConnection* connection = zDbGetConnection(info, &error);
    if (!connection) {
        moLogError(L"zcODBC: a worker connection could not be opened: %ls", error.c_str());
        return nullptr;
    }
    NameSession(connection);
    return connection;
}

// Opens connections in the background so that a later OpenWorkers finds them ready. The thread
// fills m_apPreOpened without a lock, so that vector may be touched only after m_PreOpening is
// joined. Until then a second call does nothing.
void zcODBC::PreOpenWorkers(int count)
{
    if (!m_pConnection || count < 1 || m_PreOpening.joinable())
        return;
    // The connect info is copied here on the calling thread, so the background thread does not
    // need m_pConnection.
    m_PreOpening = std::thread([this, count, info = m_pConnection->GetConnectInfo()] {
        for (int k = 0; k < count; ++k) {
            zcDbConnection* connection = OpenWorkerConnection(info);
            if (!connection)
                break;
            m_apPreOpened.push_back(connection);
        }
    });
}

// Takes over the pre-opened connections first, then opens more up to count. One worker is enough
// for success, so callers must use the actual number. m_apWorkerConnections and
// m_apWorkerTreeTables run in parallel: the same index belongs to the same worker.
bool zcODBC::OpenWorkers(int count)
{
    if (!m_pConnection)
        return false;
    if (m_PreOpening.joinable())
        m_PreOpening.join();
    std::vector<zcDbConnection*> preOpened = std::move(m_apPreOpened);
    m_apPreOpened.clear();
    for (zcDbConnection* connection : preOpened) {
        std::unique_ptr<zcDbTable> tree;
        // Surplus or lost connections get no table and are freed below: with count 4 and 6 usable
        // ones waiting, the last two go.
        if (static_cast<int>(m_apWorkerConnections.size()) < count && !connection->IsConnectionLost())
            tree = NewSchemaTable(connection, L"tree");
        if (!tree || !tree->Open(false)) {
            zDbFreeConnection(connection);
            continue;
        }
        m_apWorkerConnections.push_back(connection);
        m_apWorkerTreeTables.push_back(std::move(tree));
    }
    while (static_cast<int>(m_apWorkerConnections.size()) < count) {
        zcDbConnection* connection = OpenWorkerConnection(m_pConnection->GetConnectInfo());
        if (!connection)
            break;
        std::unique_ptr<zcDbTable> tree = NewSchemaTable(connection, L"tree");
        // Unlike a bad pre-opened connection, which is skipped, a failure here ends the loop; the
        // vector would not grow, and the loop could repeat without end.
        if (!tree || !tree->Open(false)) {
            zDbFreeConnection(connection);
            break;
        }
        m_apWorkerConnections.push_back(connection);
        m_apWorkerTreeTables.push_back(std::move(tree));
    }
    return !m_apWorkerConnections.empty();
}

void zcODBC::ReleasePreOpenedWorkers()
{
    if (m_PreOpening.joinable())
        m_PreOpening.join();
    for (zcDbConnection* connection : m_apPreOpened)
        zDbFreeConnection(connection);
    m_apPreOpened.clear();
}

// May run only after the worker threads are joined. The tables are destroyed before the
// connections they read through, and ForgetConnection gets each pointer before it is freed.
void zcODBC::CloseWorkers()
{
    ReleasePreOpenedWorkers();
    m_apWorkerTreeTables.clear();
    for (zcDbConnection* connection : m_apWorkerConnections) {
        zcDbTable::ForgetConnection(connection);
        zDbFreeConnection(connection);
    }
    m_apWorkerConnections.clear();
}

bool zcODBC::LoadAll(zcLanguage* section, bool showProgress, zcNode* keep, bool& cancelled, bool& invalidated)
{
    moLog("<%s>", "ODBCLoadAll");
    m_nLastLoadThreads = 0;
    m_nLastLoadBatches = 0;
    cancelled = false;
    invalidated = false;
    // A failed check is repeated only when the connection was lost and has been restored; any
    // other failure ends the load.
    while (!CheckDocUpToDate(keep, invalidated))
        if (!m_pConnection || !m_pConnection->IsConnectionLost() || !HandleReconnect("LoadAll"))
            return false;
    return zcIO::LoadAll(section, showProgress, keep, cancelled, invalidated);
}

// Loads those entries that are not yet loaded, repeating the attempt after each successful
// reconnect. A user's Cancel returns true with cancelled set, so callers must look at both.
bool zcODBC::LoadEntries(const std::vector<zcNode*>& entries, bool showProgress, zcNode* keep, bool& cancelled,
                         bool& invalidated, bool showProgressDialog)
{
    moLog("<%s>", "LoadEntries");
    for (;;) {
        cancelled = false;
        invalidated = false;
        m_nLastLoadThreads = 0;
        m_nLastLoadBatches = 0;
        m_dLastLoadApplySeconds = 0;
        // Collected anew on each attempt, so entries applied before a connection loss are not read
        // twice. Null pointers and nodes that are not entries fail the cast and are skipped.
        std::vector<uint32_t> ids;
        for (zcNode* node : entries) {
            auto* entry = dynamic_cast<zcEntry*>(node);
            if (entry && !IsNodeLoaded(entry->GetID()) && !entry->IsNew())
                ids.push_back(entry->GetID());
        }
        if (ids.empty())
            return true;
        if (!m_pConnection || !m_pDoc || LoadRefusedUnderReadLock("LoadEntries"))
            return false;
        const bool unattended = zApp() && zApp()->GetNoUserInteraction();
        std::unique_ptr<zcProgress> progress(showProgressDialog && g_pLoadProgress && !unattended ? g_pLoadProgress()
                                                                                                 : nullptr);
        if (progress)
            progress->Init(zTranslate("ZDDICT_LOADING"), L"0/" + std::to_wstring(ids.size()) + std::wstring(126, L' '),
                           static_cast<int>(ids.size()) + 10,
                           zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE |
                               (showProgress ? zPROGRESS_ELAPSED_TIME : 0));
        const int result = LoadEntriesOnce(ids, progress.get(), keep, cancelled, invalidated);
        progress.reset();
        // Done after each attempt, whatever its result, so a retry starts with new worker
        // connections.
        CloseWorkers();
        if (result > 0)
            return true;
        moLog("LoadEntries failed");
        if (result == 0)
            return false;
        moLog("Fail due to lost connection, attempting reconnection");
        if (!HandleReconnect("LoadEntries"))
            return false;
    }
}

// Makes one attempt: 1 means finished or cancelled by the user, 0 failed, and -1 failed through a
// lost connection, which makes LoadEntries reconnect. ids must not be empty and m_nBatchSize must
// be positive.
int zcODBC::LoadEntriesOnce(const std::vector<uint32_t>& ids, zcProgress* progress, zcNode* keep, bool& cancelled,
                            bool& invalidated)
{
    const int total = static_cast<int>(ids.size());
    const int batchSize = m_nBatchSize;
    // Batches round up and threads round down: 250 entries in batches of 100 give 3 batches but at
    // most 2 threads. Fewer entries than one batch still get one thread.
    const int batches = (total + batchSize - 1) / batchSize;
    int threads = std::max(1, std::min(GetNumWorkers(), total / batchSize));
    moLog("RUNTHREADS:NumThreadsIN:%d", threads);
    if (!OpenWorkers(threads))
        return m_pConnection->IsConnectionLost() ? -1 : 0;
    threads = std::min(threads, static_cast<int>(m_apWorkerTreeTables.size()));
    moLog("RUNTHREADS:NumThreads:%d,Batches=%d", threads, batches);
    m_nLastLoadThreads = threads;
    m_nLastLoadBatches = batches;

    zsTreeBatchLoad load;
    boost::asio::io_context io;
    for (int k = 0; k < batches; ++k) {
        zsTreeBatchTask task;
        task.load = &load;
        task.ids.assign(ids.begin() + k * batchSize, ids.begin() + std::min(total, (k + 1) * batchSize));
        boost::asio::post(io, [task = std::move(task)] { ThreadedTreeQuery(task); });
    }
    // Set before the first thread starts, since a quick worker could otherwise decrement it too
    // early.
    load.running = threads;
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&load, &io, table = m_apWorkerTreeTables[static_cast<size_t>(i)].get()] {
            LoaderWorkerThread(load.cancel, io, table);
            {
                // Decremented under the mutex so that the GUI thread cannot miss the change
                // between testing its wait condition and going to sleep.
                std::lock_guard<std::mutex> lock(load.mutex);
                --load.running;
            }
            load.event.notify_all();
        });
    // Ends the workers on every way out of the loop, including success: cancel keeps them from
    // taking tasks, Cancel interrupts running statements, and the join must precede the
    // destruction of load, io and the thread objects. Since cancel is set even after success, the
    // result below does not depend on it.
    const auto stop = [&] {
        load.cancel = true;
        for (zcDbConnection* connection : m_apWorkerConnections)
            connection->Cancel();
        for (std::thread& t : workers)
            t.join();
        workers.clear();
    };

    const auto started = std::chrono::steady_clock::now();
    int lastSecond = 0, processed = 0;
    double rate = 0;
    // Builds the progress text, keeps it in m_sLastLoadText even without a dialog, and returns
    // false when the dialog reports a Cancel.
    const auto show = [&](const std::wstring& suffix) {
        // The last batch may be short: 3 batches of 100 count as 250 when there are only 250
        // entries.
        const int loaded = std::min(total, processed * batchSize);
        const long long t =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        // The rate changes only when a new whole second begins, which keeps the display steady;
        // 300 entries after 2000 ms give 150. During the first second it stays 0.
        if (t > 0 && t / 1000 != lastSecond) {
            lastSecond = static_cast<int>(t / 1000);
            rate = loaded * 1000.0 / static_cast<double>(t);
        }
        // Dividing by total + 1 holds the figure back at the end: 250 of 250 shows 99%.
        std::wstring text = std::to_wstring(static_cast<int>(loaded / static_cast<float>(total + 1) * 100)) + L"% " +
                            std::to_wstring(loaded) + L"/" + std::to_wstring(total) + L". " +
                            std::to_wstring(static_cast<int>(rate)) + L" entries/second.";
        // Estimates wait for the fifth second, and the lower bound on rate keeps the divisions
        // sound. With 250 of 1000 loaded at 50 per second, 15 seconds remain of 20.
        if (lastSecond > 4 && total > 10 && rate > 0.001) {
            text += L" Elapsed:" + zFormatDuration(lastSecond);
            if (total - loaded >= 2)
                text += L" ~Remaining:" + zFormatDuration(static_cast<int>((total - loaded) / rate)) + L" ~Total:" +
                        zFormatDuration(static_cast<int>(total / rate));
        }
        m_sLastLoadText = text + suffix;
        return !progress || progress->Update(loaded, m_sLastLoadText);
    };

    bool processFailed = false;
    for (;;) {
        std::deque<zsTreeBatchLoad::Batch> local;
        {
            std::unique_lock<std::mutex> lock(load.mutex);
            // The timeout keeps the dialog responsive while no batch arrives. It also bounds the
            // delay if a worker raises cancel, which happens outside the mutex, just before the
            // wait begins.
            load.event.wait_for(lock, std::chrono::milliseconds(200),
                                [&] { return !load.queue.empty() || load.running == 0 || load.cancel.load(); });
            // Taking the whole queue at once frees the mutex, so workers can deliver while these
            // batches are applied.
            local.swap(load.queue);
        }
        for (zsTreeBatchLoad::Batch& batch : local) {
            if (load.failed.load() || cancelled)
                break;
            const auto applying = std::chrono::steady_clock::now();
            // Held for one batch at a time, covering both its rows and the marking of empty
            // entries; other threads can get at the document between batches.
            zcReadersWriterLock& lock = m_pDoc->GetLock();
            const bool locked = lock.WriteLock();
            bool inv = false;
            const bool ok = ProcessLoad(inv, false, keep, batch.rows);
            // Accumulated, so a later batch cannot reset what an earlier one reported.
            invalidated = invalidated || inv;
            if (ok) {
                // Entries without rows have no content: their shells are the whole entries.
                std::set<uint32_t> seen;
                for (const zsTreeRow& row : batch.rows) {
                    uint32_t id = 0;
                    if (zParseTreeID(row.sEntryID, id))
                        seen.insert(id);
                }
                // With IDs 5, 6 and 7 and rows only for 5 and 7, just 6 is marked here. Unmarked,
                // it would be requested again by each later load.
                for (uint32_t id : batch.ids)
                    if (auto* entry = dynamic_cast<zcEntry*>(m_pDoc->FindNodeByID(id));
                        entry && !seen.count(id) && !IsNodeLoaded(id))
                        MarkNodeAsLoaded(entry);
            }
            if (locked)
                lock.WriteUnlock();
            m_dLastLoadApplySeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - applying).count();
            if (!ok) {
                moLogVisibleWarning("%s", "Warning: LoadAll error during process load");
                processFailed = true;
                break;
            }
            ++processed;
            // Cancelling here leaves the batches already applied in the document; only the rest is
            // dropped.
            if (progress && progress->ShouldUpdate() && !show(L"")) {
                cancelled = true;
                break;
            }
        }
        // Runs once per round even when no batch came, so a Cancel is noticed during slow queries.
        // It also sets the text logged at the end when there is no dialog.
        if (!processFailed && !cancelled && !load.failed.load() && !show(L" ...") && progress)
            cancelled = true;
        if (processFailed || cancelled || load.cancel.load()) {
            stop();
            break;
        }
        bool done = false;
        {
            // Both are read under one lock. A worker queues its last batch before it decrements
            // running, so zero with an empty queue means nothing can follow; batches still waiting
            // get another round.
            std::lock_guard<std::mutex> lock(load.mutex);
            done = load.running == 0 && load.queue.empty();
        }
        if (done) {
            stop();
            break;
        }
    }
    moLog(L"LoadEntries: %ls", m_sLastLoadText.c_str());
    if (processFailed)
        return 0;
    // Tested before failed, so a Cancel by the user does not lead to a reconnect even if a query
    // failed meanwhile.
    if (cancelled)
        return 1;
    if (load.failed.load())
        return load.lost.load() ? -1 : 0;
    return 1;
}
