#pragma once
// The server's logic, apart from its transport: the log-on sessions of one running server, the
// guest permissions it started with, and the reading methods it answers (status, construction
// data, entry lists, entries, searches).
//
// Contract:
// - The served document is always the application's current one (zApp); every reading method
//   reaches it through zcCurrentDocumentReadLock (its read lock, under the close gate, so a
//   document being closed is never read).
// - Sessions: an ID (a fresh GUID) per successful Auth. A session is valid while the current
//   document carries the stamp it was made for, its user still exists without the deleted mark,
//   and it was used within the last 24 hours (each valid use renews it). Sessions of a document
//   no longer served, and expired ones, are dropped. The session table has its own mutex.
// - A failed Auth waits before answering, longer for each failure of the same account (10 ms
//   doubling, at most 2 s); a success clears the count. A name that is no account waits 10 ms
//   and is not counted. While kMaxWaitingLogOns failures wait, a further one answers at once.
// - Blocks sent out carry no password hashes.
// - Editing (check-out, IDs, saves, deletions, updates): a valid session is needed for each.
//   Check-outs belong to a user and to the served document (dropped when another is served); a
//   save of a changed entry needs the caller's check-out and ends it once the document is saved.
//   A check-out needs the right to change entries (the program has no rights per section) and an
//   entry of a section, or a new ID handed out to the caller's session. A user's check-outs are
//   released once none of their sessions is valid (expired, or the account deleted). New IDs need
//   the right to create entries: at most kMaxIDsPerCall per call, and at most kMaxOpenIDsPerSession
//   handed out to a session and not yet used in an entry it saved.
//   Changes to the document run through the document runner (the GUI thread in the program), with
//   no lock of the request's held while it waits; the document is then saved by the saver. Each
//   other session gets an update for each item saved with the document (its queue is capped).
#include <atomic>
#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcUser;

/// The guest permissions under "/Server/Permissions", read when a server starts.
struct zsServerSettings
{
    bool bGuestAllowEntryList = false;
    bool bGuestAllowSearchByID = false;
    bool bGuestAllowSearch = false;
};
/// Reads the permissions from the options store (GUI thread).
zsServerSettings zReadServerSettings();

struct zsAuthSession
{
    zcDocument* pDoc = nullptr;
    uint64_t nDocStamp = 0;
    zcUser* pUser = nullptr;
    std::wstring sSessionID;
    std::chrono::steady_clock::time_point lastUsed;
};

struct zsEntryListItem
{
    moID id = 0;
    std::wstring label;
    int homonym = 0;  ///< the entry's homonym number (0: none)
};

using zStringMap = std::map<std::wstring, std::wstring>;

/// Check-out states as they travel ("Status").
enum zeServerCheckout : int
{
    zSERVER_CHECKOUT_NONE = 0,        ///< no document, or no valid session
    zSERVER_CHECKOUT_FREE = 1,        ///< nobody holds it
    zSERVER_CHECKOUT_SELF = 2,        ///< the caller's user holds it
    zSERVER_CHECKOUT_OTHER = 3,       ///< another user holds it
};

struct zsServerCheckout
{
    bool bSucceeded = false;
    int nStatus = zSERVER_CHECKOUT_NONE;
    uint32_t nUserID = 0;
    std::wstring sError;  ///< why a request with a valid session was refused (not for status 3)
};

/// One entry a client saves: its ID, the index of its section and its node stream.
struct zsServerSaveItem
{
    bool bNew = false;
    moID id = 0;
    int nSection = 0;
    std::vector<uint8_t> data;
    std::wstring sError;  ///< set when the item could not be read; it is then refused with it
};

struct zsServerSaveResult
{
    bool bSaved = false;  ///< applied, and the document saved with it
    std::wstring sError;
};

/// The served document's saves so far: how many, their whole time and the part of it the
/// document's write lock was held (readers wait only for that part).
struct zsServerSaveTimes
{
    unsigned nSaves = 0;
    std::chrono::nanoseconds total{0};
    std::chrono::nanoseconds writeHeld{0};
    std::chrono::nanoseconds maxWriteHeld{0};  ///< of one save
};

/// What "Search" asks: the query, its switches, the termbase languages to search ("Include<n>")
/// and to show ("Show<n>"), n from 0 to 10 by the language's place in the term list (absent keys
/// count as true), and an "AttributeValue|<element>/<attribute>|<item ID>" filter.
struct zsServerSearchRequest
{
    std::wstring sQuery;
    bool bCaseSensitive = false;
    bool bWholeWord = false;
    bool bShowUnapproved = false;
    std::map<std::wstring, bool> mapIncludeShow;
    std::wstring sFilter;
};

/// One found entry: its ID, its HTML with the hits marked, and its score (100 a whole term, 90
/// a hit inside a term, 50 elsewhere).
struct zsServerSearchMatch
{
    moID id = 0;
    std::wstring sHTML;
    unsigned nScore = 50;
};

struct zsServerSearchResults
{
    std::wstring sQuery;  ///< trimmed
    std::vector<zsServerSearchMatch> aExact;
    std::vector<zsServerSearchMatch> aInexact;  ///< highest score first, entry order among equals
};

/// Whether the document requires log-on: user management on with at least one active user.
bool zServerLogonRequired(const zcDocument* doc);

class zcZedraServer
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::hours kSessionLifetime{24};
    /// Failed log-ons that may wait out their delay at once; beyond it a failure answers at once.
    static constexpr unsigned kMaxWaitingLogOns = 8;
    /// Accounts whose failed log-ons are counted at most (beyond it a new count replaces another).
    static constexpr size_t kMaxFailedAuthNames = 1000;

    explicit zcZedraServer(const zsServerSettings& settings = {});
    virtual ~zcZedraServer();
    zcZedraServer(const zcZedraServer&) = delete;
    zcZedraServer& operator=(const zcZedraServer&) = delete;

    /// Counts and names only: "<prefix>Server/AuthSessions", then per session its user name.
    virtual void GetServerStatusInfo(const std::wstring& prefix, zStringMap& info);

    /// For tests: the clock that ages sessions, and the wait after a failed Auth.
    void SetClock(std::function<Clock::time_point()> clock) { m_Clock = std::move(clock); }
    void SetSleeper(std::function<void(std::chrono::milliseconds)> sleeper) { m_Sleeper = std::move(sleeper); }

    const zsServerSettings& GetSettings() const { return m_Settings; }

    /// A new session, or one with a null user when the name and password do not authenticate.
    zsAuthSession Auth(const std::wstring& name, const std::wstring& password);
    /// The session's user when the session is valid for the current document (renewing it), else
    /// null.
    zcUser* CheckAuthSessionID(const std::wstring& sessionID);
    size_t GetNumSessions() const;

    zStringMap APITest(const zStringMap& args) const;
    zStringMap ServerStatus() const;
    /// False when no document is open.
    bool GetDocumentConstructionData(zStringMap& out) const;
    /// The entries of one section: ID and label (lemma sign; terms for a termbase).
    std::vector<zsEntryListItem> EntryList(unsigned section) const;
    /// The entry's node stream in hexadecimal under "entry"; false when no such entry.
    bool LoadEntry(moID id, zStringMap& out) const;
    /// Each found entry's node stream under its ID in decimal (so in text order); unknown IDs are
    /// skipped.
    bool LoadEntries(const std::vector<moID>& ids, zStringMap& out) const;
    /// Every entry of every section holding the query (entries that cannot be loaded are left
    /// out); content whose "Status" is not "Approved" is neither searched nor shown unless asked.
    /// The document's display order is not touched. False when no document is open. Access is the
    /// method table's to check.
    bool Search(const zsServerSearchRequest& request, zsServerSearchResults& out) const;
    /// The entry's HTML; "" when no document is open, the ID is 0 or unknown, the entry cannot be
    /// loaded, or log-on is required, guests may not search by ID and the session is not valid.
    std::wstring SearchByID(const std::wstring& sessionID, moID id);

    // ---- editing

    /// Runs a change of the current document where the program allows it (the GUI thread) and
    /// waits; false when it was not run (the server stopping). Default: runs it on the caller.
    using DocumentRunner = std::function<bool(const std::function<void()>& job)>;
    void SetDocumentRunner(DocumentRunner runner) { m_Runner = std::move(runner); }
    /// Saves the current document through its driver, on the runner's thread; true when saved.
    /// Default: true without saving (a document that lives in memory only).
    void SetDocumentSaver(std::function<bool(zcDocument*)> saver) { m_Saver = std::move(saver); }
    /// The saves' times since the server started (for the status and benchmarks).
    zsServerSaveTimes GetSaveTimes() const;
    /// Queued updates per session beyond which the oldest are dropped.
    static constexpr size_t kMaxQueuedUpdates = 10000;
    /// New IDs one "io.AssignIDs" may ask for (a client asks for 100 at a time).
    static constexpr int kMaxIDsPerCall = 1000;
    /// New IDs handed out to one session and not yet used in an entry it saved.
    static constexpr size_t kMaxOpenIDsPerSession = 10000;

    /// Checks the entry out to the session's user. A free entry is also checked out in the current
    /// driver's storage (on the document runner, for the serving editor's account); a refusal
    /// there refuses the caller with that holder.
    zsServerCheckout RequestCheckout(const std::wstring& sessionID, moID id);
    zsServerCheckout GetCheckoutStatus(const std::wstring& sessionID, moID id);
    /// `num` new IDs from the document's assigner (negative: 50). False, with none, without a
    /// document or a valid session, and with `error` without the right to create entries or
    /// beyond the bounds (kMaxIDsPerCall, kMaxOpenIDsPerSession).
    bool AssignIDs(const std::wstring& sessionID, int num, std::vector<moID>& ids, std::wstring& error);
    moID RetrieveNextID() const;
    /// Applies the items in order and saves the document. An item is refused (with its reason)
    /// when: the session's user lacks privilege 300 (new) or 301 (changed); a changed entry is not
    /// an entry of the named section or not checked out to that user; a new entry's ID is 0, in
    /// use, or not yet handed out by the document's assigner; its data do not read. A section
    /// index out of range counts as 0. `documentSaved` tells whether the save after them
    /// succeeded; only then do items count as saved and updates go out.
    std::vector<zsServerSaveResult> SaveEntries(const std::wstring& sessionID, std::vector<zsServerSaveItem>& items,
                                                bool& documentSaved);
    /// Deletes the entry (privilege 302; not while another user holds it) and saves the document.
    zsServerSaveResult SaveDeleted(const std::wstring& sessionID, moID id, bool& documentSaved);
    /// The session's queued updates (each a JSON text), emptied; none for an invalid session.
    std::vector<std::string> PollForUpdates(const std::wstring& sessionID);
    // ---- editing field by field (scripts and web pages)

    /// "Element/Attribute" keys with their values, in order.
    using FieldList = std::vector<std::pair<std::wstring, std::wstring>>;
    struct NodeEdit
    {
        moID idNode = 0;
        std::wstring sAttr;
        std::wstring sValue;
    };
    /// A new entry in the first section with the lemma sign and fields (privilege 300); each field
    /// is written into the first node of its element, made when there is none. The new entry's ID,
    /// or 0 with `error`.
    moID NewEntry(const std::wstring& sessionID, const std::wstring& lemma, const FieldList& fields, std::wstring& error);
    /// Sets attribute values of nodes of the entry (privilege 301); the entry is checked out to the
    /// caller first (refused while another user holds it). Edits of missing nodes or attributes,
    /// or of fields the user may not write, are skipped. False with `error` when nothing could run.
    bool EditEntry(const std::wstring& sessionID, moID entryID, const std::vector<NodeEdit>& edits, std::wstring& error);
    /// Adds values to the entry (privilege 301, checked out first): each into the first node of its
    /// element whose value is empty, else into a new one; a "Status" list of that element is set
    /// to "NewSuggestedTerm".
    bool AddTerms(const std::wstring& sessionID, moID entryID, const FieldList& fields, std::wstring& error);
    /// The entry as structured JSON (zGenerateEntryJSON); "{}" without a valid session, for an
    /// unknown entry or one not read yet.
    std::wstring GetEntryStructuredJSON(const std::wstring& sessionID, moID entryID);

    /// For tests and the status: the holder of an entry's check-out (0 none).
    uint32_t GetCheckoutHolder(moID id);
    /// The holder of an entry of `doc` (0 none, or when the table is not `doc`'s). Takes no
    /// document lock: the program's edit gate asks it while an edit holds the document.
    uint32_t GetCheckoutHolderIn(const zcDocument* doc, moID id);
    /// From now until this object goes, the program's own edit gate refuses the entries this
    /// server's clients hold, naming the holder (zcCheckoutControllers::SetOutsideHolder).
    void GateLocalEdits();

private:
    /// Drops expired sessions, those of another document and those of deleted accounts, with
    /// their queues, their open IDs and the check-outs no valid session holds any more (m_Mutex
    /// held, the document read-locked).
    void DropStaleSessions(const zcDocument* doc, Clock::time_point now);
    /// Whether a session of the user is valid for `doc` (m_Mutex held).
    bool UserHasSession(const zcDocument* doc, uint32_t userID, Clock::time_point now) const;
    /// The check-out table, emptied when the served document changed (m_Mutex held).
    std::map<moID, uint32_t>& Checkouts(const zcDocument* doc);
    /// Appends an update to every session's queue but the caller's (m_Mutex held).
    void QueueUpdate(const std::wstring& callerSessionID, const std::string& json);
    bool RunOnDocument(const std::function<void()>& job);
    /// The saver, after checking out again in the storage what the clients hold (runner's thread).
    bool SaveServedDocument(zcDocument* doc);
    /// One field-by-field change: the session's user acts, `change` returns the entry it changed
    /// (null: nothing, with `error`), then the document is saved and the other sessions told.
    /// `checkOut`: the entry `entryID` is checked out to the caller first.
    moID RunEdit(const std::wstring& sessionID, int privilege, moID entryID, bool checkOut,
                 const std::function<zcEntry*(zcDocument*, zcUser*, std::wstring&)>& change, bool& isNew,
                 std::wstring& error);

    zsServerSettings m_Settings;
    mutable std::mutex m_Mutex;
    std::unordered_map<std::wstring, zsAuthSession> m_AuthSessions;
    std::map<std::wstring, unsigned> m_mapFailedAuth;  // account name -> failures since its last log-on
    std::atomic<unsigned> m_nWaitingLogOns{0};
    std::function<Clock::time_point()> m_Clock;
    std::function<void(std::chrono::milliseconds)> m_Sleeper;
    std::map<moID, uint32_t> m_mapCheckouts;  // entry ID -> user ID
    uint64_t m_nCheckoutDocStamp = 0;
    std::map<std::wstring, std::deque<std::string>> m_UpdateQueues;
    std::unordered_map<std::wstring, std::unordered_set<moID>> m_OpenIDs;  // session -> IDs handed out, unused
    DocumentRunner m_Runner;
    std::function<bool(zcDocument*)> m_Saver;
    zsServerSaveTimes m_SaveTimes;  // guarded by m_Mutex
};
