/*
 * Works on a dictionary held by a server: requests go out as JSON over HTTP, and the document is
 * built from the replies. With a document attached, OpenDatasource connects and logs on, then
 * LoadDictionary builds structure, sections and entry stubs; entry content follows through
 * LoadEntry or LoadAll. DoGetHelper carries these requests and logs on again when the server has
 * lost the session. Three ID sets steer the rest: full entries, stubs and check-outs. Save sends
 * deletions, then new and changed entries in batches, and PollForUpdates merges what others saved
 * without overwriting entries being edited here.
 */
#include "editor/server/clientio.h"

#include <algorithm>
#include <cwctype>
#include <memory>

#include "Shared/http/http.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/server/entrystream.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/mask.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/format.h"
#include "quendle/text/hex.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

const wchar_t* const ZDCLIENT_GUID_TEXT = L"{2AD71214-FFB8-410D-97CB-5430A01D0D35}";
const wchar_t* const ZDCLIENT_TAG = L"zdclient";
const wchar_t* const ZDCLIENT_CAPTION = L"Open document by connecting to zdServer";
// Opened and saved back, multi-user, remembered in the recent list. Not a Save As or export
// target: a served dictionary is written only through its server.
const int ZDCLIENT_FLAGS = IOFLAG_OPEN | IOFLAG_SAVE | IOFLAG_NETWORK | IOFLAG_RECENT;

namespace {

// Shared by all drivers of the process. While it is null, LogOn has only the stored credentials to
// try.
zClientLogonPrompt g_pLogonPrompt = nullptr;
zClientProgress g_pProgress = nullptr;

const wchar_t* const kServerDown = L"Failed to query server status, please check if server is online";
// Compared word for word with the server's ErrorInfo in DoGetHelper. If this text and the server's
// differ, a lost session is not recognised and nothing logs on again.
const wchar_t* const kNotLoggedOn = L"Not logged on";

bool Bool(const zcRPCTree& tree, const std::wstring& key)
{
    // The spelling is matched exactly: "True", "Y" and an empty value count as false.
    const std::wstring v = tree.Get(key);
    return v == L"true" || v == L"1" || v == L"y" || v == L"yes";
}

// Accepts a host as it stands in a URL: a name or IPv4 address, or an IPv6 address in square
// brackets. A slash, an at sign or a colon outside brackets is refused, since it would move the
// borders between host, port and path.
bool ValidHost(const std::wstring& host)
{
    // 253 is the longest a DNS name can be in text form. The empty test also makes front() valid
    // below.
    if (host.empty() || host.size() > 253)
        return false;
    // The size test refuses "[]", whose brackets hold nothing. The dot is allowed for IPv6
    // addresses that end in IPv4 notation.
    if (host.front() == L'[')
        return host.size() > 2 && host.back() == L']' &&
               std::all_of(host.begin() + 1, host.end() - 1, [](wchar_t c) { return iswxdigit(c) || c == L':' || c == L'.'; });
    return std::all_of(host.begin(), host.end(), [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
               c == L'-' || c == L'_';
    });
}

bool ValidPort(const std::wstring& port)
{
    // At most five characters, all digits, keep the number at or below 99999, so std::stoi can
    // neither throw nor overflow. The range test then refuses 0 and, for example, 65536.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
    const int n = std::stoi(port);
    return n >= 1 && n <= 65535;
}

/// The progress display of one batched run, closed when it ends.
class Progress
{
public:
    // Without a display factory, or when it returns null, m_p stays empty and Update answers true,
    // so the run goes on unseen and cannot be cancelled.
    Progress(const std::wstring& title, const std::wstring& text, int max)
        : m_p(g_pProgress ? g_pProgress() : nullptr)
    {
        if (m_p)
            m_p->Init(title, text, max, 0);
    }
    /// False when the user cancelled.
    bool Update(int pos, const std::wstring& text) { return !m_p || !m_p->ShouldUpdate() || m_p->Update(pos, text); }

private:
    std::unique_ptr<zcProgress> m_p;
};

// Takes a snapshot, so callers need not keep an index into a list that may change. A null section
// gives an empty result and null slots are left out. The pointers go stale when an entry is
// deleted.
std::vector<zcEntry*> SectionEntries(zcLanguage* section)
{
    std::vector<zcEntry*> out;
    const int n = section ? section->GetNumEntries() : 0;
    for (int i = 0; i < n; ++i)
        if (zcEntry* e = section->GetEntry(i))
            out.push_back(e);
    return out;
}

}  // namespace

void zSetClientLogonPrompt(zClientLogonPrompt prompt) { g_pLogonPrompt = prompt; }
void zSetClientProgress(zClientProgress progress) { g_pProgress = progress; }

// Returns an empty string for an invalid host or port. The closing slash matters, because the
// transport appends the method name directly: host "srv" and port "8080" end in
// "srv:8080/jsonrpc/", to which Call adds "ServerStatus/".
std::wstring zClientDatasourceURL(const std::wstring& server, const std::wstring& port)
{
    if (!ValidHost(server) || !ValidPort(port))
        return {};
    return L"http://" + server + L":" + port + L"/jsonrpc/";
}

// Undoes zClientDatasourceURL step by step and accepts https as well: "srv:8080/jsonrpc/" behind
// the scheme loses its tail, then splits at the last colon into "srv" and "8080", which must pass
// the same tests as when a URL is built.
bool zIsClientDatasourceURL(const std::wstring& url)
{
    std::wstring rest;
    if (url.rfind(L"http://", 0) == 0)
        rest = url.substr(7);
    else if (url.rfind(L"https://", 0) == 0)
        rest = url.substr(8);
    else
        return false;
    const std::wstring tail = L"/jsonrpc/";
    // At least one character must stand before the tail, which also keeps rest.front() valid
    // below.
    if (rest.size() <= tail.size() || rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    rest.resize(rest.size() - tail.size());
    const size_t colon = rest.rfind(L':');
    // The last colon may belong to a bracketed IPv6 address. In "[::1]" it is at position 2,
    // before the bracket at 4, so there is no port; in "[::1]:80" it is at 5 and separates the
    // port.
    if (colon == std::wstring::npos || (rest.front() == L'[' && colon < rest.find(L']')))
        return false;
    return ValidHost(rest.substr(0, colon)) && ValidPort(rest.substr(colon + 1));
}

// ---- transport

bool zcClientInterfaceHTTP::Call(const std::wstring& method, const zcRPCTree& params, zcRPCTree& reply)
{
    // Method names are the program's own: letters, digits and dots.
    if (method.empty() || !std::all_of(method.begin(), method.end(), [](wchar_t c) { return iswalnum(c) || c == L'.'; }))
        return false;
    // Starts as a failure and counts as success only once zPostURL has stored 0.
    int rc = -1;
    long status = 0;
    const std::string body = zPostURL(zToUTF8(m_sURL + method + L"/"), params.ToJSON(),
                                      {"Content-Type: application/json"}, kMaxReplyBytes, 30, {}, &rc, &status);
    // A transport error, an HTTP status from 400 up and an empty body look the same to the caller,
    // who reports that the server did not answer. Errors that the server puts into its JSON are
    // left to zcClientIO::Call.
    if (rc != 0 || status >= 400 || body.empty())
        return false;
    // Updates share the member name "0": every one is kept.
    zcRPCTree tree;
    if (!tree.FromJSON(body, true))
        return false;
    // Replaced only now, so reply is untouched after a failure.
    reply = std::move(tree);
    return true;
}

// ---- ID assigner

moID zcClientIOIDAssigner::AssignID()
{
    // IDs are fetched from the server in blocks and handed out from the front, which saves a round
    // trip for each new node. A result of 0 means that none could be had; the warning has then
    // been given, and no node may be created with it.
    if (m_IDs.empty()) {
        zcRPCTree params, result;
        params.Put(L"Num", zStressTestsRunning() ? L"20" : L"100");
        std::wstring error;
        if (!m_pIO->DoGetHelper(L"io.AssignIDs", params, result, &error)) {
            m_pIO->Warn(L"No new node ID could be had from the server, so nothing was created: " + error);
            return 0;
        }
        if (const zcRPCTree* ids = result.Find(L"IDs"))
            for (const auto& [name, child] : ids->Children())
                if (const moID id = zStringToID(child.Value()))
                    m_IDs.push_back(id);
        if (m_IDs.empty()) {
            m_pIO->Warn(L"The server handed out no new node ID, so nothing was created.");
            return 0;
        }
    }
    const moID id = m_IDs.front();
    m_IDs.pop_front();
    EnsureAbove(id);
    return id;
}

// Asks the server and takes nothing from the local pool. A failed request gives 0.
moID zcClientIOIDAssigner::RetrieveNextID()
{
    zcRPCTree params, result;
    if (!m_pIO->DoGetHelper(L"io.RetrieveNextID", params, result))
        return 0;
    return zStringToID(result.Get(L"NextID"));
}

// ---- driver

zcClientIO::zcClientIO() = default;
zcClientIO::~zcClientIO() = default;

zcIO* zCreateClientIO()
{
    return new zcClientIO;
}

void zcClientIO::Warn(const std::wstring& text)
{
    if (m_Warn)
        m_Warn(text);
    else
        moLogVisibleWarningStr(text);
}

// New nodes of the document get their IDs from the server, so two clients do not give the same ID
// to different nodes. The assigner keeps a plain pointer to this driver and must not be used once
// the driver is gone.
void zcClientIO::AttachDoc(zcDocument* doc)
{
    zcIO::AttachDoc(doc);
    if (doc)
        doc->ReassignIDAssigner(new zcClientIOIDAssigner(this));
}

// One request without a retry. It succeeds only when the reply has a "result" and no error text;
// otherwise error says why: not connected, no usable answer, the server's own ErrorInfo or a reply
// of unknown shape. LogOn calls it directly, because DoGetHelper could answer a refusal with
// another log-on.
bool zcClientIO::Call(const std::wstring& method, zcRPCTree& params, zcRPCTree& reply, std::wstring& error)
{
    if (!m_pInterface) {
        error = L"Not connected";
        return false;
    }
    // Empty until a log-on succeeds, so the ServerStatus request of OpenDatasource goes out
    // without a session.
    if (!m_sAuthSessionID.empty())
        params.Put(L"authsessionid", m_sAuthSessionID);
    if (!m_pInterface->Call(method, params, reply)) {
        error = kServerDown;
        return false;
    }
    error = reply.Get(L"error.ErrorInfo");
    if (!error.empty())
        return false;
    if (!reply.Find(L"result")) {
        error = L"The server's reply was not understood";
        return false;
    }
    return true;
}

// Sends a request and repeats it once after a new log-on if the server does not know the session.
// result is written on success only, and a failure is logged even when the caller passes no error
// string.
bool zcClientIO::DoGetHelper(const std::wstring& method, zcRPCTree& params, zcRPCTree& result, std::wstring* error)
{
    std::wstring why;
    zcRPCTree reply;
    bool ok = Call(method, params, reply, why);
    // The flag stops recursion: LogOnAgain sends its check-out requests through this method, and a
    // refusal there must not start another log-on. If the log-on fails, the first error stands.
    if (!ok && why == kNotLoggedOn && !m_bLoggingOnAgain && LogOnAgain()) {
        reply.Clear();
        ok = Call(method, params, reply, why);
    }
    if (!ok) {
        moLog(L"Client: %ls failed: %ls", method.c_str(), why.c_str());
        if (error)
            *error = why;
        return false;
    }
    const zcRPCTree* r = reply.Find(L"result");
    zcRPCTree copy = r ? *r : zcRPCTree();
    result = std::move(copy);
    return true;
}

// Returns 1 when logged on or when an optional log-on was declined, 0 when the user cancelled a
// required one, and -1 on failure. Stored credentials are tried first without asking. Once refused
// they are cleared and the prompt takes over, round after round, until a log-on succeeds, the user
// cancels or the request itself fails.
int zcClientIO::LogOn(bool required)
{
    std::wstring name = GetAuthUser(), password = GetAuthPassword();
    bool held = !name.empty();
    // Overwrites the characters first, since clear() alone would leave them in the string's
    // memory. Each way out of the loop and each new round passes through here; the name is kept
    // for the next prompt.
    auto wipe = [&] { std::fill(password.begin(), password.end(), L'\0'); password.clear(); };
    for (;;) {
        if (!held && (!g_pLogonPrompt || !g_pLogonPrompt(name, password))) {
            wipe();
            if (!required)
                return 1;
            if (!g_pLogonPrompt)
                AddLoadErrorW(L"The server requires a log-on");
            return g_pLogonPrompt ? 0 : -1;
        }
        held = false;
        // The wait doubles with each refused attempt: 500 ms after the first, 1000 after the
        // second, 8000 after the fifth. After the sixth, 500 << 5 = 16000 is cut to 8000. Capping
        // the shift at 5 keeps higher counts from overflowing.
        if (m_nFailedLogOns > 0 && m_Sleeper)
            m_Sleeper(std::chrono::milliseconds(std::min<long>(8000, 500L << std::min(m_nFailedLogOns - 1, 5u))));
        zcRPCTree params;
        params.Put(L"username", name);
        params.Put(L"password", password);
        std::wstring error;
        m_sAuthSessionID.clear();  // no session travels with a log-on
        zcRPCTree reply;
        const bool ok = Call(L"Auth", params, reply, error);
        params.Clear();
        // The request itself failed, so another password would not help and the loop ends. A
        // refused name or password is handled further down.
        if (!ok) {
            wipe();
            moLog("Error attempting Auth() to valid-server");
            AddLoadErrorW((L"Log-on failed: " + error).c_str());
            return -1;
        }
        const zcRPCTree* r = reply.Find(L"result");
        if (r && r->Get(L"authresult") == L"success" && !r->Get(L"authsessionid").empty()) {
            m_sAuthSessionID = r->Get(L"authsessionid");
            m_nAuthUserID = zStringToID(r->Get(L"AuthUserID"));
            m_nFailedLogOns = 0;
            SetAuthCredentials(name, password);  // for logging on again to a restarted server
            wipe();
            return 1;
        }
        wipe();
        ++m_nFailedLogOns;
        // The refused pair must go, or the next LogOn would offer it again before asking.
        ClearAuthCredentials();
        if (!g_pLogonPrompt) {
            AddLoadErrorW(L"Log-on failed: wrong user name or password");
            return -1;
        }
    }
}

// Restores the session and then the check-outs. The log-on is asked for as a required one, so a
// result of 1 means a real session. Returns true even when some check-outs are lost: their entries
// leave m_CheckedOut and the user is warned.
bool zcClientIO::LogOnAgain()
{
    m_bLoggingOnAgain = true;
    moLog("Client: the server does not know this session; logging on again");
    const int rc = LogOn(true);
    m_bLoggingOnAgain = false;
    if (rc <= 0)
        return false;
    // The check-outs were the old server's: take them again.
    std::vector<moID> held(m_CheckedOut.begin(), m_CheckedOut.end());
    // Set again for the loop, whose requests run through DoGetHelper. The loop walks a copy,
    // because refused IDs are erased from m_CheckedOut on the way.
    m_bLoggingOnAgain = true;
    for (moID id : held) {
        zcRPCTree params, result;
        params.Put(L"ID", std::to_wstring(id));
        if (DoGetHelper(L"io.RequestCheckout", params, result) && Bool(result, L"Succeeded"))
            continue;
        m_CheckedOut.erase(id);
        zcEntry* entry = m_pDoc ? zFindSectionEntry(m_pDoc, id) : nullptr;
        Warn(zStrFormat(L"The entry \"%ls\" is now checked out by another user. Your changes to it are kept here, but "
                        L"they cannot be saved until that user has saved it.",
                        entry ? entry->GetLemmaSignL().c_str() : std::to_wstring(id).c_str()));
    }
    m_bLoggingOnAgain = false;
    return true;
}

// Returns 1 when the document can be loaded, 0 when the user cancelled the log-on, and -1 on
// failure, with a load error added. The old session ID is dropped first, so that it does not
// travel with the status request.
int zcClientIO::OpenDatasource(const std::wstring& datasource)
{
    m_sAuthSessionID.clear();
    m_nAuthUserID = 0;
    if (!zIsClientDatasourceURL(datasource)) {
        AddLoadErrorW((L"Not a server address: " + datasource).c_str());
        return -1;
    }
    m_sURL = datasource;
    if (!m_pInterface)
        m_pInterface = std::make_unique<zcClientInterfaceHTTP>(m_sURL);
    if (!zIsCURLInitialized() && !CURLInit())
        moLog(">>> zCURLInit failed");
    moLog("Call remote ServerStatus");
    zcRPCTree params, status;
    std::wstring error;
    if (!DoGetHelper(L"ServerStatus", params, status, &error)) {
        AddLoadErrorW(error.c_str());
        return -1;
    }
    if (zStringToInt(status.Get(L"databases")) == 0) {
        AddLoadErrorW(L"Server returned no documents open being served, please check the server is correctly "
                      L"configured and has a document open");
        return -1;
    }
    m_sDocType = status.Get(L"doctype");
    m_sAuthRequired = status.Get(L"authrequired");
    // With other values the document opens without a log-on. m_nAuthUserID then stays 0, and
    // LoadDictionary logs no user on.
    if (m_sAuthRequired != L"required" && m_sAuthRequired != L"optional")
        return 1;
    const int rc = LogOn(m_sAuthRequired == L"required");
    return rc;
}

// Callers hold the document's write lock, since the entry's content is replaced. On unreadable
// data the entry is marked as a stub, so the next LoadEntry asks the server again.
bool zcClientIO::ReadEntryInto(zcEntry* entry, const std::wstring& hex)
{
    std::vector<uint8_t> bytes;
    std::wstring error;
    if (!zEntryBytesFromHex(hex, bytes) || bytes.empty() || !zReplaceEntryFromStream(m_pDoc, entry, bytes, error)) {
        moLog(L"Client: entry %u could not be read: %ls", entry->GetID(), error.c_str());
        MarkAsStubOnly(entry);
        return false;
    }
    // Content from the server is not a local edit, and Save sends whatever is flagged as changed.
    entry->ClearEditedFlags();
    MarkAsFullyLoadedIntoMemory(entry);
    return true;
}

// Builds the document in the order in which its parts depend on each other: the structure
// definition before any element, sort methods before the sections that name them by index, users
// before the local log-on, entry stubs last. Returns 0 on success and -1 on failure.
int zcClientIO::LoadDictionary(int&, std::wstring&)
{
    if (!m_pDoc)
        return -1;
    zcRPCTree params, data;
    std::wstring error;
    if (!DoGetHelper(L"io.GetDocumentConstructionData", params, data, &error)) {
        AddLoadErrorW(error.c_str());
        return -1;
    }
    m_pDoc->CreateDoc(m_sDocType.empty() ? std::wstring(L"Zedra") : m_sDocType);
    std::vector<uint8_t> bytes;
    // Decodes one field into the shared buffer and overwrites the one before, so a field must be
    // read before the next decode. False means damaged hex; true with an empty buffer means there
    // was no data for the field.
    auto decode = [&](const std::wstring& key) {
        bytes.clear();
        return zHexToBin(std::wstring_view(data.Get(key)), bytes);
    };
    if (!decode(L"DTD") || bytes.empty()) {
        AddLoadErrorW(L"The server sent no readable structure definition");
        return -1;
    }
    {
        zcMemoryInStream in(bytes);
        int version = 0;
        bool flag = true;
        std::vector<std::wstring> errors;
        // The header has to come first, as it fills in the version and the flag that the second
        // call takes.
        if (Load_DTDAndStylesHeader(m_pDoc, in, version, flag) < 0 ||
            Load_DTDAndStyles(in, m_pDoc, version, flag, &errors) < 0) {
            AddLoadErrorW(L"The server's structure definition could not be read");
            return -1;
        }
    }
    if (!decode(L"SortMethods")) {
        AddLoadErrorW(L"The server's sort methods are damaged");
        return -1;
    }
    // Sort methods that decode but cannot be read are reported without ending the load.
    if (!bytes.empty()) {
        zcMemoryInStream in(bytes);
        if (!ReadSortOrdersFromStream(m_pDoc, &in))
            AddLoadErrorW(L"The server's sort methods could not be read");
    }
    // Until SetDictionary takes it over, this node belongs to no document tree, so each error path
    // has to delete it.
    zcNode* rootNode = m_pDoc->AllocateElementByID(ELEMID_DICTIONARY, false, true);
    if (!rootNode || !rootNode->IsClass(NODE_DICTIONARY)) {
        if (rootNode)
            m_pDoc->DeleteTreeFromMem(rootNode);
        AddLoadErrorW(L"The server's structure has no dictionary element");
        return -1;
    }
    auto* dict = static_cast<zcDictionary*>(rootNode);
    dict->SetID(zStringToID(data.Get(L"RootNodeID", L"1")));
    if (!decode(L"RootNodeData")) {
        m_pDoc->DeleteTreeFromMem(dict);
        AddLoadErrorW(L"The server's dictionary node is damaged");
        return -1;
    }
    if (!bytes.empty()) {
        zcMemoryInStream in(bytes);
        if (!TestCached_ReadNodeFromStream(m_pDoc, &in, dict)) {
            m_pDoc->DeleteTreeFromMem(dict);
            AddLoadErrorW(L"The server's dictionary node could not be read");
            return -1;
        }
    }
    m_pDoc->SetDictionary(dict);
    const int sections = zStringToInt(data.Get(L"NumSections"));
    // Keeps a nonsensical count from driving the loops below. Zero sections are accepted.
    if (sections < 0 || sections > 1000) {
        AddLoadErrorW(L"The server's section count is not acceptable");
        return -1;
    }
    for (int k = 0; k < sections; ++k) {
        const std::wstring key = L"Section" + std::to_wstring(k);
        moLog("Client:LoadSection:%d/%d", k + 1, sections);
        zcNode* section = m_pDoc->AllocateElementByID(ELEMID_SECTION, false, true);
        if (!section) {
            AddLoadErrorW(L"The server's structure has no section element");
            return -1;
        }
        section->SetID(zStringToID(data.Get(key + L"ID")));
        if (!decode(key + L"Data")) {
            m_pDoc->DeleteTreeFromMem(section);
            AddLoadErrorW(L"A section of the server is damaged");
            return -1;
        }
        if (!bytes.empty()) {
            zcMemoryInStream in(bytes);
            if (!TestCached_ReadNodeFromStream(m_pDoc, &in, section)) {
                m_pDoc->DeleteTreeFromMem(section);
                AddLoadErrorW(L"A section of the server could not be read");
                return -1;
            }
        }
        dict->AddChildLast(section);
        // The parent pointer shows whether AddChildLast took the section. Once it is in the tree,
        // it must no longer be deleted here.
        if (section->GetParent() != dict) {
            m_pDoc->DeleteTreeFromMem(section);
            AddLoadErrorW(L"A section of the server does not fit its structure");
            return -1;
        }
        // A missing index becomes -1 and leaves the section's sort method as it is. So does an
        // index beyond the methods read above.
        const int sort = zStringToInt(data.Get(key + L"SortMethodIndex", L"-1"));
        if (sort >= 0 && static_cast<unsigned>(sort) < m_pDoc->GetNumSortMethods() && section->IsClass(NODE_SECTION))
            static_cast<zcLanguage*>(section)->SetSortMethod(m_pDoc->GetSortMethod(static_cast<unsigned>(sort)));
    }
    moLog("LoadDictionary:Users");
    if (decode(L"Users") && !bytes.empty() && m_pDoc->GetUserManager()) {
        zcMemoryInStream in(bytes);
        if (!m_pDoc->GetUserManager()->ReadBlock_Users(in, static_cast<unsigned>(bytes.size())))
            AddLoadErrorW(L"The server's user accounts could not be read");
    }
    moLog("LoadDictionary:Masks");
    if (decode(L"Masks") && !bytes.empty()) {
        zcMemoryInStream in(bytes);
        if (!ReadBlock_Masks(in, static_cast<unsigned>(bytes.size()), m_pDoc))
            AddLoadErrorW(L"The server's masks could not be read");
    }
    // The server has already checked the password, so the user is only looked up by ID and set as
    // logged on.
    if (zcUserManager* users = m_pDoc->GetUserManager(); users && m_nAuthUserID) {
        if (zcUser* user = users->FindUserByID(m_nAuthUserID))
            users->ForceLogon(user);
        else
            Warn(zStrFormat(L"ERROR: Auth'd as user, but no such userID exists in usermanager (%u)", m_nAuthUserID));
    }
    zcRPCTree lists;
    if (!DoGetHelper(L"io.EntryLists", params, lists, &error)) {
        AddLoadErrorW((L"The entry lists could not be read: " + error).c_str());
        return -1;
    }
    for (int k = 0; k < sections; ++k) {
        // The first section has no number in its key: "entries" for the first, "entries1" for the
        // second, "entries2" for the third.
        const std::wstring suffix = k == 0 ? std::wstring() : std::to_wstring(k);
        const zcRPCTree* list = lists.Find(L"entries" + suffix);
        // Servers of earlier versions send no homonym numbers: the entries get theirs when read.
        const zcRPCTree* homonyms = lists.Find(L"homonyms" + suffix);
        zcLanguage* section = m_pDoc->GetSection(static_cast<unsigned>(k));
        if (!list || !section) {
            AddLoadErrorW(zStrFormat(L"The server sent no entry list for section %d", k + 1).c_str());
            return -1;
        }
        for (const auto& [idText, label] : list->Children()) {
            const moID id = zStringToID(idText);
            // An ID that is 0 or already in the document is skipped, so a repeated line creates no
            // second entry.
            if (id == 0 || m_pDoc->FindNodeByID(id))
                continue;
            zcNode* node = m_pDoc->AllocateElementByID(ELEMID_ENTRY, false, true);
            if (!node || !node->IsClass(NODE_ENTRY)) {
                if (node)
                    m_pDoc->DeleteTreeFromMem(node);
                AddLoadErrorW(L"The server's structure has no entry element");
                return -1;
            }
            auto* entry = static_cast<zcEntry*>(node);
            entry->SetID(id);
            // The label from the list is the stub's headword until LoadEntry or LoadAll brings the
            // content.
            entry->SetLemmaSign(label.Value().c_str());
            if (homonyms)
                if (const int number = zStringToInt(homonyms->Get(idText)); number > 0)
                    entry->SetHomNum(number);
            section->AddChildLast(entry);
            // Unlike a refused section, a refused entry is dropped without failing the load.
            if (entry->GetParent() != section) {
                m_pDoc->DeleteTreeFromMem(entry);
                continue;
            }
            MarkAsStubOnly(entry);
        }
    }
    return 0;
}

// An ID in neither set, such as a section's, counts as loaded. Only known stubs do not.
bool zcClientIO::IsNodeLoaded(uint32_t nodeID)
{
    return m_StubOnly.count(nodeID) == 0;
}

// Together with MarkAsStubOnly this keeps an ID in at most one of the two sets. Both must change
// together, because LoadEntry looks at one set and IsNodeLoaded at the other.
void zcClientIO::MarkAsFullyLoadedIntoMemory(zcNode* node)
{
    if (!node)
        return;
    m_FullyLoaded.insert(node->GetID());
    m_StubOnly.erase(node->GetID());
}

void zcClientIO::MarkAsStubOnly(zcNode* node)
{
    if (!node)
        return;
    m_StubOnly.insert(node->GetID());
    m_FullyLoaded.erase(node->GetID());
}

bool zcClientIO::LoadEntry(zcNode* node, bool& invalidated, bool)
{
    invalidated = false;
    if (!node || !node->IsClass(NODE_ENTRY))
        return false;
    auto* entry = static_cast<zcEntry*>(node);
    // A new entry exists only here, so there is nothing to fetch for it.
    if (entry->IsNew() || m_FullyLoaded.count(entry->GetID()))
        return true;
    zcRPCTree params, result;
    params.Put(L"entryid", std::to_wstring(entry->GetID()));
    std::wstring error;
    if (!DoGetHelper(L"io.LoadEntry", params, result, &error)) {
        Warn(L"Failed to load entry: " + error);
        return false;
    }
    // Locked only after the reply has arrived, so readers do not wait for the network.
    zcReadersWriterWriteLock lock(m_pDoc->GetLock());
    return ReadEntryInto(entry, result.Get(L"entry"));
}

// Fetches what is not yet loaded in all sections, whichever one the caller names. The work is cut
// into batches of at most kLoadBatch entries, so the user can cancel between two of them. Returns
// false on a cancel or a failed request; batches read before that stay loaded.
bool zcClientIO::LoadAll(zcLanguage*, bool, zcNode*, bool& cancelled, bool& invalidated)
{
    cancelled = false;
    invalidated = false;
    if (!m_pDoc)
        return false;
    std::vector<std::vector<zcEntry*>> batches;
    const int sections = m_pDoc->GetNumSections();
    for (int k = 0; k < sections; ++k)
        for (zcEntry* entry : SectionEntries(m_pDoc->GetSection(static_cast<unsigned>(k))))
            if (!entry->IsNew() && !m_FullyLoaded.count(entry->GetID())) {
                if (batches.empty() || batches.back().size() >= kLoadBatch)
                    batches.emplace_back();
                batches.back().push_back(entry);
            }
    if (batches.empty())
        return true;
    const int total = static_cast<int>(batches.size());
    Progress progress(L"Loading entries", L"Load batch", total);
    for (int j = 0; j < total; ++j) {
        moLog("Batch %d/%d", j + 1, total);
        if (!progress.Update(j, zStrFormat(L"Load batch %d/%d", j + 1, total))) {
            cancelled = true;
            return false;
        }
        zcRPCTree params, result, ids;
        std::map<moID, zcEntry*> wanted;
        for (zcEntry* entry : batches[static_cast<size_t>(j)]) {
            ids.Add(L"", std::to_wstring(entry->GetID()));
            wanted[entry->GetID()] = entry;
        }
        params.PutMember(L"entries", std::move(ids));
        std::wstring error;
        if (!DoGetHelper(L"io.LoadEntries", params, result, &error)) {
            Warn(L"Failed to load entries: " + error);
            return false;
        }
        const zcRPCTree* entries = result.Find(L"entries");
        if (!entries)
            continue;
        // Held for one batch and released at the end of the pass, so the next request runs without
        // it.
        zcReadersWriterWriteLock lock(m_pDoc->GetLock());
        for (const auto& [idText, hex] : entries->Children()) {
            auto it = wanted.find(zStringToID(idText));
            // The pointer is compared as well as the ID, because the entries were collected before
            // the requests ran.
            if (it == wanted.end() || zFindSectionEntry(m_pDoc, it->first) != it->second)
                continue;  // not asked for, or gone meanwhile
            // An entry that cannot be read becomes a stub and does not stop the run.
            ReadEntryInto(it->second, hex.Value());
        }
    }
    return true;
}

void zcClientIO::GetIOStatusInfo(std::map<std::wstring, std::wstring>& info)
{
    info[L"numloaded"] = std::to_wstring(m_FullyLoaded.size());
    info[L"numcheckouts"] = std::to_wstring(m_CheckedOut.size());
}

// ---- check-out

void zcClientIO::GetCheckoutStatus(zcNode* node, zcCheckout* checkout)
{
    if (!checkout)
        return;
    // Set first, so that early returns and failed requests leave "not checked out" as the answer.
    checkout->state = CHECKOUT_NONE;
    zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
    if (!entry)
        return;
    // Answered without the server: a new entry has not been saved there yet, and the IDs in
    // m_CheckedOut were granted to this client.
    if (entry->IsNew() || m_CheckedOut.count(entry->GetID())) {
        checkout->state = CHECKOUT_CHECKEDOUTSELF;
        checkout->userID = m_nAuthUserID;
        return;
    }
    zcRPCTree params, result;
    params.Put(L"ID", std::to_wstring(entry->GetID()));
    std::wstring error;
    if (!DoGetHelper(L"io.GetCheckoutStatus", params, result, &error)) {
        Warn(L"Failed to GetCheckoutStatus: " + error);
        return;
    }
    if (!Bool(result, L"Succeeded"))
        return;
    checkout->state = zStringToInt(result.Get(L"Status"));
    checkout->userID = zStringToID(result.Get(L"UserID"));
}

bool zcClientIO::RequestCheckout(zcNode* node, zcCheckout* checkout, zeChangedStatus*)
{
    zcCheckout local;
    // A local object takes the results when the caller passes null, so the code below needs no
    // further tests.
    zcCheckout& c = checkout ? *checkout : local;
    c.state = CHECKOUT_NONE;
    zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
    if (!entry)
        return false;
    if (entry->IsNew() || m_CheckedOut.count(entry->GetID())) {
        c.state = CHECKOUT_CHECKEDOUTSELF;
        c.userID = m_nAuthUserID;
        return true;
    }
    zcRPCTree params, result;
    params.Put(L"ID", std::to_wstring(entry->GetID()));
    std::wstring error;
    if (!DoGetHelper(L"io.RequestCheckout", params, result, &error)) {
        Warn(L"Failed to check out entry: " + error);
        return false;
    }
    c.userID = zStringToID(result.Get(L"UserID"));
    // After a refusal c holds the status and the user ID that the server sent, so the caller can
    // tell why.
    if (!Bool(result, L"Succeeded")) {
        c.state = zStringToInt(result.Get(L"Status"));
        return false;
    }
    c.state = zStringToInt(result.Get(L"Status"));
    // The entry is edited from the server's latest version: what others saved before the grant
    // is taken over first (nobody saves it after the grant), then a stub is loaded.
    const moID id = entry->GetID();
    PollForUpdates();
    // The poll may have deleted the entry, so the old pointer must not be used again before this
    // lookup by ID.
    entry = zFindSectionEntry(m_pDoc, id);
    if (!entry)
        return false;  // deleted by another user meanwhile
    // Recorded only after the poll. ApplyUpdate keeps the local version of an ID in this set, so
    // an earlier insert would shut out the last version that others saved.
    m_CheckedOut.insert(id);
    bool invalidated = false;
    if (!m_FullyLoaded.count(id))
        LoadEntry(entry, invalidated);
    return true;
}

// ---- saving

int zcClientIO::SaveDeletions()
{
    // Walks a copy, so changes to the document's own list do not disturb the loop. Returns 1 when
    // all deletions are done or there were none, and -1 on a cancel or at the first failure.
    const std::vector<zcNode*> deleted = m_pDoc->m_apDeleted;
    if (deleted.empty())
        return 1;
    const int count = static_cast<int>(deleted.size());
    Progress progress(L"Saving", zStrFormat(L"0/%d", count), count);
    for (int i = 0; i < count; ++i) {
        if (!progress.Update(i, zStrFormat(L"Saving node deletion: %d/%d", i + 1, count)))
            return -1;
        const moID id = deleted[static_cast<size_t>(i)]->GetID();
        zcRPCTree params, result;
        params.Put(L"DeletedNodeID", std::to_wstring(id));
        moLog("Call io.SaveDeleted");
        std::wstring error;
        if (!DoGetHelper(L"io.SaveDeleted", params, result, &error)) {
            AddSaveErrorW((L"io.SaveDeleted: " + error).c_str(), id);
            return -1;
        }
        // An entry the server no longer has (never saved, or deleted by someone else) is gone.
        const std::wstring why = result.Get(L"ErrorInfo");
        // Counting that answer as success also lets a save be repeated after it broke off halfway,
        // when some deletions had already reached the server.
        if (!Bool(result, L"Saved") && why != L"The entry is not in the document") {
            AddSaveErrorW((L"The deletion was refused: " + why).c_str(), id);
            return -1;
        }
        moLog("Success in SaveDeleted %u", static_cast<unsigned>(id));
        // The ID leaves all three sets. Otherwise the status counts would still include it, and
        // LogOnAgain would try to check it out.
        m_FullyLoaded.erase(id);
        m_StubOnly.erase(id);
        m_CheckedOut.erase(id);
    }
    return 1;
}

// Returns 1 when everything was saved and -1 otherwise. A refused entry does not stop the rest,
// while a failed request ends the save at once. Entries that were not confirmed keep their flags
// and go out with the next save.
int zcClientIO::Save(std::vector<zcEntry*>&)
{
    if (!m_pDoc)
        return -1;
    if (SaveDeletions() < 0)
        return -1;
    struct Item
    {
        zcEntry* entry;
        int section;
    };
    std::vector<Item> added, changed;
    const int sections = m_pDoc->GetNumSections();
    for (int k = 0; k < sections; ++k)
        for (zcEntry* entry : SectionEntries(m_pDoc->GetSection(static_cast<unsigned>(k)))) {
            // New is tested first, so an entry that is both new and changed is sent once, as new.
            if (entry->IsNew())
                added.push_back({entry, k});
            else if (entry->HasChanged())
                changed.push_back({entry, k});
        }
    moLog("New:%d,Changed:%d", static_cast<int>(added.size()), static_cast<int>(changed.size()));
    bool failed = false;
    size_t nextNew = 0, nextChanged = 0;
    // Each pass sends up to kSaveBatch new and up to kSaveBatch changed entries in one request.
    // build moves its position on even past an entry that could not be written, so the loop comes
    // to an end.
    while (nextNew < added.size() || nextChanged < changed.size()) {
        // Keyed by ID and kind, the two values by which the server's answer names an entry.
        std::map<std::pair<moID, bool>, zcEntry*> batch;
        auto build = [&](const std::vector<Item>& from, size_t& next, bool isNew, zcRPCTree& list) {
            for (size_t n = 0; n < kSaveBatch && next < from.size(); ++n, ++next) {
                const Item& item = from[next];
                const std::string hex = zNodeToHex(m_pDoc, item.entry, true);
                if (hex.empty()) {
                    moLogError("TestCached_WriteNodeToStream failed");
                    AddSaveErrorW(L"The entry could not be written", item.entry->GetID());
                    failed = true;
                    continue;
                }
                zcRPCTree one;
                one.Put(L"NodeData", zFromUTF8(hex));
                one.Put(L"NodeID", std::to_wstring(item.entry->GetID()));
                one.Put(L"NodeSection", std::to_wstring(item.section));
                list.Add(L"", L"") = std::move(one);
                batch[{item.entry->GetID(), isNew}] = item.entry;
            }
        };
        zcRPCTree params, result, newList, changedList;
        build(added, nextNew, true, newList);
        build(changed, nextChanged, false, changedList);
        if (newList.Empty())
            params.Put(L"New", L"");
        else
            params.PutMember(L"New", std::move(newList));
        if (changedList.Empty())
            params.Put(L"Changed", L"");
        else
            params.PutMember(L"Changed", std::move(changedList));
        // No entry of this pass could be written. Later ones are still tried.
        if (batch.empty())
            continue;
        std::wstring error;
        if (!DoGetHelper(L"io.SaveEntries", params, result, &error)) {
            AddSaveErrorW((L"io.SaveEntries: " + error).c_str());
            return -1;
        }
        // The items are still read after this error, because the server confirms each entry
        // separately.
        if (!Bool(result, L"DocumentSaved")) {
            AddSaveErrorW(L"The server could not save its document");
            failed = true;
        }
        size_t saved = 0;
        if (const zcRPCTree* items = result.Find(L"Items"))
            for (const auto& [name, item] : items->Children()) {
                auto it = batch.find({zStringToID(item.Get(L"NodeID")), Bool(item, L"New")});
                if (it == batch.end())
                    continue;
                zcEntry* entry = it->second;
                if (!Bool(item, L"Saved")) {
                    AddSaveErrorW(item.Get(L"ErrorInfo").c_str(), entry->GetID());
                    failed = true;
                    continue;
                }
                ++saved;
                // Cleared only after the server's confirmation, so a refused entry is still
                // flagged for the next save.
                entry->ClearEditedFlags();
                // The kind comes from the key, since the entry's own flags have just been cleared.
                // Saving a changed entry ends its check-out here, so the next edit has to request
                // it again.
                if (!it->first.second)
                    m_CheckedOut.erase(entry->GetID());
                MarkAsFullyLoadedIntoMemory(entry);
            }
        // An entry that the reply does not mention counts as failed too.
        if (saved != batch.size())
            failed = true;
        moLog("Success in saving batch (saved=%d of %d)", static_cast<int>(saved), static_cast<int>(batch.size()));
    }
    return failed ? -1 : 1;
}

// ---- updates from other clients

bool zcClientIO::ApplyUpdate(const zcRPCTree& item)
{
    // The method returns false only when the target section cannot be had, which ends the poll.
    // Updates that are unreadable or concern unknown entries are reported and passed over with
    // true.
    if (item.Empty())
        return true;
    const std::wstring command = item.Get(L"Command");
    moLog(L"io.PollForUpdates:Command=%ls", command.c_str());
    // Held until the return, so the lookups, the changes and the events below all happen under it.
    zcReadersWriterWriteLock lock(m_pDoc->GetLock());
    if (command == L"NodeDeleted") {
        const moID id = zStringToID(item.Get(L"DeletedNodeID"));
        zcEntry* entry = zFindSectionEntry(m_pDoc, id);
        if (!entry) {
            moLog("io.PollForUpdates: deleted entry %u is not here", static_cast<unsigned>(id));
            return true;
        }
        // Each of the three conditions means that the user's own work may be at stake, so the
        // entry is not removed.
        if (entry->IsNew() || entry->HasChanged() || m_CheckedOut.count(id)) {
            // Kept with its edits: saved again, it comes back as a new entry of the same ID.
            m_CheckedOut.erase(id);
            entry->SetNew(true, false);
            Warn(zStrFormat(L"Another user deleted the entry \"%ls\". Your version is kept and will be saved as a new "
                            L"entry.",
                            entry->GetLemmaSignL().c_str()));
            return true;
        }
        // Triggered while the entry still exists, so that listeners can let go of it.
        Evt_EntryPreDelete.Trigger(nullptr, entry);
        m_pDoc->DeleteTreeFromDoc(entry);
        // Deleted by the server already: not one of this document's deletions to save.
        m_pDoc->ForgetDeleted(entry);
        // Freed last, after the tree and the list of deletions have both let go of it.
        m_pDoc->DeleteTreeFromMem(entry);
        m_FullyLoaded.erase(id);
        m_StubOnly.erase(id);
        return true;
    }
    const bool isNew = Bool(item, L"New");
    const moID id = zStringToID(item.Get(L"NodeID"));
    int sectionIndex = zStringToInt(item.Get(L"NodeSection"));
    std::vector<uint8_t> bytes;
    if (id == 0 || !zEntryBytesFromHex(item.Get(L"NodeData"), bytes) || bytes.empty()) {
        Warn(L"Warning/Error: Invalid entry data received while trying to load an entry recently saved in by another "
             L"user.");
        return true;
    }
    // An index out of range falls back to the first section, so the entry is still taken in.
    if (sectionIndex < 0 || sectionIndex >= m_pDoc->GetNumSections()) {
        moLog("ERROR:SaveEntry:Invalid section index %d", sectionIndex);
        sectionIndex = 0;
    }
    zcLanguage* section = m_pDoc->GetSection(static_cast<unsigned>(sectionIndex));
    if (!section)
        return false;
    zcEntry* entry = zFindSectionEntry(m_pDoc, id);
    std::wstring error;
    if (!entry) {
        if (!isNew) {
            moLog("ERROR: !bNewEntry but pNode==NULL: Request from another client to save entry but entry no longer exists here");
            return true;
        }
        entry = zEntryFromStream(m_pDoc, id, bytes, error);
        // A negative result means that the section did not take the entry, which then has to be
        // freed here.
        if (!entry || section->InsertEntry(entry) < 0) {
            if (entry)
                m_pDoc->DeleteTreeFromMem(entry);
            moLog(L"Client: a new entry from another user could not be read: %ls", error.c_str());
            return true;
        }
        MarkAsFullyLoadedIntoMemory(entry);
        m_pDoc->MarkReferencesStale();
        Evt_LemmaInserted.Trigger(nullptr, entry);
        return true;
    }
    // The same test as for deletions: a version from elsewhere does not replace local work.
    if (entry->IsNew() || entry->HasChanged() || m_CheckedOut.count(id)) {
        Warn(zStrFormat(L"Another user saved the entry \"%ls\", which you are editing. Your version is kept; it was "
                        L"not replaced by theirs.",
                        entry->GetLemmaSignL().c_str()));
        return true;
    }
    if (zReplaceEntryFromStream(m_pDoc, entry, bytes, error)) {
        entry->ClearEditedFlags();
        MarkAsFullyLoadedIntoMemory(entry);
        Evt_EntryChanged.Trigger(nullptr, entry);
    } else {
        moLog(L"Client: an entry saved by another user could not be read: %ls", error.c_str());
        MarkAsStubOnly(entry);  // read again from the server when next needed
    }
    return true;
}

bool zcClientIO::PollForUpdates()
{
    if (!m_pDoc || !m_pInterface)
        return false;
    zcRPCTree params, result;
    std::wstring error;
    if (!DoGetHelper(L"io.PollForUpdates", params, result, &error)) {
        // The pause doubles with each failure in a row: 2 s after the first, 4 after the second,
        // 32 after the fifth. From the sixth on, 2 << 5 = 64 is cut to 60. Only the first failure
        // of a row warns the user.
        ++m_nPollFailures;
        const long wait = std::min<long>(60, 2L << std::min(m_nPollFailures - 1, 5u));
        m_NextPoll = Now() + std::chrono::seconds(wait);
        if (!m_bPollWarned) {
            m_bPollWarned = true;
            Warn(L"Failed to poll for updates, please check if server is online (" + error +
                 L"). Polling goes on quietly until the server answers again.");
        }
        return false;
    }
    m_nPollFailures = 0;
    m_bPollWarned = false;
    // Set before the updates are applied, so an early return below still leaves the next poll due
    // in a second.
    m_NextPoll = Now() + std::chrono::seconds(1);
    const zcRPCTree* updates = result.Find(L"Updates");
    if (!updates)
        return true;
    for (const auto& [stamp, text] : updates->Children()) {
        zcRPCTree update;
        // The value is itself a JSON text and is parsed once more. Its members are the single
        // items for ApplyUpdate.
        if (!update.FromJSON(zToUTF8(text.Value())))
            return false;
        for (const auto& [key, item] : update.Children())
            if (!ApplyUpdate(item))
                return false;
    }
    return true;
}

bool zcClientIO::ProcessUserIdle(const zcDateTime&, zcNode*)
{
    // Only idle calls keep to m_NextPoll; RequestCheckout polls at once, whatever the pause. A
    // poll that is not yet due counts as success.
    if (Now() < m_NextPoll)
        return true;
    return PollForUpdates();
}
