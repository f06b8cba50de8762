// The program's server over real loopback HTTP on the sample dictionary: the two request forms
// and their error replies, log-on and sessions (expiry with an injected clock, the wait after a
// failed log-on), the session check walking every registered method, the reading methods, the
// linked-mode token, concurrent clients beside a writer, and what the server log must not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <unistd.h>

#include "Shared/editing/structure.h"
#include "Shared/http/http.h"
#include "Shared/options/options.h"
#include "editor/server/rpctree.h"
#include "editor/server/serverlog.h"
#include "editor/server/serverpages.h"
#include "editor/server/serverrpc.h"
#include "editor/server/serverstart.h"
#include "editor/server/zedraserver.h"
#include "editor/structure/lists.h"
#include "quendle/base/log.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/server/httpserver.h"
#include "quendle/storage/nodestream.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/escape.h"
#include "quendle/text/hex.h"
#include "quendle/text/utf.h"

namespace {

// A private copy of the sample: the file driver holds the file it opened, and the tests of this
// program run side by side.
std::unique_ptr<zcDocument> LoadSample()
{
    const std::filesystem::path copy = std::filesystem::temp_directory_path() /
        ("zd_server_test_" + std::to_string(::getpid()) + ".zddict");
    std::error_code ec;
    // With the error code a failed copy gives null instead of an exception, and the fixture's
    // SetUp reports it.
    std::filesystem::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return nullptr;
    auto doc = std::make_unique<zcDocument>();
    zcZedraFile io;
    io.AttachDoc(doc.get());
    if (io.OpenDatasource(zFromUTF8(copy.string())) < 0)
        return nullptr;
    int progress = 0, rc;
    std::wstring status;
    while ((rc = io.LoadDictionary(progress, status)) > 0) {
    }
    io.DetachDoc();
    // The dictionary is read to its end and the driver detached, so the copy can go. A later call
    // in the same process then uses the same name again, as the log-on test does while its first
    // document is still open. A removal that fails is ignored.
    std::filesystem::remove(copy, ec);
    return rc < 0 ? nullptr : std::move(doc);
}

// Percent-encodes a JSON text so that its quotes, braces and spaces can travel as one segment of a
// request path.
std::string Esc(const std::string& json)
{
    return zURLEscape8(json);
}

/// The "idEntry" of every match in a "matches_..." list of a reply.
std::vector<std::wstring> MatchIDs(const zcRPCTree& reply, const std::wstring& list)
{
    std::vector<std::wstring> ids;
    // A missing list gives the same empty result as an empty one. A test that must tell them apart
    // has to look for the list itself with Find.
    if (const zcRPCTree* l = reply.Find(L"result." + list))
        for (const auto& [name, item] : l->Children()) {
            // Items of a list have no names; a name here would mean that the reply held an object
            // instead.
            EXPECT_TRUE(name.empty());
            ids.push_back(item.Get(L"idEntry"));
        }
    return ids;
}

// SetUp prepares only the document. Each test starts the server itself, so it can first change the
// document, add accounts or choose settings. Log-on is not required until RequireLogon is called.
class ServerProtocol : public testing::Test
{
protected:
    // Runs once per suite, and ServerTermbase inherits it for a suite of its own. The registry
    // lives as long as the process, so the count check keeps the exporter from being registered
    // twice.
    static void SetUpTestSuite()
    {
        // The program registers its formatted exporters at start-up; here the core's own stands in.
        if (g_FormattedExporterRegistry.GetNumExporters() == 0)
            g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
        ASSERT_TRUE(CURLInit());
        zSetNetConnections({{0, L""}});
        zSetHTTPTimeout(60);
    }

    void SetUp() override
    {
        m_pDoc = LoadSample();
        ASSERT_TRUE(m_pDoc);
        zApp()->AppSetDoc(m_pDoc.get());
    }
    // The server stops before the document is taken out of the application context, so no request
    // is under way when it goes. The document itself is freed with the fixture.
    void TearDown() override
    {
        StopServer();
        zApp()->AppSetDoc(nullptr);
    }

    void StartServer(const zsServerSettings& settings = {})
    {
        m_pLogic = std::make_unique<zcZedraServer>(settings);
        // The server reads its time from m_Now, so a test ages sessions by adding hours to it and
        // does not have to wait.
        m_pLogic->SetClock([this] { return m_Now; });
        // Waits are noted and not slept, which keeps the tests fast and lets them check the exact
        // lengths. The lock is needed because requests are handled on the server's threads.
        m_pLogic->SetSleeper([this](std::chrono::milliseconds ms) {
            std::lock_guard lock(m_WaitMutex);
            m_aWaits.push_back(ms.count());
        });
        // The table points to the logic, the routes to the table and the logic, and the listener
        // shares the server object. StopServer therefore resets them in the opposite order.
        m_pTable = std::make_unique<zcZedraServerRPCInterface>(m_pLogic.get());
        m_pServer = std::make_shared<zcServer>();
        zAddRPCRoutes(*m_pServer, m_pTable.get());
        zAddPageRoutes(*m_pServer, m_pLogic.get());
        m_pListener = std::make_unique<zcPocoHTTPServer>(m_pServer, 0, "127.0.0.1");
        ASSERT_TRUE(m_pListener->StartServer());
    }
    void StopServer()
    {
        // May be called with no server running: some tests stop the server to start it with other
        // settings, and TearDown calls this whatever the test did.
        if (m_pListener)
            m_pListener->StopServer();
        m_pListener.reset();
        m_pServer.reset();
        m_pTable.reset();
        m_pLogic.reset();
    }
    // Turns on user management and adds two accounts. It also works while the server runs: the
    // search tests call it halfway through and the next request is already refused. Tests that use
    // the accounts rely on these exact passwords.
    void RequireLogon()
    {
        zcUserManager* users = m_pDoc->GetUserManager();
        ASSERT_NE(users, nullptr);
        users->SetEnabled(true);
        users->SetHashIterations(1000);
        ASSERT_NE(users->AddUser(L"editor", L"s3cret pass", L"", L""), nullptr);
        ASSERT_NE(users->AddUser(L"other", L"pw2", L"", L""), nullptr);
    }

    // The port is the one the system chose, so this needs a listener that StartServer has made.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_pListener->GetPort()); }
    std::string Get(const std::string& path)
    {
        std::string body = zGetURL(zFromUTF8(Base() + path), nullptr, 10);
        Remember(body);
        return body;
    }
    std::string Post(const std::string& path, const std::string& body)
    {
        int rc = 0;
        long status = 0;
        // Transport result and status are dropped: these tests judge the body alone, error replies
        // included. Tests that need the status call zPostURL themselves.
        std::string reply = zPostURL(Base() + path, body, {"Content-Type: application/json"}, 64 << 20, 10, {}, &rc, &status);
        Remember(reply);
        return reply;
    }
    /// The reply of a JSON-form call as a tree ("result", "error", "id").
    zcRPCTree Call(const std::string& method, const std::string& paramsJSON = "{}")
    {
        zcRPCTree tree;
        // The parameters go in the path after the method name. A reply that is not a JSON object
        // fails here, with the method's name in the message.
        EXPECT_TRUE(tree.FromJSON(Get("/jsonrpc/" + method + "/" + Esc(paramsJSON)))) << method;
        return tree;
    }
    // Gives the session ID, or an empty string when the log-on is refused, since the reply then
    // has no such member. The password travels in the body of a POST, so it is not part of a URI.
    std::string LogOn(const std::string& name, const std::string& password)
    {
        zcRPCTree reply;
        EXPECT_TRUE(reply.FromJSON(Post("/jsonrpc/Auth/", "{\"username\":\"" + name + "\",\"password\":\"" + password + "\"}")));
        return zToUTF8(reply.Get(L"result.authsessionid"));
    }
    void Remember(const std::string& reply)
    {
        // The same mutex guards the recorded waits and the replies; the concurrency test adds
        // replies from 32 clients at once.
        std::lock_guard lock(m_WaitMutex);
        m_aReplies.push_back(reply);
    }
    /// Every reply so far, each read by Python's json module.
    void ExpectPythonReadsEveryReply()
    {
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("zdserver-replies-" + std::to_string(::getpid()) + ".txt");
        {
            std::ofstream out(file, std::ios::binary);
            // One reply per line works because JSON text has line breaks inside strings escaped.
            for (const std::string& r : m_aReplies)
                out << r << '\n';
        }
        // json.loads raises on the first bad line, which makes python3 exit with a code other than
        // 0.
        const std::string cmd = "python3 -c \"import json,sys\nfor n,l in enumerate(open(sys.argv[1],encoding='utf-8')):\n"
                                "  json.loads(l)\" " + file.string();
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "python could not read a reply; see " << file;
        std::filesystem::remove(file);
    }

    std::unique_ptr<zcDocument> m_pDoc;
    std::unique_ptr<zcZedraServer> m_pLogic;
    std::unique_ptr<zcZedraServerRPCInterface> m_pTable;
    std::shared_ptr<zcServer> m_pServer;
    std::unique_ptr<zcPocoHTTPServer> m_pListener;
    // The fixture's own time. It stands still unless a test moves it, so the age of a session is
    // exact.
    zcZedraServer::Clock::time_point m_Now = zcZedraServer::Clock::time_point() + std::chrono::hours(1000);
    std::mutex m_WaitMutex;
    std::vector<long> m_aWaits;
    std::vector<std::string> m_aReplies;
};

// The "/jsonrpc" form wraps its answer in "result" and "id", while the "/api" form answers the
// bare result. Replies are compared as whole strings, so the order of the members is checked too.
TEST_F(ServerProtocol, RequestFormsAndTheirRepliesAsATable)
{
    StartServer();
    // The second row shows how parameters are taken: spaces around a name go, the number 5 and
    // true become text, the nested object "o" is left out, and the echo comes in the order b, k,
    // n. A broken percent escape gives "{}", but text that is not JSON counts as no parameters.
    struct Case
    {
        std::string uri;
        // An empty body selects GET, so the table has no way to describe a POST without a body.
        std::string body;  // POST when set
        std::string expected;
    } cases[] = {
        {"/jsonrpc/APITest/", "", R"({"result":{"ok":"true"},"id":"unused"})"},
        {"/jsonrpc/APITest/" + Esc(R"({" k ":"v","o":{"x":"1"},"n":5,"b":true})"), "",
         R"({"result":{"args":{"b":"true","k":"v","n":"5"},"ok":"true"},"id":"unused"})"},
        {"/jsonrpc/APITest", "", R"({"result":"","error":{"ErrorInfo":"No method specified"},"id":"unused"})"},
        {"/jsonrpc", "", R"({"result":"","error":{"ErrorInfo":"No method specified"},"id":"unused"})"},
        {"/jsonrpc/Nope/", "", R"({"result":"","error":{"ErrorInfo":"Unknown method"},"id":"unused"})"},
        {"/jsonrpc/apitest/", "", R"({"result":"","error":{"ErrorInfo":"Unknown method"},"id":"unused"})"},
        {"/jsonrpc/APITest/%7B%22a%22%3A%zz", "", "{}"},
        {"/jsonrpc/APITest/%7B%22a%22%3A%2", "", "{}"},
        {"/jsonrpc/APITest/%7Bnot%20json", "", R"({"result":{"ok":"true"},"id":"unused"})"},
        {"/jsonrpc/APITest/", R"({"viaBody":"yes"})", R"({"result":{"args":{"viaBody":"yes"},"ok":"true"},"id":"unused"})"},
        {"/jsonrpc/APITest/", "not json", R"({"result":{"ok":"true"},"id":"unused"})"},
        {"/jsonrpc/Auth/", "", R"({"result":"","error":{"ErrorInfo":"Missing parameter username"},"id":"unused"})"},
        {"/jsonrpc/Auth/" + Esc(R"({"username":"x"})"), "",
         R"({"result":"","error":{"ErrorInfo":"Missing parameter password"},"id":"unused"})"},
        {"/jsonrpc/Auth/" + Esc(R"({"username":"x","password":"y"})"), "", R"({"result":{"authresult":"fail"},"id":"unused"})"},
        {"/jsonrpc/io.LoadEntries/", "", R"({"result":"","error":{"ErrorInfo":"Missing parameter entries"},"id":"unused"})"},
        {"/jsonrpc/io.LoadEntry/" + Esc(R"({"entryid":"999999"})"), "", R"({"result":"","id":"unused"})"},
        {"/jsonrpc/io.SaveEntries/", "",
         R"({"result":"","error":{"ErrorInfo":"Missing parameter New"},"id":"unused"})"},
        {"/jsonrpc/CheckAuthSessionID/", "", R"({"result":{"callsucceeded":"y","SessionIDValid":"false"},"id":"unused"})"},
        {"/api/APITest/?a=1&b=2&a=3&=skipped&c", "", R"({"args":{"a":"3","b":"2","c":""},"ok":"true"})"},
        {"/api/APITest/?k=%20v&x.y=nested", "", R"({"args":{"k":"%20v"},"ok":"true"})"},
        {"/api/APITest/", "", R"({"ok":"true"})"},
        {"/api/Nope/?a=1", "", R"({"ok":"false","error":{"ErrorInfo":"Unknown method"}})"},
        {"/api", "", R"({"ok":"false","error":{"ErrorInfo":"No method specified"}})"},
        {"/api/newentry/?", "", R"({"succeeded":"n","ErrorInfo":"Not logged on"})"},
    };
    // In the plain form the last of several equal names wins, so "a=1&b=2&a=3" gives a the value
    // 3. A pair without a name is skipped, a name without "=" gets an empty value, a value stays
    // undecoded ("%20v"), and a name with a dot is left out.
    for (const Case& c : cases)
        EXPECT_EQ(c.body.empty() ? Get(c.uri) : Post(c.uri, c.body), c.expected) << c.uri;

    const zcRPCTree status = Call("ServerStatus");
    EXPECT_EQ(status.Get(L"result.databases"), L"1");
    EXPECT_EQ(status.Get(L"result.authrequired"), L"none");
    EXPECT_EQ(status.Get(L"result.istermdocument"), L"false");
    // A server without a document must still answer. The document is put back before the test goes
    // on.
    zApp()->AppSetDoc(nullptr);
    EXPECT_EQ(Get("/api/serverstatus/"), R"({"databases":"0"})");
    zApp()->AppSetDoc(m_pDoc.get());
    ExpectPythonReadsEveryReply();
}

TEST_F(ServerProtocol, EntryListsAndEntriesMatchTheDocument)
{
    StartServer();
    zcLanguage* section = m_pDoc->GetSection(0);
    ASSERT_NE(section, nullptr);
    ASSERT_GT(section->GetNumEntries(), 2);

    const zcRPCTree list = Call("EntryList");
    EXPECT_EQ(list.Get(L"result.succeeded"), L"y");
    EXPECT_EQ(list.Get(L"result.numentries"), std::to_wstring(section->GetNumEntries()));
    const zcRPCTree* entries = list.Find(L"result.entries");
    ASSERT_NE(entries, nullptr);
    // The size is asserted before the loop because the loop indexes the children by entry number.
    ASSERT_EQ(entries->Children().size(), static_cast<size_t>(section->GetNumEntries()));
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* e = section->GetEntry(i);
        // In this list an entry's ID is the member's name and its headword the value, in the order
        // of the section.
        EXPECT_EQ(entries->Children()[i].first, std::to_wstring(e->GetID()));
        EXPECT_EQ(entries->Children()[i].second.Value(), e->GetLemmaSignL());
    }

    const zcRPCTree lists = Call("io.EntryLists");
    for (int s = 0; s < m_pDoc->GetNumSections(); ++s) {
        // The first section's list is called "entries", the next ones "entries1", "entries2" and
        // so on.
        const zcRPCTree* l = lists.Find(s == 0 ? L"result.entries" : L"result.entries" + std::to_wstring(s));
        ASSERT_NE(l, nullptr) << s;
        EXPECT_EQ(l->Children().size(), static_cast<size_t>(m_pDoc->GetSection(s)->GetNumEntries()));
    }

    zcEntry* first = section->GetEntry(0);
    zcEntry* second = section->GetEntry(1);
    const zcRPCTree one = Call("io.LoadEntry", R"({"entryid":")" + std::to_string(first->GetID()) + "\"}");
    // An entry travels as the hex text of its node, so it is compared with the same conversion
    // done directly on the document.
    EXPECT_EQ(zToUTF8(one.Get(L"result.entry")), zNodeToHex(m_pDoc.get(), first, true));

    // Unknown IDs are skipped; members come in the text order of the IDs.
    const std::string ids = "[\"" + std::to_string(second->GetID()) + "\",\"424242\",\"" + std::to_string(first->GetID()) + "\"]";
    const zcRPCTree many = Call("io.LoadEntries", "{\"entries\":" + ids + "}");
    const zcRPCTree* got = many.Find(L"result.entries");
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->Children().size(), 2u);
    // The names are compared as text, in which "10" comes before "9". The request named the second
    // entry first, so the order of the reply is not simply that of the request.
    EXPECT_LT(got->Children()[0].first, got->Children()[1].first);
    EXPECT_EQ(zToUTF8(got->Find(std::to_wstring(second->GetID()))->Value()), zNodeToHex(m_pDoc.get(), second, true));

    // A sub-node's ID is not an entry.
    if (zcNode* child = first->GetChild(0); child && child->GetID())
        EXPECT_EQ(Get("/jsonrpc/io.LoadEntry/" + Esc("{\"entryid\":\"" + std::to_string(child->GetID()) + "\"}")),
                  R"({"result":"","id":"unused"})");

    const zcRPCTree data = Call("io.GetDocumentConstructionData");
    EXPECT_EQ(data.Get(L"result.NumSections"), std::to_wstring(m_pDoc->GetNumSections()));
    // The names are built from the section's number and a suffix, such as "Section0ID" and
    // "Section0Data".
    for (int s = 0; s < m_pDoc->GetNumSections(); ++s)
        for (const wchar_t* k : {L"ID", L"Data", L"SortMethodIndex"})
            EXPECT_NE(data.Find(L"result.Section" + std::to_wstring(s) + k), nullptr);
    for (const wchar_t* k : {L"DTD", L"SortMethods", L"RootNodeID", L"RootNodeData", L"Users", L"Masks"})
        EXPECT_NE(data.Find(std::wstring(L"result.") + k), nullptr) << zToUTF8(k);
    ExpectPythonReadsEveryReply();
}

// Takes the method names from the table itself, so a newly registered method is tested without a
// change here. One that is meant to work without a session must be added to the set of open
// methods.
TEST_F(ServerProtocol, EveryMethodButTheOpenOnesRefusesWithoutAValidSession)
{
    RequireLogon();
    StartServer();
    const std::string valid = LogOn("editor", "s3cret pass");
    ASSERT_EQ(valid.size(), 32u);
    const std::string expired = LogOn("other", "pw2");
    m_Now += std::chrono::hours(20);
    // The check itself counts as a use and renews the session. Without it `valid` would be 25
    // hours old at the end, like `expired`, and be refused as well.
    ASSERT_EQ(Call("CheckAuthSessionID", "{\"authsessionid\":\"" + valid + "\"}").Get(L"result.SessionIDValid"), L"true");
    m_Now += std::chrono::hours(5);  // `valid` was renewed 5 hours ago, `expired` is 25 hours old

    // Both spellings are listed because the table holds the lower-case names as methods of their
    // own; names are matched by case, so "apitest" is unknown.
    const std::set<std::wstring> open = {L"APITest", L"Auth", L"auth", L"CheckAuthSessionID", L"ServerStatus", L"serverstatus"};
    size_t checked = 0;
    for (const std::wstring& method : m_pTable->GetMethodNames()) {
        const std::string name = zToUTF8(method);
        // Three ways to have no valid session: none given, one of the right length that was not
        // issued, and one that has run out.
        for (const std::string& session : {std::string(), std::string("0123456789ABCDEF0123456789ABCDEF"), expired}) {
            // The empty "entries" list is there so that a method which requires this parameter has
            // it.
            const zcRPCTree reply = Call(name, "{\"authsessionid\":\"" + session + "\",\"entries\":[]}");
            if (open.count(method))
                EXPECT_NE(reply.Get(L"error.ErrorInfo"), L"Not logged on") << name;
            else
                EXPECT_EQ(reply.Get(L"error.ErrorInfo"), L"Not logged on") << name << " with session '" << session << "'";
        }
        // With a valid session a method may still complain, for example about a missing parameter.
        // Only the refusal for want of a log-on would be wrong.
        const zcRPCTree reply = Call(name, "{\"authsessionid\":\"" + valid + "\",\"entries\":[]}");
        EXPECT_NE(reply.Get(L"error.ErrorInfo"), L"Not logged on") << name;
        ++checked;
    }
    // Guards the loop itself: with an empty or shortened list of names it would pass without
    // testing much.
    EXPECT_GE(checked, 25u);
    EXPECT_EQ(Call("ServerStatus").Get(L"result.authrequired"), L"required");
    const zcRPCTree check = Call("CheckAuthSessionID", "{\"authsessionid\":\"" + expired + "\"}");
    EXPECT_EQ(check.Get(L"result.SessionIDValid"), L"false");
    // A refused session must not tell whose it was.
    EXPECT_EQ(check.Find(L"result.username"), nullptr);
    ExpectPythonReadsEveryReply();
}

TEST_F(ServerProtocol, GuestSettingsOpenOnlyTheirMethods)
{
    RequireLogon();
    zsServerSettings settings;
    // This one setting opens both methods that list entries. Reading an entry, searching and
    // searching by ID stay closed to guests.
    settings.bGuestAllowEntryList = true;
    StartServer(settings);
    EXPECT_EQ(Call("EntryList").Get(L"result.succeeded"), L"y");
    EXPECT_NE(Call("io.EntryLists").Find(L"result.entries"), nullptr);
    EXPECT_EQ(Call("io.LoadEntry", R"({"entryid":"1"})").Get(L"error.ErrorInfo"), L"Not logged on");
    EXPECT_EQ(Call("Search").Get(L"error.ErrorInfo"), L"Not logged on");
    EXPECT_EQ(Call("searchbyid").Get(L"error.ErrorInfo"), L"Not logged on");
}

TEST_F(ServerProtocol, LogOnSessionsAndTheGrowingWaitAfterFailures)
{
    RequireLogon();
    StartServer();
    std::string a = LogOn("editor", "s3cret pass");
    const std::string b = LogOn("editor", "s3cret pass");
    EXPECT_FALSE(a.empty());
    // Each log-on makes a session of its own, even for the same user.
    EXPECT_NE(a, b);
    const zcRPCTree ok = Call("CheckAuthSessionID", "{\"authsessionid\":\"" + b + "\"}");
    EXPECT_EQ(ok.Get(L"result.SessionIDValid"), L"true");
    EXPECT_EQ(ok.Get(L"result.username"), L"editor");
    EXPECT_TRUE(m_aWaits.empty());

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(LogOn("editor", "wrong"), "");
    // The wait doubles with each failure in a row from 10 ms and is cut at 2000: the eighth is
    // 1280, and the ninth would be 2560. Nothing else may have made the server wait before, as the
    // list is compared whole.
    EXPECT_EQ(m_aWaits, (std::vector<long>{10, 20, 40, 80, 160, 320, 640, 1280, 2000, 2000}));
    // A successful log-on clears the count, so the next failure waits 10 ms again and not 2000.
    EXPECT_FALSE(LogOn("editor", "s3cret pass").empty());
    EXPECT_EQ(LogOn("editor", "wrong"), "");
    EXPECT_EQ(m_aWaits.back(), 10);

    // A deleted account's sessions end (taking the mark back does not revive them); another
    // document drops every session.
    a = LogOn("editor", "s3cret pass");
    m_pDoc->GetUserManager()->FindUserByName(L"editor")->SetDeleted(true);
    EXPECT_EQ(Call("CheckAuthSessionID", "{\"authsessionid\":\"" + a + "\"}").Get(L"result.SessionIDValid"), L"false");
    m_pDoc->GetUserManager()->FindUserByName(L"editor")->SetDeleted(false);
    EXPECT_EQ(Call("CheckAuthSessionID", "{\"authsessionid\":\"" + a + "\"}").Get(L"result.SessionIDValid"), L"false");
    a = LogOn("editor", "s3cret pass");
    EXPECT_EQ(Call("CheckAuthSessionID", "{\"authsessionid\":\"" + a + "\"}").Get(L"result.SessionIDValid"), L"true");
    auto other = LoadSample();
    zApp()->AppSetDoc(other.get());
    EXPECT_EQ(Call("CheckAuthSessionID", "{\"authsessionid\":\"" + a + "\"}").Get(L"result.SessionIDValid"), L"false");
    // The sessions are gone and not merely refused, so going back to the first document does not
    // make the old session valid again.
    EXPECT_EQ(m_pLogic->GetNumSessions(), 0u);
    // Also needed for the end of the test: `other` is freed there, and the application context
    // must not point to it any longer.
    zApp()->AppSetDoc(m_pDoc.get());
    EXPECT_EQ(Call("CheckAuthSessionID", "{\"authsessionid\":\"" + a + "\"}").Get(L"result.SessionIDValid"), L"false");
}

// Calls the logic directly, without HTTP, so that the test decides through its own sleeper when a
// waiting log-on may go on.
TEST_F(ServerProtocol, FailedLogOnsCountOnlyAccountsAndFewWaitAtOnce)
{
    RequireLogon();
    std::mutex mx;
    std::condition_variable cv;
    int inside = 0;
    bool release = false;
    std::vector<long> waits;
    zcZedraServer logic;
    // Taken from the server's own constant, so the test follows when the bound is changed.
    const int held = static_cast<int>(zcZedraServer::kMaxWaitingLogOns);
    // Holds each caller until `release` is set. Waiting on the condition variable gives up the
    // mutex, so further callers can come in and be counted.
    logic.SetSleeper([&](std::chrono::milliseconds ms) {
        std::unique_lock<std::mutex> l(mx);
        waits.push_back(ms.count());
        // Without this return a call beyond the bound would block the test's own thread, and the
        // test would hang instead of failing.
        if (++inside > held)
            return;  // beyond the bound: recorded, not held
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    });
    // Names that are no account do not pile up waits (nor entries).
    {
        std::lock_guard<std::mutex> l(mx);
        // With release already set, the sleeper notes a wait and returns at once; the first part
        // of the test runs on one thread and must not block.
        release = true;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(logic.Auth(L"nobody", L"x").pUser, nullptr);
        EXPECT_EQ(logic.Auth(L"guess" + std::to_wstring(i), L"x").pUser, nullptr);
    }
    // Three rounds of two calls make six waits, all of 10 ms. "nobody" fails three times and its
    // wait still does not grow.
    EXPECT_EQ(waits, (std::vector<long>(6, 10)));
    EXPECT_EQ(logic.Auth(L"other", L"x").pUser, nullptr);
    EXPECT_EQ(logic.Auth(L"other", L"x").pUser, nullptr);
    // For a real account the second failure in a row waits 20 ms, which shows that the flat waits
    // above come from the unknown names.
    EXPECT_EQ(waits.back(), 20);

    // While the bound of failed log-ons wait, one more is refused at once, without a wait.
    {
        std::lock_guard<std::mutex> l(mx);
        waits.clear();
        // Both are counted afresh, so that `inside` gives the log-ons held in this part alone.
        inside = 0;
        release = false;
    }
    std::vector<std::thread> waiting;
    for (int i = 0; i < held; ++i)
        waiting.emplace_back([&] { EXPECT_EQ(logic.Auth(L"editor", L"wrong").pUser, nullptr); });
    {
        std::unique_lock<std::mutex> l(mx);
        // The next call must meet a full house, so the test goes on only when all the threads are
        // inside the sleeper.
        cv.wait(l, [&] { return inside == held; });
    }
    EXPECT_EQ(logic.Auth(L"editor", L"wrong").pUser, nullptr);
    {
        std::lock_guard<std::mutex> l(mx);
        // The call above ran on this thread. Had it waited, the sleeper would have counted it as
        // one more than `held`.
        EXPECT_EQ(inside, held);
        release = true;
        cv.notify_all();
    }
    // The threads use the locals of this test by reference, so they must end before it does.
    for (std::thread& t : waiting)
        t.join();
    // The refusal does not shut the right password out.
    EXPECT_NE(logic.Auth(L"editor", L"s3cret pass").pUser, nullptr);
}

TEST_F(ServerProtocol, TheServerLogHoldsNoPasswordNorSessionID)
{
    RequireLogon();
    StartServer();
    const std::string session = LogOn("editor", "s3cret pass");
    ASSERT_FALSE(session.empty());
    // The text given here is the beginning of the real password, so one search for it finds either
    // of the two in the log.
    Get("/api/auth/?username=editor&password=s3cret");
    bool sawMethod = false;
    for (const std::string& line : zServerLogRecent()) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find(session), std::string::npos) << line;
        // Shows that the log did record the calls; with an empty log the searches above would
        // prove nothing.
        sawMethod |= line == "METHOD:Auth";
    }
    EXPECT_TRUE(sawMethod);
    // Users travel without their password hashes.
    const zcRPCTree data = Call("io.GetDocumentConstructionData", "{\"authsessionid\":\"" + session + "\"}");
    const std::string hash = m_pDoc->GetUserManager()->FindUserByName(L"editor")->GetPassword();
    // An empty text is found in any other at position 0, so the search below needs a hash that is
    // not empty.
    ASSERT_FALSE(hash.empty());
    std::vector<uint8_t> users;
    // The users come as hex text. The hash has to be looked for in the decoded bytes, since in the
    // hex form it would not be seen even if it were there.
    ASSERT_TRUE(zHexToBin(data.Get(L"result.Users"), users));
    EXPECT_EQ(std::string(users.begin(), users.end()).find(hash), std::string::npos);
}

TEST_F(ServerProtocol, ATooLongURIIsRefusedAndTheServerGoesOn)
{
    StartServer();
    int rc = 0;
    long status = 0;
    // 70 KiB of query is beyond what the server takes in a URI, and 414 is HTTP's status for that.
    // The request after it shows that the listener still works.
    zPostURL(Base() + "/api/APITest/?a=" + std::string(70 * 1024, 'x'), "", {}, 1 << 20, 10, {}, &rc, &status);
    EXPECT_EQ(status, 414);
    EXPECT_EQ(Get("/api/APITest/"), R"({"ok":"true"})");
}

/// Headers of a large JSON POST: without "Expect:" libcurl would wait for a "100 Continue" that
/// the server does not send.
const std::vector<std::string> kBigPostHeaders = {"Content-Type: application/json", "Expect:"};

/// A JSON object of `members` distinct members: flat, or as objects of 100 members each.
std::string ManyMembers(size_t members, bool nested)
{
    // With 3 flat members this gives {"m0":"v","m1":"v","m2":"v"}. With 250 nested ones it gives
    // o0 and o1 of 100 members each and o2 of 50. The inner names start again at m0 in each
    // object, so they are distinct only within it.
    std::string json = "{";
    if (!nested) {
        for (size_t i = 0; i < members; ++i)
            json += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":\"v\"";
    } else {
        for (size_t o = 0; o * 100 < members; ++o) {
            json += (o ? ",\"o" : "\"o") + std::to_string(o) + "\":{";
            for (size_t i = 0; i < 100 && o * 100 + i < members; ++i)
                json += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":\"v\"";
            json += "}";
        }
    }
    return json + "}";
}

TEST_F(ServerProtocol, ParameterMemberCapsAsATable)
{
    StartServer();
    // 10000 flat members are just within the bound for one object. A million nested ones make
    // 10000 objects of 100, so no single object is over its bound and it is the bound for the
    // whole request that refuses them.
    struct Case
    {
        size_t members;
        bool nested;
        long status;
        const wchar_t* reason;  // in the error reply when refused
    } cases[] = {
        {10, false, 200, nullptr},
        {10, true, 200, nullptr},
        {10000, false, 200, nullptr},
        {10000, true, 200, nullptr},
        {1000000, false, 413, L"Too many members in one object of the request (at most 10000)"},
        {1000000, true, 413, L"Too many members in the request (at most 100000)"},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.members) + (c.nested ? " nested" : " flat");
        const std::string body = ManyMembers(c.members, c.nested);
        for (const std::string path : {"/jsonrpc/ServerStatus/", "/api/ServerStatus/"}) {
            int rc = 0;
            long status = 0;
            const std::string reply =
                zPostURL(Base() + path, body, kBigPostHeaders, 1 << 20, 30, {}, &rc, &status);
            EXPECT_EQ(status, c.status) << what << " " << path;
            zcRPCTree tree;
            // A refusal must be readable JSON as well, with the reason in the same place for both
            // request forms.
            ASSERT_TRUE(tree.FromJSON(reply)) << what << " " << path << ": " << reply.substr(0, 200);
            // Tells the two forms apart by the first letter of the path, as only the "/jsonrpc"
            // form puts its answer under "result".
            const bool json = path[1] == 'j';
            if (c.reason) {
                EXPECT_EQ(tree.Get(L"error.ErrorInfo"), c.reason) << what << " " << path;
            } else {
                EXPECT_EQ(tree.Get(json ? L"result.databases" : L"databases"), L"1") << what << " " << path;
                EXPECT_EQ(tree.Find(L"error"), nullptr) << what << " " << path;
            }
        }
    }
    // The URI's members count too: the plain form's pairs, and the two sources together.
    std::string pairs;
    // Runs to 10000 inclusive and so makes 10001 pairs, one more than a single object may have.
    for (int i = 0; i <= 10000; ++i)
        pairs += (i ? "&p" : "p") + std::to_string(i);
    int rc = 0;
    long status = 0;
    zPostURL(Base() + "/api/ServerStatus/?" + pairs, "", {}, 1 << 20, 30, {}, &rc, &status);
    EXPECT_EQ(status, 413);
    // Cut before "&p6000", the query keeps p0 to p5999. Neither source is over the bound alone;
    // together they have 11000 different names.
    zPostURL(Base() + "/api/ServerStatus/?" + pairs.substr(0, pairs.find("&p6000")), ManyMembers(5000, false),
             kBigPostHeaders, 1 << 20, 30, {}, &rc, &status);
    EXPECT_EQ(status, 413) << "6000 members in the URI beside 5000 distinct ones in the body";
}

TEST_F(ServerProtocol, WhileEightCappedBodiesAreRefusedAnotherClientIsAnswered)
{
    StartServer();
    const std::string body = ManyMembers(1000000, false);
    std::vector<std::future<long>> refused;
    // The async policy gives each request a thread of its own, so the status call below is made
    // while the large bodies are on their way. The futures are collected afterwards.
    for (int i = 0; i < 8; ++i)
        refused.push_back(std::async(std::launch::async, [&] {
            int rc = 0;
            long status = 0;
            zPostURL(Base() + "/jsonrpc/Auth/", body, kBigPostHeaders, 1 << 20, 60, {}, &rc, &status);
            return status;
        }));
    const zcRPCTree status = Call("ServerStatus");
    EXPECT_EQ(status.Get(L"result.databases"), L"1");
    for (auto& r : refused)
        EXPECT_EQ(r.get(), 413);
}

TEST_F(ServerProtocol, ConcurrentClientsBesideAnEditorThatSavesGetConsistentReplies)
{
    RequireLogon();
    // Two entries hold a fixed word; the editor moves another word between two entries as it
    // edits, so a search sees it in exactly one of them whichever edit it meets.
    zcLanguage* section = m_pDoc->GetSection(0);
    // Two entries for the fixed word and two between which the other word moves.
    ASSERT_GE(section->GetNumEntries(), 4);
    zcAttribute* etymology = m_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"Etymology");
    ASSERT_NE(etymology, nullptr);
    zcEntry* fixed[] = {section->GetEntry(0), section->GetEntry(1)};
    zcEntry* moving[] = {section->GetEntry(2), section->GetEntry(3)};
    for (zcEntry* e : fixed)
        e->SetAttributeS(etymology, L"qzfixed");
    moving[0]->SetAttributeS(etymology, L"qzmoving");
    // The IDs are turned to text before any thread starts, so the clients have no need to touch
    // the document while the editor changes it; they see it through the server alone.
    const std::wstring movingIDs[] = {std::to_wstring(moving[0]->GetID()), std::to_wstring(moving[1]->GetID())};
    const std::vector<std::wstring> fixedIDs = {std::to_wstring(fixed[0]->GetID()), std::to_wstring(fixed[1]->GetID())};
    // The editor saves into a file of its own, as File > Save does.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zd_server_saves_" + std::to_string(::getpid()) + ".zddict");
    std::error_code ec;
    std::filesystem::remove(file, ec);
    zcZedraFile io;
    io.SetDoc(m_pDoc.get());
    {
        // Saving only reads the document, so the shared lock is enough. This first save creates
        // the file that the editor's later saves go to.
        zcDocumentReadLock lock(m_pDoc.get());
        ASSERT_GE(io.SaveAs(zFromUTF8(file.string())), 0);
    }
    StartServer();
    const std::string session = LogOn("editor", "s3cret pass");
    const std::wstring count = std::to_wstring(section->GetNumEntries());
    const std::string id = std::to_string(section->GetEntry(0)->GetID());
    const std::string withSession = "{\"authsessionid\":\"" + session + "\"";
    std::atomic<bool> done{false};
    std::vector<std::future<std::string>> clients;
    // 32 clients make 8 rounds each. As (t + i) % 4 picks the kind of request, each client makes
    // each of the four kinds twice, and the kinds are mixed at any moment.
    for (int t = 0; t < 32; ++t)
        clients.push_back(std::async(std::launch::async, [&, t]() -> std::string {
            for (int i = 0; i < 8; ++i) {
                zcRPCTree r;
                switch ((t + i) % 4) {
                case 0:
                    if (LogOn("other", "pw2").size() != 32)
                        return "Auth failed";
                    break;
                case 1:
                    // Edits here change attributes and add or remove no entries, so the count
                    // taken at the start must hold in each reply.
                    if (!r.FromJSON(Get("/jsonrpc/EntryList/" + Esc(withSession + "}"))) ||
                        r.Get(L"result.numentries") != count)
                        return "EntryList inconsistent";
                    break;
                case 2:
                    if (!r.FromJSON(Get("/jsonrpc/io.LoadEntries/" + Esc(withSession + ",\"entries\":[\"" + id + "\"]}"))) ||
                        !r.Find(L"result.entries." + zFromUTF8(id)))
                        return "LoadEntries inconsistent";
                    break;
                default: {
                    if (!r.FromJSON(Get("/jsonrpc/Search/" + Esc(withSession + ",\"SearchQuery\":\"qzfixed\"}"))) ||
                        MatchIDs(r, L"matches_inexact") != fixedIDs)
                        return "Search for the fixed word inconsistent";
                    zcRPCTree m;
                    if (!m.FromJSON(Get("/jsonrpc/Search/" + Esc(withSession + ",\"SearchQuery\":\"qzmoving\"}"))))
                        return "Search for the moving word unreadable";
                    const std::vector<std::wstring> found = MatchIDs(m, L"matches_inexact");
                    // No match would mean that the search fell between clearing the word in one
                    // entry and setting it in the other; two matches, that it read the two entries
                    // on different sides of an edit.
                    if (found.size() != 1 || (found[0] != movingIDs[0] && found[0] != movingIDs[1]))
                        return "Search met a half-made edit: " + std::to_string(found.size()) + " matches";
                }
                }
            }
            return {};
        }));
    // The editor: moves the word under the write lock, then saves under the read lock.
    auto editor = std::async(std::launch::async, [&]() -> std::pair<int, int> {
        int n = 0, failed = 0;
        while (!done) {
            {
                // One lock covers both changes, as the clients rely on seeing the word in exactly
                // one entry. Round 0 moves it from moving[0], where the test put it, to moving[1],
                // and round 1 moves it back.
                zcDocumentWriteLock lock(m_pDoc.get());
                zcEntry* from = moving[n % 2];
                zcEntry* to = moving[(n + 1) % 2];
                from->SetAttributeS(etymology, L"other");
                to->SetAttributeS(etymology, L"qzmoving");
                from->SetChanged(true, true);
                to->SetChanged(true, true);
                m_pDoc->SetDirty();
            }
            std::vector<zcEntry*> none;
            // The write lock has ended with its block, so searches can go on beside the save.
            zcDocumentReadLock lock(m_pDoc.get());
            if (io.Save(none) < 0)
                ++failed;
            ++n;
        }
        return {n, failed};
    });
    bool hung = false;
    for (auto& c : clients) {
        // A hang is only noted here, and `done` is set before the assertion. Leaving from inside
        // the loop would keep the editor running, and its future would wait for it without end.
        if (c.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            hung = true;
            break;
        }
        // A client returns an empty text when all went well, otherwise what it found wrong.
        EXPECT_EQ(c.get(), "");
    }
    done = true;
    ASSERT_FALSE(hung) << "a client hangs";
    // Waits for the editor's last save, so the file is no longer in use when the driver is
    // detached and the file removed.
    const auto [saves, failed] = editor.get();
    EXPECT_GT(saves, 0);
    EXPECT_EQ(failed, 0) << "a save failed beside the clients";
    io.DetachDoc();
    std::filesystem::remove(file, ec);
}

TEST_F(ServerProtocol, TheSearchPageAndTheJSONSearch)
{
    StartServer();
    zcEntry* entry = m_pDoc->GetSection(0)->GetEntry(0);
    const std::string lemma = zToUTF8(entry->GetLemmaSignL());
    ASSERT_FALSE(lemma.empty());

    const std::string page = Get("/");
    EXPECT_NE(page.find("<form action=\"/\" method=\"GET\" name=\"search\">"), std::string::npos);
    EXPECT_EQ(page.find("Results in section"), std::string::npos);
    const std::string found = Get("/?q=" + zURLEscape8(lemma));
    EXPECT_NE(found.find("Results in section: "), std::string::npos);
    // This text appears when the first section's count is 0 and the next section's line follows,
    // so its absence means that the first section has a match.
    EXPECT_EQ(found.find("Results in section: 0</p><p>Results"), std::string::npos) << "no headword match in the first section";
    // The page's own form sends a headword with spaces or letters beyond ASCII encoded, spaces as "+".
    const std::string wide = "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e";
    {
        // The server is already running, so a change made from the test's thread needs the write
        // lock. The entries are sorted again because the new headword may belong elsewhere.
        zcDocumentWriteLock write(m_pDoc.get());
        zcLanguage* section = m_pDoc->GetSection(0);
        section->GetEntry(section->GetNumEntries() - 1)->SetLemmaSign(zFromUTF8(wide).c_str());
        section->ResortEntries(true, false, true);
    }
    std::string form;
    // Encodes byte by byte, as a browser does with UTF-8: the two bytes of "è" become %C3%A8 and
    // the space becomes "+".
    for (const char c : wide)
        form += c == ' ' ? std::string("+") : zURLEscape8(std::string(1, c));
    // The second parameter shows that the query ends at "&" and does not run on to the end of the
    // URI.
    const std::string wideFound = Get("/?q=" + form + "&x=1");
    EXPECT_EQ(wideFound.find("Results in section: 0</p><p>Results"), std::string::npos) << form;
    EXPECT_NE(wideFound.find("Search:" + wide), std::string::npos) << wideFound.substr(0, 600);
    // Every text from the request is escaped.
    const std::string hostile = Get("/?q=<script>x</script>");
    EXPECT_EQ(hostile.find("<script>"), std::string::npos);
    EXPECT_NE(hostile.find("&lt;script&gt;"), std::string::npos);

    const std::string json = Get("/?j=" + Esc("{\"query\":\"" + lemma + "\"}"));
    // rfind with position 0 tests only the start of the text, so the answer is a bare list of
    // results and not a whole page.
    EXPECT_EQ(json.rfind("<div class=\"result\">", 0), 0u) << json.substr(0, 200);
    EXPECT_EQ(Get("/search/?q=" + Esc("{\"query\":\"" + lemma + "\"}")), json);
    // A request without a usable query is answered "{}", while a proper query that finds nothing
    // gives an empty body.
    struct Case
    {
        std::string uri, expected;
    } cases[] = {
        {"/search/{\"query\":\"\"}", "{}"},
        {"/search/" + Esc("{\"query\":\"" + lemma + "\"}"), "{}"},  // this form is not decoded
        {"/?j=%7B%22query%22%3A%2", "{}"},                             // a malformed escape
        {"/?j=" + Esc("[\"query\"]"), "{}"},
        {"/?j=" + Esc("{\"query\":5}"), "{}"},
        {"/?j=" + Esc("{\"other\":\"x\"}"), "{}"},
        {"/?j=" + Esc("{\"query\":\"zzqqxxnothing\"}"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.uri), c.expected) << c.uri;

    // While log-on is required, guests may not search unless the settings allow it.
    RequireLogon();
    EXPECT_EQ(Get("/?j=" + Esc("{\"query\":\"" + lemma + "\"}")), "{}");
    EXPECT_NE(Get("/?q=" + zURLEscape8(lemma)).find("needs a log-on"), std::string::npos);
    // The settings are handed over when the logic is made, so a change needs a new server.
    // Accounts belong to the document and outlast the restart.
    StopServer();
    zsServerSettings guests;
    guests.bGuestAllowSearch = true;
    StartServer(guests);
    EXPECT_EQ(Get("/?j=" + Esc("{\"query\":\"" + lemma + "\"}")), json);
}

/// The server's start from the options and the command line, on port 0 (a free port).
class ServerStart : public testing::Test
{
protected:
    void SetUp() override
    {
        zRegisterServerSettings();
        zGetOptions()->SetInt(L"/Server/Network", L"Port", 0);
    }
    void TearDown() override
    {
        zStopZedraServer();
        // The options are shared by the whole process, so the port is put back for the tests that
        // follow.
        zGetOptions()->SetInt(L"/Server/Network", L"Port", 8080);
    }
};

TEST_F(ServerStart, PortsOutsideTheRangeAreRefusedWithAMessage)
{
    // The rows build on each other: a refused port leaves the option as the row before set it.
    // 8081 thus stays through 70000, -1 and 65536, and 65535, the highest port, stays through
    // "http". The last row shows that spaces and capitals in the setting do not matter.
    const struct
    {
        const wchar_t* setting;
        int port;  // the option afterwards
    } cases[] = {{L"port=8081", 8081}, {L"port=70000", 8081}, {L"port=-1", 8081}, {L"port=65536", 8081},
                 {L"port=65535", 65535}, {L"port=http", 65535}, {L" Port = 0 ", 0}};
    for (const auto& c : cases) {
        zParseCommandLineServerSetting(c.setting);
        // The default of -2 is a value no row expects, so an option that is missing altogether
        // fails too.
        EXPECT_EQ(zGetOptions()->GetInt(L"/Server/Network", L"Port", -2), c.port) << zToUTF8(c.setting);
    }
    EXPECT_NE(zcLog::GetRecentLines(200).find("The server port must be a number from 0 to 65535: \"70000\""),
              std::string::npos);
    // A port stored out of range never becomes another port.
    zGetOptions()->SetInt(L"/Server/Network", L"Port", 70000);
    // Ports have 16 bits, and 70000 cut down to them would be 4464. The start must refuse the
    // number and not listen there.
    zStartZedraServer(false);
    EXPECT_FALSE(zServerRunning());
    EXPECT_EQ(zServerPort(), 0);
    EXPECT_NE(zcLog::GetRecentLines(200).find("The server port must be a number from 0 to 65535: \"70000\""),
              std::string::npos);
}

TEST_F(ServerStart, AStoppedServerLeavesNothingInTheStatus)
{
    // The second round shows that a start after a stop is like the first: the server is again
    // number 1 in the status and has no sessions.
    for (int round = 0; round < 2; ++round) {
        zStartZedraServer(false);
        ASSERT_TRUE(zServerRunning());
        EXPECT_GT(zServerPort(), 0);
        zStringMap info;
        zGetServerStatusInfo(info);
        EXPECT_EQ(info, (zStringMap{{L"Server[1]/Server/AuthSessions", L"0"}})) << round;
        zStopZedraServer();
        EXPECT_FALSE(zServerRunning());
        info.clear();
        zGetServerStatusInfo(info);
        EXPECT_TRUE(info.empty()) << round;
    }
}

// ---- "Search" and "searchbyid"

/// A CDATA attribute added to an element of the document's structure.
zcAttribute* AddAttr(zcElement* e, moID id, const wchar_t* name)
{
    auto* a = new zcAttribute(e);
    a->SetID(id);
    a->SetName(name);
    a->SetType(ATTR_CDATA);
    a->SetDefaultType(ATTRDEF_IMPLIED);
    e->AddAttribute(a);
    return a;
}

// Gives an empty text when the list or the item is missing. A test that a text is not in the HTML
// would then pass as well, so the caller must first make sure that there is a match.
std::wstring MatchHTML(const zcRPCTree& reply, const std::wstring& list, size_t i)
{
    const zcRPCTree* l = reply.Find(L"result." + list);
    return l && i < l->Children().size() ? l->Children()[i].second.Get(L"HTML") : std::wstring();
}

TEST_F(ServerProtocol, SearchFindsEveryEntryHoldingTheQueryInEntryOrder)
{
    // A made-up word in three entries' etymologies across both sections, once in capitals, once
    // inside a longer word.
    zcElement* lemma = m_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* etymology = lemma->FindAttributeByName(L"Etymology");
    ASSERT_NE(etymology, nullptr);
    zcLanguage* first = m_pDoc->GetSection(0);
    zcLanguage* second = m_pDoc->GetSection(1);
    ASSERT_GE(first->GetNumEntries(), 4);
    ASSERT_GE(second->GetNumEntries(), 1);
    zcEntry* a = first->GetEntry(0);
    zcEntry* b = first->GetEntry(2);
    zcEntry* c = second->GetEntry(0);
    zcEntry* capitals = first->GetEntry(1);
    zcEntry* longer = first->GetEntry(3);
    a->SetAttributeS(etymology, L"from qzword, old");
    b->SetAttributeS(etymology, L"qzword");
    c->SetAttributeS(etymology, L"see qzword");
    capitals->SetAttributeS(etymology, L"QZWORD");
    longer->SetAttributeS(etymology, L"qzwordish");
    // Replies carry IDs as text, so the expected ones are converted the same way.
    const auto id = [](zcEntry* e) { return std::to_wstring(e->GetID()); };
    StartServer();

    // The expected order is that of the entries: numbers 0 to 3 of the first section, then the
    // second section. Spaces around the query are dropped, and an option may be given as true or
    // as "true".
    struct Case
    {
        std::string params;
        std::vector<std::wstring> expected;
    } cases[] = {
        {R"({"SearchQuery":"  qzword "})", {id(a), id(capitals), id(b), id(longer), id(c)}},
        {R"({"SearchQuery":"qzword","CaseSensitive":"true"})", {id(a), id(b), id(longer), id(c)}},
        {R"({"SearchQuery":"qzword","WholeWordOnly":true})", {id(a), id(capitals), id(b), id(c)}},
        {R"({"SearchQuery":"qzword","CaseSensitive":true,"WholeWordOnly":"true"})", {id(a), id(b), id(c)}},
        {R"({"SearchQuery":"nothing-holds-this"})", {}},
    };
    for (const Case& c : cases) {
        const zcRPCTree reply = Call("Search", c.params);
        EXPECT_EQ(reply.Find(L"error"), nullptr) << c.params;
        EXPECT_EQ(reply.Get(L"result.num_matches"), std::to_wstring(c.expected.size())) << c.params;
        EXPECT_EQ(reply.Get(L"result.num_matches_exact"), L"0") << "a dictionary has no exact matches";
        EXPECT_EQ(reply.Get(L"result.num_matches_inexact"), std::to_wstring(c.expected.size())) << c.params;
        EXPECT_EQ(MatchIDs(reply, L"matches_inexact"), c.expected) << c.params;
        EXPECT_NE(reply.Find(L"result.matches_exact"), nullptr) << "an empty list is still answered";
    }
    // Each match is the entry's HTML with the hit marked.
    const std::string headword = zToUTF8(b->GetLemmaSignL());
    const zcRPCTree found = Call("Search", "{\"SearchQuery\":\"" + headword + "\",\"WholeWordOnly\":true}");
    const std::vector<std::wstring> ids = MatchIDs(found, L"matches_inexact");
    // If the entry is missing, the position equals the size of the list, which the assertion below
    // catches before the position is used.
    const size_t at = std::find(ids.begin(), ids.end(), id(b)) - ids.begin();
    ASSERT_LT(at, ids.size()) << "the entry is not found by its headword";
    std::wstring html = MatchHTML(found, L"matches_inexact", at);
    EXPECT_NE(html.find(b->GetLemmaSignL()), std::wstring::npos);
    // In capitals the marker is found however its letters were written. The headword is looked for
    // first because this changes the text.
    std::transform(html.begin(), html.end(), html.begin(), ::towupper);
    EXPECT_NE(html.find(L"73D69B"), std::wstring::npos) << "the hit is not marked";

    // A filter that is not of the form, or names an attribute without a list, is ignored.
    for (const char* filter : {"AttributeValue|Lemma/Etymology|1", "AttributeValue|Lemma", "Other|Lemma/Etymology|1"})
        EXPECT_EQ(Call("Search", std::string(R"({"SearchQuery":"qzword","WholeWordOnly":true,"Filter":")") + filter +
                                     "\"}").Get(L"result.num_matches"),
                  L"4")
            << filter;
    ExpectPythonReadsEveryReply();
}

TEST_F(ServerProtocol, SearchByIDAnswersOneEntryUnderTheGuestRule)
{
    // Taken from the second section, so the lookup must reach beyond the first one.
    zcEntry* entry = m_pDoc->GetSection(1)->GetEntry(0);
    const std::string id = std::to_string(entry->GetID());
    StartServer();
    const zcRPCTree reply = Call("searchbyid", "{\"id\":\"" + id + "\"}");
    EXPECT_NE(reply.Get(L"result.entryhtml").find(entry->GetLemmaSignL()), std::wstring::npos);
    // No entry, no HTML: an ID of 0, one no entry has, text; no "id" at all is an error.
    for (const char* none : {"0", "99999999", "abc"})
        EXPECT_EQ(Call("searchbyid", std::string("{\"id\":\"") + none + "\"}").Find(L"result.entryhtml"), nullptr)
            << none;
    EXPECT_EQ(Call("searchbyid").Get(L"error.ErrorInfo"), L"Missing parameter id");

    // Log-on required: a guest gets nothing unless the setting allows searching by ID.
    RequireLogon();
    // The server has been running since before log-on was required, so the rule is looked up with
    // each request and not fixed at the start.
    EXPECT_EQ(Call("searchbyid", "{\"id\":\"" + id + "\"}").Get(L"error.ErrorInfo"), L"Not logged on");
    const std::string session = LogOn("editor", "s3cret pass");
    EXPECT_FALSE(Call("searchbyid", "{\"id\":\"" + id + "\",\"authsessionid\":\"" + session + "\"}")
                     .Get(L"result.entryhtml")
                     .empty());
    StopServer();
    zsServerSettings guests;
    guests.bGuestAllowSearchByID = true;
    StartServer(guests);
    EXPECT_FALSE(Call("searchbyid", "{\"id\":\"" + id + "\"}").Get(L"result.entryhtml").empty());
    EXPECT_EQ(Call("Search", R"({"SearchQuery":"a"})").Get(L"error.ErrorInfo"), L"Not logged on")
        << "searching by ID does not open the full search";
    ExpectPythonReadsEveryReply();
}

TEST_F(ServerProtocol, SearchFiltersByAListItemAndLeavesUnapprovedEntriesOut)
{
    // Three entries holding the word; two carry the list item "slang" in a multi-value list
    // attribute, one of those is a draft.
    zcElement* lemma = m_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* etymology = lemma->FindAttributeByName(L"Etymology");
    zcAttrList* list = zDTDAddList(m_pDoc.get(), L"registers");
    ASSERT_NE(list, nullptr);
    // One text adds both items, parted by "%n", so "slang" is the item at index 1.
    ASSERT_EQ(zListAddItems(m_pDoc.get(), list, 0, L"formal%nslang"), 0);
    const int slang = list->GetItemID(1);
    // Two attributes over the same list: Registers takes several items, Register a single one. The
    // pair shows that the filter works on the first kind and ignores the second.
    zcAttribute* registers = zAddAttribute(m_pDoc.get(), lemma, L"Registers", ATTR_LISTN, ATTRDEF_IMPLIED, L"");
    zcAttribute* single = zAddAttribute(m_pDoc.get(), lemma, L"Register", ATTR_LIST, ATTRDEF_IMPLIED, L"");
    zcAttribute* status = zAddAttribute(m_pDoc.get(), lemma, L"Status", ATTR_CDATA, ATTRDEF_IMPLIED, L"");
    ASSERT_TRUE(registers && single && status);
    registers->SetList(list);
    single->SetList(list);
    zcLanguage* first = m_pDoc->GetSection(0);
    zcEntry* plain = first->GetEntry(0);
    zcEntry* tagged = first->GetEntry(1);
    zcEntry* draft = first->GetEntry(2);
    for (zcEntry* e : {plain, tagged, draft}) {
        e->SetAttributeS(etymology, L"qzword");
        e->SetAttributeS(status, L"Approved");
    }
    // This status is what keeps the entry out of an ordinary search; ShowUnapproved brings it
    // back.
    draft->SetAttributeS(status, L"Draft");
    for (zcEntry* e : {tagged, draft}) {
        // The kinds differ in how they are filled: an item is added to the multi-value attribute
        // and set on the single-value one.
        e->AddAttributeListID(registers, static_cast<unsigned>(slang));
        e->SetAttributeListID(single, static_cast<unsigned>(slang));
    }
    const auto id = [](zcEntry* e) { return std::to_wstring(e->GetID()); };
    StartServer();
    const std::string slangID = std::to_string(slang);
    // A filter has three parts: "AttributeValue", the element and attribute joined by "/", and the
    // item's ID. An ignored filter gives the same entries as no filter, so plain comes back as
    // well.
    struct Case
    {
        std::string params;
        std::vector<std::wstring> expected;
    } cases[] = {
        {R"({"SearchQuery":"qzword"})", {id(plain), id(tagged)}},
        {R"({"SearchQuery":"qzword","ShowUnapproved":"true"})", {id(plain), id(tagged), id(draft)}},
        {R"({"SearchQuery":"qzword","Filter":"AttributeValue|Lemma/Registers|)" + slangID + "\"}", {id(tagged)}},
        {R"({"SearchQuery":"qzword","ShowUnapproved":true,"Filter":"AttributeValue|Lemma/Registers|)" + slangID + "\"}",
         {id(tagged), id(draft)}},
        // A single-value list attribute, or a filter not of the form, is ignored.
        {R"({"SearchQuery":"qzword","Filter":"AttributeValue|Lemma/Register|)" + slangID + "\"}", {id(plain), id(tagged)}},
        {R"({"SearchQuery":"qzword","Filter":"AttributeValue|Lemma|)" + slangID + "\"}", {id(plain), id(tagged)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchIDs(Call("Search", c.params), L"matches_inexact"), c.expected) << c.params;
    ExpectPythonReadsEveryReply();
}

/// The same server over a termbase of one term language: terms carry a text, a definition and a
/// status.
class ServerTermbase : public ServerProtocol
{
protected:
    // Replaces the base SetUp without calling it, so the sample is not loaded. The rest of the
    // fixture works on m_pDoc and is used as it is.
    void SetUp() override
    {
        m_pDoc = std::make_unique<zcDocument>();
        m_pDoc->CreateDoc(L"Terminology");
        m_pDoc->CreateEmptyTermDTD();
        m_pDoc->SetupDefaultSorting();
        m_pTerm = m_pDoc->GetDTD()->FindElementByName(L"Term");
        ASSERT_NE(m_pTerm, nullptr);
        m_pText = AddAttr(m_pTerm, 201, L"Text");
        m_pDefinition = AddAttr(m_pTerm, 202, L"Definition");
        m_pStatus = AddAttr(m_pTerm, 203, L"Status");
        // Tells the document which attribute holds the text of a term, so the attribute has to be
        // added first.
        m_pDoc->FindSpecial(SPECIAL_TERM_TERM, true)->Select(m_pText);
        auto* dict = static_cast<zcDictionary*>(m_pDoc->AllocateElementByID(ELEMID_DICTIONARY));
        m_pDoc->SetDictionary(dict);
        dict->Create(L"Terms", L"English", 0, L"French", 0, L"", L"");
        // The server treats a termbase differently from a dictionary, so the tests below would
        // mean nothing if the document were not taken for one.
        ASSERT_TRUE(zIsTermDocument(m_pDoc.get()));
        zApp()->AppSetDoc(m_pDoc.get());
    }
    /// An entry of one term; its headword is `headword` (entries sort by it), not the term.
    zcEntry* Entry(const wchar_t* headword, const wchar_t* text, const wchar_t* definition,
                   const wchar_t* status = L"Approved")
    {
        // The headword is set and the term added before InsertEntry, which needs the headword to
        // find the entry's place in the order.
        auto* e = static_cast<zcEntry*>(m_pDoc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(headword);
        zcNode* n = m_pDoc->AllocateElement(m_pTerm);
        n->SetAttributeS(m_pText, text);
        n->SetAttributeS(m_pDefinition, definition);
        n->SetAttributeS(m_pStatus, status);
        e->AddChildLast(n);
        m_pDoc->GetSection(0)->InsertEntry(e);
        return e;
    }

    zcElement* m_pTerm = nullptr;
    zcAttribute* m_pText = nullptr;
    zcAttribute* m_pDefinition = nullptr;
    zcAttribute* m_pStatus = nullptr;
};

TEST_F(ServerTermbase, AWholeTermIsExactAndHitsInsideTermsComeBeforeOthers)
{
    // Entry order: aardvark (the word only in its definition), bank, bank account.
    zcEntry* elsewhere = Entry(L"e1", L"aardvark", L"digs near the bank");
    zcEntry* whole = Entry(L"e2", L"bank", L"money house");
    zcEntry* inside = Entry(L"e3", L"bank account", L"kept at a bank");
    zcEntry* draft = Entry(L"e4", L"bank holiday", L"a day off", L"Draft");
    const auto id = [](zcEntry* e) { return std::to_wstring(e->GetID()); };
    StartServer();
    // "bank" is the whole term of e2, which makes that match exact. e3 has it inside the term and
    // e1 only in the definition, so e3 comes before e1 although it sorts after it. The draft is
    // left out, hence 3 matches and not 4.
    const zcRPCTree reply = Call("Search", R"({"SearchQuery":"bank"})");
    EXPECT_EQ(reply.Get(L"result.num_matches"), L"3");
    EXPECT_EQ(MatchIDs(reply, L"matches_exact"), std::vector<std::wstring>{id(whole)});
    EXPECT_EQ(MatchIDs(reply, L"matches_inexact"), (std::vector<std::wstring>{id(inside), id(elsewhere)}));
    // The draft term is searched when asked for.
    EXPECT_EQ(MatchIDs(Call("Search", R"({"SearchQuery":"bank","ShowUnapproved":"true"})"), L"matches_inexact"),
              (std::vector<std::wstring>{id(inside), id(draft), id(elsewhere)}));
    // The language left out of the search finds nothing; hidden from the display, it is found
    // but its terms are not shown.
    EXPECT_EQ(Call("Search", R"({"SearchQuery":"bank","Include0":false})").Get(L"result.num_matches"), L"0");
    // Shows that the definition is displayed normally, so its absence below comes from the Show0
    // option.
    EXPECT_NE(MatchHTML(reply, L"matches_exact", 0).find(L"money house"), std::wstring::npos);
    const zcRPCTree hidden = Call("Search", R"({"SearchQuery":"bank","Show0":"false"})");
    EXPECT_EQ(hidden.Get(L"result.num_matches"), L"3");
    EXPECT_EQ(MatchHTML(hidden, L"matches_exact", 0).find(L"money house"), std::wstring::npos);
    ExpectPythonReadsEveryReply();
}

TEST(LinkedModeTable, EveryCallNeedsTheLaunchToken)
{
    zcZedraServer logic;
    zcZedraServerCorpusJSONRPCInterface table(&logic, L"tok-123");
    zcRPCTree params, result;
    EXPECT_EQ(table.Call(L"ServerStatus", params, result), L"Invalid token");
    // The beginning of the right token must not do; the whole text has to match.
    params.Put(L"token", L"tok-12");
    EXPECT_EQ(table.Call(L"ServerStatus", params, result), L"Invalid token");
    params.Put(L"token", L"tok-123");
    EXPECT_EQ(table.Call(L"ServerStatus", params, result), L"");
    EXPECT_EQ(result.ToJSON(), R"({"ok":"true"})");
    // The same result tree is used for each call, so what the last one left is cleared first.
    result.Clear();
    EXPECT_EQ(table.Call(L"AddExampleFromXML", params, result), L"Missing parameter CorpusLineXML");
    // This table has its own, smaller set of methods: "Search" is unknown here even with the right
    // token.
    EXPECT_EQ(table.Call(L"Search", params, result), L"Unknown method");
    zcZedraServerCorpusJSONRPCInterface noToken(&logic, L"");
    params.Put(L"token", L"");
    EXPECT_EQ(noToken.Call(L"ServerStatus", params, result), L"Invalid token");
}

TEST(RPCTree, PathsOrderAndJSON)
{
    zcRPCTree t;
    t.Put(L"b", L"1");
    // A dot in the path makes a level, so this creates "a" with the member "x". Put on a name that
    // exists replaces the value where it stands, while Add appends a second member of the same
    // name.
    t.Put(L"a.x", L"2");
    t.Put(L"b", L"3");
    t.Add(L"a", L"dup");
    EXPECT_EQ(t.ToJSON(), R"({"b":"3","a":{"x":"2"},"a":"dup"})");
    zcRPCTree r;
    EXPECT_TRUE(r.FromJSON(R"({"k.dot":"v","arr":["1",2,null],"u":"\u00e9"})"));
    EXPECT_EQ(r.Find(L"k.dot"), nullptr);  // a member name with a dot is one name
    EXPECT_EQ(r.Children()[0].first, L"k.dot");
    // The null counts as an item, so positions in the array are kept.
    EXPECT_EQ(r.Find(L"arr")->Children().size(), 3u);
    EXPECT_EQ(r.Get(L"u"), L"\u00e9");
    // A repeated name keeps its last value.
    EXPECT_TRUE(r.FromJSON(R"({"a":"1","b":"x","a":"2"})"));
    EXPECT_EQ(r.Children().size(), 2u);
    EXPECT_EQ(r.Get(L"a"), L"2");
    // Nesting far beyond what a request needs is refused, not followed down the stack.
    const int deep = 200000;
    EXPECT_FALSE(r.FromJSON("{\"a\":" + std::string(deep, '[') + std::string(deep, ']') + "}"));
    // 30 levels are still read, so the bound leaves ordinary nesting alone.
    EXPECT_TRUE(r.FromJSON("{\"a\":" + std::string(30, '[') + std::string(30, ']') + "}"));
    // The top level must be an object, and an object that is not closed is refused as well.
    EXPECT_FALSE(r.FromJSON("[1]"));
    EXPECT_FALSE(r.FromJSON("{"));
    EXPECT_EQ(zcRPCTree().ToJSON(), "{}");
    // Members without names are a list, written back as one.
    zcRPCTree list;
    list.Add(L"", L"x");
    list.Add(L"", L"y");
    zcRPCTree holder;
    holder.PutTree(L"l", list);
    // An empty tree inside another is written as "", though on its own it is written as "{}".
    // Reading the text back and writing it again therefore gives the same text.
    holder.PutTree(L"none", zcRPCTree());
    EXPECT_EQ(holder.ToJSON(), R"({"l":["x","y"],"none":""})");
    EXPECT_TRUE(r.FromJSON(holder.ToJSON()));
    EXPECT_EQ(r.ToJSON(), holder.ToJSON());
    // Merging replaces same names in place and appends the others in their order.
    zcRPCTree into, from;
    ASSERT_TRUE(into.FromJSON(R"({"a":"1","b":{"x":"2"},"c":"3"})"));
    ASSERT_TRUE(from.FromJSON(R"({"d":"4","b":"5","e":["6"]})"));
    // Here "b" is a whole object in one tree and a plain value in the other: the merge puts "5" in
    // its place and does not join the two.
    into.Merge(from);
    EXPECT_EQ(into.ToJSON(), R"({"a":"1","b":"5","c":"3","d":"4","e":["6"]})");
    // Names the merged tree repeats (kept by a read that keeps them) stay side by side.
    ASSERT_TRUE(from.FromJSON(R"({"u":"0","a":"7","u":"8"})", true));
    into.Merge(from);
    EXPECT_EQ(into.ToJSON(), R"({"a":"7","b":"5","c":"3","d":"4","e":["6"],"u":"0","u":"8"})");
    // A read within caps counts members and items; beyond them it stops and changes nothing.
    zsRPCTreeCaps caps;
    caps.nMaxPerObject = 3;
    caps.nMaxTotal = 5;
    size_t counted = 0;
    // Counted are "a", its three items and "b", which makes 5. That is exactly the total allowed,
    // and three items are exactly what one object or list may have.
    EXPECT_EQ(r.ReadJSON(R"({"a":["1","2","3"],"b":"x"})", caps, false, &counted), zeRPCRead::Read);
    EXPECT_EQ(counted, 5u);
    EXPECT_EQ(r.ReadJSON(R"({"a":["1","2","3","4"]})", caps), zeRPCRead::TooManyInObject);
    // "a" and its two items, "b" and its two members make 6, one over the total, though no single
    // object or list has more than two.
    EXPECT_EQ(r.ReadJSON(R"({"a":["1","2"],"b":{"c":"3","d":"4"}})", caps), zeRPCRead::TooManyInAll);
    EXPECT_EQ(r.ReadJSON(R"({"a":"1","a":"2","a":"3","a":"4"})", caps), zeRPCRead::TooManyInObject)
        << "repeated names count as they come";
    EXPECT_EQ(r.ReadJSON("[1]", caps), zeRPCRead::NotAnObject);
    // After four refused reads the tree still holds what the last successful one put there.
    EXPECT_EQ(r.ToJSON(), R"({"a":["1","2","3"],"b":"x"})");
}

}  // namespace
