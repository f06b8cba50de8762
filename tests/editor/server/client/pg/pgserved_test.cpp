// The several-clients run against a server whose dictionary lives in the run's PostgreSQL test
// server: the serving editor opens it through the database driver, four client processes edit
// through the server, and afterwards a fresh editor of the database reads every edit back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "Shared/http/http.h"
#include "editor/database/odbc.h"
#include "editor/server/entrystream.h"
#include "editor/server/serverrpc.h"
#include "editor/server/zedraserver.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/server/httpserver.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/Shared/database/dbtestenv.h"
#include "tests/editor/server/client/harnessrun.h"

namespace {

// Copies the sample into the caller's folder, which must exist, and reads the copy there. A copy
// that fails throws; an open or read that fails gives null, which the tests assert on.
std::unique_ptr<zcDocument> LoadSample(const std::filesystem::path& folder)
{
    auto doc = std::make_unique<zcDocument>();
    const std::filesystem::path copy = folder / "sample.zddict";
    std::filesystem::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy,
                               std::filesystem::copy_options::overwrite_existing);
    zcZedraFile io;
    io.AttachDoc(doc.get());
    if (io.OpenDatasource(zFromUTF8(copy.string())) < 0)
        return nullptr;
    int progress = 0, rc;
    std::wstring status;
    // LoadDictionary does one step per call: a positive result asks for another call, 0 is the end
    // and a negative one a failure. The body is therefore empty.
    while ((rc = io.LoadDictionary(progress, status)) > 0) {
    }
    io.DetachDoc();
    // The conditional needs the explicit move: inside it the local would be an lvalue, and a
    // unique_ptr cannot be copied.
    return rc < 0 ? nullptr : std::move(doc);
}

/// An editor of the database with every entry read.
bool OpenAll(zcDocument& doc, zcODBC& odbc, const std::wstring& datasource)
{
    odbc.AttachDoc(&doc);
    // This pair must be an account stored in the database, so both tests add it before they write
    // the datasource.
    odbc.SetAuthCredentials(L"server", L"serve pw");
    if (odbc.OpenDatasource(datasource) <= 0)
        return false;
    int progress = 0, rc;
    std::wstring status;
    while ((rc = odbc.LoadDictionary(progress, status)) > 0) {
    }
    bool cancelled = false, invalidated = false;
    // After the loop rc is 0 or negative. A load that was cancelled counts as a failure even when
    // LoadAll returns true.
    return rc == 0 && odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated) && !cancelled;
}

TEST(ServedFromPostgreSQL, FourClientProcessesEditAndTheDatabaseKeepsEveryEdit)
{
    std::map<std::string, std::string> env;
    std::string whyNot;
    if (!zdtest::PgServer(env, whyNot))
        GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"), false, true));
    ASSERT_TRUE(CURLInit());
    zSetNetConnections({{0, L""}});
    zSetHTTPTimeout(60);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zd_pgserved_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The text after the bar is the prefix of the table names. With process ID 4711 it is
    // "cs4711_", so runs side by side on one database server keep to their own tables.
    const std::wstring datasource = L"zdpg|cs" + std::to_wstring(::getpid()) + L"_";
    {
        // The sample with the serving editor's account and one per client, written into the database.
        std::unique_ptr<zcDocument> original = LoadSample(folder);
        ASSERT_TRUE(original);
        zcUserManager* users = original->GetUserManager();
        users->SetHashIterations(1000);
        users->SetEnabled(true);
        const wchar_t* accounts[][2] = {
            {L"server", L"serve pw"}, {L"editor", L"s3cret pass"}, {L"other", L"pw2"}, {L"third", L"pw4"}, {L"fourth", L"pw5"}};
        for (const auto& account : accounts)
            ASSERT_NE(users->AddUser(account[0], account[1], L"", L""), nullptr);
        ASSERT_TRUE(users->Logon(L"server", L"serve pw"));
        // The writer and the sample document both end with this block. What is served afterwards
        // has therefore come out of the database and not from this document in memory.
        zcODBC writer;
        writer.SetDoc(original.get());
        ASSERT_EQ(writer.SaveAs(datasource), 1);
    }

    // The serving editor: the database driver is the current driver; one thread at a time runs
    // the document's jobs, as the program's GUI thread does.
    zcDocument served;
    zcODBC odbc;
    ASSERT_TRUE(OpenAll(served, odbc, datasource));
    zApp()->AppSetDoc(&served);
    zApp()->AppSetIO(&odbc);
    // Recursive, so that a job which asks the runner for another job on the same thread does not
    // lock itself out.
    std::recursive_mutex documentThread;
    auto logic = std::make_unique<zcZedraServer>();
    logic->SetSleeper([](std::chrono::milliseconds) {});
    // The job runs on the calling thread and is finished when the runner returns; the mutex alone
    // makes the request threads take turns at the document.
    logic->SetDocumentRunner([&](const std::function<void()>& job) {
        std::lock_guard lock(documentThread);
        job();
        return true;
    });
    int failedSaves = 0;
    // The saver ignores the document it is passed, because the driver is already attached to the
    // served one. Each error becomes a test failure with its text, and false tells the server that
    // the save failed.
    logic->SetDocumentSaver([&](zcDocument*) {
        std::vector<zcEntry*> none;
        if (odbc.Save(none) >= 0)
            return true;
        ++failedSaves;
        for (int i = 0; i < odbc.GetNumSaveErrors(); ++i)
            ADD_FAILURE() << "save error: " << zToUTF8(odbc.GetSaveError(i).first);
        return false;
    });
    auto table = std::make_unique<zcZedraServerRPCInterface>(logic.get());
    auto server = std::make_shared<zcServer>();
    zAddRPCRoutes(*server, table.get());
    // Port 0 lets the system choose a free port, so the URL can be built only after StartServer
    // has succeeded.
    auto listener = std::make_unique<zcPocoHTTPServer>(server, 0, "127.0.0.1");
    ASSERT_TRUE(listener->StartServer()) << listener->GetStartError();
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(listener->GetPort()) + L"/jsonrpc/";

    const std::map<moID, std::string> latest = zdtest::RunFourHarnessClients(url, &served, 200);
    EXPECT_EQ(failedSaves, 0);

    // Taken down in the reverse of the order it was built: the listener first, so that no request
    // comes in while the routes, the method table and the logic behind it go. The application
    // context holds plain pointers to locals of this test and is cleared before they end.
    listener->StopServer();
    listener.reset();
    server.reset();
    table.reset();
    logic.reset();
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
    odbc.DetachDoc();

    // What the clients saved is in the database.
    ASSERT_FALSE(latest.empty());
    zcDocument reread;
    zcODBC reader;
    ASSERT_TRUE(OpenAll(reread, reader, datasource));
    // The map gives each edited entry's ID with the headword last saved for it. The check that it
    // is not empty keeps this loop from passing without comparing anything.
    for (const auto& [id, lemma] : latest) {
        zcEntry* entry = zFindSectionEntry(&reread, id);
        ASSERT_NE(entry, nullptr) << "entry " << id << " is not in the database";
        EXPECT_EQ(zToUTF8(entry->GetLemmaSignL()), lemma) << "entry " << id;
    }
    reader.DetachDoc();
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

/// Waits until the condition holds; a generous bound turns a hang into a failure.
template <typename Pred>
bool Eventually(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is tested before the clock, so one that already holds returns at once, and one
    // that comes true during the last sleep still counts.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/// A psql session of its own holding a lock on a table until Release (or its end).
class CTableLockSession
{
public:
    // A constructor cannot return a failure, so a session that did not start leaves the pipe null.
    // Started() tells that psql was launched, not that the lock is held; the caller has to look
    // that up in pg_locks.
    CTableLockSession(const std::string& database, const std::string& table)
    {
        std::map<std::string, std::string> env;
        std::string whyNot;
        if (!zdtest::PgServer(env, whyNot))
            return;
        m_pPipe = popen(("psql -X -q -h 127.0.0.1 -p " + env["PGTEST_PORT"] + " -U postgres -d " + database +
                         " > /dev/null 2>&1")
                            .c_str(),
                        "w");
        if (m_pPipe) {
            // SHARE mode lets other sessions read the table but holds up those that change rows.
            // The open transaction keeps the lock until COMMIT.
            std::fprintf(m_pPipe, "BEGIN;\nLOCK TABLE %s IN SHARE MODE;\n", table.c_str());
            // Without the flush the commands would stay in the stdio buffer and the lock would not
            // be taken while the test waits for it.
            std::fflush(m_pPipe);
        }
    }
    ~CTableLockSession() { Release(); }
    void Release()
    {
        // Makes a second call harmless: the test releases the lock itself and the destructor calls
        // this again.
        if (!m_pPipe)
            return;
        std::fprintf(m_pPipe, "COMMIT;\n\\q\n");
        // pclose sends what is still buffered and waits for psql to end, so the lock is gone when
        // this returns.
        pclose(m_pPipe);
        m_pPipe = nullptr;
    }
    bool Started() const { return m_pPipe != nullptr; }

private:
    FILE* m_pPipe = nullptr;
};

std::string PsqlValue(const std::string& database, const std::string& sql)
{
    // psql ends its output with a line break; with it cut off, a count can be compared with plain
    // "1".
    std::string out = zdtest::Psql(database, sql);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

}  // namespace

// A second database session blocks the save in the middle of its work, and a reader's request must
// come back while it is blocked. Only then is the lock released and the saved row checked.
TEST(ServedFromPostgreSQL, AReaderIsAnsweredWhileASaveWritesItsRows)
{
    std::map<std::string, std::string> env;
    std::string whyNot;
    if (!zdtest::PgServer(env, whyNot))
        GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
    ASSERT_TRUE(CURLInit());
    zSetNetConnections({{0, L""}});
    // Longer than the 60 seconds of Eventually, so a reader that is held up shows as a failed wait
    // before its request times out.
    zSetHTTPTimeout(120);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zd_pgreader_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string prefix = "rd" + std::to_string(::getpid()) + "_", tree = prefix + "tree";
    const std::wstring datasource = L"zdpg|" + zFromUTF8(prefix);
    const std::string database = "postgres";
    {
        std::unique_ptr<zcDocument> original = LoadSample(folder);
        ASSERT_TRUE(original);
        zcUserManager* users = original->GetUserManager();
        users->SetHashIterations(1000);
        users->SetEnabled(true);
        ASSERT_NE(users->AddUser(L"server", L"serve pw", L"", L""), nullptr);
        ASSERT_NE(users->AddUser(L"editor", L"s3cret pass", L"", L""), nullptr);
        ASSERT_TRUE(users->Logon(L"server", L"serve pw"));
        zcODBC writer;
        writer.SetDoc(original.get());
        ASSERT_EQ(writer.SaveAs(datasource), 1);
    }
    zcDocument served;
    zcODBC odbc;
    ASSERT_TRUE(OpenAll(served, odbc, datasource));
    zApp()->AppSetDoc(&served);
    zApp()->AppSetIO(&odbc);
    std::recursive_mutex documentThread;
    auto logic = std::make_unique<zcZedraServer>();
    logic->SetSleeper([](std::chrono::milliseconds) {});
    logic->SetDocumentRunner([&](const std::function<void()>& job) {
        std::lock_guard lock(documentThread);
        job();
        return true;
    });
    logic->SetDocumentSaver([&](zcDocument*) {
        std::vector<zcEntry*> none;
        return odbc.Save(none) >= 0;
    });
    auto table = std::make_unique<zcZedraServerRPCInterface>(logic.get());
    auto server = std::make_shared<zcServer>();
    zAddRPCRoutes(*server, table.get());
    auto listener = std::make_unique<zcPocoHTTPServer>(server, 0, "127.0.0.1");
    ASSERT_TRUE(listener->StartServer()) << listener->GetStartError();
    const std::string url = "http://127.0.0.1:" + std::to_string(listener->GetPort()) + "/jsonrpc/";
    const std::wstring session = logic->Auth(L"editor", L"s3cret pass").sSessionID;
    ASSERT_FALSE(session.empty());
    zcLanguage* section = served.GetSection(0);
    ASSERT_GE(section->GetNumEntries(), 2);
    const moID edited = section->GetEntry(0)->GetID(), read = section->GetEntry(1)->GetID();
    const zcAttribute* headword = served.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
    ASSERT_NE(headword, nullptr);

    // Another session holds the tree table: the save's row writing waits for it.
    CTableLockSession holder(database, tree);
    ASSERT_TRUE(holder.Started());
    // The lock must be seen as granted before the edit starts, or the save could pass the table
    // first and there would be nothing to wait for.
    ASSERT_TRUE(Eventually([&] {
        return PsqlValue(database, "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                   "WHERE c.relname = '" + tree + "' AND l.mode = 'ShareLock' AND l.granted;") == "1";
    }));
    std::atomic<bool> editDone{false}, editSaved{false}, readerDone{false};
    std::atomic<bool> readerBeforeEdit{false};
    std::thread editor([&] {
        std::wstring error;
        // The result is stored before editDone is set, so whoever sees editDone can rely on
        // editSaved.
        editSaved = logic->EditEntry(session, edited, {{edited, headword->GetName(), L"saved while read"}}, error);
        editDone = true;
    });
    // The counting query contains the table's name as well, but it is not itself waiting for a
    // lock and so does not count.
    ASSERT_TRUE(Eventually([&] {
        return PsqlValue(database, "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                                   "query LIKE '%" + tree + "%';") == "1";
    })) << "the save did not come to wait for the tree table";
    std::string answer;
    std::thread reader([&] {
        answer = zPostURL(url + "io.LoadEntry/",
                          "{\"authsessionid\":\"" + zToUTF8(session) + "\",\"entryid\":\"" + std::to_string(read) + "\"}",
                          {"Content-Type: application/json"}, 1 << 20);
        // Noted on the reader's own thread as soon as the reply is in, so it does not depend on
        // how often the main thread polls.
        readerBeforeEdit = !editDone;
        readerDone = true;
    });
    ASSERT_TRUE(Eventually([&] { return readerDone.load() || editDone.load(); }));
    // Must be read before the lock is released, since from then on the edit may end at any moment.
    const bool answeredDuringSave = readerDone && !editDone;
    // Has to come before the joins: the editor thread cannot end while the save waits for this
    // lock.
    holder.Release();
    reader.join();
    editor.join();
    EXPECT_TRUE(answeredDuringSave) << "the reader waited for the save to end";
    EXPECT_TRUE(readerBeforeEdit.load());
    EXPECT_NE(answer.find("\"entry\""), std::string::npos) << answer;
    EXPECT_TRUE(editSaved.load());
    // Read through psql and not through the serving driver, so it shows what was committed to the
    // table.
    EXPECT_EQ(PsqlValue(database, "SELECT name FROM " + prefix + "entries WHERE node_id = " + std::to_string(edited) + ";"),
              "saved while read");
    EXPECT_EQ(logic->GetSaveTimes().nSaves, 1u);

    listener->StopServer();
    listener.reset();
    server.reset();
    table.reset();
    logic.reset();
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
    odbc.DetachDoc();
    std::filesystem::remove_all(folder);
}
