#pragma once
// The three questions every editing command asks first: may the logged-on user do it, may the
// entry be changed now (check-out through the document's controller), and is the entry in memory
// (loading on demand through the current storage driver). A document without active users and
// without a current driver says yes to all of them.
//
// The current document is the application context's document (zApp()->GetCurrentDoc()); functions
// that take an optional document use it when given none. Safe to call from server threads.
#include <atomic>

#include "quendle/model/checkout.h"

class zcDocument;
class zcIO;
class zcNode;
class zcEntry;
class zcLanguage;
class zcUser;

/// True while one of the load functions is inside the driver; a second load is refused meanwhile.
extern std::atomic<bool> g_bInRequestLoad;

/// The privilege test: false without a document; true when user management is off or nobody is
/// active; else the current (or acting) user must hold `privilege`.
bool zUserHasPrivilege(int privilege, zcDocument* doc = nullptr);
bool zUserCanEditDTD(zcDocument* doc = nullptr);
bool zUserCanExport(zcDocument* doc = nullptr);
/// The advanced-administration switch (off at start; the database repair dialog turns it on).
void zSetAdvancedAdministration(bool on);
bool zIsAdvancedAdministrationOn();
/// The administration and superuser switches: the structure privilege and the advanced switch.
bool zUserMayUseAdministrationSwitches(zcDocument* doc = nullptr);
/// Closes the gate for the whole process: the reader changes no document, so while closed the
/// entry tests and the check-out requests below answer no for every document. Off by default.
void zSetEditGateClosed(bool closed);
bool zIsEditGateClosed();

/// Entry tests: false while the gate is closed, false for a TMX, XLIFF or XML document passed in, then the privilege test.
bool zUserCanAddEntries(zcDocument* doc = nullptr);
bool zUserCanEditEntries(zcDocument* doc = nullptr);
bool zUserCanDeleteEntries(zcDocument* doc = nullptr);
/// The privilege test for an explicit user (false when none, unless nobody is active).
bool zGivenUserHasPrivilege(const zcUser* user, int privilege, zcDocument* doc = nullptr);
/// Field rights of the current document's user (right 2 show, 1 edit).
bool zUserHasAttrPrivileges(unsigned elemID, unsigned attrID, unsigned right);

bool zIsTMXDocument(const zcDocument* doc);
bool zIsXLIFFDocument(const zcDocument* doc);
bool zIsTMXOrXLIFFOrXMLDocument(const zcDocument* doc);

/// The one place that asks a check-out controller. `status` is set to 0 first. False for no node
/// or when editing entries is not allowed; true without driver, document or controller; else the
/// controller's answer. The automatic check-out option is added to `autoCheckout`.
bool zRequestCheckoutHelper(zcDocument* doc, zcIO* io, zcNode* node, zeChangedStatus& status,
                            bool autoCheckout, void* parent, void* ctx);
bool zRequestCheckoutInDocument(zcDocument* doc, zcIO* io, zcNode* node, bool autoCheckout,
                                void* parent, void* ctx);
/// Check-out for the current driver: false for no node or a closed gate, true without a current
/// driver.
bool zRequestModify(zcNode* node, zeChangedStatus& status, bool autoCheckout, void* parent = nullptr);
bool zRequestModify(zcEntry* entry, bool autoCheckout, void* parent = nullptr);

/// Loads the node's entry through the current driver (the driver may replace it). True when it
/// is in memory and was not invalidated; true without a driver; false on re-entry (with a warning).
/// Called on another thread, this and zRequestLoadSafe hand the load to the GUI thread and wait
/// for it (at most 60 s, then false); the caller must not hold the document's lock meanwhile.
bool zRequestLoad(zcNode* node);
/// Loads without letting the driver replace the entry; true for a protected entry at once.
bool zRequestLoadSafe(zcEntry* entry);
/// Loads the whole document or a section: 1 loaded (or nothing to load), 0 abandoned by the
/// driver, -1 failed or refused (re-entry).
int zRequestLoadAll(zcLanguage* section, bool flag, zcNode* keep, bool* nodeInvalidated);

/// The registered capability flags of the driver's type; 0 for none.
int GetIOFlags(const zcIO* io);
/// True when the driver's type is multi-user (IOFLAG_NETWORK: a database or a server): lazy
/// loading, per-entry check-out, saves without the write lock.
bool zIsNetworkIO(const zcIO* io);
/// True when doc is the current document and its driver is multi-user; the current document
/// when doc is null.
bool zIsNetworkDocument(const zcDocument* doc = nullptr);
bool zDocumentHasRoot(zcDocument* doc);
