/*
 * Answers whether the user may act, whether an entry may be changed and whether it can be loaded,
 * from process-wide atomics plus the application context's current document and driver. Entry
 * tests and check-out requests look at the gate first; the check-out calls then converge on
 * zRequestCheckoutHelper, which asks the document's controller last. Loads share one flag that
 * admits a single load at a time: EnterLoad claims it and a LoadScope gives it back. Single-entry
 * loads are moved to the GUI thread, while zRequestLoadAll runs on the thread that calls it.
 */
#include "Shared/editing/editgate.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "Shared/options/appoptions.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/event.h"

std::atomic<bool> g_bInRequestLoad{false};

namespace {

std::atomic<bool> s_bEditGateClosed{false};

zcDocument* DocOrCurrent(zcDocument* doc) { return doc ? doc : zApp()->GetCurrentDoc(); }

bool EntryTest(zcDocument* doc, int privilege)
{
    if (s_bEditGateClosed.load()) return false;
    if (doc && zIsTMXOrXLIFFOrXMLDocument(doc)) return false;
    return zUserHasPrivilege(privilege, doc);
}

// Claims the load flag; false (with the warning) when another load holds it.
bool EnterLoad(const char* warning)
{
    bool expected = false;
    // Test and set happen in one step, so two threads cannot both claim the flag. A refused call
    // returns at once instead of waiting, since a load re-entered on the same thread would wait
    // for itself.
    if (g_bInRequestLoad.compare_exchange_strong(expected, true)) return true;
    moLogVisibleWarning("%s", warning);
    return false;
}

// Construct it only after EnterLoad returned true, because the destructor clears the flag whoever
// set it. The flag is cleared first and `locker` is destroyed after that, as members go after the
// destructor body.
struct LoadScope
{
    zcBackgroundProcessingLocker locker;
    ~LoadScope() { g_bInRequestLoad.store(false); }
};

/// How long a thread other than the GUI thread waits for a load it handed to the GUI thread.
constexpr int kGUILoadWaitSeconds = 60;

/// Runs `load` on the GUI thread (storage drivers run there) and waits for it, at most
/// kGUILoadWaitSeconds; runs it on this thread when no GUI poster is installed. False when the
/// wait ran out.
bool LoadOnGUIThread(std::function<bool()> load)
{
    struct Waiter
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool result = false;
    };
    // Shared by this function and the posted task. After a timeout the load is not cancelled, and
    // when it ends later it still writes to a living Waiter.
    auto waiter = std::make_shared<Waiter>();
    const bool posted = zPostToGUI([waiter, load] {
        // Runs before the mutex is taken. With the mutex held, the waiting thread could not get it
        // back at the timeout and would stay blocked until the load ended.
        const bool result = load();
        {
            std::lock_guard<std::mutex> lock(waiter->mutex);
            waiter->result = result;
            waiter->finished = true;
        }
        waiter->done.notify_all();
    });
    if (!posted)
        return load();
    std::unique_lock<std::mutex> lock(waiter->mutex);
    // The predicate also covers a load that finished before the wait began, whose notification
    // nobody heard, and wake-ups without cause.
    if (!waiter->done.wait_for(lock, std::chrono::seconds(kGUILoadWaitSeconds), [&] { return waiter->finished; })) {
        moLogError("An entry load handed to the GUI thread did not end within %d s", kGUILoadWaitSeconds);
        return false;
    }
    return waiter->result;
}

}  // namespace

void zSetEditGateClosed(bool closed) { s_bEditGateClosed.store(closed); }
bool zIsEditGateClosed() { return s_bEditGateClosed.load(); }

bool zUserHasPrivilege(int privilege, zcDocument* doc)
{
    doc = DocOrCurrent(doc);
    return doc && zCheckPrivilege(doc, privilege);
}

bool zUserCanEditDTD(zcDocument* doc) { return zUserHasPrivilege(PRIVILEGE_EDITDTD, doc); }
bool zUserCanExport(zcDocument* doc) { return zUserHasPrivilege(PRIVILEGE_EXPORT, doc); }

namespace {
std::atomic<bool> s_bAdvancedAdministration{false};
}  // namespace

void zSetAdvancedAdministration(bool on) { s_bAdvancedAdministration = on; }
bool zIsAdvancedAdministrationOn() { return s_bAdvancedAdministration; }
bool zUserMayUseAdministrationSwitches(zcDocument* doc)
{
    return s_bAdvancedAdministration && zUserCanEditDTD(doc);
}
bool zUserCanAddEntries(zcDocument* doc) { return EntryTest(doc, PRIVILEGE_ADDENTRIES); }
bool zUserCanEditEntries(zcDocument* doc) { return EntryTest(doc, PRIVILEGE_EDITENTRIES); }
bool zUserCanDeleteEntries(zcDocument* doc) { return EntryTest(doc, PRIVILEGE_DELETEENTRIES); }

bool zGivenUserHasPrivilege(const zcUser* user, int privilege, zcDocument* doc)
{
    doc = DocOrCurrent(doc);
    return doc && zCheckGivenUserPrivilege(doc, user, privilege);
}

// Looks only at the current document. With active users but nobody logged on the answer is no,
// whereas disabled user management or no active user grants the right.
bool zUserHasAttrPrivileges(unsigned elemID, unsigned attrID, unsigned right)
{
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc) return false;
    zcUserManager* users = doc->GetUserManager();
    if (!users || !users->IsEnabled() || users->GetNumActiveUsers() == 0) return true;
    zcUser* user = users->GetCurrentUser();
    return user && user->HasAttrPrivileges(elemID, attrID, right);
}

bool zIsTMXDocument(const zcDocument* doc) { return doc && doc->DocumentTypeIs(L"TMX"); }
bool zIsXLIFFDocument(const zcDocument* doc) { return doc && doc->DocumentTypeIs(L"XLIFF"); }
bool zIsTMXOrXLIFFOrXMLDocument(const zcDocument* doc)
{
    return doc && (doc->DocumentTypeIs(L"XLIFF") || doc->DocumentTypeIs(L"TMX") || doc->DocumentTypeIs(L"XML"));
}

bool zRequestCheckoutHelper(zcDocument* doc, zcIO* io, zcNode* node, zeChangedStatus& status,
                            bool autoCheckout, void* parent, void* ctx)
{
    status = CHANGEDSTATUS_NONE;
    if (!node || s_bEditGateClosed.load()) return false;
    // Comes before the privilege test, so a document without a driver can be edited whatever the
    // user's privileges are.
    if (!io || !doc) return true;
    autoCheckout = autoCheckout || g_Options.m_bAutoCheckout;
    if (!zUserCanEditEntries(doc)) return false;
    zcCheckoutController* ctrl = g_CheckoutControllers.Find(doc);
    // With no controller registered for the document there is nothing to check out, and the
    // privilege test above has already decided.
    if (!ctrl) return true;
    return ctrl->RequestModify(node, status, autoCheckout, parent, ctx);
}

bool zRequestCheckoutInDocument(zcDocument* doc, zcIO* io, zcNode* node, bool autoCheckout,
                                void* parent, void* ctx)
{
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    return zRequestCheckoutHelper(doc, io, node, status, autoCheckout, parent, ctx);
}

bool zRequestModify(zcNode* node, zeChangedStatus& status, bool autoCheckout, void* parent)
{
    status = CHANGEDSTATUS_NONE;
    if (!node || s_bEditGateClosed.load()) return false;
    zcIO* io = zApp()->GetCurrentIO();
    if (!io) return true;
    // The document comes from the driver, not from `node`, so this is meant for nodes of the
    // current driver's document.
    return zRequestCheckoutHelper(io->GetDoc(), io, node, status, autoCheckout, parent, nullptr);
}

bool zRequestModify(zcEntry* entry, bool autoCheckout, void* parent)
{
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    return zRequestModify(static_cast<zcNode*>(entry), status, autoCheckout, parent);
}

namespace {

bool LoadHere(zcNode* node)
{
    zcIO* io = zApp()->GetCurrentIO();
    if (!io) return true;
    if (!EnterLoad("zRequestLoad[All] re-entry occurred in zRequestLoad")) return false;
    LoadScope scope;
    bool invalidated = false;
    bool ok = io->LoadEntry(node, invalidated, true);
    // The caller goes on using its own pointer, so a load that invalidated the node counts as
    // failed even if the driver reports success.
    return ok && !invalidated;
}

bool LoadSafeHere(zcEntry* entry)
{
    zcIO* io = zApp()->GetCurrentIO();
    if (!io) return true;
    // Tested before the flag is claimed, so a protected entry gets its yes even while another load
    // is running.
    if (zApp()->IsProtected(entry)) return true;
    if (!EnterLoad("zRequestLoad[All] re-entry occurred in zRequestLoad")) return false;
    bool invalidated = false;
    bool ok;
    {
        // The inner block ends the scope before the warning below is logged, so the load flag is
        // already free by then.
        LoadScope scope;
        ok = io->LoadEntry(entry, invalidated, false);
    }
    if (invalidated) {
        moLogVisibleWarning("%s", "Entry invalidated inside 'zRequestLoadSafe' - This is dangerous and should "
                                  "not happen, please notify an administrator immediately");
        return false;
    }
    return ok;
}

}  // namespace

bool zRequestLoad(zcNode* node)
{
    if (!node) return false;
    // The flag is claimed inside LoadHere, when the task runs, so a request still queued for the
    // GUI thread does not block other loads.
    if (!zcThreads::IsMainThread()) return LoadOnGUIThread([node] { return LoadHere(node); });
    return LoadHere(node);
}

bool zRequestLoadSafe(zcEntry* entry)
{
    if (!entry) return false;
    if (!zcThreads::IsMainThread()) return LoadOnGUIThread([entry] { return LoadSafeHere(entry); });
    return LoadSafeHere(entry);
}

// `nodeInvalidated` may be null. It is not written when there is no driver or the load is refused,
// so a caller that reads it must initialise it.
int zRequestLoadAll(zcLanguage* section, bool flag, zcNode* keep, bool* nodeInvalidated)
{
    zcIO* io = zApp()->GetCurrentIO();
    if (!io) return 1;
    if (!EnterLoad("zRequestLoad[All] re-entry occurred")) return -1;
    LoadScope scope;
    bool abandoned = false;
    bool localInvalidated = false;
    bool ok = io->LoadAll(section, flag, keep, abandoned, nodeInvalidated ? *nodeInvalidated : localInvalidated);
    // Tested before `ok`, so an abandoned load gives 0 whatever the driver returned.
    if (abandoned) return 0;
    return ok ? 1 : -1;
}

int GetIOFlags(const zcIO* io)
{
    if (!io || !g_pIORegistry) return 0;
    return g_pIORegistry->GetIOFlags(io);
}

bool zIsNetworkIO(const zcIO* io) { return (GetIOFlags(io) & IOFLAG_NETWORK) != 0; }

bool zIsNetworkDocument(const zcDocument* doc)
{
    // Tolerates a missing application context: `current` is then null and the next line returns
    // before zApp() is used again.
    zcDocument* current = zApp() ? zApp()->GetCurrentDoc() : nullptr;
    // Only the current document's driver is known here, so another document gets false whatever
    // its storage is.
    if (!current || (doc && doc != current)) return false;
    return zIsNetworkIO(zApp()->GetCurrentIO());
}

bool zDocumentHasRoot(zcDocument* doc) { return doc && doc->GetDocumentRoot() != nullptr; }
