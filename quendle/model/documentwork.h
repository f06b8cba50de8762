#pragma once
// The background work items that use a document, so that closing the document can ask them to
// stop first. A work item that reads or writes a document enters itself while it runs and leaves
// when it ends; the document's readers-writer lock still guards every access. Thread-safe.
#include <cstddef>

#include "quendle/base/lock.h"

class zcDocument;
class zcWork;

/// Enters `work` as a user of `doc`; false (nothing entered) for null arguments or while the
/// document is closing, in which case the work must not start on it.
bool zAddDocumentWork(zcDocument* doc, zcWork* work);
/// Removes `work` from the users of `doc`; nothing when it is not there.
void zRemoveDocumentWork(zcDocument* doc, zcWork* work);
/// Marks `doc` as closing (no new work is entered) and asks every entered work item to stop
/// (cooperative cancel); returns how many were asked.
size_t zCancelDocumentWork(zcDocument* doc);
/// Number of work items entered for `doc`.
size_t zCountDocumentWork(zcDocument* doc);
/// Forgets `doc` (its closing mark and any entries) once it is destroyed.
void zForgetDocumentWork(zcDocument* doc);

/// Read access to the application's current document (zApp()->GetCurrentDoc()) for a thread that
/// does not close documents, such as a server request. From fetching the document until it is
/// destroyed it holds the close gate shared, so a document whose close has begun is never reached
/// and one being read is not deleted meanwhile. Get() is null when there is no current document.
/// Nestable on one thread; inside a zcDocumentCloseGate of the same thread it takes no gate. A
/// holder must not wait for the GUI thread (a load handed over, say): a close there waits for it.
class zcCurrentDocumentReadLock
{
public:
    zcCurrentDocumentReadLock();
    ~zcCurrentDocumentReadLock();
    zcCurrentDocumentReadLock(const zcCurrentDocumentReadLock&) = delete;
    zcCurrentDocumentReadLock& operator=(const zcCurrentDocumentReadLock&) = delete;

    zcDocument* Get() const { return m_pDoc; }

private:
    bool m_bGate = false;
    zcDocument* m_pDoc = nullptr;
    zcReadersWriterReadLock m_Lock;
};

/// Held by the deleter of a document from before it takes the document's write lock until the
/// document is destroyed: waits for the zcCurrentDocumentReadLock of other threads to end and lets
/// none begin meanwhile. Nestable on one thread; refused (logged, nothing held) on a thread that
/// holds a zcCurrentDocumentReadLock, which would wait for itself.
class zcDocumentCloseGate
{
public:
    zcDocumentCloseGate();
    ~zcDocumentCloseGate();
    zcDocumentCloseGate(const zcDocumentCloseGate&) = delete;
    zcDocumentCloseGate& operator=(const zcDocumentCloseGate&) = delete;

private:
    bool m_bHeld = false;
};
