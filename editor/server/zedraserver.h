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
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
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
};

using zStringMap = std::map<std::wstring, std::wstring>;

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
    virtual ~zcZedraServer() = default;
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

private:
    void DropStaleSessions(const zcDocument* doc, Clock::time_point now);

    zsServerSettings m_Settings;
    mutable std::mutex m_Mutex;
    std::unordered_map<std::wstring, zsAuthSession> m_AuthSessions;
    std::map<std::wstring, unsigned> m_mapFailedAuth;  // account name -> failures since its last log-on
    std::atomic<unsigned> m_nWaitingLogOns{0};
    std::function<Clock::time_point()> m_Clock;
    std::function<void(std::chrono::milliseconds)> m_Sleeper;
};
