#pragma once
// The server's method tables and the two request forms that reach them, apart from the HTTP
// transport (quendle/server).
//
// Contract:
// - Forms: "/jsonrpc/<method>/<percent-escaped JSON object>" and "/api/<method>/?key=value&...".
//   The method name is the text between the URI's last "/" and the "/" before it (that earlier
//   "/" not being the first character). A POST body holding a JSON object adds its members to the
//   parameters (replacing same names), so passwords need not travel in the URI.
// - The parameters of one request (URI and body together) hold at most
//   kMaxParamMembersPerObject members (or items) in one object or array and kMaxParamMembers in
//   all; a request beyond them is refused before any method runs, with HTTP status 413 and the
//   error reply of its form naming the cap.
// - Replies are compact UTF-8 JSON with every value a string: the JSON form wraps the result as
//   {"result":...,"id":"unused"}; the plain form sends the result itself. A refused or failed
//   call answers {"result":"","error":{"ErrorInfo":text},"id":"unused"} (JSON form) or
//   {"ok":"false","error":{"ErrorInfo":text}} (plain form). A malformed percent escape in the
//   JSON form answers "{}".
// - While the current document requires log-on, every method but "APITest", "Auth",
//   "CheckAuthSessionID" and "ServerStatus" needs a valid "authsessionid" ("Not logged on"
//   otherwise); the entry lists, "searchbyid" and "Search" also admit guests when the server's
//   guest settings allow them. The linked-mode table needs its per-launch "token" on every call.
// - A missing required parameter answers "Missing parameter <name>"; no exception leaves a call.
// - The server log gets "METHOD:<name>" (never parameters), "TIME:<n>us" and "RETURN:<first
//   2000 characters>" with Auth's session ID masked.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/server/rpctree.h"
#include "editor/server/zedraserver.h"
#include "quendle/server/server.h"

class zcZedraServer;

enum class zeRPCAccess
{
    Open,             ///< no session needed
    Session,          ///< a valid session while the document requires log-on
    GuestEntryList,   ///< as Session, unless guests may list entries
    GuestSearchByID,  ///< as Session, unless guests may search by ID
    GuestSearch,      ///< as Session, unless guests may search
};

using zRPCFunction = std::function<void(zcZedraServer& server, const zcRPCTree& params, zcRPCTree& result)>;

/// Thrown by zRPCRequired; the table turns it into "Missing parameter <name>".
class zcMissingParameter : public std::runtime_error
{
public:
    explicit zcMissingParameter(const std::wstring& name);
    std::wstring m_sName;
};
/// Thrown by a method that refuses its parameters; the table answers its text.
class zcRPCRefused : public std::runtime_error
{
public:
    explicit zcRPCRefused(const std::wstring& text) : std::runtime_error("refused"), m_sText(text) {}
    std::wstring m_sText;
};
/// The text of a required parameter.
std::wstring zRPCRequired(const zcRPCTree& params, const std::wstring& key);

/// One method table: names (case-sensitive) to functions, and the logic object they act on.
class zcRPCMethodTable
{
public:
    explicit zcRPCMethodTable(zcZedraServer* server);
    virtual ~zcRPCMethodTable() = default;

    bool HasMethod(const std::wstring& name) const { return m_Methods.count(name) != 0; }
    std::vector<std::wstring> GetMethodNames() const;
    /// Runs the method after its access check. Returns "" on success, else the error text (the
    /// result is then empty). Never throws.
    std::wstring Call(const std::wstring& name, const zcRPCTree& params, zcRPCTree& result);

    zcZedraServer* m_pZedraServer;

protected:
    void Add(std::initializer_list<const wchar_t*> names, zeRPCAccess access, zRPCFunction fn);
    void AddNotAvailable(std::initializer_list<const wchar_t*> names);
    virtual std::wstring CheckAccess(zeRPCAccess access, const zcRPCTree& params);

    struct Method
    {
        zRPCFunction fn;
        zeRPCAccess access = zeRPCAccess::Session;
    };
    std::map<std::wstring, Method> m_Methods;
};

/// The multi-user methods.
class zcZedraServerRPCInterface : public zcRPCMethodTable
{
public:
    explicit zcZedraServerRPCInterface(zcZedraServer* server);
};

/// What the linked-mode calls do, set by the window layer. "AddExampleFromXML" and
/// "LinkedModeNewEntry" are handed to the GUI thread (zPostToGUI), one call per event, and
/// answered at once with an empty result; "FetchClientCommand" takes the oldest command that the
/// editor queued for the corpus program.
struct zsLinkedModeActions
{
    /// Adds the usage examples of a corpus line to the current entry of the selected section.
    void (*addExample)(const std::wstring& xml) = nullptr;
    /// Starts a new entry from the text in the selected section (without questions: noDialog).
    void (*newEntry)(const std::wstring& text, bool noDialog) = nullptr;
    /// The oldest queued command and its parameter; false when none.
    bool (*fetchCommand)(std::wstring& command, std::wstring& parameter) = nullptr;
};
void zSetLinkedModeActions(const zsLinkedModeActions& actions);
/// Longest "CorpusLineXML" or "Value" taken.
constexpr size_t kMaxLinkedModeText = 1024 * 1024;

/// The methods the corpus program calls in linked mode; each needs the launch's token.
class zcZedraServerCorpusJSONRPCInterface : public zcRPCMethodTable
{
public:
    zcZedraServerCorpusJSONRPCInterface(zcZedraServer* server, std::wstring token);

protected:
    std::wstring CheckAccess(zeRPCAccess access, const zcRPCTree& params) override;

private:
    std::wstring m_sToken;
};

/// The items of one list of "io.SaveEntries" ("New" or "Changed": an array or object of objects
/// with "NodeID", "NodeData" in hexadecimal and "NodeSection", or "" for none) appended to `items`.
/// An item that does not read is kept with its error, so that the reply can name it. At most
/// kMaxSaveItems items are taken; false when there were more (the rest is left out).
constexpr size_t kMaxSaveItems = 1000;
bool zParseServerSaveItems(const zcRPCTree& list, bool isNew, std::vector<zsServerSaveItem>& items);

/// The caps on a request's parameters (see the contract above): far above what any method takes
/// (a save carries at most kMaxSaveItems items of four members).
constexpr size_t kMaxParamMembersPerObject = 10000;
constexpr size_t kMaxParamMembers = 100000;

/// The method name of a request URI ("" when it names none).
std::wstring zRPCMethodNameFromURI(const std::string& uri);
/// JSON form: the percent-escaped JSON after the last "/" into `params`. False for a malformed
/// escape; JSON that does not parse leaves `params` empty and still returns true. With `tooMany`,
/// parameters beyond the caps leave `params` empty and set it to the reason ("" otherwise).
bool zParseParamsJSONRPC(const std::string& uri, zcRPCTree& params, std::wstring* tooMany = nullptr);
/// Plain form: the query after the last "/" as key=value pairs (not decoded; "a.b" nests; a
/// repeated key keeps its last value). More pairs than kMaxParamMembersPerObject leave `params`
/// empty and return the reason; "" otherwise.
std::wstring zParseParamsURI(const std::string& uri, zcRPCTree& params);

/// Plain form handler ("/api/").
class zcServerRequestHandlerMethodMap : public zcServerRequestHandler
{
public:
    explicit zcServerRequestHandlerMethodMap(zcRPCMethodTable* table);
    bool handleRequest(const std::string& uri, zcServerResponse* response) override;

private:
    zcRPCMethodTable* m_pTable;
};

/// JSON form handler ("/jsonrpc/").
class zcServerRequestHandlerJSONRPCMethodMap : public zcServerRequestHandler
{
public:
    explicit zcServerRequestHandlerJSONRPCMethodMap(zcRPCMethodTable* table);
    bool handleRequest(const std::string& uri, zcServerResponse* response) override;

private:
    zcRPCMethodTable* m_pTable;
};

/// Registers the two forms of `table` on `server`: "^/jsonrpc/", "^/jsonrpc$" (JSON form) and
/// "^/api/", "^/api$" (plain form). The table must outlive the server's handlers.
void zAddRPCRoutes(zcServer& server, zcRPCMethodTable* table);
