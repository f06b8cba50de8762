// The server's editing methods and the client driver against them, over real loopback HTTP on a
// private copy of the sample dictionary: opening and loading through the client, check-out with
// its refusals, IDs, saves in batches with per-item answers, deletions, polling by other clients,
// what a client keeps when an update meets its own edits, and a server that goes away in the
// middle of a save and comes back as a new process would (no sessions, no check-outs).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <fstream>
#include <map>
#include <unistd.h>

#include "Shared/http/http.h"
#include "editor/server/clientio.h"
#include "tests/editor/server/client/harnessrun.h"
#include "editor/server/entrystream.h"
#include "editor/server/rpctree.h"
#include "editor/server/serverrpc.h"
#include "editor/server/zedraserver.h"
#include "quendle/model/dictionary.h"
#include "quendle/base/log.h"
#include "quendle/model/checkout.h"
#include "quendle/model/document.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/event.h"
#include "quendle/server/httpserver.h"
#include "quendle/storage/nodestream.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

// Loads the sample dictionary from a copy of its own, so a test can change the document without
// touching the sample. Gives null when the copy, the opening or the loading fails.
std::unique_ptr<zcDocument> LoadSample()
{
    // The process ID in the name keeps test processes that run at the same time from overwriting
    // each other's copy.
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("zd_client_test_" + std::to_string(::getpid()) + ".zddict");
    std::error_code ec;
    std::filesystem::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        return nullptr;
    auto doc = std::make_unique<zcDocument>();
    zcZedraFile io;
    io.AttachDoc(doc.get());
    if (io.OpenDatasource(zFromUTF8(copy.string())) < 0)
        return nullptr;
    int progress = 0, rc;
    std::wstring status;
    // LoadDictionary works in steps: a positive result means there is more to load, 0 that it is
    // done, a negative one that it failed. The loop therefore needs no body.
    while ((rc = io.LoadDictionary(progress, status)) > 0) {
    }
    // The document outlives the reader, so it is detached before the reader goes.
    io.DetachDoc();
    std::filesystem::remove(copy, ec);
    // A local named inside a conditional expression is not moved on its own, and a unique_ptr
    // cannot be copied, hence the explicit move.
    return rc < 0 ? nullptr : std::move(doc);
}

/// Counts the calls of each method on the way to the real transport.
class CountingTransport : public zcClientInterface
{
public:
    explicit CountingTransport(std::wstring url) : m_Real(std::move(url)) {}
    bool Call(const std::wstring& method, const zcRPCTree& params, zcRPCTree& reply) override
    {
        // Counted before the call goes out, so a request that fails counts as well.
        ++m_Calls[method];
        // A copy of the latest parameters for each method, which lets a test see what was really
        // sent, such as the session ID.
        m_Last[method] = params;
        return m_Real.Call(method, params, reply);
    }
    std::map<std::wstring, int> m_Calls;
    std::map<std::wstring, zcRPCTree> m_Last;

private:
    zcClientInterfaceHTTP m_Real;
};

/// One client: its own document and driver.
struct Client
{
    // Declared before the driver, so the driver is destroyed first and never outlives the document
    // it works on.
    std::unique_ptr<zcDocument> doc = std::make_unique<zcDocument>();
    zcClientIO io;
    // Points at the transport that the driver owns after Open; null until then, so Calls must not
    // be used before Open.
    CountingTransport* transport = nullptr;
    std::vector<std::wstring> warnings;
    std::vector<long> waits;

    // Parts driver and document while both are still whole; the members are destroyed after this
    // body.
    ~Client() { io.DetachDoc(); }

    // Gives 1 when the dictionary is open and loaded. A result of 0 (log-on cancelled) or below
    // (failed) from OpenDatasource is passed on as it is, and a failed load gives -1.
    int Open(const std::wstring& url, const std::wstring& user, const std::wstring& password)
    {
        auto t = std::make_unique<CountingTransport>(url);
        // The plain pointer must be taken before the move below, which leaves t empty.
        transport = t.get();
        io.SetInterface(std::move(t));
        io.SetWarningSink([this](const std::wstring& w) { warnings.push_back(w); });
        // Waits are recorded and not slept through, so tests of repeated log-on take no time and
        // can compare the lengths.
        io.SetSleeper([this](std::chrono::milliseconds ms) { waits.push_back(static_cast<long>(ms.count())); });
        io.AttachDoc(doc.get());
        // Without a user name no credentials are set, and the driver has to ask the log-on prompt.
        if (!user.empty())
            io.SetAuthCredentials(user, password);
        const int rc = io.OpenDatasource(url);
        if (rc <= 0)
            return rc;
        int progress = 0;
        std::wstring status;
        return io.LoadDictionary(progress, status) < 0 ? -1 : 1;
    }
    zcEntry* Entry(moID id) { return zFindSectionEntry(doc.get(), id); }
    zcEntry* First() { return doc->GetSection(0)->GetEntry(0); }
    // A method never called is added to the map with 0, so asking for it is no error.
    int Calls(const wchar_t* method) { return transport->m_Calls[method]; }
    // Makes an entry as the editor would: allocated with an ID, given its headword, put into the
    // section, then marked new so that the next save sends it. Null when there is no ID to be had.
    zcEntry* NewEntry(const wchar_t* lemma, unsigned section = 0)
    {
        zcNode* node = doc->AllocateElementByID(ELEMID_ENTRY);
        if (!node)
            return nullptr;
        auto* e = static_cast<zcEntry*>(node);
        e->SetLemmaSign(lemma);
        doc->GetSection(section)->InsertEntry(e);
        e->SetNew(true, false);
        return e;
    }
    int Save()
    {
        std::vector<zcEntry*> none;
        const int rc = io.Save(none);
        // The list of deleted entries is cleared after a successful save and kept after a failed
        // one, so a later save can send the deletions again.
        if (rc >= 0)
            doc->ClearDeleted();
        return rc;
    }
};

std::wstring Lemma(zcEntry* e)
{
    return e ? e->GetLemmaSignL() : L"<none>";
}

// Runs a real server on a loopback port inside the test process. Tests reach it through Client, as
// the editor does, or through Raw, as another program would, and can look at the server's document
// directly to see what arrived.
class ServerClient : public testing::Test
{
protected:
    // The network library is set up once for all tests of this fixture, before the first server
    // starts.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(CURLInit());
        zSetNetConnections({{0, L""}});
        zSetHTTPTimeout(60);
    }
    void SetUp() override
    {
        // Every test gets a freshly loaded document, so edits and check-outs of one test do not
        // reach the next.
        m_pDoc = LoadSample();
        ASSERT_TRUE(m_pDoc);
        zcUserManager* users = m_pDoc->GetUserManager();
        ASSERT_NE(users, nullptr);
        // A low number of hash rounds keeps the many log-ons of these tests quick.
        users->SetHashIterations(1000);
        users->SetEnabled(true);
        ASSERT_NE(users->AddUser(L"editor", L"s3cret pass", L"", L""), nullptr);
        ASSERT_NE(users->AddUser(L"other", L"pw2", L"", L""), nullptr);
        ASSERT_NE(users->AddUser(L"third", L"pw4", L"", L""), nullptr);
        ASSERT_NE(users->AddUser(L"fourth", L"pw5", L"", L""), nullptr);
        zcUser* reader = users->AddUser(L"reader", L"pw3", L"", L"");
        ASSERT_NE(reader, nullptr);
        // "reader" can log on but may not add, edit or delete, which is what the tests of refusals
        // need.
        for (int p : {PRIVILEGE_ADDENTRIES, PRIVILEGE_EDITENTRIES, PRIVILEGE_DELETEENTRIES})
            reader->RemovePrivilege(p);
        // The document becomes the program's current one before the server starts.
        zApp()->AppSetDoc(m_pDoc.get());
        StartServer(0);
    }
    void TearDown() override
    {
        // The server goes first, since it works on the document; then the program lets go of the
        // document before the fixture destroys it.
        StopServer();
        zApp()->AppSetDoc(nullptr);
    }
    // Port 0 lets the system pick a free one. A test that brings the server back passes the old
    // port, because its clients keep the address they opened.
    void StartServer(int port)
    {
        m_pLogic = std::make_unique<zcZedraServer>();
        m_pLogic->SetSleeper([](std::chrono::milliseconds) {});
        // Replaces writing the document to disk: it counts the saves and answers with
        // m_bSaveSucceeds, read at each call, so a test can make saves fail while the server runs.
        m_pLogic->SetDocumentSaver([this](zcDocument*) { ++m_nSaves; return m_bSaveSucceeds; });
        // The parts build on each other: the logic holds sessions and check-outs, the table maps
        // method names to it, the server routes requests to the table and the listener takes them
        // from the network.
        m_pTable = std::make_unique<zcZedraServerRPCInterface>(m_pLogic.get());
        m_pServer = std::make_shared<zcServer>();
        zAddRPCRoutes(*m_pServer, m_pTable.get());
        m_pListener = std::make_unique<zcPocoHTTPServer>(m_pServer, port, "127.0.0.1");
        ASSERT_TRUE(m_pListener->StartServer()) << m_pListener->GetStartError();
        // The real port, since the one asked for may have been 0.
        m_nPort = m_pListener->GetPort();
    }
    // Takes the parts down in the reverse order of StartServer, so that no request can reach a
    // table or a logic that is gone. It may be called twice: tests stop the server themselves and
    // TearDown does so again.
    void StopServer()
    {
        if (m_pListener)
            m_pListener->StopServer();
        m_pListener.reset();
        m_pServer.reset();
        m_pTable.reset();
        m_pLogic.reset();
    }
    // Still gives the last address after the server has stopped, which tests use to call a server
    // that is away.
    std::wstring URL() const { return L"http://127.0.0.1:" + std::to_wstring(m_nPort) + L"/jsonrpc/"; }

    /// A raw call as another program would make it: POST body, reply "result" or "error".
    zcRPCTree Raw(const std::wstring& method, zcRPCTree params)
    {
        // Nothing is kept from one call to the next, so a call has a session only when its
        // parameters name one.
        zcClientInterfaceHTTP http(URL());
        zcRPCTree reply;
        EXPECT_TRUE(http.Call(method, params, reply)) << zToUTF8(method);
        return reply;
    }
    // Logs on and gives the session ID, or empty text when the log-on is refused. Each call opens
    // a session of its own, even for the same user.
    std::wstring Session(const wchar_t* user, const wchar_t* password)
    {
        zcRPCTree p;
        p.Put(L"username", user);
        p.Put(L"password", password);
        return Raw(L"Auth", p).Get(L"result.authsessionid");
    }
    zcRPCTree WithSession(const std::wstring& session)
    {
        zcRPCTree p;
        p.Put(L"authsessionid", session);
        return p;
    }
    static std::wstring FirstID(const zcRPCTree& reply)
    {
        // An absent or empty list gives empty text, so a test can tell that no ID was handed out.
        const zcRPCTree* ids = reply.Find(L"result.IDs");
        return ids && !ids->Children().empty() ? ids->Children()[0].second.Value() : std::wstring();
    }
    // The entry in the form that saves send as NodeData, taken from the server's document.
    std::string Hex(zcEntry* e) { return zNodeToHex(m_pDoc.get(), e, true); }
    zcEntry* ServerEntry(moID id) { return zFindSectionEntry(m_pDoc.get(), id); }

    std::unique_ptr<zcDocument> m_pDoc;
    std::unique_ptr<zcZedraServer> m_pLogic;
    std::unique_ptr<zcZedraServerRPCInterface> m_pTable;
    std::shared_ptr<zcServer> m_pServer;
    std::unique_ptr<zcPocoHTTPServer> m_pListener;
    int m_nPort = 0;
    int m_nSaves = 0;
    bool m_bSaveSucceeds = true;
};

TEST_F(ServerClient, OpensLoadsOnDemandAndAllInBatches)
{
    Client c;
    ASSERT_EQ(c.Open(URL(), L"editor", L"s3cret pass"), 1) << (c.io.GetNumLoadErrors() ? zToUTF8(c.io.GetLoadError(0)) : "");
    EXPECT_FALSE(c.io.GetAuthSessionID().empty());
    ASSERT_EQ(c.doc->GetNumSections(), m_pDoc->GetNumSections());
    ASSERT_NE(c.doc->GetUserManager()->GetCurrentUser(), nullptr);
    EXPECT_EQ(c.doc->GetUserManager()->GetCurrentUser()->GetName(), L"editor");
    int total = 0;
    for (int k = 0; k < m_pDoc->GetNumSections(); ++k) {
        zcLanguage* mine = c.doc->GetSection(static_cast<unsigned>(k));
        zcLanguage* theirs = m_pDoc->GetSection(static_cast<unsigned>(k));
        ASSERT_EQ(mine->GetNumEntries(), theirs->GetNumEntries()) << k;
        for (int i = 0; i < mine->GetNumEntries(); ++i) {
            EXPECT_EQ(mine->GetEntry(i)->GetID(), theirs->GetEntry(i)->GetID());
            EXPECT_EQ(Lemma(mine->GetEntry(i)), Lemma(theirs->GetEntry(i)));
        }
        total += mine->GetNumEntries();
    }
    // One entry is loaded singly below, so there must be others left for the batch.
    ASSERT_GT(total, 2);
    // Stubs until asked for; one entry, then all the rest in one batch.
    zcEntry* first = c.First();
    EXPECT_FALSE(c.io.IsNodeLoaded(first->GetID()));
    // Set to true beforehand so that a false afterwards proves LoadEntry wrote it; the same is
    // done with cancelled below.
    bool invalidated = true;
    ASSERT_TRUE(c.io.LoadEntry(first, invalidated));
    EXPECT_FALSE(invalidated);
    // Equal XML shows that the whole entry came across, where the loop above compared just ID and
    // headword.
    EXPECT_EQ(first->GenerateXML(), ServerEntry(first->GetID())->GenerateXML());
    EXPECT_TRUE(c.io.LoadEntry(first, invalidated));
    EXPECT_EQ(c.Calls(L"io.LoadEntry"), 1) << "a loaded entry is not asked for again";
    bool cancelled = true;
    ASSERT_TRUE(c.io.LoadAll(nullptr, true, nullptr, cancelled, invalidated));
    EXPECT_FALSE(cancelled);
    // Everything still missing went into a single request.
    EXPECT_EQ(c.Calls(L"io.LoadEntries"), 1);
    for (int k = 0; k < m_pDoc->GetNumSections(); ++k)
        for (zcEntry* e : {c.doc->GetSection(static_cast<unsigned>(k))->GetEntry(0)})
            if (e) {
                EXPECT_TRUE(c.io.IsFullyLoaded(e->GetID()));
                EXPECT_EQ(e->GenerateXML(), ServerEntry(e->GetID())->GenerateXML());
            }
    ASSERT_TRUE(c.io.LoadAll(nullptr, true, nullptr, cancelled, invalidated));
    EXPECT_EQ(c.Calls(L"io.LoadEntries"), 1) << "nothing left to load sends nothing";
    // Every request after the log-on carried the session; the password went in a body only.
    EXPECT_EQ(c.transport->m_Last[L"io.LoadEntries"].Get(L"authsessionid"), c.io.GetAuthSessionID());
}

TEST_F(ServerClient, EntryShellsCarryTheirHomonymNumbersBeforeTheyAreRead)
{
    // Two entries of one headword, numbered on the server; the last entry of the other section too.
    zcLanguage* first = m_pDoc->GetSection(0);
    // Two entries are needed to make one headword group with the numbers 1 and 2.
    ASSERT_GE(first->GetNumEntries(), 2);
    first->GetEntry(1)->SetLemmaSign(first->GetEntry(0)->GetLemmaSign());
    first->GetEntry(0)->SetHomNum(1);
    first->GetEntry(1)->SetHomNum(2);
    zcLanguage* last = m_pDoc->GetSection(static_cast<unsigned>(m_pDoc->GetNumSections() - 1));
    last->GetEntry(last->GetNumEntries() - 1)->SetHomNum(7);
    Client c;
    ASSERT_EQ(c.Open(URL(), L"editor", L"s3cret pass"), 1);
    int numbered = 0;
    for (int k = 0; k < m_pDoc->GetNumSections(); ++k) {
        zcLanguage* theirs = m_pDoc->GetSection(static_cast<unsigned>(k));
        for (int i = 0; i < theirs->GetNumEntries(); ++i) {
            zcEntry* mine = c.Entry(theirs->GetEntry(i)->GetID());
            ASSERT_NE(mine, nullptr);
            // Loading an entry would bring its number too, so the entry must still be unread for
            // this check to say anything about the shell.
            EXPECT_FALSE(c.io.IsNodeLoaded(mine->GetID()));
            // Setting the number on a shell must not mark it as changed, or the client would send
            // entries back that nobody edited.
            EXPECT_FALSE(mine->HasChanged());
            EXPECT_EQ(mine->GetHomNum(), theirs->GetEntry(i)->GetHomNum()) << zToUTF8(Lemma(mine));
            numbered += mine->GetHomNum() != 0;
        }
    }
    // Guards against a comparison of zeros alone: the numbers 1, 2 and 7 were set above.
    EXPECT_GE(numbered, 3);
    EXPECT_EQ(c.Calls(L"io.LoadEntry") + c.Calls(L"io.LoadEntries"), 0);
}

TEST_F(ServerClient, LogOnRefusalsAndWaits)
{
    {
        Client c;  // wrong password, no prompt: the open fails and says why
        EXPECT_LT(c.Open(URL(), L"editor", L"wrong"), 0);
        ASSERT_GT(c.io.GetNumLoadErrors(), 0);
        EXPECT_NE(std::wstring(c.io.GetLoadError(0)).find(L"Log-on failed"), std::wstring::npos);
    }
    {
        // A prompt that answers wrong twice, then right: the waits grow. It is offered the name
        // typed before, which it keeps.
        static int s_nAsked;
        // Static, so that the prompt below can reach it without capturing anything.
        static std::vector<std::wstring> s_aOffered;
        // Statics keep their values from an earlier run of the test in the same process, so both
        // are reset.
        s_nAsked = 0;
        s_aOffered.clear();
        // First call: empty name offered, "editor" and a wrong password given. Second: "editor"
        // offered, wrong again. Third: the right password.
        zSetClientLogonPrompt([](std::wstring& name, std::wstring& password) {
            ++s_nAsked;
            s_aOffered.push_back(name);
            if (s_nAsked == 1)
                name = L"editor";
            password = s_nAsked < 3 ? L"nope" : L"s3cret pass";
            return true;
        });
        Client c;
        EXPECT_EQ(c.Open(URL(), L"", L""), 1);
        // The prompt belongs to the whole program. It is removed so that later log-ons without
        // credentials do not get it.
        zSetClientLogonPrompt(nullptr);
        EXPECT_EQ(s_nAsked, 3);
        EXPECT_EQ(s_aOffered, (std::vector<std::wstring>{L"", L"editor", L"editor"}));
        // Two wrong answers make two waits, and the second is the longer one. The right answer
        // adds none.
        ASSERT_EQ(c.waits.size(), 2u);
        EXPECT_LT(c.waits[0], c.waits[1]);
    }
    {
        // A prompt that returns false means the user gave up. Open then gives 0, which callers can
        // tell from the negative result of a failure.
        zSetClientLogonPrompt([](std::wstring&, std::wstring&) { return false; });
        Client c;  // cancelled while log-on is required: the open is cancelled
        EXPECT_EQ(c.Open(URL(), L"", L""), 0);
        zSetClientLogonPrompt(nullptr);
    }
    {
        Client c;  // no server
        // Stopping it here leaves an address where nothing listens; TearDown can still stop it
        // again.
        StopServer();
        EXPECT_LT(c.Open(URL(), L"editor", L"s3cret pass"), 0);
    }
}

TEST_F(ServerClient, DataSourceAddressesAreChecked)
{
    // An empty url means that the parts are refused. Ports run from 1 to 65535 and have digits
    // alone, and a server name may hold neither a path nor user information.
    struct Case
    {
        std::wstring server, port, url;
    } cases[] = {
        {L"localhost", L"8080", L"http://localhost:8080/jsonrpc/"},
        {L"dict.example.org", L"80", L"http://dict.example.org:80/jsonrpc/"},
        {L"[::1]", L"8080", L"http://[::1]:8080/jsonrpc/"},
        {L"host/evil", L"8080", L""},
        {L"user:pw@host", L"8080", L""},
        {L"host", L"0", L""},
        {L"host", L"65536", L""},
        {L"host", L"80a", L""},
        {L"", L"80", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zClientDatasourceURL(c.server, c.port), c.url) << zToUTF8(c.server) << ":" << zToUTF8(c.port);
        if (!c.url.empty()) {
            // Whatever the builder makes, the checker must accept; otherwise an address could be
            // typed in but not opened.
            EXPECT_TRUE(zIsClientDatasourceURL(c.url));
        }
    }
    // Each address breaks one rule or more: another scheme, no port, user information, another
    // path, or a file.
    for (const wchar_t* bad : {L"ftp://host:80/jsonrpc/", L"http://host/jsonrpc/", L"http://a@b:80/jsonrpc/",
                               L"http://host:80/other/", L"file:///etc/passwd"})
        EXPECT_FALSE(zIsClientDatasourceURL(bad)) << zToUTF8(bad);
    Client c;
    EXPECT_LT(c.Open(L"http://127.0.0.1:1/x/", L"editor", L"s3cret pass"), 0);
}

TEST_F(ServerClient, CheckOutIsPerUserAndEndsWithTheSave)
{
    Client a, b;
    ASSERT_EQ(a.Open(URL(), L"editor", L"s3cret pass"), 1);
    ASSERT_EQ(b.Open(URL(), L"other", L"pw2"), 1);
    zcEntry* ea = a.First();
    // The same entry in the other client's document: IDs are common to both, pointers are not.
    zcEntry* eb = b.Entry(ea->GetID());
    zcCheckout co;
    zeChangedStatus st = CHANGEDSTATUS_NONE;
    b.io.GetCheckoutStatus(eb, &co);
    EXPECT_EQ(co.state, CHECKOUT_NOTCHECKEDOUT);
    // The result comes back three ways: the return value says whether the entry may be edited, co
    // who holds it, and st what became of its content.
    ASSERT_TRUE(a.io.RequestCheckout(ea, &co, &st));
    EXPECT_EQ(co.state, CHECKOUT_CHECKEDOUTSELF);
    EXPECT_TRUE(a.io.IsFullyLoaded(ea->GetID())) << "a check-out loads the latest version";
    // Taken after the first request, so the check below shows that asking again sends nothing.
    const int requests = a.Calls(L"io.RequestCheckout");
    EXPECT_TRUE(a.io.RequestCheckout(ea, &co, &st));
    EXPECT_EQ(a.Calls(L"io.RequestCheckout"), requests) << "held entries are answered here";
    EXPECT_FALSE(b.io.RequestCheckout(eb, &co, &st));
    EXPECT_EQ(co.state, CHECKOUT_CHECKEDOUT);
    EXPECT_EQ(co.userID, a.io.GetAuthUserID()) << "the refusal names the holder";
    b.io.GetCheckoutStatus(eb, &co);
    EXPECT_EQ(co.state, CHECKOUT_CHECKEDOUT);
    // Succeeds although one check-out stays: a checked-out entry remains held until its save, as
    // the count on the next line shows.
    EXPECT_TRUE(a.io.ReleaseAllCheckouts());
    EXPECT_EQ(a.io.GetNumCheckouts(), 1);
    // Saving the change ends the check-out; the other user may take it then.
    ea->SetLemmaSign(L"changed by editor");
    // The mark makes the entry part of the next save, which clears it again.
    ea->SetChanged(true, false);
    ASSERT_EQ(a.Save(), 1);
    EXPECT_EQ(a.io.GetNumCheckouts(), 0);
    EXPECT_FALSE(ea->HasChanged());
    EXPECT_EQ(Lemma(ServerEntry(ea->GetID())), L"changed by editor");
    // The entry was refused to this user above. It is free now because the save of the first
    // client ended its check-out.
    EXPECT_TRUE(b.io.RequestCheckout(eb, &co, &st));
    // A new entry is the client's own: no request.
    zcEntry* fresh = a.NewEntry(L"brand new");
    ASSERT_NE(fresh, nullptr);
    // Both methods are added up, so that a request of either kind would show.
    const int before = a.Calls(L"io.RequestCheckout") + a.Calls(L"io.GetCheckoutStatus");
    EXPECT_TRUE(a.io.RequestCheckout(fresh, &co, &st));
    a.io.GetCheckoutStatus(fresh, &co);
    EXPECT_EQ(co.state, CHECKOUT_CHECKEDOUTSELF);
    EXPECT_EQ(a.Calls(L"io.RequestCheckout") + a.Calls(L"io.GetCheckoutStatus"), before);
}

TEST_F(ServerClient, TheServingEditorsOwnUserCannotEditAnEntryAClientHolds)
{
    // The serving program's edit gate for its document, with "editor" logged on there.
    m_pLogic->GateLocalEdits();
    zcCheckoutControllerIO gate(m_pDoc.get(), nullptr);
    zcUserManager* users = m_pDoc->GetUserManager();
    // Logs the serving program's user on without a password, as if that user sat at the server's
    // own editor.
    users->ForceLogon(users->FindUserByName(L"editor"));
    std::vector<std::wstring> warnings;
    // The handler refers to a local list, so it must be taken back before that list goes.
    zSetVisibleWarningHandler([&](const std::wstring& w) { warnings.push_back(w); });
    // Undoes the warning handler and the log-on in its destructor, which also runs when an ASSERT
    // leaves the test early.
    struct Restore
    {
        zcUserManager* users;
        ~Restore()
        {
            zSetVisibleWarningHandler({});
            users->Logoff(false);
        }
    } restore{users};
    // Asks the gate as the editor does before each change. The entry is looked up by ID each time,
    // because a client's save can change what the server holds.
    const auto mayEdit = [&](moID id) {
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        return gate.RequestModify(ServerEntry(id), status, true, nullptr, nullptr);
    };
    Client other, same;
    ASSERT_EQ(other.Open(URL(), L"other", L"pw2"), 1);
    ASSERT_EQ(same.Open(URL(), L"editor", L"s3cret pass"), 1);
    zcLanguage* section = other.doc->GetSection(0);
    ASSERT_GE(section->GetNumEntries(), 3);
    zcEntry* held = section->GetEntry(0);
    zcEntry* mine = same.Entry(section->GetEntry(1)->GetID());
    // Two entries are checked out below, by different clients, and this one by none; that covers
    // every case of the table.
    const moID unheld = section->GetEntry(2)->GetID();
    zcCheckout co;
    zeChangedStatus st = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(other.io.RequestCheckout(held, &co, &st));
    ASSERT_TRUE(same.io.RequestCheckout(mine, &co, &st));

    // What counts is the user and not the program: a client logged on as "editor" does not block
    // the server's own "editor".
    struct Case
    {
        const char* what;
        moID id;
        bool allowed;
    } cases[] = {
        {"held by another user's client", held->GetID(), false},
        {"held by a client of the same user", mine->GetID(), true},
        {"held by nobody", unheld, true},
    };
    for (const Case& c : cases) {
        warnings.clear();
        EXPECT_EQ(mayEdit(c.id), c.allowed) << c.what;
        // ASSERT, because warnings[0] is read below and exists when exactly one warning came.
        ASSERT_EQ(warnings.size(), c.allowed ? 0u : 1u) << c.what;
        if (!c.allowed)
            EXPECT_NE(warnings[0].find(L"checked out by other"), std::wstring::npos) << zToUTF8(warnings[0]);
    }
    // A node inside the entry is gated as its entry.
    if (zcNode* child = ServerEntry(held->GetID())->GetChild(0)) {
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        // Edits usually aim at a node within an entry. If the gate looked at the node's own ID, it
        // would find no check-out and let the edit pass.
        EXPECT_FALSE(gate.RequestModify(child, status, true, nullptr, nullptr));
    }
    // The client's save ends its check-out; then the serving user may edit.
    held->SetLemmaSign(L"saved by other");
    held->SetChanged(true, false);
    ASSERT_EQ(other.Save(), 1);
    EXPECT_TRUE(mayEdit(held->GetID()));
    // Held again, then the server stops: its gate goes with it.
    ASSERT_TRUE(other.io.RequestCheckout(held, &co, &st));
    EXPECT_FALSE(mayEdit(held->GetID()));
    // Stopping destroys the server logic while the document and the gate object live on, so a hook
    // left behind would point at freed memory.
    StopServer();
    EXPECT_TRUE(mayEdit(held->GetID()));
}

TEST_F(ServerClient, IDsComeFromTheServerInHundreds)
{
    Client c;
    ASSERT_EQ(c.Open(URL(), L"editor", L"s3cret pass"), 1);
    // The server's counter before the client asks for anything; every ID the client gets must be
    // at or above it.
    const moID next = m_pDoc->GetIDAssigner()->GetNextID();
    std::set<moID> seen;
    // One more than a hundred: the first 100 IDs come from one request and the 101st needs a
    // second.
    for (int i = 0; i < 101; ++i) {
        const moID id = c.doc->GetIDAssigner()->AssignID();
        ASSERT_GE(id, next);
        EXPECT_TRUE(seen.insert(id).second);
    }
    EXPECT_EQ(c.Calls(L"io.AssignIDs"), 2);
    // The client asks the server for its next ID, so both agree even though the client still has
    // unused IDs.
    EXPECT_EQ(c.doc->GetIDAssigner()->RetrieveNextID(), m_pDoc->GetIDAssigner()->GetNextID());
    // No server: no ID, so no node.
    StopServer();
    // Two hundred IDs were fetched and 101 used, so 99 can still be given without a server. The
    // one after them has to be asked for and cannot be had.
    for (int i = 0; i < 99; ++i)
        c.doc->GetIDAssigner()->AssignID();
    EXPECT_EQ(c.doc->GetIDAssigner()->AssignID(), 0u);
    // Without an ID no node is made, so callers must be ready for null. A node with ID 0 could not
    // be saved or found again.
    EXPECT_EQ(c.doc->AllocateElementByID(ELEMID_SENSE), nullptr);
    EXPECT_FALSE(c.warnings.empty());
}

TEST_F(ServerClient, SavesInBatchesAndOthersTakeThemOverByPolling)
{
    Client a, b;
    ASSERT_EQ(a.Open(URL(), L"editor", L"s3cret pass"), 1);
    ASSERT_EQ(b.Open(URL(), L"other", L"pw2"), 1);
    std::vector<zcEntry*> added;
    // The last entry goes into the second section where there is one, which shows that the section
    // number travels with the entry.
    for (int i = 0; i < 25; ++i)
        added.push_back(a.NewEntry((L"new " + std::to_wstring(i)).c_str(), i == 24 && m_pDoc->GetNumSections() > 1 ? 1 : 0));
    std::vector<zcEntry*> changed;
    zcCheckout co;
    zeChangedStatus st;
    // Takes the first three entries that were there before; the new ones are already in the
    // section and may stand between them.
    for (int i = 0; changed.size() < 3 && i < a.doc->GetSection(0)->GetNumEntries(); ++i) {
        zcEntry* e = a.doc->GetSection(0)->GetEntry(i);
        if (e->IsNew())
            continue;
        // A changed entry must be checked out before it is saved, or the server refuses it. New
        // entries need no such step.
        ASSERT_TRUE(a.io.RequestCheckout(e, &co, &st));
        e->SetLemmaSign((Lemma(e) + L" (edited)").c_str());
        e->SetChanged(true, false);
        changed.push_back(e);
    }
    ASSERT_EQ(changed.size(), 3u);
    const int saves = m_nSaves;
    ASSERT_EQ(a.Save(), 1);
    EXPECT_EQ(a.Calls(L"io.SaveEntries"), 2) << "(20 new, 3 changed), then (5 new)";
    // The server saves its document once for each request, not once for each entry: 28 entries,
    // two saves.
    EXPECT_EQ(m_nSaves, saves + 2);
    for (zcEntry* e : added) {
        EXPECT_FALSE(e->IsNew());
        ASSERT_NE(ServerEntry(e->GetID()), nullptr) << zToUTF8(Lemma(e));
        EXPECT_EQ(Lemma(ServerEntry(e->GetID())), Lemma(e));
    }
    if (m_pDoc->GetNumSections() > 1) {
        EXPECT_EQ(ServerEntry(added.back()->GetID())->GetParent(), m_pDoc->GetSection(1));
    }
    for (zcEntry* e : changed)
        EXPECT_EQ(Lemma(ServerEntry(e->GetID())), Lemma(e));
    ASSERT_EQ(a.Save(), 1);
    EXPECT_EQ(a.Calls(L"io.SaveEntries"), 2) << "nothing left to save sends nothing";
    // The other client takes all of it over; the saving client gets nothing of its own.
    ASSERT_TRUE(b.io.PollForUpdates());
    // These entries were unknown to the other client until the poll, so each had to be created
    // there under the server's ID.
    for (zcEntry* e : added)
        EXPECT_EQ(Lemma(b.Entry(e->GetID())), Lemma(e));
    // Compares all content and not just the headword, since an entry already there is replaced by
    // the saved version.
    for (zcEntry* e : changed)
        EXPECT_EQ(b.Entry(e->GetID())->GenerateXML(), ServerEntry(e->GetID())->GenerateXML());
    // Asks with the plain method, below PollForUpdates, to look at the reply itself: the session
    // that made the changes is sent none of them.
    zcRPCTree none;
    ASSERT_TRUE(a.io.DoGetHelper(L"io.PollForUpdates", none, none));
    EXPECT_EQ(none.Find(L"Updates"), nullptr);
    // A deletion travels the same way, before any entry save.
    const moID gone = added[0]->GetID();
    // Its save made the entry an ordinary one, so it has to be checked out before it is deleted.
    ASSERT_TRUE(a.io.RequestCheckout(added[0], &co, &st));
    a.doc->DeleteTreeFromDoc(added[0]);
    ASSERT_EQ(a.Save(), 1);
    EXPECT_EQ(a.Calls(L"io.SaveDeleted"), 1);
    EXPECT_EQ(ServerEntry(gone), nullptr);
    ASSERT_TRUE(b.io.PollForUpdates());
    EXPECT_EQ(b.Entry(gone), nullptr);
    // If the takeover were noted as a deletion of this client, its next save would send it to the
    // server again.
    EXPECT_EQ(b.doc->GetNumDeleted(), 0u) << "a deletion taken over is not one to save";
}

TEST_F(ServerClient, AnUpdateDoesNotOverwriteLocalEdits)
{
    Client a, b;
    ASSERT_EQ(a.Open(URL(), L"editor", L"s3cret pass"), 1);
    ASSERT_EQ(b.Open(URL(), L"other", L"pw2"), 1);
    zcEntry* ea = a.First();
    const moID id = ea->GetID();
    zcCheckout co;
    zeChangedStatus st;
    ASSERT_TRUE(a.io.RequestCheckout(ea, &co, &st));
    ea->SetLemmaSign(L"from a");
    ea->SetChanged(true, false);
    ASSERT_EQ(a.Save(), 1);
    // b edits its copy locally (say while a's save was on its way), then polls.
    zcEntry* eb = b.Entry(id);
    // No check-out is asked for, so the client holds an edit that the server knows nothing of.
    eb->SetLemmaSign(L"b's local edit");
    eb->SetChanged(true, false);
    // The poll succeeds although one update was set aside: the local text stays, the change mark
    // stays, and one warning tells the user.
    ASSERT_TRUE(b.io.PollForUpdates());
    EXPECT_EQ(Lemma(eb), L"b's local edit");
    EXPECT_TRUE(eb->HasChanged());
    ASSERT_EQ(b.warnings.size(), 1u);
    // ... and its save is refused, for it never held the entry: its edit stays.
    EXPECT_LT(b.Save(), 0);
    // A refused entry stays marked as changed, so the edit is neither lost nor taken for saved.
    EXPECT_TRUE(eb->HasChanged());
    EXPECT_EQ(Lemma(ServerEntry(id)), L"from a");
    ASSERT_GT(b.io.GetNumSaveErrors(), 0);
    EXPECT_EQ(b.io.GetSaveError(0).first, L"The entry is not checked out");
}

TEST_F(ServerClient, RefusedSaveItemsAsATable)
{
    const std::wstring editor = Session(L"editor", L"s3cret pass");
    const std::wstring other = Session(L"other", L"pw2");
    const std::wstring reader = Session(L"reader", L"pw3");
    ASSERT_FALSE(editor.empty());
    ASSERT_FALSE(reader.empty());
    zcEntry* first = m_pDoc->GetSection(0)->GetEntry(0);
    zcEntry* second = m_pDoc->GetSection(0)->GetEntry(1);
    // A valid record to send where the data are not what a case is about, so each refusal has a
    // single cause.
    const std::wstring firstHex = zFromUTF8(Hex(first));
    // other holds the second entry.
    zcRPCTree p = WithSession(other);
    p.Put(L"ID", std::to_wstring(second->GetID()));
    // Status "2" means held by the caller, "3" held by another user and "0" held by nobody.
    ASSERT_EQ(Raw(L"io.RequestCheckout", p).Get(L"result.Status"), L"2");
    zcRPCTree ids = WithSession(editor);
    ids.Put(L"Num", L"1");
    // An ID handed to the session of "editor" and not used yet. Cases for a new entry need one, or
    // the ID would be refused before their own fault is found.
    const moID assigned = zStringToID(FirstID(Raw(L"io.AssignIDs", ids)));
    ASSERT_NE(assigned, 0u);
    // The server answers each item by itself, so the error is read from the item and not from the
    // reply as a whole. All these items are refused, so the document stays the same and the order
    // of the cases does not matter.
    struct Case
    {
        const char* name;
        std::wstring session;
        bool isNew;
        moID id;
        std::wstring data;
        std::wstring section;
        std::wstring error;  // "" when saved
    } cases[] = {
        {"changed, not checked out", editor, false, first->GetID(), firstHex, L"0", L"The entry is not checked out"},
        {"changed, held by another user", editor, false, second->GetID(), zFromUTF8(Hex(second)), L"0",
         L"The entry is checked out by another user"},
        {"no privilege to add", reader, true, assigned, firstHex, L"0", L"No permission to add entries"},
        {"no privilege to edit", reader, false, first->GetID(), firstHex, L"0", L"No permission to edit entries"},
        {"new, ID in use", editor, true, first->GetID(), firstHex, L"0", L"The ID of the new entry is in use"},
        {"new, ID never handed out", editor, true, 4000000000u, firstHex, L"0",
         L"The ID of the new entry was not handed out by the server"},
        {"changed, unknown entry", editor, false, 3999999999u, firstHex, L"0",
         L"The entry is not in the document (deleted meanwhile?)"},
        {"not hexadecimal", editor, true, assigned, L"XYZ0", L"0", L"The item's NodeData is not hexadecimal entry data"},
        {"odd hexadecimal", editor, true, assigned, firstHex + L"0", L"0",
         L"The item's NodeData is not hexadecimal entry data"},
        {"no ID", editor, true, 0, firstHex, L"0", L"The item has no valid NodeID"},
        {"record of another ID", editor, true, assigned, firstHex, L"0",
         L"The entry data hold entry " + std::to_wstring(first->GetID()) + L", not " + std::to_wstring(assigned)},
    };
    for (const Case& c : cases) {
        zcRPCTree params = WithSession(c.session);
        zcRPCTree item;
        item.Put(L"NodeID", std::to_wstring(c.id));
        item.Put(L"NodeData", c.data);
        item.Put(L"NodeSection", c.section);
        zcRPCTree list;
        // A member without a name is an element of a list, which is how the items travel as a JSON
        // array.
        list.Add(L"", L"") = item;
        params.PutMember(c.isNew ? L"New" : L"Changed", list);
        // The other list is sent empty, so both names are present in the request.
        params.Put(c.isNew ? L"Changed" : L"New", L"");
        const zcRPCTree reply = Raw(L"io.SaveEntries", params);
        const zcRPCTree* items = reply.Find(L"result.Items");
        ASSERT_NE(items, nullptr) << c.name;
        ASSERT_EQ(items->Children().size(), 1u) << c.name;
        const zcRPCTree& answer = items->Children()[0].second;
        EXPECT_EQ(answer.Get(L"Saved"), c.error.empty() ? L"true" : L"false") << c.name;
        EXPECT_EQ(answer.Get(L"ErrorInfo"), c.error) << c.name;
    }
    EXPECT_EQ(Lemma(ServerEntry(second->GetID())), Lemma(second));
    // Several refused items named this ID as new; none of them may have left an entry behind.
    EXPECT_EQ(ServerEntry(assigned), nullptr);
    // Without a session nothing at all.
    zcRPCTree params;
    params.Put(L"New", L"");
    params.Put(L"Changed", L"");
    EXPECT_EQ(Raw(L"io.SaveEntries", params).Get(L"error.ErrorInfo"), L"Not logged on");
}

TEST_F(ServerClient, CheckOutAndIDsNeedTheirRightsAndStayWithinTheirBounds)
{
    const std::wstring editor = Session(L"editor", L"s3cret pass");
    const std::wstring reader = Session(L"reader", L"pw3");  // may export, not add nor change
    ASSERT_FALSE(editor.empty());
    ASSERT_FALSE(reader.empty());
    const moID entry = m_pDoc->GetSection(0)->GetEntry(0)->GetID();
    zcRPCTree one = WithSession(editor);
    one.Put(L"Num", L"1");
    // This ID counts against the session's bound until an entry is saved under it; the sums
    // further down include it.
    const moID given = zStringToID(FirstID(Raw(L"io.AssignIDs", one)));
    ASSERT_NE(given, 0u);
    const moID nextID = m_pDoc->GetIDAssigner()->GetNextID();

    // An ID can be checked out when an entry has it or when the server gave it to this very
    // session. Another session is refused an unused ID even if it belongs to the same user.
    struct CheckOut
    {
        const char* what;
        std::wstring session;
        moID id;
        const wchar_t* error;  // null: granted
    } checkouts[] = {
        {"no right to change entries", reader, entry, L"No permission to edit entries"},
        {"an ID no entry has", editor, 3999999999u, L"The entry is not in the document"},
        {"the next ID, not handed out", editor, nextID, L"The entry is not in the document"},
        {"a new ID handed out to another session", Session(L"editor", L"s3cret pass"), given,
         L"The entry is not in the document"},
        {"a new ID handed out to the caller", editor, given, nullptr},
        {"an entry, with the right", editor, entry, nullptr},
    };
    for (const CheckOut& c : checkouts) {
        zcRPCTree p = WithSession(c.session);
        p.Put(L"ID", std::to_wstring(c.id));
        const zcRPCTree r = Raw(L"io.RequestCheckout", p);
        EXPECT_EQ(r.Get(L"result.Succeeded"), c.error ? L"false" : L"true") << c.what;
        EXPECT_EQ(r.Get(L"result.Status"), c.error ? L"0" : L"2") << c.what;
        EXPECT_EQ(r.Get(L"result.ErrorInfo"), c.error ? c.error : L"") << c.what;
        // The reply could be right and the state wrong, so the server is asked too: it must have a
        // holder exactly when the request was granted.
        EXPECT_EQ(m_pLogic->GetCheckoutHolder(c.id) != 0, c.error == nullptr) << c.what;
    }

    // Each case is checked twice: by the error and by how far the server's counter moved.
    struct IDs
    {
        const char* what;
        std::wstring session;
        const wchar_t* num;
        const wchar_t* error;  // null: handed out
    } idCases[] = {
        {"no right to create entries", reader, L"3", L"No permission to add entries"},
        {"beyond the bound of a call", editor, L"1001", L"At most 1000 IDs per call"},
        {"within the bounds", editor, L"1000", nullptr},
    };
    for (const IDs& c : idCases) {
        const moID before = m_pDoc->GetIDAssigner()->GetNextID();
        zcRPCTree p = WithSession(c.session);
        p.Put(L"Num", c.num);
        const zcRPCTree r = Raw(L"io.AssignIDs", p);
        EXPECT_EQ(r.Get(L"error.ErrorInfo"), c.error ? c.error : L"") << c.what;
        // A refused call must not use up any IDs; the call at the bound moves the counter by
        // exactly 1000.
        EXPECT_EQ(m_pDoc->GetIDAssigner()->GetNextID() - before, c.error ? 0u : zStringToID(c.num)) << c.what;
    }
    // A session holds at most 10000 IDs it has not used yet: 1001 now, so eight more calls of a
    // thousand, then 999 more fit and one more does not.
    zcRPCTree thousand = WithSession(editor);
    thousand.Put(L"Num", L"1000");
    // 1001 IDs are out now, so after these eight calls there are 9001.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Raw(L"io.AssignIDs", thousand).Get(L"error.ErrorInfo"), L"") << i;
    zcRPCTree rest = WithSession(editor);
    // 9001 and 999 make exactly 10000, which is still allowed.
    rest.Put(L"Num", L"999");
    ASSERT_EQ(Raw(L"io.AssignIDs", rest).Get(L"error.ErrorInfo"), L"");
    const moID before = m_pDoc->GetIDAssigner()->GetNextID();
    EXPECT_EQ(Raw(L"io.AssignIDs", one).Get(L"error.ErrorInfo"),
              L"Too many IDs handed out to this session and not used yet (at most 10000)");
    // The refusal left the counter alone, so repeated calls over the bound waste no IDs.
    EXPECT_EQ(m_pDoc->GetIDAssigner()->GetNextID(), before);
    // An ID used by a saved entry counts no more; another session has bounds of its own.
    zcNode* node = m_pDoc->AllocateElementByID(ELEMID_ENTRY, false, true);
    ASSERT_NE(node, nullptr);
    // The record must carry the ID it is sent under, or the server would refuse it as the record
    // of another entry.
    node->SetID(given);
    static_cast<zcEntry*>(node)->SetLemmaSign(L"uses a given ID");
    const std::string hex = zNodeToHex(m_pDoc.get(), node, true);
    // The node served to make the hex text and is in no section, so it has to be deleted here.
    m_pDoc->DeleteTreeFromMem(node);
    zcRPCTree save = WithSession(editor);
    zcRPCTree item;
    item.Put(L"NodeID", std::to_wstring(given));
    item.Put(L"NodeData", zFromUTF8(hex));
    zcRPCTree list;
    list.Add(L"", L"") = item;
    save.PutMember(L"New", list);
    save.Put(L"Changed", L"");
    ASSERT_EQ(Raw(L"io.SaveEntries", save).Get(L"result.DocumentSaved"), L"true");
    ASSERT_NE(ServerEntry(given), nullptr);
    // Saving the entry brought the count down to 9999, so one more ID fits again.
    EXPECT_EQ(FirstID(Raw(L"io.AssignIDs", one)).empty(), false);
    // The same user with a new session gets a full 1000, so the count is kept for each session and
    // not for the user.
    zcRPCTree fresh = WithSession(Session(L"editor", L"s3cret pass"));
    fresh.Put(L"Num", L"1000");
    EXPECT_EQ(Raw(L"io.AssignIDs", fresh).Get(L"error.ErrorInfo"), L"");
}

TEST_F(ServerClient, CheckOutsAreReleasedWhenTheAccountIsDeletedOrNoSessionOfItsUserIsLeft)
{
    // The server takes its time from this variable, so a test can let hours pass in an instant.
    // The start is arbitrary but well above zero, which leaves room to look back.
    auto now = zcZedraServer::Clock::time_point() + std::chrono::hours(1000);
    m_pLogic->SetClock([&now] { return now; });
    const std::wstring editor = Session(L"editor", L"s3cret pass");
    // Two sessions of one user, to show that check-outs last as long as either is alive.
    const std::wstring editor2 = Session(L"editor", L"s3cret pass");
    const std::wstring other = Session(L"other", L"pw2");
    zcLanguage* section = m_pDoc->GetSection(0);
    ASSERT_GE(section->GetNumEntries(), 3);
    const moID a = section->GetEntry(0)->GetID(), b = section->GetEntry(1)->GetID(), c = section->GetEntry(2)->GetID();
    // Gives just the status: "2" when the entry is now held by the caller, "3" when another user
    // has it.
    const auto request = [&](const std::wstring& session, moID id) {
        zcRPCTree p = WithSession(session);
        p.Put(L"ID", std::to_wstring(id));
        return Raw(L"io.RequestCheckout", p).Get(L"result.Status");
    };
    ASSERT_EQ(request(other, a), L"2");
    ASSERT_EQ(request(editor, b), L"2");
    ASSERT_EQ(request(editor, c), L"2");

    // The account of "other" is deleted: its sessions end and its entry is free.
    m_pDoc->GetUserManager()->FindUserByName(L"other")->SetDeleted(true);
    // The entry was held by "other" a moment ago. No waiting is needed, since deleting the account
    // frees it.
    EXPECT_EQ(request(editor, a), L"2");

    // A day passes; "editor" uses its second session meanwhile, so its check-outs stay ...
    now += std::chrono::hours(13);
    // Using the session renews it, while the first session of "editor" stays idle from the start.
    ASSERT_EQ(Raw(L"CheckAuthSessionID", WithSession(editor2)).Get(L"result.SessionIDValid"), L"true");
    // 26 hours after the start the first session has been idle all the time and the second for
    // just 13 hours, so the user still has one and keeps the entries.
    now += std::chrono::hours(13);
    const std::wstring third = Session(L"third", L"pw4");
    EXPECT_EQ(request(third, b), L"3");
    // ... until that session expires too: then they are released.
    now += std::chrono::hours(13);
    EXPECT_EQ(request(third, c), L"2");
    EXPECT_EQ(request(third, b), L"2");
    // This entry passed to "editor" after the account was deleted. Nobody asked for it since, so
    // it was released with the others and has no holder.
    EXPECT_EQ(m_pLogic->GetCheckoutHolder(a), 0u);
}

TEST_F(ServerClient, ProtocolEdgeCases)
{
    const std::wstring editor = Session(L"editor", L"s3cret pass");
    const std::wstring other = Session(L"other", L"pw2");
    const std::wstring editor2 = Session(L"editor", L"s3cret pass");
    // "Num" defaults (its bounds: CheckOutAndIDsNeedTheirRightsAndStayWithinTheirBounds).
    struct NumCase
    {
        const wchar_t* num;  // null: absent
        size_t count;
    } nums[] = {{L"-5", 50}, {nullptr, 50}, {L"0", 0}, {L"3", 3}, {L"1000", 1000}};
    // A negative or absent number falls back to 50, but 0 is taken as given: the reply then holds
    // an empty list and not a missing one.
    for (const NumCase& n : nums) {
        zcRPCTree p = WithSession(editor);
        if (n.num)
            p.Put(L"Num", n.num);
        const zcRPCTree reply = Raw(L"io.AssignIDs", p);
        const zcRPCTree* list = reply.Find(L"result.IDs");
        ASSERT_NE(list, nullptr) << (n.num ? zToUTF8(n.num) : "absent");
        EXPECT_EQ(list->Children().size(), n.count) << (n.num ? zToUTF8(n.num) : "absent");
    }
    // A session ID the server never gave out is treated like none at all.
    zcRPCTree p = WithSession(L"forged");
    p.Put(L"Num", L"3");
    EXPECT_EQ(Raw(L"io.AssignIDs", p).Get(L"error.ErrorInfo"), L"Not logged on");
    // Status 2 and 3; a second session of the same user is granted.
    zcEntry* first = m_pDoc->GetSection(0)->GetEntry(0);
    const std::wstring id = std::to_wstring(first->GetID());
    p = WithSession(editor);
    p.Put(L"ID", id);
    zcRPCTree r = Raw(L"io.RequestCheckout", p);
    // Succeeded and Status must agree: true goes with "2" here, and false with "3" for the other
    // user below.
    EXPECT_EQ(r.Get(L"result.Succeeded"), L"true");
    EXPECT_EQ(r.Get(L"result.Status"), L"2");
    p = WithSession(other);
    p.Put(L"ID", id);
    r = Raw(L"io.RequestCheckout", p);
    EXPECT_EQ(r.Get(L"result.Succeeded"), L"false");
    EXPECT_EQ(r.Get(L"result.Status"), L"3");
    r = Raw(L"io.GetCheckoutStatus", p);
    EXPECT_EQ(r.Get(L"result.Status"), L"3");
    EXPECT_EQ(r.Get(L"result.UserID"), std::to_wstring(m_pDoc->GetUserManager()->FindUserByName(L"editor")->GetID()));
    p = WithSession(editor2);
    p.Put(L"ID", id);
    // The holder is the user, so a second session of the same user is granted the entry although
    // the first one holds it.
    EXPECT_EQ(Raw(L"io.RequestCheckout", p).Get(L"result.Status"), L"2");
    // Three saves by editor as new then changed: the second session of editor and other see
    // three "0" members in order; editor's own session none; a second poll nothing.
    zcRPCTree ids = WithSession(editor);
    ids.Put(L"Num", L"1");
    const std::wstring newID = FirstID(Raw(L"io.AssignIDs", ids));
    ASSERT_FALSE(newID.empty());
    // Sends one item in the list for new or for changed entries with the session of "editor"; all
    // three saves of this test go through it.
    auto save = [&](bool isNew, const std::wstring& nodeID, const std::string& hex, const wchar_t* section) {
        zcRPCTree params = WithSession(editor);
        zcRPCTree item;
        item.Put(L"NodeID", nodeID);
        item.Put(L"NodeData", zFromUTF8(hex));
        item.Put(L"NodeSection", section);
        zcRPCTree list;
        list.Add(L"", L"") = item;
        params.PutMember(isNew ? L"New" : L"Changed", list);
        params.Put(isNew ? L"Changed" : L"New", L"");
        return Raw(L"io.SaveEntries", params);
    };
    // Saving as new keeps a check-out of its ID.
    {
        zcRPCTree hold = WithSession(editor);
        hold.Put(L"ID", newID);
        // An ID handed out can be checked out before any entry has it.
        ASSERT_EQ(Raw(L"io.RequestCheckout", hold).Get(L"result.Status"), L"2");
        zcNode* node = m_pDoc->AllocateElementByID(ELEMID_ENTRY, false, true);
        ASSERT_NE(node, nullptr);
        node->SetID(zStringToID(newID));
        static_cast<zcEntry*>(node)->SetLemmaSign(L"saved as new");
        const std::string hex = zNodeToHex(m_pDoc.get(), node, true);
        // Removed before the save, since the server is to create the entry from the record alone.
        m_pDoc->DeleteTreeFromMem(node);
        const zcRPCTree reply = save(true, newID, hex, L"0");
        ASSERT_NE(reply.Find(L"result.Items"), nullptr);
        EXPECT_EQ(reply.Find(L"result.Items")->Children()[0].second.Get(L"Saved"), L"true")
            << zToUTF8(reply.Find(L"result.Items")->Children()[0].second.Get(L"ErrorInfo"));
        EXPECT_EQ(Lemma(ServerEntry(zStringToID(newID))), L"saved as new");
        // The check-out outlives this save, so the client can go on editing its new entry. A save
        // as changed ends it, as the loop below shows.
        EXPECT_EQ(m_pLogic->GetCheckoutHolder(zStringToID(newID)),
                  m_pDoc->GetUserManager()->FindUserByName(L"editor")->GetID());
    }
    // Then the first entry twice as changed, naming a section beyond the last: stored in
    // section 0. Each save ends the check-out, so it is taken again before the second.
    for (int i = 0; i < 2; ++i) {
        zcRPCTree again = WithSession(editor);
        again.Put(L"ID", id);
        ASSERT_EQ(Raw(L"io.RequestCheckout", again).Get(L"result.Status"), L"2");
        // Section 99 does not exist. The save is accepted all the same, and the entry stays in
        // section 0.
        const zcRPCTree reply = save(false, id, Hex(first), L"99");
        EXPECT_EQ(reply.Get(L"result.DocumentSaved"), L"true");
        ASSERT_NE(reply.Find(L"result.Items"), nullptr);
        EXPECT_EQ(reply.Find(L"result.Items")->Children()[0].second.Get(L"Saved"), L"true");
        EXPECT_EQ(m_pLogic->GetCheckoutHolder(first->GetID()), 0u);
        EXPECT_EQ(first->GetParent(), m_pDoc->GetSection(0));
    }
    // "other" is another user and editor2 another session of the saving user. Both get the
    // updates, so it is the session that decides whose changes are left out.
    for (const std::wstring& s : {other, editor2}) {
        const zcRPCTree poll = Raw(L"io.PollForUpdates", WithSession(s));
        const zcRPCTree* updates = poll.Find(L"result.Updates");
        ASSERT_NE(updates, nullptr);
        // The first entry was saved twice and appears twice: updates to one entry are not merged.
        ASSERT_EQ(updates->Children().size(), 3u) << "three saves, three members";
        std::vector<std::wstring> order;
        for (const auto& [name, value] : updates->Children()) {
            // All members share the name "0", so they have to be read in order; a lookup by name
            // could not tell them apart.
            EXPECT_EQ(name, L"0");
            zcRPCTree u;
            // The value is itself JSON text, holding a list with one item, and is parsed a second
            // time.
            ASSERT_TRUE(u.FromJSON(zToUTF8(value.Value())));
            ASSERT_EQ(u.Children().size(), 1u);
            const zcRPCTree& item = u.Children()[0].second;
            EXPECT_EQ(u.Children()[0].first, L"");
            EXPECT_EQ(item.Get(L"NodeSection"), L"0");
            order.push_back(item.Get(L"New") + L":" + item.Get(L"NodeID"));
        }
        // Shows the order of the saves and that the entry saved as new is marked so for the others
        // too.
        EXPECT_EQ(order, (std::vector<std::wstring>{L"true:" + newID, L"false:" + id, L"false:" + id}));
        // A poll takes the waiting updates with it, so the next one has none.
        EXPECT_EQ(Raw(L"io.PollForUpdates", WithSession(s)).Find(L"result.Updates"), nullptr);
    }
    EXPECT_EQ(Raw(L"io.PollForUpdates", WithSession(editor)).Find(L"result.Updates"), nullptr);
    EXPECT_EQ(Raw(L"io.PollForUpdates", WithSession(L"unknown")).Get(L"error.ErrorInfo"), L"Not logged on");
    // Unknown IDs: deletion refused.
    p = WithSession(editor);
    p.Put(L"DeletedNodeID", L"3999999999");
    r = Raw(L"io.SaveDeleted", p);
    EXPECT_EQ(r.Get(L"result.Saved"), L"false");
    EXPECT_EQ(r.Get(L"result.ErrorInfo"), L"The entry is not in the document");
    // The refused deletion must not be announced, or clients would remove an entry over a failed
    // request.
    EXPECT_EQ(Raw(L"io.PollForUpdates", WithSession(other)).Find(L"result.Updates"), nullptr);
    EXPECT_NE(Raw(L"io.RetrieveNextID", WithSession(editor)).Get(L"result.NextID"), L"0");
}

TEST_F(ServerClient, AFailedDocumentSaveKeepsTheClientsEdits)
{
    Client a, b;
    ASSERT_EQ(a.Open(URL(), L"editor", L"s3cret pass"), 1);
    ASSERT_EQ(b.Open(URL(), L"other", L"pw2"), 1);
    zcEntry* e = a.First();
    zcCheckout co;
    zeChangedStatus st;
    // The check-out is needed for the save to get as far as writing the document.
    ASSERT_TRUE(a.io.RequestCheckout(e, &co, &st));
    e->SetLemmaSign(L"not saved yet");
    e->SetChanged(true, false);
    // The server's saver reads this flag at each call, so it takes effect without a restart.
    m_bSaveSucceeds = false;
    EXPECT_LT(a.Save(), 0);
    EXPECT_TRUE(e->HasChanged());
    EXPECT_EQ(a.io.GetNumCheckouts(), 1) << "the check-out stays until the save succeeds";
    // The poll itself works; there is just nothing to take over.
    ASSERT_TRUE(b.io.PollForUpdates());
    EXPECT_NE(Lemma(b.Entry(e->GetID())), L"not saved yet") << "no update for what was not saved";
    m_bSaveSucceeds = true;
    // The same edit is sent again without a new check-out, which works because the failed save
    // kept both the mark and the check-out.
    EXPECT_EQ(a.Save(), 1);
    EXPECT_FALSE(e->HasChanged());
    ASSERT_TRUE(b.io.PollForUpdates());
    // The update reaches the other client once the document is really saved.
    EXPECT_EQ(Lemma(b.Entry(e->GetID())), L"not saved yet");
}

TEST_F(ServerClient, ServerGoneInTheMiddleAndBackAsANewProcess)
{
    Client a;
    ASSERT_EQ(a.Open(URL(), L"editor", L"s3cret pass"), 1);
    zcEntry* e = a.First();
    // A second entry, so that after the restart one can be saved and the other cannot.
    zcEntry* f = a.doc->GetSection(0)->GetEntry(1);
    zcCheckout co;
    zeChangedStatus st;
    ASSERT_TRUE(a.io.RequestCheckout(e, &co, &st));
    ASSERT_TRUE(a.io.RequestCheckout(f, &co, &st));
    e->SetLemmaSign(L"kept through a restart");
    e->SetChanged(true, false);
    f->SetLemmaSign(L"taken meanwhile");
    f->SetChanged(true, false);
    // Kept to show later that the client logged on anew.
    const std::wstring oldSession = a.io.GetAuthSessionID();
    // The client goes on using the address it opened, so the new server has to listen on the same
    // port.
    const int port = m_nPort;
    StopServer();
    EXPECT_LT(a.Save(), 0);
    EXPECT_TRUE(e->HasChanged());
    EXPECT_TRUE(a.io.PollForUpdates() == false);
    // A second failing poll, to show that the warning is not repeated each time.
    EXPECT_FALSE(a.io.PollForUpdates());
    size_t pollWarnings = 0;
    for (const std::wstring& w : a.warnings)
        pollWarnings += w.find(L"poll") != std::wstring::npos;
    EXPECT_EQ(pollWarnings, 1u) << "warned once while the server is away";
    // A new server process: no sessions, no check-outs; another user takes f first.
    StartServer(port);
    // The document and its users live in the fixture and survive the restart; sessions and
    // check-outs belonged to the old server logic and are gone.
    const std::wstring other = Session(L"other", L"pw2");
    zcRPCTree p = WithSession(other);
    p.Put(L"ID", std::to_wstring(f->GetID()));
    ASSERT_EQ(Raw(L"io.RequestCheckout", p).Get(L"result.Status"), L"2");
    // The client finds its session unknown, logs on again and asks for its check-outs again. It
    // gets e and not f, so e is saved, yet the result is negative because not everything was.
    EXPECT_LT(a.Save(), 0) << "f cannot be saved";
    EXPECT_NE(a.io.GetAuthSessionID(), oldSession) << "logged on again";
    EXPECT_FALSE(e->HasChanged()) << "e saved after the new log-on and check-out";
    EXPECT_EQ(Lemma(ServerEntry(e->GetID())), L"kept through a restart");
    // The change mark stays with the text, so the user can still save or copy the edit later.
    EXPECT_TRUE(f->HasChanged()) << "f's local edits are kept";
    EXPECT_NE(Lemma(ServerEntry(f->GetID())), L"taken meanwhile");
    // The loss of the check-out must be told by a warning, since the user still sees the entry as
    // being edited.
    bool told = false;
    for (const std::wstring& w : a.warnings)
        told = told || w.find(L"now checked out by another user") != std::wstring::npos;
    EXPECT_TRUE(told);
    // After the new log-on polling works again without opening the data source anew.
    EXPECT_TRUE(a.io.PollForUpdates());
}

}  // namespace

namespace {

TEST_F(ServerClient, FourClientProcessesEditSideBySide)
{
    // The clients use the server and the document that SetUp made, so the usual users exist and
    // the final state can be compared with the server's own.
    zdtest::RunFourHarnessClients(URL(), m_pDoc.get(), 200);
}

}  // namespace

namespace {

// Records what the editor was asked to do, in order. At file level, so the actions below can reach
// it without capturing.
std::vector<std::wstring> g_aLinkedCalls;
std::vector<std::pair<std::wstring, std::wstring>> g_aQueued;

TEST(LinkedMode, CallsWithTheTokenReachTheGUIThreadInOrder)
{
    ASSERT_TRUE(CURLInit());
    zSetNetConnections({{0, L""}});
    // The GUI thread stands in as a queue run after the calls.
    std::vector<std::function<void()>> gui;
    // The poster is called from the listener's side while the test runs on its own thread, so the
    // queue needs a lock.
    std::mutex guiMutex;
    // Work is put in the queue and not run, which shows that a request is answered without waiting
    // for the editor.
    zSetGUIPoster([&](std::function<void()> fn) {
        std::lock_guard lock(guiMutex);
        gui.push_back(std::move(fn));
    });
    zsLinkedModeActions actions;
    actions.addExample = [](const std::wstring& xml) { g_aLinkedCalls.push_back(L"example:" + xml); };
    actions.newEntry = [](const std::wstring& text, bool noDialog) {
        g_aLinkedCalls.push_back(L"new:" + text + (noDialog ? L":quiet" : L""));
    };
    // Takes the oldest command off the queue, or returns false when there is none. It is not put
    // off like the other two: the caller gets its answer before the queued work runs.
    actions.fetchCommand = [](std::wstring& command, std::wstring& parameter) {
        if (g_aQueued.empty())
            return false;
        command = g_aQueued.front().first;
        parameter = g_aQueued.front().second;
        g_aQueued.erase(g_aQueued.begin());
        return true;
    };
    zSetLinkedModeActions(actions);
    // Two commands, to show the order; the angle brackets show that a parameter comes through
    // unchanged.
    g_aQueued = {{L"search", L"bank"}, {L"show", L"river <bank>"}};
    zcZedraServer logic;
    // The token is fixed when the table is made, and each call has to name the same one.
    zcZedraServerCorpusJSONRPCInterface table(&logic, L"launch-token-1");
    auto server = std::make_shared<zcServer>();
    server->AddRequestHandler("^/jsonrpc/", new zcServerRequestHandlerJSONRPCMethodMap(&table));
    zcPocoHTTPServer listener(server, 0, "127.0.0.1");
    ASSERT_TRUE(listener.StartServer());
    zcClientInterfaceHTTP http(L"http://127.0.0.1:" + std::to_wstring(listener.GetPort()) + L"/jsonrpc/");
    auto call = [&](const wchar_t* method, zcRPCTree params) {
        zcRPCTree reply;
        EXPECT_TRUE(http.Call(method, params, reply)) << zToUTF8(method);
        return reply;
    };
    zcRPCTree p;
    p.Put(L"CorpusLineXML", L"<line>a <hit>bank</hit> of the river</line>");
    // No token at all and a wrong one get the same answer.
    EXPECT_EQ(call(L"AddExampleFromXML", p).Get(L"error.ErrorInfo"), L"Invalid token");
    p.Put(L"token", L"launch-token-2");
    EXPECT_EQ(call(L"AddExampleFromXML", p).Get(L"error.ErrorInfo"), L"Invalid token");
    EXPECT_TRUE(gui.empty()) << "nothing refused reaches the editor";
    p.Put(L"token", L"launch-token-1");
    const zcRPCTree added = call(L"AddExampleFromXML", p);
    EXPECT_EQ(added.Find(L"error"), nullptr);
    // The method has nothing to return, so success is a reply without an error and with an empty
    // result.
    EXPECT_EQ(added.Get(L"result"), L"");
    zcRPCTree n;
    n.Put(L"token", L"launch-token-1");
    n.Put(L"Value", L"riverbank");
    // Arrives as text and must reach the action as a bool, seen as ":quiet" in the record.
    n.Put(L"NoDialog", L"true");
    call(L"LinkedModeNewEntry", n);
    zcRPCTree f;
    f.Put(L"token", L"launch-token-1");
    EXPECT_EQ(call(L"FetchClientCommand", f).Get(L"result.Parameter"), L"bank");
    EXPECT_EQ(call(L"FetchClientCommand", f).Get(L"result.Parameter"), L"river <bank>");
    const zcRPCTree empty = call(L"FetchClientCommand", f);
    // An empty queue is no error: both members are empty, so a program can ask again and again.
    EXPECT_EQ(empty.Get(L"result.Command"), L"");
    EXPECT_EQ(empty.Get(L"result.Parameter"), L"");
    // Too long a text is refused.
    p.Put(L"CorpusLineXML", std::wstring(kMaxLinkedModeText + 1, L'x'));
    // One character above the limit is enough. The refused text must not appear in the record
    // checked below.
    EXPECT_NE(call(L"AddExampleFromXML", p).Get(L"error.ErrorInfo"), L"");
    // No request can add to the queue once the listener has stopped, so it is read without the
    // lock from here on.
    listener.StopServer();
    for (auto& fn : gui)
        fn();
    // Two records for five accepted calls: the three fetches leave none, and the refused calls
    // never got into the queue.
    EXPECT_EQ(g_aLinkedCalls, (std::vector<std::wstring>{L"example:<line>a <hit>bank</hit> of the river</line>",
                                                         L"new:riverbank:quiet"}));
    // The poster refers to the local queue and lock, so it must be removed before they go; the
    // actions are cleared for later tests.
    zSetGUIPoster({});
    zSetLinkedModeActions({});
}

}  // namespace

namespace {

TEST_F(ServerClient, ScriptsEditFieldByFieldWithTheSameRules)
{
    // An ordinary client that shows whether edits made by scripts are announced like any others.
    Client watcher;
    ASSERT_EQ(watcher.Open(URL(), L"other", L"pw2"), 1);
    const std::wstring editor = Session(L"editor", L"s3cret pass");
    const std::wstring other = Session(L"other", L"pw2");
    const std::wstring reader = Session(L"reader", L"pw3");
    // A new entry with a field; its ID comes back and the other clients learn of it.
    zcRPCTree p = WithSession(editor);
    // Padded with spaces; the entry must be stored as "scripted".
    p.Put(L"entry", L"  scripted  ");
    zcRPCTree reply = Raw(L"newentry", p);
    EXPECT_EQ(reply.Get(L"result.succeeded"), L"y") << zToUTF8(reply.Get(L"result.ErrorInfo"));
    const moID id = zStringToID(reply.Get(L"result.entryid"));
    zcEntry* made = ServerEntry(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Lemma(made), L"scripted");
    // The call names no section, so the first one is used.
    EXPECT_EQ(made->GetParent(), m_pDoc->GetSection(0));
    ASSERT_TRUE(watcher.io.PollForUpdates());
    EXPECT_EQ(Lemma(watcher.Entry(id)), L"scripted");
    // Without the privilege, or without a session: nothing.
    p = WithSession(reader);
    p.Put(L"entry", L"refused");
    EXPECT_EQ(Raw(L"newentry", p).Get(L"result.succeeded"), L"n");
    // EditEntry checks the entry out first: refused while another user holds it.
    zcEntry* first = m_pDoc->GetSection(0)->GetEntry(0);
    zcRPCTree hold = WithSession(other);
    hold.Put(L"ID", std::to_wstring(first->GetID()));
    ASSERT_EQ(Raw(L"io.RequestCheckout", hold).Get(L"result.Status"), L"2");
    zcRPCTree edit = WithSession(editor);
    edit.Put(L"entryid", std::to_wstring(first->GetID()));
    zcRPCTree item;
    item.Put(L"idNode", std::to_wstring(first->GetID()));
    // The element's first attribute holds the headword, as the check on Lemma after the accepted
    // edit shows.
    item.Put(L"AttrName", first->GetElement()->GetAttribute(0)->GetName());
    item.Put(L"AttrValue", L"edited by a script");
    zcRPCTree list;
    list.Add(L"", L"") = item;
    edit.PutMember(L"fieldlist", list);
    reply = Raw(L"EditEntry", edit);
    EXPECT_EQ(reply.Get(L"result.succeeded"), L"n");
    EXPECT_EQ(reply.Get(L"result.ErrorInfo"), L"The entry is checked out by another user");
    // The refusal must come before any field is written, so no part of the edit is in the entry.
    EXPECT_NE(Lemma(first), L"edited by a script");
    // Free again (the holder saves it unchanged), the edit applies and its check-out ends.
    zcRPCTree save = WithSession(other);
    zcRPCTree one;
    one.Put(L"NodeID", std::to_wstring(first->GetID()));
    one.Put(L"NodeData", zFromUTF8(Hex(first)));
    one.Put(L"NodeSection", L"0");
    zcRPCTree changed;
    changed.Add(L"", L"") = one;
    save.PutMember(L"Changed", changed);
    save.Put(L"New", L"");
    ASSERT_NE(Raw(L"io.SaveEntries", save).Find(L"result.Items"), nullptr);
    // The very same request as before; just the check-out of the other user is gone.
    reply = Raw(L"EditEntry", edit);
    EXPECT_EQ(reply.Get(L"result.succeeded"), L"y") << zToUTF8(reply.Get(L"result.ErrorInfo"));
    EXPECT_EQ(Lemma(first), L"edited by a script");
    // EditEntry takes the check-out and gives it back in one call, so a script leaves nothing
    // held.
    EXPECT_EQ(m_pLogic->GetCheckoutHolder(first->GetID()), 0u);
    // The structured JSON names the entry and its headword; without a session "{}".
    zcRPCTree j = WithSession(editor);
    j.Put(L"id", std::to_wstring(first->GetID()));
    zcRPCTree json;
    // The structured JSON is a text inside the reply, so it is parsed on its own.
    ASSERT_TRUE(json.FromJSON(zToUTF8(Raw(L"GetEntryStructuredJSON", j).Get(L"result.entryjson"))));
    EXPECT_EQ(json.Get(L"id"), std::to_wstring(first->GetID()));
    EXPECT_EQ(json.Get(L"attributes." + std::wstring(first->GetElement()->GetAttribute(0)->GetName())),
              L"edited by a script");
    zcRPCTree guest;
    guest.Put(L"id", std::to_wstring(first->GetID()));
    // Here the refusal comes as an error of the whole call, where newentry and EditEntry answer
    // with succeeded "n".
    EXPECT_EQ(Raw(L"GetEntryStructuredJSON", guest).Get(L"error.ErrorInfo"), L"Not logged on");
}

}  // namespace
