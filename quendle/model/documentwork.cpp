/*
 * Tracks the work items using each document in a mutex-guarded table, and holds a process-wide
 * gate between readers of the current document and its deletion. Closing marks the document's
 * table entry, which refuses later additions, and requests cancellation without waiting.
 * Per-thread counts let gate holds nest, so only the outermost one locks the shared mutex.
 */
#include "quendle/model/documentwork.h"

#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/work.h"

namespace {

struct SDocumentWork
{
    bool bClosing = false;
    std::set<zcWork*> aWork;
};

std::mutex& Mutex()
{
    static std::mutex m;
    return m;
}

std::map<zcDocument*, SDocumentWork>& Table()
{
    static std::map<zcDocument*, SDocumentWork> t;
    return t;
}

std::shared_mutex& CloseGate()
{
    static std::shared_mutex gate;
    return gate;
}

// This thread's holds of the close gate: shared (readers of the current document), exclusive.
thread_local unsigned t_nGateReads = 0;
thread_local unsigned t_nGateCloses = 0;

}  // namespace

bool zAddDocumentWork(zcDocument* doc, zcWork* work)
{
    if (!doc || !work)
        return false;
    std::lock_guard<std::mutex> lock(Mutex());
    SDocumentWork& entry = Table()[doc];
    if (entry.bClosing)
        return false;
    entry.aWork.insert(work);
    return true;
}

void zRemoveDocumentWork(zcDocument* doc, zcWork* work)
{
    std::lock_guard<std::mutex> lock(Mutex());
    const auto it = Table().find(doc);
    if (it == Table().end())
        return;
    it->second.aWork.erase(work);
    // A closing entry stays even when empty; erasing it would lose the mark and admit new work.
    if (!it->second.bClosing && it->second.aWork.empty())
        Table().erase(it);
}

size_t zCancelDocumentWork(zcDocument* doc)
{
    if (!doc)
        return 0;
    std::lock_guard<std::mutex> lock(Mutex());
    SDocumentWork& entry = Table()[doc];
    entry.bClosing = true;
    // The non-recursive mutex is held here, so RequestCancel must not call back into these
    // functions on this thread.
    for (zcWork* work : entry.aWork)
        work->RequestCancel();
    return entry.aWork.size();
}

size_t zCountDocumentWork(zcDocument* doc)
{
    std::lock_guard<std::mutex> lock(Mutex());
    const auto it = Table().find(doc);
    return it == Table().end() ? 0 : it->second.aWork.size();
}

void zForgetDocumentWork(zcDocument* doc)
{
    std::lock_guard<std::mutex> lock(Mutex());
    // Otherwise a new document at the same address would still count as closing.
    Table().erase(doc);
}

zcCurrentDocumentReadLock::zcCurrentDocumentReadLock() : m_bGate(t_nGateCloses == 0)
{
    // Gate first: the document could otherwise be deleted between fetching its pointer and locking
    // it.
    if (m_bGate && t_nGateReads++ == 0)
        CloseGate().lock_shared();
    m_pDoc = zApp()->GetCurrentDoc();
    if (m_pDoc)
        m_Lock = zcReadersWriterReadLock(m_pDoc->GetLock());
}

zcCurrentDocumentReadLock::~zcCurrentDocumentReadLock()
{
    // Released before the gate, since a waiting closer may then destroy the document along with
    // this lock.
    m_Lock.Release();
    if (m_bGate && --t_nGateReads == 0)
        CloseGate().unlock_shared();
}

zcDocumentCloseGate::zcDocumentCloseGate()
{
    if (t_nGateReads > 0) {
        moLogError("zcDocumentCloseGate: refused, this thread reads the current document");
        return;
    }
    if (t_nGateCloses++ == 0)
        CloseGate().lock();
    m_bHeld = true;
}

zcDocumentCloseGate::~zcDocumentCloseGate()
{
    if (m_bHeld && --t_nGateCloses == 0)
        CloseGate().unlock();
}
