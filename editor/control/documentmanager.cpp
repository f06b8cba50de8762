#include "editor/control/documentmanager.h"

#include <utility>

#include "editor/control/programevents.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/documentwork.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"

namespace {

zDocumentBusyIndicator& BusyIndicator()
{
    static zDocumentBusyIndicator indicator;
    return indicator;
}

/// Takes the document's write lock; when readers hold it, says so in the log and shows the busy
/// indicator for as long as the wait lasts.
zcReadersWriterWriteLock TakeWriteLockForDeletion(zcDocument* doc)
{
    zcReadersWriterLock& lock = doc->GetLock();
    if (lock.TryWriteLock()) {
        // Re-entrant for this thread: the scoped lock's own acquisition succeeds at once.
        zcReadersWriterWriteLock held(lock);
        lock.WriteUnlock();
        return held;
    }
    moLog("CDocumentManager::DeleteDocument: waiting for %d reader(s) of the document",
          static_cast<int>(lock.GetNumReaders()));
    const zDocumentBusyIndicator indicator = BusyIndicator();
    if (indicator)
        indicator(true);
    zcReadersWriterWriteLock held(lock);
    if (indicator)
        indicator(false);
    moLog("CDocumentManager::DeleteDocument: the readers are done");
    return held;
}

}  // namespace

void zSetDocumentBusyIndicator(zDocumentBusyIndicator indicator)
{
    BusyIndicator() = std::move(indicator);
}

zcDocument* CDocumentManager::CreateEmptyDocument(const std::wstring& type)
{
    zcDebugInfo scope("CreateEmptyDocument");
    moLog("CreateEmptyDocument");
    ZASSERT(!zApp()->GetCurrentIO());
    auto* doc = new zcDocument();
    doc->CreateDoc(type);
    Evt_CreateDoc.Trigger(this, doc);
    return doc;
}

void CDocumentManager::DeleteDocument(zcDocument* doc)
{
    if (!doc)
        return;
    zcDebugInfo scope("CDocumentManager::DeleteDocument");
    moLog("CDocumentManager::DeleteDocument");
    // Requests of other threads that reach the current document finish first; new ones wait and
    // then find this document gone.
    const zcDocumentCloseGate closing;
    const size_t cancelled = zCancelDocumentWork(doc);
    if (cancelled > 0)
        moLog("CDocumentManager::DeleteDocument: asked %d work item(s) to stop", static_cast<int>(cancelled));
    {
        zcReadersWriterWriteLock writing = TakeWriteLockForDeletion(doc);
        if (!writing.IsHeld())
            moLogError("CDocumentManager::DeleteDocument: the write lock was refused (this thread reads the document)");
        if (zcUserManager* users = doc->GetUserManager())
            if (users->GetCurrentUser())
                users->Logoff(false);
        doc->DeleteDoc();
        if (zApp()->GetDoc() == doc)
            zApp()->AppDeleteDoc();
        moLog("zISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger");
        Evt_DeleteDoc.Trigger(this, doc);
        moLog("zISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger returned");
    }
    moLog("DEL:document");
    delete doc;
    zForgetDocumentWork(doc);
}
