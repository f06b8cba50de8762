#pragma once
// The storage driver whose data source is a dictionary that another editor serves: it connects
// and logs on, builds the document's structure with entry stubs, loads entries when asked (one,
// or all in batches of 400), checks entries out on the server, takes node IDs from it, saves
// deletions, new and changed entries back (20 + 20 per request) and takes over what other clients
// saved.
//
// Contract:
// - Every call is one HTTP POST to "<source>/<method>/" with the parameters as a JSON object in
//   the body (the password and the session ID never travel in a URL); a reply must be JSON with a
//   "result" member. The data source is "http(s)://<server>:<port>/jsonrpc/" and never holds
//   credentials.
// - Log-on: failures wait longer each time (0.5 s doubling, at most 8 s). The credentials are
//   held while the document is open. A "Not logged on" reply (a restarted server, an expired
//   session) logs on again once, with the held credentials or else the log-on prompt, checks the
//   held entries out again (an entry now held by someone else is reported and its local edits
//   kept) and repeats the call.
// - Hexadecimal entry data are decoded strictly and read with the checking node-stream reader; an
//   entry is replaced whole or not at all.
// - Save returns < 0 on any failure: only the items the server reports saved lose their edited
//   flags. A cancelled LoadAll reports cancelled and false; failed entry lists fail the load.
// - A granted check-out first takes over what others saved (a poll), so that an entry is edited
//   from the server's latest version; a stub is then loaded.
// - Polling (idle: at most once a second) applies other clients' saves and deletions, except to
//   an entry changed, new or checked out here: its user is told and the entry keeps its state.
//   After a failed poll it backs off (2 s doubling, at most 60 s) and warns once until a poll
//   succeeds.
// - GUI thread only; the document's write lock is taken for each change made from a reply.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "editor/server/rpctree.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"

class zcProgress;

/// The driver's registration.
extern const wchar_t* const ZDCLIENT_GUID_TEXT;
extern const wchar_t* const ZDCLIENT_TAG;
extern const wchar_t* const ZDCLIENT_CAPTION;
extern const int ZDCLIENT_FLAGS;
/// The default port of the source dialog (the server's default).
constexpr int ZDCLIENT_DEFAULT_PORT = 8080;

/// Asks for a user name and password; false when cancelled. `name` comes holding the name of
/// the try before (empty at first), to be offered again. Set by the window layer.
using zClientLogonPrompt = bool (*)(std::wstring& name, std::wstring& password);
void zSetClientLogonPrompt(zClientLogonPrompt prompt);
/// A progress display with Cancel, owned by the caller. Set by the window layer; without it
/// nothing is shown and nothing can be cancelled.
using zClientProgress = zcProgress* (*)();
void zSetClientProgress(zClientProgress progress);

/// "http://<server>:<port>/jsonrpc/", or "" when the server name or port is not acceptable (a
/// name of letters, digits, ".", "-" and "_", or a bracketed IPv6 address; a port 1-65535).
std::wstring zClientDatasourceURL(const std::wstring& server, const std::wstring& port);
/// Whether a data-source text is one zClientDatasourceURL makes (also with https).
bool zIsClientDatasourceURL(const std::wstring& url);

/// One call of a server method.
class zcClientInterface
{
public:
    virtual ~zcClientInterface() = default;
    /// Sends the parameters; true when a JSON object came back, whole, in `reply`.
    virtual bool Call(const std::wstring& method, const zcRPCTree& params, zcRPCTree& reply) = 0;
};

/// The HTTP transport on libcurl (Shared/http).
class zcClientInterfaceHTTP : public zcClientInterface
{
public:
    /// Replies longer than this fail the call.
    static constexpr size_t kMaxReplyBytes = size_t(512) * 1024 * 1024;
    explicit zcClientInterfaceHTTP(std::wstring url) : m_sURL(std::move(url)) {}
    bool Call(const std::wstring& method, const zcRPCTree& params, zcRPCTree& reply) override;

private:
    std::wstring m_sURL;
};

class zcClientIO;

/// Node IDs from the server, fetched 100 at a time (20 while the stress tests run).
class zcClientIOIDAssigner : public zcIDAssigner
{
public:
    explicit zcClientIOIDAssigner(zcClientIO* io) : m_pIO(io) {}
    /// 0 (the node is not made) when the server hands out none.
    moID AssignID() override;
    moID RetrieveNextID() override;

private:
    zcClientIO* m_pIO;
    std::deque<moID> m_IDs;
};

class zcClientIO : public zcIO
{
public:
    static constexpr size_t kLoadBatch = 400;
    static constexpr size_t kSaveBatch = 20;
    zcClientIO();
    ~zcClientIO() override;

    int OpenDatasource(const std::wstring& datasource) override;
    std::wstring GetDatasource() const override { return m_sURL; }
    int LoadDictionary(int& progress, std::wstring& status) override;
    int Save(std::vector<zcEntry*>& entries) override;
    void AttachDoc(zcDocument* doc) override;
    bool IsNodeLoaded(uint32_t nodeID) override;
    bool IOUpdate() override { return PollForUpdates(); }
    bool SupportsIOUpdate() override { return true; }
    void GetCheckoutStatus(zcNode* node, zcCheckout* checkout) override;
    bool RequestCheckout(zcNode* node, zcCheckout* checkout, zeChangedStatus* status) override;
    int GetNumCheckouts() override { return static_cast<int>(m_CheckedOut.size()); }
    /// Keeps every check-out (they end when the entries are saved).
    bool ReleaseAllCheckouts() override { return true; }
    bool RequestDocLock() override { return true; }
    bool RequestDocUnlock() override { return true; }
    bool CheckDocLock() override { return false; }
    bool LoadEntry(zcNode* entry, bool& invalidated, bool allowReplace = true) override;
    void GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) override;
    bool LoadAll(zcLanguage* section, bool showProgress, zcNode* keep, bool& cancelled, bool& invalidated) override;
    /// Polls at most once a second (and not while backing off after a failure).
    bool ProcessUserIdle(const zcDateTime& lastActivity, zcNode* selected) override;

    /// One call: the session ID is added, a "Not logged on" reply logs on again once. On true
    /// `result` holds the reply's "result"; on false `error` (when given) says why.
    bool DoGetHelper(const std::wstring& method, zcRPCTree& params, zcRPCTree& result, std::wstring* error = nullptr);
    /// Fetches and applies the other clients' changes; false when the request failed or an update
    /// could not be read.
    bool PollForUpdates();
    bool IsCheckedOutLocally(moID id) const { return m_CheckedOut.count(id) != 0; }
    bool IsFullyLoaded(moID id) const { return m_FullyLoaded.count(id) != 0; }
    const std::wstring& GetAuthSessionID() const { return m_sAuthSessionID; }
    uint32_t GetAuthUserID() const { return m_nAuthUserID; }

    /// For tests: the transport, the waits after failed log-ons, the clock of polling, and where
    /// visible warnings go (default: the visible-warning log).
    void SetInterface(std::unique_ptr<zcClientInterface> transport) { m_pInterface = std::move(transport); }
    void SetSleeper(std::function<void(std::chrono::milliseconds)> sleeper) { m_Sleeper = std::move(sleeper); }
    void SetClock(std::function<std::chrono::steady_clock::time_point()> clock) { m_Clock = std::move(clock); }
    void SetWarningSink(std::function<void(const std::wstring&)> sink) { m_Warn = std::move(sink); }

private:
    friend class zcClientIOIDAssigner;
    void Warn(const std::wstring& text);
    /// Logs on (held credentials first, then the prompt): 1 done, 0 cancelled, -1 failed.
    int LogOn(bool required);
    /// After "Not logged on": a new session, the held entries checked out again.
    bool LogOnAgain();
    bool Call(const std::wstring& method, zcRPCTree& params, zcRPCTree& reply, std::wstring& error);
    void MarkAsFullyLoadedIntoMemory(zcNode* node);
    void MarkAsStubOnly(zcNode* node);
    bool ReadEntryInto(zcEntry* entry, const std::wstring& hex);
    bool ApplyUpdate(const zcRPCTree& item);
    int SaveDeletions();
    std::chrono::steady_clock::time_point Now() const { return m_Clock ? m_Clock() : std::chrono::steady_clock::now(); }

    std::set<moID> m_FullyLoaded;
    std::set<moID> m_StubOnly;
    std::wstring m_sURL;
    std::set<moID> m_CheckedOut;
    std::unique_ptr<zcClientInterface> m_pInterface;
    std::wstring m_sAuthSessionID;
    uint32_t m_nAuthUserID = 0;
    std::wstring m_sAuthRequired;
    std::wstring m_sDocType;
    bool m_bLoggingOnAgain = false;
    unsigned m_nFailedLogOns = 0;
    unsigned m_nPollFailures = 0;
    bool m_bPollWarned = false;
    std::chrono::steady_clock::time_point m_NextPoll{};
    std::function<void(std::chrono::milliseconds)> m_Sleeper;
    std::function<std::chrono::steady_clock::time_point()> m_Clock;
    std::function<void(const std::wstring&)> m_Warn;
};

/// The registry's factory.
zcIO* zCreateClientIO();
