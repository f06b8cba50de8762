/*
 * Serves the application's current document to remote clients: log-on sessions, check-outs,
 * handed-out IDs, saving, deleting and field edits. A changing request first checks its session
 * under a read lock and keeps only the document's stamp and the user's ID. RunOnDocument then runs
 * the change as a job, which finds the document and user again, changes them under the write lock
 * and saves after releasing it. Only after a successful save is the change queued for the other
 * sessions, which fetch it with PollForUpdates. m_Mutex guards the session, check-out, ID and
 * queue tables; where a method holds a document lock as well, that one is taken first.
 */
#include "editor/server/zedraserver.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Shared/options/options.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/editing/structure.h"
#include "editor/server/entryjson.h"
#include "quendle/io/io.h"
#include "quendle/model/announce.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dtd.h"
#include "editor/server/entrystream.h"
#include "editor/server/serverlog.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/documentwork.h"
#include "quendle/model/mask.h"
#include "quendle/model/privilege.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/model/user.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/guid.h"
#include "quendle/text/hex.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

std::wstring Hex(const zcMemoryOutStream& out)
{
    return zBinToHexUW(out.GetData(), out.GetSize());
}

/// The top-level entry with this ID, found by the document's ID index.
zcEntry* FindTopEntry(zcDocument* doc, moID id)
{
    zcNode* node = doc->FindNodeByID(id);
    // The index finds nodes of any kind, so the class is tested before the cast below. The
    // comparison with zGetNodeEntry also turns away an entry node that belongs to another entry.
    if (!node || !node->IsClass(NODE_ENTRY) || zGetNodeEntry(node, true) != node)
        return nullptr;
    return static_cast<zcEntry*>(node);
}

}  // namespace

// Each guest permission is off unless the options turn it on, also when there are no options at
// all. The values in effect are logged.
zsServerSettings zReadServerSettings()
{
    zsServerSettings s;
    if (zcOptions* options = zGetOptions()) {
        s.bGuestAllowEntryList = options->GetBool(L"/Server/Permissions", L"GuestAllowEntryList", false);
        s.bGuestAllowSearchByID = options->GetBool(L"/Server/Permissions", L"GuestAllowSearchByID", false);
        s.bGuestAllowSearch = options->GetBool(L"/Server/Permissions", L"GuestAllowSearch", false);
    }
    moLog("SERVER_SETTING:GuestAllowEntryList=%s", s.bGuestAllowEntryList ? "T" : "F");
    moLog("SERVER_SETTING:GuestAllowSearchByID=%s", s.bGuestAllowSearchByID ? "T" : "F");
    moLog("SERVER_SETTING:GuestAllowSearch=%s", s.bGuestAllowSearch ? "T" : "F");
    return s;
}

// Enabled user management alone does not require a log-on: at least one active account must exist
// as well. No document gives false.
bool zServerLogonRequired(const zcDocument* doc)
{
    const zcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    return users && users->IsEnabled() && users->GetNumActiveUsers() > 0;
}

// Session times are read through m_Clock and the pause after a failed log-on goes through
// m_Sleeper. The save timing does not use them; it reads the steady clock directly.
zcZedraServer::zcZedraServer(const zsServerSettings& settings)
    : m_Settings(settings), m_Clock([] { return Clock::now(); }),
      m_Sleeper([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); })
{
}

zcZedraServer::~zcZedraServer()
{
    // The callback registered by GateLocalEdits captures this object, so it has to be withdrawn
    // before the object goes.
    g_CheckoutControllers.ClearOutsideHolder(this);
}

void zcZedraServer::GateLocalEdits()
{
    // Gives the check-out controllers a way to ask which user of this server holds an ID, 0
    // meaning nobody. The callback can run as long as it is registered, so it relies on the
    // destructor to remove it.
    g_CheckoutControllers.SetOutsideHolder(this, [this](const zcDocument* doc, uint32_t id) {
        return GetCheckoutHolderIn(doc, id);
    });
}

uint32_t zcZedraServer::GetCheckoutHolderIn(const zcDocument* doc, moID id)
{
    std::lock_guard guard(m_Mutex);
    // The stamp is compared here instead of calling Checkouts(), which would clear the whole table
    // when asked about a document other than the one it belongs to.
    if (!doc || doc->GetStamp() != m_nCheckoutDocStamp)
        return 0;
    auto it = m_mapCheckouts.find(id);
    if (it == m_mapCheckouts.end())
        return 0;
    // A holder without a valid session (expired, account deleted) holds nothing any more.
    if (!UserHasSession(doc, it->second, m_Clock())) {
        zServerLog("Released the check-out of %u: its holder %u has no valid session", static_cast<unsigned>(id), it->second);
        m_mapCheckouts.erase(it);
        return 0;
    }
    return it->second;
}

namespace {

/// Whether the session may still be used: its document served, used lately, its account there.
bool SessionValid(const zsAuthSession& s, const zcDocument* doc, zcZedraServer::Clock::time_point now)
{
    // A session used exactly kSessionLifetime ago is still valid; only a longer pause ends it. The
    // stamp ties it to one opened document, so it does not carry over to the next one.
    if (!doc || s.nDocStamp != doc->GetStamp() || now - s.lastUsed > zcZedraServer::kSessionLifetime)
        return false;
    const zcUserManager* users = doc->GetUserManager();
    // The order matters: the manager is asked whether the pointer is still one of its accounts
    // before IsDeleted reads through it.
    return s.pUser && users && users->UserExists(s.pUser) && !s.pUser->IsDeleted();
}

}  // namespace

// The caller holds m_Mutex. A user may have several sessions, and one valid session is enough.
// SessionValid comes first in the test, so pUser is only read once it is known to be an account.
bool zcZedraServer::UserHasSession(const zcDocument* doc, uint32_t userID, Clock::time_point now) const
{
    for (const auto& [id, s] : m_AuthSessions)
        if (SessionValid(s, doc, now) && s.pUser->GetID() == userID)
            return true;
    return false;
}

// The caller holds m_Mutex. A session goes together with its update queue and its handed-out IDs,
// which nothing else would remove. Without a document no session is valid, so all are dropped.
void zcZedraServer::DropStaleSessions(const zcDocument* doc, Clock::time_point now)
{
    bool dropped = false;
    for (auto it = m_AuthSessions.begin(); it != m_AuthSessions.end();)
        if (!SessionValid(it->second, doc, now)) {
            m_UpdateQueues.erase(it->first);
            m_OpenIDs.erase(it->first);
            it = m_AuthSessions.erase(it);
            dropped = true;
        }
        else
            ++it;
    // Check-outs belong to users, not to sessions, so they need a look only when a session went. A
    // table made for another document is left alone here; Checkouts() clears it at its next use.
    if (!dropped || !doc || doc->GetStamp() != m_nCheckoutDocStamp || m_mapCheckouts.empty())
        return;
    std::unordered_set<uint32_t> holders;
    // The sessions left have all just passed SessionValid, so pUser can be read. A user who lost
    // one session but still has another keeps the check-outs.
    for (const auto& [id, s] : m_AuthSessions)
        holders.insert(s.pUser->GetID());
    std::erase_if(m_mapCheckouts, [&](const auto& row) {
        if (holders.count(row.second))
            return false;
        zServerLog("Released the check-out of %u: its holder %u has no valid session", static_cast<unsigned>(row.first), row.second);
        return true;
    });
}

// Returns a session with an ID on success and an empty one on failure. After a failed name or
// password the answer is delayed, longer with each failure of the same account. The inner block
// ends the read lock before that wait, so a sleeping request does not hold up writers.
zsAuthSession zcZedraServer::Auth(const std::wstring& name, const std::wstring& password)
{
    zsAuthSession session;
    zcUser* user = nullptr;
    std::wstring account;  // the account's name when one has this name
    {
        const zcCurrentDocumentReadLock current;
        zcDocument* doc = current.Get();
        if (!doc)
            return session;
        const zcUserManager* users = doc->GetUserManager();
        if (!users)
            return session;
        user = users->Authenticate(name, password);
        if (user) {
            zGUID guid;
            // Without a random GUID there is no session ID, and the log-on fails although the
            // password was right.
            if (!zCreateGUID(guid)) {
                moLogError("Server: no random source for a session ID");
                return session;
            }
            session.pDoc = doc;
            session.nDocStamp = doc->GetStamp();
            session.pUser = user;
            session.sSessionID = zGUIDToString(guid);
            session.lastUsed = m_Clock();
            // Stale sessions are dropped before the new one is added, so check-outs left over from
            // a user's expired session are released even when that same user logs on again.
            std::lock_guard guard(m_Mutex);
            DropStaleSessions(doc, session.lastUsed);
            m_AuthSessions[session.sSessionID] = session;
            m_mapFailedAuth.erase(name);
            moLog(L"Server: new session for user %ls", user->GetName().c_str());
            return session;
        }
        if (const zcUser* known = users->FindUserByName(name))
            account = known->GetName();
    }
    // Only accounts' failures are counted (any other name would grow the map); others wait as a
    // first failure does.
    unsigned failures = 1;
    if (!account.empty()) {
        std::lock_guard guard(m_Mutex);
        // A full map gives up its first row to make room, but only for an account that has no row
        // yet; the evicted account starts counting again from 1.
        if (m_mapFailedAuth.size() >= kMaxFailedAuthNames && !m_mapFailedAuth.count(account))
            m_mapFailedAuth.erase(m_mapFailedAuth.begin());
        failures = ++m_mapFailedAuth[account];
    }
    // fetch_add returns the value before the addition, so at most kMaxWaitingLogOns requests sleep
    // at a time. One beyond that takes its own count back and returns without a pause.
    if (m_nWaitingLogOns.fetch_add(1) >= kMaxWaitingLogOns) {
        m_nWaitingLogOns.fetch_sub(1);
        moLog("Server: %u failed log-ons are waiting already; this one is answered at once", kMaxWaitingLogOns);
        return session;
    }
    // The wait doubles from 10 ms: the second failure waits 20, the fifth 160 and the eighth 1280.
    // From the ninth on it is 2000, and testing for that first also keeps the shift count small.
    const long wait = failures >= 9 ? 2000 : std::min<long>(2000, 10L << (failures - 1));
    m_Sleeper(std::chrono::milliseconds(wait));
    m_nWaitingLogOns.fetch_sub(1);
    return session;
}

// Gives the user of a session, or null when the session is unknown, expired or of another
// document. Success renews the session, so its lifetime counts from the last use and not from the
// log-on. It takes the read lock and m_Mutex itself, so the methods below call it before locking
// either.
zcUser* zcZedraServer::CheckAuthSessionID(const std::wstring& sessionID)
{
    if (sessionID.empty())
        return nullptr;
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return nullptr;
    std::lock_guard guard(m_Mutex);
    const Clock::time_point now = m_Clock();
    // Dropping first means an expired session can no longer be found by the lookup below, and so
    // cannot be renewed.
    DropStaleSessions(doc, now);
    auto it = m_AuthSessions.find(sessionID);
    if (it == m_AuthSessions.end())
        return nullptr;
    zsAuthSession& s = it->second;
    const zcUserManager* users = doc->GetUserManager();
    if (!s.pUser || s.pDoc != doc || !users || !users->UserExists(s.pUser) || s.pUser->IsDeleted())
        return nullptr;
    s.lastUsed = now;
    return s.pUser;
}

size_t zcZedraServer::GetNumSessions() const
{
    std::lock_guard guard(m_Mutex);
    return m_AuthSessions.size();
}

// Reports the sessions in the table as they stand, numbered from 1. Nothing is dropped here, so a
// session that has expired but has not been cleared yet still counts.
void zcZedraServer::GetServerStatusInfo(const std::wstring& prefix, zStringMap& info)
{
    std::lock_guard guard(m_Mutex);
    info[prefix + L"Server/AuthSessions"] = std::to_wstring(m_AuthSessions.size());
    int n = 0;
    for (const auto& [id, s] : m_AuthSessions) {
        ++n;
        info[prefix + L"AuthSessions[" + std::to_wstring(n) + L"]/Username"] = s.pUser ? s.pUser->GetName() : L"";
    }
}

zStringMap zcZedraServer::APITest(const zStringMap& args) const
{
    zStringMap out;
    out[L"ok"] = L"true";
    // The keys are trimmed, so " a " comes back as "args.a". Arguments whose keys differ only in
    // outer spaces share one row, and the last one wins.
    for (const auto& [key, value] : args)
        out[L"args." + zStrTrimmed(key)] = value;
    return out;
}

zStringMap zcZedraServer::ServerStatus() const
{
    zStringMap out;
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc) {
        out[L"databases"] = L"0";
        return out;
    }
    out[L"databases"] = L"1";
    out[L"istermdocument"] = zIsTermDocument(doc) ? L"true" : L"false";
    out[L"doctype"] = doc->GetDocumentType();
    const zcUserManager* users = doc->GetUserManager();
    std::wstring auth = L"none";
    // "optional" means that active accounts exist while user management is switched off. Without
    // active accounts the answer is "none", even with user management on.
    if (users && users->GetNumActiveUsers() > 0)
        auth = users->IsEnabled() ? L"required" : L"optional";
    out[L"authrequired"] = auth;
    return out;
}

// Collects the structure, sort orders, root node, sections, users and masks, each block as hex
// text of its own stream. One read lock covers them all, so the blocks describe the same state of
// the document.
bool zcZedraServer::GetDocumentConstructionData(zStringMap& out) const
{
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return false;
    {
        zcMemoryOutStream s;
        // The header and the body share one stream, so the header has to be written first.
        Save_DTDAndStylesHeader(doc, s);
        Save_DTDAndStyles(s, doc);
        out[L"DTD"] = Hex(s);
    }
    {
        zcMemoryOutStream s;
        WriteSortOrdersToStream(doc, &s);
        out[L"SortMethods"] = Hex(s);
    }
    zcDictionary* root = doc->GetDictionary();
    if (root) {
        out[L"RootNodeID"] = std::to_wstring(root->GetID());
        zcMemoryOutStream s;
        TestCached_WriteNodeToStream(doc, &s, root, false);
        out[L"RootNodeData"] = Hex(s);
    }
    const int sections = doc->GetNumSections();
    // The count includes sections that cannot be fetched. Those are skipped below without
    // renumbering, so a reader of the map must expect gaps in the Section keys.
    out[L"NumSections"] = std::to_wstring(sections);
    for (int i = 0; i < sections; ++i) {
        zcLanguage* section = doc->GetSection(static_cast<unsigned>(i));
        if (!section)
            continue;
        const std::wstring key = L"Section" + std::to_wstring(i);
        out[key + L"ID"] = std::to_wstring(section->GetID());
        zcMemoryOutStream s;
        TestCached_WriteNodeToStream(doc, &s, section, false);
        out[key + L"Data"] = Hex(s);
        out[key + L"SortMethodIndex"] = std::to_wstring(doc->GetSortMethodIndex(section->GetSectionSortMethod()));
    }
    if (const zcUserManager* users = doc->GetUserManager()) {
        zcMemoryOutStream s;
        users->SaveBlock_Users(s, false);
        out[L"Users"] = Hex(s);
    }
    {
        zcMemoryOutStream s;
        SaveBlock_Masks(s, doc);
        out[L"Masks"] = Hex(s);
    }
    return true;
}

std::vector<zsEntryListItem> zcZedraServer::EntryList(unsigned sectionIndex) const
{
    std::vector<zsEntryListItem> list;
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return list;
    // A negative count would become huge when cast to unsigned and let any index pass, so it is
    // raised to 0 first. An index out of range gives an empty list.
    if (sectionIndex >= static_cast<unsigned>(std::max(0, doc->GetNumSections())))
        return list;
    zcLanguage* section = doc->GetSection(sectionIndex);
    if (!section)
        return list;
    const int n = section->GetNumEntries();
    list.reserve(static_cast<size_t>(std::max(0, n)));
    for (int i = 0; i < n; ++i)
        if (zcEntry* entry = section->GetEntry(i)) {
            // A missing lemma sign is sent as empty text, since a std::wstring must not be made
            // from a null pointer.
            const wchar_t* lemma = entry->GetLemmaSign();
            list.push_back({entry->GetID(), lemma ? lemma : L"", entry->GetHomNum()});
        }
    return list;
}

// Fails when there is no document, no top-level entry with this ID, or the entry cannot be
// written. `out` gets its row only on success.
bool zcZedraServer::LoadEntry(moID id, zStringMap& out) const
{
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return false;
    zcEntry* entry = FindTopEntry(doc, id);
    if (!entry) {
        moLogError("LoadEntry: Failed to find entry %u", static_cast<unsigned>(id));
        return false;
    }
    zcMemoryOutStream s;
    if (!TestCached_WriteNodeToStream(doc, &s, entry, true)) {
        zServerLog("LoadEntry:WriteNode failed");
        moLogError("TestCached_WriteNodeToStream failed");
        return false;
    }
    out[L"entry"] = Hex(s);
    return true;
}

bool zcZedraServer::LoadEntries(const std::vector<moID>& ids, zStringMap& out) const
{
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    if (!doc)
        return false;
    zServerLog("LoadEntries");
    // The rows are gathered apart, so a failed write leaves `out` as it was; on success they
    // replace its whole content. IDs without an entry are skipped, so the answer can have fewer
    // rows than IDs asked for, and an ID given twice gives one row.
    zStringMap gathered;
    for (moID id : ids) {
        zcEntry* entry = FindTopEntry(doc, id);
        if (!entry)
            continue;
        zcMemoryOutStream s;
        if (!TestCached_WriteNodeToStream(doc, &s, entry, true)) {
            moLogError("TestCached_WriteNodeToStream failed");
            return false;
        }
        gathered[std::to_wstring(id)] = Hex(s);
    }
    out = std::move(gathered);
    return true;
}

// ---- editing

namespace {

/// The document a job runs on: the current one, when it is still the one the request saw.
zcDocument* JobDocument(uint64_t stamp)
{
    // A job may run later than the request that made it, and the document may have been closed or
    // replaced by then. The stamp is compared because a pointer could not tell a new document at
    // the same address from the old one.
    zcDocument* doc = zApp() ? zApp()->GetCurrentDoc() : nullptr;
    return doc && doc->GetStamp() == stamp ? doc : nullptr;
}

std::string SavedEntryUpdate(bool isNew, const std::string& hex, moID id, int section)
{
    // The values are hex digits, numbers and true or false, so none of them needs JSON escaping.
    return "{\"\":{\"New\":\"" + std::string(isNew ? "true" : "false") + "\",\"NodeData\":\"" + hex +
           "\",\"NodeID\":\"" + std::to_string(id) + "\",\"NodeSection\":\"" + std::to_string(section) + "\"}}";
}

std::string DeletedEntryUpdate(moID id)
{
    return "{\"\":{\"Command\":\"NodeDeleted\",\"DeletedNodeID\":\"" + std::to_string(id) + "\"}}";
}

/// The IDs of the node and its descendants.
void CollectIDs(const zcNode* node, std::vector<moID>& ids)
{
    // An explicit stack takes the place of recursion, so a deep tree does not use up the call
    // stack. A parent comes before its children, and the last child first; the order does not
    // matter for removing IDs from a set.
    std::vector<const zcNode*> todo{node};
    while (!todo.empty()) {
        const zcNode* n = todo.back();
        todo.pop_back();
        ids.push_back(n->GetID());
        for (int i = 0; i < n->GetNumChildren(); ++i)
            todo.push_back(n->GetChild(i));
    }
}

/// Makes the user the acting user of this thread while it lives.
class ActingUser
{
public:
    // The destructor takes the user off again on every way out of the block, including early
    // returns. The users below are made while the write lock is held and end before it is
    // released.
    ActingUser(zcDocument* doc, zcUser* user) : m_pUsers(doc->GetUserManager())
    {
        if (m_pUsers)
            m_pUsers->SetActingUser(user);
    }
    ~ActingUser()
    {
        if (m_pUsers)
            m_pUsers->PopActingUser();
    }
    ActingUser(const ActingUser&) = delete;
    ActingUser& operator=(const ActingUser&) = delete;

private:
    zcUserManager* m_pUsers;
};

}  // namespace

// The caller holds m_Mutex. The table belongs to one opened document: asking for another stamp
// empties it and binds it to the new one. No document counts as stamp 0, so asking then empties it
// as well.
std::map<moID, uint32_t>& zcZedraServer::Checkouts(const zcDocument* doc)
{
    const uint64_t stamp = doc ? doc->GetStamp() : 0;
    if (stamp != m_nCheckoutDocStamp) {
        m_mapCheckouts.clear();
        m_nCheckoutDocStamp = stamp;
    }
    return m_mapCheckouts;
}

// The caller holds m_Mutex. Each session but the caller's gets its own copy, also a second session
// of the same user. The caller is left out because it made the change and has its answer already.
void zcZedraServer::QueueUpdate(const std::wstring& callerSessionID, const std::string& json)
{
    for (const auto& [id, session] : m_AuthSessions) {
        if (id == callerSessionID)
            continue;
        std::deque<std::string>& queue = m_UpdateQueues[id];
        // A client that does not poll must not make its queue grow without end. Dropping the
        // oldest update means that this client never hears of that change.
        if (queue.size() >= kMaxQueuedUpdates) {
            queue.pop_front();
            moLogError("Server: the update queue of a session is full; its oldest update was dropped");
        }
        queue.push_back(json);
    }
}

// Runs inside a job, with neither the document's write lock nor m_Mutex held by the caller; it
// locks m_Mutex itself. Each save counts in the times, whether it succeeds or not.
bool zcZedraServer::SaveServedDocument(zcDocument* doc)
{
    // A storage with check-outs of its own (a database) lets go of all of the serving account's
    // when it saves, and saves only entries that account holds: every entry a client still holds
    // is checked out there again first.
    zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
    if (io && io->GetDoc() == doc) {
        // The IDs are copied out so that m_Mutex is not held during the calls into the storage.
        // IDs without an entry in the document are passed over, and a refusal is only logged; the
        // save goes on.
        std::vector<moID> held;
        {
            std::lock_guard guard(m_Mutex);
            for (const auto& [id, user] : Checkouts(doc))
                held.push_back(id);
        }
        for (moID id : held)
            if (zcEntry* entry = zFindSectionEntry(doc, id)) {
                zcCheckout checkout;
                zeChangedStatus status = CHANGEDSTATUS_NONE;
                if (!io->RequestCheckout(entry, &checkout, &status))
                    zServerLog("The storage refused the check-out of %u (held by %u)", static_cast<unsigned>(id), checkout.userID);
            }
    }
    // The write lock's hold is counted for the whole document, by any thread: while the saver
    // runs no other thread writes, so the growth is the save's own.
    const zcReadersWriterLock& lock = doc->GetLock();
    const auto heldBefore = lock.GetWriteHeldTime();
    const auto started = std::chrono::steady_clock::now();
    // Without a saver there is nothing to write, and the change counts as saved.
    const bool saved = m_Saver ? m_Saver(doc) : true;
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
    const auto held = lock.GetWriteHeldTime() - heldBefore;
    zServerLog("Save: %.1f ms, the write lock held %.1f ms", took.count() / 1e6, held.count() / 1e6);
    std::lock_guard guard(m_Mutex);
    ++m_SaveTimes.nSaves;
    m_SaveTimes.total += took;
    m_SaveTimes.writeHeld += held;
    m_SaveTimes.maxWriteHeld = std::max(m_SaveTimes.maxWriteHeld, held);
    return saved;
}

zsServerSaveTimes zcZedraServer::GetSaveTimes() const
{
    std::lock_guard guard(m_Mutex);
    return m_SaveTimes;
}

// Without a runner the job runs at once on the calling thread. The jobs below capture local
// variables by reference, so a runner must have finished the job before it returns true. False
// means the job did not run, which callers report as the server stopping.
bool zcZedraServer::RunOnDocument(const std::function<void()>& job)
{
    if (!m_Runner) {
        job();
        return true;
    }
    return m_Runner(job);
}

// Shows the table as it stands. Unlike GetCheckoutHolderIn, it does not test whether the holder
// still has a valid session.
uint32_t zcZedraServer::GetCheckoutHolder(moID id)
{
    const zcCurrentDocumentReadLock current;
    std::lock_guard guard(m_Mutex);
    auto& table = Checkouts(current.Get());
    auto it = table.find(id);
    return it == table.end() ? 0 : it->second;
}

// Works in steps, because no lock may be held while the job runs: check the caller, look into the
// table without taking, ask the storage, then look again and take. The answer starts as status 0,
// which stays when the document or the session is missing.
zsServerCheckout zcZedraServer::RequestCheckout(const std::wstring& sessionID, moID id)
{
    zServerLog("RequestCheckout(%u)", static_cast<unsigned>(id));
    zsServerCheckout out;
    zcUser* user = CheckAuthSessionID(sessionID);
    uint32_t userID = 0;
    uint64_t stamp = 0;
    // The table first: held by the caller or by another user needs nothing more.
    const auto fromTable = [&](bool take) {
        const zcCurrentDocumentReadLock current;
        if (!current.Get() || current.Get()->GetStamp() != stamp)
            return true;  // status 0: the document changed meanwhile
        std::lock_guard guard(m_Mutex);
        auto& table = Checkouts(current.Get());
        auto it = table.find(id);
        // The result tells whether `out` holds the final answer. False comes back only for a free
        // entry that was not to be taken, which sends the request on to the storage.
        if (it == table.end()) {
            if (!take)
                return false;
            zServerLog("Checking out: %u to %u", static_cast<unsigned>(id), userID);
            table[id] = userID;
        } else if (it->second != userID) {
            zServerLog("Already checked out to someone else: %u to %u", static_cast<unsigned>(id), it->second);
            out.nStatus = zSERVER_CHECKOUT_OTHER;
            out.nUserID = it->second;  // the holder, so that the client can tell its user who it is
            return true;
        } else {
            zServerLog("Already checked out to caller: %u to %u", static_cast<unsigned>(id), userID);
        }
        out.bSucceeded = true;
        out.nStatus = zSERVER_CHECKOUT_SELF;
        out.nUserID = userID;
        return true;
    };
    {
        const zcCurrentDocumentReadLock current;
        zcDocument* doc = current.Get();
        if (!doc)
            return out;
        if (!user) {
            zServerLog("RequestCheckout Error: No user");
            return out;
        }
        if (!zGivenUserHasPrivilege(user, PRIVILEGE_EDITENTRIES, doc)) {
            zServerLog("RequestCheckout refused: no permission to edit entries");
            out.sError = L"No permission to edit entries";
            return out;
        }
        // An ID that is not in the document can still be checked out when AssignIDs gave it to
        // this session: the client is working on a new entry it has not saved yet. An ID of
        // another session is refused.
        if (!zFindSectionEntry(doc, id)) {
            std::lock_guard guard(m_Mutex);
            auto given = m_OpenIDs.find(sessionID);
            if (given == m_OpenIDs.end() || !given->second.count(id)) {
                zServerLog("RequestCheckout refused: %u is no entry", static_cast<unsigned>(id));
                out.sError = L"The entry is not in the document";
                return out;
            }
        }
        userID = user->GetID();
        stamp = doc->GetStamp();
    }
    if (fromTable(false))
        return out;
    // A storage that keeps check-outs of its own (a database) checks the entry out too, for the
    // serving editor's account: its save writes only what that account holds. Another editor of
    // the database holding it refuses the client, naming that holder. No request lock is held
    // while the document's thread runs this.
    zcCheckout storage;
    bool storageGranted = true;
    const bool ran = RunOnDocument([&] {
        zcDocument* doc = JobDocument(stamp);
        zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
        // There is no entry to pass on when the document has no storage of its own or the ID is a
        // new, unsaved one. storageGranted then stays true, and the server's table alone decides.
        zcEntry* entry = doc && io && io->GetDoc() == doc ? zFindSectionEntry(doc, id) : nullptr;
        if (!entry)
            return;
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        storageGranted = io->RequestCheckout(entry, &storage, &status);
    });
    if (!ran)
        return out;
    if (!storageGranted) {
        zServerLog("Checked out in the storage to %u", storage.userID);
        out.nStatus = zSERVER_CHECKOUT_OTHER;
        out.nUserID = storage.userID;
        return out;
    }
    // The table is read afresh, since no lock was held during the job. If another client took the
    // entry in that time, this call reports that holder instead of taking it.
    fromTable(true);
    return out;
}

zsServerCheckout zcZedraServer::GetCheckoutStatus(const std::wstring& sessionID, moID id)
{
    zServerLog("GetCheckoutStatus");
    zsServerCheckout out;
    zcUser* user = CheckAuthSessionID(sessionID);
    const zcCurrentDocumentReadLock current;
    if (!current.Get()) {
        zServerLog("No document error");
        return out;
    }
    if (!user)
        return out;  // status 0: whoever has no session learns nothing
    // Success here means that the question was answered, not that the entry is free; nStatus tells
    // that. Any valid session may ask, without the privilege to edit.
    out.bSucceeded = true;
    std::lock_guard guard(m_Mutex);
    auto& table = Checkouts(current.Get());
    auto it = table.find(id);
    if (it == table.end()) {
        out.nStatus = zSERVER_CHECKOUT_FREE;
        zServerLog("Return CHECKOUT_NOTCHECKEDOUT");
    } else {
        out.nUserID = it->second;
        out.nStatus = it->second == user->GetID() ? zSERVER_CHECKOUT_SELF : zSERVER_CHECKOUT_OTHER;
        zServerLog(out.nStatus == zSERVER_CHECKOUT_SELF ? "Return CHECKOUT_CHECKEDOUTSELF" : "Return CHECKOUT_CHECKEDOUT");
    }
    return out;
}

bool zcZedraServer::AssignIDs(const std::wstring& sessionID, int num, std::vector<moID>& ids, std::wstring& error)
{
    ids.clear();
    error.clear();
    // A negative number asks for the default of 50. Zero is allowed and gives an empty list.
    if (num < 0)
        num = 50;
    if (num > kMaxIDsPerCall) {
        error = L"At most " + std::to_wstring(kMaxIDsPerCall) + L" IDs per call";
        return false;
    }
    uint64_t stamp = 0;
    {
        zcUser* user = CheckAuthSessionID(sessionID);
        const zcCurrentDocumentReadLock current;
        if (!current.Get())
            return false;
        if (!user) {
            zServerLog("AssignIDs Error: No user");
            return false;
        }
        if (!zGivenUserHasPrivilege(user, PRIVILEGE_ADDENTRIES, current.Get())) {
            zServerLog("AssignIDs refused: no permission to add entries");
            error = L"No permission to add entries";
            return false;
        }
        stamp = current.Get()->GetStamp();
        std::lock_guard guard(m_Mutex);
        auto open = m_OpenIDs.find(sessionID);
        const size_t unused = open == m_OpenIDs.end() ? 0 : open->second.size();
        // The IDs still unused and the new ones are added up before comparing, so a request that
        // would go past the limit is refused whole. Saving entries that use the IDs makes room
        // again.
        if (unused + static_cast<size_t>(num) > kMaxOpenIDsPerSession) {
            zServerLog("AssignIDs refused: %zu IDs of the session are not used yet", unused);
            error = L"Too many IDs handed out to this session and not used yet (at most " +
                    std::to_wstring(kMaxOpenIDsPerSession) + L")";
            return false;
        }
    }
    bool done = false;
    std::vector<moID> got;
    const bool ran = RunOnDocument([&] {
        zcDocument* doc = JobDocument(stamp);
        if (!doc || !doc->GetIDAssigner())
            return;
        zcReadersWriterWriteLock lock(doc->GetLock());
        if (!lock.IsHeld())
            return;
        got.reserve(static_cast<size_t>(num));
        for (int i = 0; i < num; ++i) {
            const moID id = doc->GetIDAssigner()->AssignID();
            // An ID of 0 means that none could be assigned. `done` then stays false and the whole
            // call fails, also for the IDs already drawn.
            if (id == 0)
                return;
            got.push_back(id);
        }
        done = true;
    });
    if (!ran || !done)
        return false;
    std::lock_guard guard(m_Mutex);
    // The session may have ended while the job ran. Recording the IDs then would leave a row that
    // DropStaleSessions never removes, because it goes by the sessions. The IDs are returned
    // either way.
    if (m_AuthSessions.count(sessionID))  // not dropped meanwhile
        m_OpenIDs[sessionID].insert(got.begin(), got.end());
    ids = std::move(got);
    return true;
}

// Only looks at the next ID and hands nothing out, so two calls can give the same number. 0 means
// no document or no assigner.
moID zcZedraServer::RetrieveNextID() const
{
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    return doc && doc->GetIDAssigner() ? doc->GetIDAssigner()->GetNextID() : 0;
}

// Saves a batch: each item succeeds or fails by itself, and results[i] answers items[i]. All items
// that pass are applied first, and the document is then saved once for all of them.
// `documentSaved` tells of that one save, not of the items.
std::vector<zsServerSaveResult> zcZedraServer::SaveEntries(const std::wstring& sessionID,
                                                           std::vector<zsServerSaveItem>& items, bool& documentSaved)
{
    zServerLog("SaveEntries");
    documentSaved = false;
    std::vector<zsServerSaveResult> results(items.size());
    uint64_t stamp = 0;
    uint32_t userID = 0;
    {
        zcUser* user = CheckAuthSessionID(sessionID);
        const zcCurrentDocumentReadLock current;
        if (!current.Get() || !user) {
            zServerLog("Error:SaveEntry:No user");
            for (auto& r : results)
                r.sError = current.Get() ? L"Not logged on" : L"No document";
            return results;
        }
        stamp = current.Get()->GetStamp();
        // Only the ID is kept; the job looks the account up again, as it may be gone by the time
        // the job runs.
        userID = user->GetID();
    }
    struct Applied
    {
        size_t index;
        std::string hex;
        int section;
        std::vector<moID> ids;  // of the entry's nodes: handed-out IDs they use are used now
    };
    std::vector<Applied> applied;
    bool documentGone = true;
    const bool ran = RunOnDocument([&] {
        zcDocument* doc = JobDocument(stamp);
        if (!doc)
            return;
        documentGone = false;
        {
            // The inner block ends the write lock before SaveServedDocument is called, so readers
            // are not shut out for the whole save.
            zcReadersWriterWriteLock lock(doc->GetLock());
            if (!lock.IsHeld())
                return;
            zcUser* user = doc->GetUserManager() ? doc->GetUserManager()->FindUserByID(userID) : nullptr;
            if (!user)
                return;
            const ActingUser acting(doc, user);
            for (size_t i = 0; i < items.size(); ++i) {
                zsServerSaveItem& item = items[i];
                std::wstring& error = results[i].sError;
                zServerLog("SaveEntry(%u)", static_cast<unsigned>(item.id));
                // An item that came in with an error keeps it as its result and is not applied;
                // the others go on.
                if (!item.sError.empty()) {
                    error = item.sError;
                    continue;
                }
                if (!zGivenUserHasPrivilege(user, item.bNew ? PRIVILEGE_ADDENTRIES : PRIVILEGE_EDITENTRIES, doc)) {
                    error = item.bNew ? L"No permission to add entries" : L"No permission to edit entries";
                    continue;
                }
                int sectionIndex = item.nSection;
                if (sectionIndex < 0 || sectionIndex >= doc->GetNumSections()) {
                    zServerLog("ERROR:SaveEntry:Invalid section index %d", sectionIndex);
                    // A bad index falls back to the first section. For an existing entry the
                    // parent test below still applies, so this only works when the entry lies in
                    // that section.
                    sectionIndex = 0;
                }
                zcLanguage* section = doc->GetSection(static_cast<unsigned>(sectionIndex));
                if (!section) {
                    error = L"The document has no section";
                    continue;
                }
                zcEntry* entry = nullptr;
                if (item.bNew) {
                    const zcIDAssigner* assigner = doc->GetIDAssigner();
                    // A new entry must bring an ID that no node uses. A client that sends the same
                    // new entry again ends here, because the first call has already put it into
                    // the document.
                    if (item.id == 0 || doc->FindNodeByID(item.id)) {
                        zServerLog("ERROR:Client is saving a new entry (ID %u), but the entry seems to not be new, it already exists",
                                   static_cast<unsigned>(item.id));
                        error = L"The ID of the new entry is in use";
                        continue;
                    }
                    // The assigner has only given out IDs below its next one: with a next ID of
                    // 120, an entry with 119 can pass and one with 120 is refused.
                    if (!assigner || item.id >= assigner->GetNextID()) {
                        error = L"The ID of the new entry was not handed out by the server";
                        continue;
                    }
                    zServerLog("SaveEntry:Creating new entry with ID %u", static_cast<unsigned>(item.id));
                    entry = zEntryFromStream(doc, item.id, item.data, error);
                    if (!entry)
                        continue;
                    if (section->InsertEntry(entry) < 0) {
                        // The entry did not get into the section, so nothing owns it and it must
                        // be freed here.
                        doc->DeleteTreeFromMem(entry);
                        error = L"The entry could not be added to its section";
                        continue;
                    }
                    entry->SetNew(true, false);
                    Evt_LemmaInserted.Trigger(nullptr, entry);
                } else {
                    entry = zFindSectionEntry(doc, item.id);
                    if (!entry) {
                        error = L"The entry is not in the document (deleted meanwhile?)";
                        continue;
                    }
                    if (entry->GetParent() != section) {
                        error = L"The entry is not in the section named";
                        continue;
                    }
                    {
                        // An existing entry can be saved only by the user who holds it; a free
                        // entry is refused as well, since the client's copy might be out of date.
                        // The guard ends before the entry is replaced.
                        std::lock_guard guard(m_Mutex);
                        auto& table = Checkouts(doc);
                        auto it = table.find(item.id);
                        if (it == table.end() || it->second != userID) {
                            error = it == table.end() ? L"The entry is not checked out"
                                                      : L"The entry is checked out by another user";
                            continue;
                        }
                    }
                    if (!zReplaceEntryFromStream(doc, entry, item.data, error))
                        continue;
                    entry->SetChanged(true, false);
                    Evt_EntryChanged.Trigger(nullptr, entry);
                }
                doc->SetDirty();
                // The entry is turned into hex now, while the write lock still keeps it unchanged;
                // the updates are queued only after the lock has gone. The index leads back to the
                // item and its result.
                applied.push_back({i, zNodeToHex(doc, entry, true), sectionIndex, {}});
                CollectIDs(entry, applied.back().ids);
            }
        }
        // With nothing applied there is nothing to write, which is not a failed save; the items
        // carry their own errors.
        if (applied.empty()) {
            documentSaved = true;
            return;
        }
        zServerLog("Save");
        documentSaved = SaveServedDocument(doc);
    });
    if (!ran || documentGone) {
        // Results that already have an error keep it; only the empty ones get the general reason.
        for (auto& r : results)
            if (r.sError.empty())
                r.sError = ran ? L"No document" : L"The server is stopping";
        return results;
    }
    std::lock_guard guard(m_Mutex);
    for (const Applied& a : applied) {
        zsServerSaveResult& r = results[a.index];
        // After a failed save nothing is queued for the other clients, and the check-outs and
        // handed-out IDs stay as they were, so the caller still holds the entries.
        if (!documentSaved) {
            r.sError = L"The document could not be saved";
            continue;
        }
        r.bSaved = true;
        // The IDs of the entry and all its nodes are in use now, so they no longer count towards
        // kMaxOpenIDsPerSession.
        if (auto open = m_OpenIDs.find(sessionID); open != m_OpenIDs.end())
            for (moID id : a.ids)
                open->second.erase(id);
        const zsServerSaveItem& item = items[a.index];
        QueueUpdate(sessionID, SavedEntryUpdate(item.bNew, a.hex, item.id, a.section));
        // Saving an existing entry also gives it back: to change it again, the client has to check
        // it out again. A new entry's row, if it has one, is left in place.
        if (!item.bNew)
            m_mapCheckouts.erase(item.id);
    }
    return results;
}

// Deletes one entry and saves the document. Unlike SaveEntries it does not ask for a check-out: a
// free entry can be deleted, and only another user's check-out prevents it.
zsServerSaveResult zcZedraServer::SaveDeleted(const std::wstring& sessionID, moID id, bool& documentSaved)
{
    zServerLog("SaveDeleted(%u)", static_cast<unsigned>(id));
    documentSaved = false;
    zsServerSaveResult result;
    uint64_t stamp = 0;
    uint32_t userID = 0;
    {
        zcUser* user = CheckAuthSessionID(sessionID);
        const zcCurrentDocumentReadLock current;
        if (!current.Get() || !user || id == 0) {
            result.sError = !current.Get() ? L"No document" : !user ? L"Not logged on" : L"No entry";
            return result;
        }
        stamp = current.Get()->GetStamp();
        userID = user->GetID();
    }
    bool deleted = false;
    const bool ran = RunOnDocument([&] {
        zcDocument* doc = JobDocument(stamp);
        if (!doc) {
            result.sError = L"No document";
            return;
        }
        {
            zcReadersWriterWriteLock lock(doc->GetLock());
            if (!lock.IsHeld())
                return;
            zcUser* user = doc->GetUserManager() ? doc->GetUserManager()->FindUserByID(userID) : nullptr;
            if (!user || !zGivenUserHasPrivilege(user, PRIVILEGE_DELETEENTRIES, doc)) {
                result.sError = L"No permission to delete entries";
                return;
            }
            zcEntry* entry = zFindSectionEntry(doc, id);
            if (!entry) {
                zServerLog("WARNING: SaveDeleted called for node not found in document (possibly already deleted?) NodeID=%u",
                           static_cast<unsigned>(id));
                result.sError = L"The entry is not in the document";
                return;
            }
            {
                std::lock_guard guard(m_Mutex);
                auto& table = Checkouts(doc);
                auto it = table.find(id);
                if (it != table.end() && it->second != userID) {
                    result.sError = L"The entry is checked out by another user";
                    return;
                }
            }
            const ActingUser acting(doc, user);
            // The event has to come before the deletion, while its handlers can still read the
            // entry in its place.
            Evt_EntryPreDelete.Trigger(nullptr, entry);
            doc->DeleteTreeFromDoc(entry);  // kept in the deleted list for the driver's save
            doc->SetDirty();
            deleted = true;
        }
        documentSaved = SaveServedDocument(doc);
        if (!documentSaved)
            zServerLog("[SaveDeleted] ERROR: Failed to save document");
    });
    if (!ran) {
        result.sError = L"The server is stopping";
        return result;
    }
    // The job has already put its reason into the result. This test comes before the one for the
    // save, because without a deletion no save was tried and documentSaved says nothing.
    if (!deleted)
        return result;
    if (!documentSaved) {
        result.sError = L"The document could not be saved";
        return result;
    }
    result.bSaved = true;
    std::lock_guard guard(m_Mutex);
    // Only now, with the deletion saved, do the other sessions hear of it, and a check-out the
    // caller had goes with the entry.
    QueueUpdate(sessionID, DeletedEntryUpdate(id));
    m_mapCheckouts.erase(id);
    return result;
}

// Hands over all waiting updates, oldest first, and removes the queue, so each update is delivered
// once. Checking the session also renews it, so a client that keeps polling stays logged on. An
// unknown session gets an empty list, the same as when nothing is waiting.
std::vector<std::string> zcZedraServer::PollForUpdates(const std::wstring& sessionID)
{
    std::vector<std::string> out;
    if (!CheckAuthSessionID(sessionID))
        return out;
    std::lock_guard guard(m_Mutex);
    auto it = m_UpdateQueues.find(sessionID);
    if (it == m_UpdateQueues.end())
        return out;
    out.assign(std::make_move_iterator(it->second.begin()), std::make_move_iterator(it->second.end()));
    m_UpdateQueues.erase(it);
    return out;
}

// ---- editing field by field

namespace {

// Counted in wide characters, as it is compared with the size of a std::wstring. A lemma sign
// above it fails the request; a value above it in EditEntry or AddTerms is skipped.
constexpr size_t kMaxFieldText = 64 * 1024;

/// May the user write the attribute (every attribute while nobody has to log on)?
bool MayWrite(zcDocument* doc, zcUser* user, const zcElement* elem, const zcAttribute* attr)
{
    const zcUserManager* users = doc->GetUserManager();
    if (!users || !users->IsEnabled() || users->GetNumActiveUsers() == 0)
        return true;
    return user && user->HasAttrPrivileges(elem->GetID(), attr->GetID(), 1);
}

/// The nodes of the element in the entry, the entry itself first when it is one.
std::vector<zcNode*> NodesOf(zcEntry* entry, const zcElement* elem)
{
    std::vector<zcNode*> nodes;
    if (entry->GetElement() == elem)
        nodes.push_back(entry);
    entry->FindDescendantsOfElementType(elem->GetID(), nodes);
    // If the search lists the entry itself first, it now stands twice in a row. std::unique
    // removes neighbouring duplicates only, which is enough for that case.
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return nodes;
}

/// Writes one "Element/Attribute" field into the entry (see NewEntry and AddTerms).
void ApplyField(zcDocument* doc, zcUser* user, zcEntry* entry, const std::wstring& key, const std::wstring& rawValue,
                bool addTerm)
{
    // "Sense/Text" is split into the element "Sense" and the attribute "Text". A key without a
    // slash gives an empty attribute name. A field whose names are not found, or which the user
    // may not write, is left out and the others go on.
    const size_t slash = key.find(L'/');
    const std::wstring elemName = key.substr(0, slash);
    const std::wstring attrName = slash == std::wstring::npos ? std::wstring() : key.substr(slash + 1);
    zcElement* elem = doc->GetDTD() ? doc->GetDTD()->FindElementByName(elemName.c_str()) : nullptr;
    zcAttribute* attr = elem ? elem->FindAttributeByName(attrName.c_str()) : nullptr;
    if (!attr) {
        moLog(L"ATTR NOT FOUND: %ls/%ls", elemName.c_str(), attrName.c_str());
        return;
    }
    if (!MayWrite(doc, user, elem, attr))
        return;
    const std::wstring value = zStrTrimmed(rawValue);
    zcNode* target = nullptr;
    // Without addTerm the first node of the element is overwritten. With it only a node where this
    // attribute is still empty will do: if the first of two nodes is filled, the second takes the
    // value, and if both are filled, a new node is made below.
    for (zcNode* node : NodesOf(entry, elem))
        if (!addTerm || node->GetAttributeDisplayAsString(attr).empty()) {
            target = node;
            break;
        }
    if (!target) {
        target = AllocateElementHelper(elem, doc);
        if (!target)
            return;
        entry->AddChildOrdered(target);
        // The parent shows whether the structure accepted the new node. If not, nothing owns it
        // and it has to be freed here.
        if (target->GetParent() != entry) {
            moLog(L"Server: %ls cannot be a child of an entry", elemName.c_str());
            doc->DeleteTreeFromMem(target);
            return;
        }
    }
    if (!target->SetAttributeDeprecatedByString(attr, value.c_str(), true, L","))
        return;
    // An added term is marked as a suggestion, provided its element has a Status attribute with a
    // list to choose from.
    if (addTerm)
        if (zcAttribute* status = elem->FindAttributeByName(L"Status"); status && status->GetList())
            target->SetAttributeDeprecatedByString(status, L"NewSuggestedTerm", false, L",");
    zNodeModified(doc, target, true, true);
}

}  // namespace

// The frame shared by NewEntry, EditEntry and AddTerms: it checks the session and the privilege,
// runs `change` under the write lock as the user, saves, and queues the update. `change` returns
// the entry it made or changed, or null to give up, in which case nothing is saved. The result is
// the entry's ID, or 0 with `error` set by the step that refused.
moID zcZedraServer::RunEdit(const std::wstring& sessionID, int privilege, moID entryID, bool checkOut,
                            const std::function<zcEntry*(zcDocument*, zcUser*, std::wstring&)>& change, bool& isNew,
                            std::wstring& error)
{
    uint64_t stamp = 0;
    uint32_t userID = 0;
    {
        zcUser* user = CheckAuthSessionID(sessionID);
        const zcCurrentDocumentReadLock current;
        if (!current.Get() || !user) {
            error = current.Get() ? L"Not logged on" : L"No document";
            return 0;
        }
        stamp = current.Get()->GetStamp();
        userID = user->GetID();
    }
    zcEntry* changed = nullptr;
    std::string hex;
    int section = 0;
    bool tookCheckout = false, saved = false;
    const bool ran = RunOnDocument([&] {
        zcDocument* doc = JobDocument(stamp);
        if (!doc) {
            error = L"No document";
            return;
        }
        {
            zcReadersWriterWriteLock lock(doc->GetLock());
            if (!lock.IsHeld())
                return;
            zcUser* user = doc->GetUserManager() ? doc->GetUserManager()->FindUserByID(userID) : nullptr;
            if (!user || !zGivenUserHasPrivilege(user, privilege, doc)) {
                error = L"No permission";
                return;
            }
            // The change needs the entry to be free or held by this user. A free entry is checked
            // out for the length of the change, so that no other client can take it between the
            // change and the end of the save.
            if (checkOut) {
                if (!zFindSectionEntry(doc, entryID)) {
                    error = L"The entry is not in the document";
                    return;
                }
                std::lock_guard guard(m_Mutex);
                auto& table = Checkouts(doc);
                auto it = table.find(entryID);
                if (it != table.end() && it->second != userID) {
                    error = L"The entry is checked out by another user";
                    return;
                }
                if (it == table.end()) {
                    table[entryID] = userID;
                    tookCheckout = true;
                }
            }
            const ActingUser acting(doc, user);
            changed = change(doc, user, error);
            if (!changed)
                return;
            doc->SetDirty();
            section = zEntrySectionIndex(doc, changed);
            // Taken under the write lock, so the update sent to the others is exactly the state
            // this change produced.
            hex = zNodeToHex(doc, changed, true);
        }
        saved = SaveServedDocument(doc);
    });
    if (!ran) {
        error = L"The server is stopping";
        return 0;
    }
    std::lock_guard guard(m_Mutex);
    // Done before the results are looked at, so the temporary check-out ends after a failed change
    // or save too. One the user already had is not touched.
    if (tookCheckout)  // taken for this change only
        m_mapCheckouts.erase(entryID);
    if (!changed)
        return 0;
    const moID id = changed->GetID();
    if (!saved) {
        error = L"The document could not be saved";
        return 0;
    }
    QueueUpdate(sessionID, SavedEntryUpdate(isNew, hex, id, std::max(0, section)));
    return id;
}

// Makes an entry from a lemma sign, from fields, or from both; with neither, or with a lemma sign
// that is too long, it fails before anything runs. The entry goes into the first section, and the
// result is its ID or 0.
moID zcZedraServer::NewEntry(const std::wstring& sessionID, const std::wstring& rawLemma, const FieldList& fields,
                             std::wstring& error)
{
    moLog(L"NewEntry:%ls", rawLemma.c_str());
    const std::wstring lemma = zStrTrimmed(rawLemma);
    if ((lemma.empty() && fields.empty()) || lemma.size() > kMaxFieldText) {
        error = L"No lemma sign";
        return 0;
    }
    bool isNew = true;
    return RunEdit(sessionID, PRIVILEGE_ADDENTRIES, 0, false,
                   [&](zcDocument* doc, zcUser* user, std::wstring& why) -> zcEntry* {
                       zcLanguage* section = doc->GetSection(0);
                       zcElement* elem = doc->GetDTD() ? doc->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
                       zcNode* node = elem && section ? AllocateElementHelper(elem, doc) : nullptr;
                       // The node is cast to an entry below, so its class is tested first; a node
                       // of another class is freed, as nothing owns it yet.
                       if (!node || !node->IsClass(NODE_ENTRY)) {
                           if (node)
                               doc->DeleteTreeFromMem(node);
                           why = L"No entry could be made";
                           return nullptr;
                       }
                       auto* entry = static_cast<zcEntry*>(node);
                       // The fields are written before the lemma sign, so a lemma sign given by
                       // itself wins over a field that sets the same attribute. All this happens
                       // before the entry is inserted, so the section receives it complete.
                       for (const auto& [key, value] : fields)
                           ApplyField(doc, user, entry, key, value, false);
                       if (!lemma.empty())
                           entry->SetLemmaSign(lemma.c_str());
                       entry->SetChanged(true, true);
                       entry->SetNew(true, true);
                       if (section->InsertEntry(entry) < 0) {
                           doc->DeleteTreeFromMem(entry);
                           why = L"The entry could not be added to its section";
                           return nullptr;
                       }
                       Helper_OnInsertNewLemma(entry, true);
                       return entry;
                   },
                   isNew, error);
}

// Changes attributes of nodes within one entry, each edit naming its node by ID. An edit whose
// node or attribute is not found, whose value is too long or which the user may not write is
// skipped without failing the call. RunEdit has already made sure that the entry exists and is not
// held by anyone else.
bool zcZedraServer::EditEntry(const std::wstring& sessionID, moID entryID, const std::vector<NodeEdit>& edits,
                              std::wstring& error)
{
    moLog("EditEntry:%u", static_cast<unsigned>(entryID));
    if (edits.empty()) {
        error = L"Nothing to change";
        return false;
    }
    bool isNew = false;
    return RunEdit(sessionID, PRIVILEGE_EDITENTRIES, entryID, true,
                   [&](zcDocument* doc, zcUser* user, std::wstring&) -> zcEntry* {
                       zcEntry* entry = zFindSectionEntry(doc, entryID);
                       bool any = false;
                       for (const NodeEdit& edit : edits) {
                           zcNode* node = edit.idNode ? doc->FindNodeByID(edit.idNode) : nullptr;
                           // The node must be the entry or lie inside it. The check-out covers
                           // this entry only, so without the test an edit could change an entry
                           // that another user holds.
                           if (!node || !node->GetElement() || (node != entry && !node->IsDescendantOf(entry))) {
                               moLog(L"NODE NOT FOUND: idEntry=%u idNode=%u %ls", entryID, edit.idNode, edit.sAttr.c_str());
                               continue;
                           }
                           zcAttribute* attr = node->GetElement()->FindAttributeByName(edit.sAttr.c_str());
                           if (!attr) {
                               moLog(L"ATTR NOT FOUND: idEntry=%u idNode=%u %ls", entryID, edit.idNode, edit.sAttr.c_str());
                               continue;
                           }
                           if (edit.sValue.size() > kMaxFieldText || !MayWrite(doc, user, node->GetElement(), attr))
                               continue;
                           if (node->SetAttributeDeprecatedByString(attr, zStrTrimmed(edit.sValue).c_str(), true, L",")) {
                               zNodeModified(doc, node, true, true);
                               any = true;
                           }
                       }
                       // Only a value that was really set marks the entry as changed and triggers
                       // the event.
                       if (any) {
                           entry->SetChanged(true, true);
                           // An edit may have touched the lemma sign, so the section is told in
                           // each case. It needs a list for the entries affected, which is not
                           // used further here.
                           if (zcLanguage* section = entry->GetLanguage()) {
                               std::vector<zcEntry*> affected;
                               section->OnLemmaSignChanged(entry, affected, false);
                           }
                           Evt_EntryChanged.Trigger(nullptr, entry);
                       }
                       return entry;
                   },
                   isNew, error) != 0;
}

// Adds values instead of replacing them: ApplyField looks for a node where the attribute is empty
// and otherwise makes a new one. Values that are too long are left out, and the entry is marked as
// changed once, after all the fields.
bool zcZedraServer::AddTerms(const std::wstring& sessionID, moID entryID, const FieldList& fields, std::wstring& error)
{
    if (fields.empty()) {
        error = L"Nothing to add";
        return false;
    }
    bool isNew = false;
    return RunEdit(sessionID, PRIVILEGE_EDITENTRIES, entryID, true,
                   [&](zcDocument* doc, zcUser* user, std::wstring&) -> zcEntry* {
                       zcEntry* entry = zFindSectionEntry(doc, entryID);
                       for (const auto& [key, value] : fields)
                           if (value.size() <= kMaxFieldText)
                               ApplyField(doc, user, entry, key, value, true);
                       zNodeModified(doc, entry, true, true);
                       entry->SetChanged(true, true);
                       Evt_EntryChanged.Trigger(nullptr, entry);
                       return entry;
                   },
                   isNew, error) != 0;
}

// Gives "{}" in each case where there is nothing to show: no valid session, no document, no such
// entry, or an entry not loaded yet.
std::wstring zcZedraServer::GetEntryStructuredJSON(const std::wstring& sessionID, moID entryID)
{
    if (!CheckAuthSessionID(sessionID))
        return L"{}";
    const zcCurrentDocumentReadLock current;
    zcDocument* doc = current.Get();
    zcEntry* entry = doc ? zFindSectionEntry(doc, entryID) : nullptr;
    zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
    // An entry the storage has not loaded is not yet complete in memory, so it is not turned into
    // JSON. A new entry is exempt, since it exists in memory before the storage knows it.
    if (!entry || (io && !io->IsNodeLoaded(entryID) && !entry->IsNew()))
        return L"{}";
    return zGenerateEntryJSON(entry);
}
