#include "editor/shell/docstorage.h"

#include <chrono>
#include <thread>

#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"

namespace {

/// Gives a write lock taken with TryWriteLock back.
struct WriteHold
{
    zcReadersWriterLock* pLock = nullptr;
    ~WriteHold()
    {
        if (pLock)
            pLock->WriteUnlock();
    }
};

/// Takes the write lock, waiting for another writer at most `waitMs`.
zeSaveLock TakeLock(zcDocument* doc, int waitMs, WriteHold& hold)
{
    zcReadersWriterLock& lock = doc->GetLock();
    if (lock.IsWriteLockedByCurrentThread())
        return zSAVELOCK_HELD;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (lock.TryWriteLock()) {
            hold.pLock = &lock;
            return zSAVELOCK_TAKEN;
        }
        if (std::chrono::steady_clock::now() >= until)
            return zSAVELOCK_REFUSED;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

int zOpenAndLoad(zcIO* io, const std::wstring& datasource,
                 const std::function<void(int progress, const std::wstring& status)>& step)
{
    if (!io)
        return -1;
    int result = io->OpenDatasource(datasource);
    if (result == 0)
        return 0;
    zDTDEventsSuppress();
    zDocLoadEventsSuppress();
    if (result > 0) {
        int progress = 0;
        std::wstring status;
        result = io->LoadDictionary(progress, status);
        while (result > 0) {
            if (step)
                step(progress, status);
            result = io->LoadDictionary(progress, status);
        }
        if (result == 0)
            result = 1;
    }
    zDocLoadEventsAllow();
    zDTDEventsAllow();
    return result;
}

int zRunDriverSave(zcDocument* doc, zcIO* io, int ioFlags, int waitMs, zeSaveLock& lock)
{
    lock = zSAVELOCK_NONE;
    if (!doc || !io)
        return -1;
    std::vector<zcEntry*> none;
    if (ioFlags & IOFLAG_NETWORK)
        return io->Save(none);
    WriteHold hold;
    lock = TakeLock(doc, waitMs, hold);
    if (lock == zSAVELOCK_REFUSED)
        return -1;
    return io->Save(none);
}

int zRunDriverSaveAs(zcDocument* doc, zcIO* io, const std::wstring& target, int waitMs, zeSaveLock& lock)
{
    lock = zSAVELOCK_NONE;
    if (!doc || !io)
        return -1;
    WriteHold hold;
    lock = TakeLock(doc, waitMs, hold);
    if (lock == zSAVELOCK_REFUSED)
        return -1;
    io->SetDoc(doc);
    return io->SaveAs(target, nullptr);
}

bool zFinishSave(zcDocument* doc, int result, int saveErrors)
{
    if (!doc)
        return false;
    if (result >= 0 && saveErrors == 0) {
        doc->ClearDirty();
        doc->ClearDeleted();
        return true;
    }
    if (!doc->IsDirty())
        doc->SetDirty();
    return false;
}

void zAddFixedDocumentAdditions(zcDocument* doc)
{
    if (!doc || doc->FindSpecial(SPECIAL_LEX_LEMMASIGN, false))
        return;
    zcSpecialType* special = doc->FindSpecial(SPECIAL_LEX_LEMMASIGN, true);
    if (!special)
        return;
    zcDTD* dtd = doc->GetDTD();
    zcElement* entry = dtd ? dtd->GetElementByID(ELEMID_ENTRY) : nullptr;
    if (entry && entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN))
        special->aDesc.push_back(zcAttributeDesc(ELEMID_ENTRY, ATTRID_ENTRY_LEMMASIGN));
}

bool zAuthenticateDocument(zcDocument* doc, const std::wstring& user, const std::wstring& password,
                           const std::wstring& rememberedUser, bool unattended,
                           const std::function<bool(std::wstring& name, std::wstring& password)>& ask,
                           std::wstring& loggedOn)
{
    loggedOn.clear();
    if (!doc)
        return false;
    zcUserManager* users = doc->GetUserManager();
    if (!users || !users->IsEnabled() || users->GetNumActiveUsers() == 0 || users->GetCurrentUser())
        return true;
    std::wstring name = user.empty() ? rememberedUser : user;
    if (!user.empty() && users->Logon(user, password)) {
        loggedOn = user;
        return true;
    }
    if (unattended)
        return false;
    std::wstring pw;
    while (ask) {
        pw.clear();
        if (!ask(name, pw)) {
            std::fill(pw.begin(), pw.end(), L'D');
            return users->GetAllowOpenWithoutLogon();
        }
        const bool ok = users->Logon(name, pw);
        std::fill(pw.begin(), pw.end(), L'D');
        if (ok) {
            loggedOn = name;
            return true;
        }
    }
    return users->GetAllowOpenWithoutLogon();
}
