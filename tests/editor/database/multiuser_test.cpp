// Several editors on one database, on SQLite and on the run's PostgreSQL test server: check-out
// and its refusal with the holder, taking one's check-outs back on opening, the save in one
// transaction (new, changed and deleted entries, refusal over another user's check-out, rollback),
// taking over what the other editor saved, restore, and the maintenance lock.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "Shared/database/dbtable.h"
#include "editor/database/odbc.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "editor/compare/mergeactions.h"
#include "editor/compare/mergedtd.h"
#include "editor/tools/fieldtools.h"
#include "editor/tools/luatools.h"
#include "editor/tools/medialinks.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/structurebuild.h"
#include "quendle/xml/nativexml.h"
#include "platform/odbc/dbconnection.h"
#include "quendle/io/exportoptions.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/checkout.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/event.h"
#include "Shared/editing/scriptruns.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "Shared/options/options.h"
#include "quendle/runtime/properties.h"
#include "tests/Shared/database/dbtestenv.h"
#include "tests/editor/database/editorprocess.h"

// Runs several zcODBC drivers against one database and checks both sides: what an editor's
// document shows in memory and what plain SQL reads from the tables. SetUp writes a sample
// dictionary with accounts, and Open logs an editor on with its own document and driver. A typical
// test checks an entry out, edits and flags it, saves, then lets another editor follow with
// IOUpdate and LoadEntry. Tests that go through the edit gate also set process-wide state, such as
// the application's document and its check-out controller, and take it down again before their
// editors go.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

enum class Backend { SQLite, PostgreSQL };

// Opens a copy, so the sample in the source tree is not the file worked on. copy_file throws when
// the target exists, so each call needs a folder without a sample.zddict. The result is null when
// opening or loading fails.
std::unique_ptr<zcDocument> LoadSample(const std::filesystem::path& folder)
{
    auto doc = std::make_unique<zcDocument>();
    const std::filesystem::path copy = folder / "sample.zddict";
    std::filesystem::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy);
    zcZedraFile io;
    io.AttachDoc(doc.get());
    if (io.OpenDatasource(zFromUTF8(copy.string())) < 0)
        return nullptr;
    int progress = 0, rc;
    std::wstring status;
    // LoadDictionary works in steps: a positive result asks for another call, 0 means finished and
    // a negative value is a failure. The empty body is enough because the call itself moves the
    // load on.
    while ((rc = io.LoadDictionary(progress, status)) > 0) {
    }
    // The driver is a local object while the document is handed to the caller, so the two are
    // separated before the driver goes.
    io.DetachDoc();
    // The explicit move is needed: inside a conditional expression a local variable is not moved
    // from by itself, and a unique_ptr cannot be copied.
    return rc < 0 ? nullptr : std::move(doc);
}

// Writes a zero attribute as an empty one, so an attribute that is 0 in one document and empty in
// another compares equal. The pattern includes both quotes, so a value such as 10 is left alone.
// Comparisons made with this text therefore cannot tell 0 from empty.
std::string Xml(zcNode* node)
{
    static const std::regex zero("=\"0\"");
    return std::regex_replace(zToUTF8(node->GenerateXML(true, true, true)), zero, "=\"\"");
}

// Collects the driver's save errors, one per line, as the message of a failed assertion. A save
// error is a pair of the text and a node ID; the ID is left out here.
std::string SaveErrors(zcIO& io)
{
    std::string out;
    for (int i = 0; i < io.GetNumSaveErrors(); ++i)
        out += zToUTF8(io.GetSaveError(i).first) + "\n";
    return out;
}

/// One editor: its own document and driver on the shared database.
struct Editor
{
    zcDocument doc;
    zcODBC odbc;
    // The destructor body runs before the members are destroyed, so the driver lets go of the
    // document while both still exist.
    ~Editor() { odbc.DetachDoc(); }
    zcLanguage* Section() { return doc.GetDictionary()->GetLanguage(0); }
    // Gives null when the ID belongs to a node that is not an entry, and for an entry that has
    // left the document; the tests use the latter to see that a deletion arrived. Since editors
    // hold separate trees, an entry is carried from one to another by its ID and looked up again
    // here.
    zcEntry* Entry(uint32_t id) { return dynamic_cast<zcEntry*>(doc.FindNodeByID(id)); }
    // Needs a logged-on user, so it can be called once Open has gone through with its credentials.
    uint32_t UserID() { return doc.GetUserManager()->GetCurrentUser()->GetID(); }
};

// The fixture gives each test a database of its own: a file in the test's temporary folder on
// SQLite, or a set of tables with a prefix of its own on the shared PostgreSQL server. SetUp has
// already written the sample and its accounts when a test body starts.
class MultiUserTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        // Several tests look for English message text, such as "not checked out by you", so the
        // English strings are loaded before the drivers are used.
        ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                               false, true));
        if (GetParam() == Backend::SQLite) {
            m_sDsn = zFromUTF8((m_Dir.path / "dict.sqlite").string());
        } else {
            std::string whyNot;
            std::map<std::string, std::string> env;
            if (!zdtest::PgServer(env, whyNot))
                GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
            m_sDsn = L"zdpg";
            // Tests and parallel test processes share one server, so the table names are kept
            // apart by process ID and a running number: process 4711 may get m4711_0_ and then
            // m4711_2_, because WriteSample draws from the same counter.
            m_sPrefix = L"m" + std::to_wstring(getpid()) + L"_" + std::to_wstring(s_nCounter++) + L"_";
        }
        WriteSample(Datasource());
    }

    /// Writes the sample with its accounts (Admin may lock, Bob may not, four editors) to `datasource`.
    void WriteSample(const std::wstring& datasource)
    {
        // A new folder for each call: one test writes the sample a second time to another server,
        // and LoadSample's file copy would throw if it met the first copy.
        const std::filesystem::path folder = m_Dir.path / ("sample" + std::to_string(s_nCounter++));
        std::filesystem::create_directories(folder);
        std::unique_ptr<zcDocument> original = LoadSample(folder);
        ASSERT_TRUE(original);
        zcUserManager* users = original->GetUserManager();
        users->SetHashIterations(1000);
        ASSERT_TRUE(users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin"));
        zcUser* bob = users->AddUser(L"Bob", L"secret", L"Bob", L"An editor");
        ASSERT_TRUE(bob);
        bob->RemovePrivilege(200);
        for (int i = 1; i <= 4; ++i)
            ASSERT_TRUE(users->AddUser(L"editor" + std::to_wstring(i), L"pw", L"Editor", L""));
        ASSERT_TRUE(users->Logon(L"Admin", L"Vortu"));
        zcODBC writer;
        writer.SetDoc(original.get());
        // SaveAs reports success with 1, whereas Save reports it with 0. An assertion that fails
        // in here leaves only WriteSample, so a caller that goes on afterwards has to ask
        // HasFatalFailure.
        ASSERT_EQ(writer.SaveAs(datasource), 1) << SaveErrors(writer);
    }

    // The driver takes the data source and the table prefix in one string, split by a bar:
    // zdpg|m4711_0_ for PostgreSQL, or the path of dict.sqlite followed by |zd_ for SQLite.
    std::wstring Datasource() const { return m_sDsn + L"|" + m_sPrefix; }

    // Attaches the document and sets the credentials before opening, since opening logs the user
    // on. The checks are expectations, not assertions, so an editor is returned even after a
    // failed open, and the caller gets a usable pointer with the failure already recorded. A data
    // source given here replaces the fixture's own.
    std::unique_ptr<Editor> Open(const std::wstring& user, const std::wstring& password, std::wstring datasource = {})
    {
        auto editor = std::make_unique<Editor>();
        editor->odbc.AttachDoc(&editor->doc);
        editor->odbc.SetAuthCredentials(user, password);
        EXPECT_GT(editor->odbc.OpenDatasource(datasource.empty() ? Datasource() : datasource), 0);
        int progress = 0, rc;
        std::wstring status;
        while ((rc = editor->odbc.LoadDictionary(progress, status)) > 0) {
        }
        EXPECT_EQ(rc, 0);
        return editor;
    }
    std::unique_ptr<Editor> Admin() { return Open(L"Admin", L"Vortu"); }
    std::unique_ptr<Editor> Bob() { return Open(L"Bob", L"secret"); }

    /// Runs SQL on the test database; the output, rows one per line.
    std::string Sql(const std::string& sql)
    {
        if (GetParam() == Backend::PostgreSQL)
            return zdtest::Psql("postgres", sql + ";");
        // The SQL travels through a file, so its quotes need no escaping for the shell. The inner
        // block closes the stream before sqlite3 reads the file. The timeout lets the statement
        // wait up to five seconds for a lock held by an editor's connection.
        const std::filesystem::path file = m_Dir.path / "statement.sql";
        { std::ofstream(file) << ".timeout 5000\n" << sql << ";\n"; }
        // Error output is merged into the result, so a failed statement shows its message in the
        // comparison that follows instead of looking like an empty answer.
        const std::string command =
            "sqlite3 -batch " + (m_Dir.path / "dict.sqlite").string() + " < " + file.string() + " 2>&1";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
                out.append(buffer, n);
            pclose(p);
        }
        return out;
    }
    // Strips the blanks and line ends around the output, so a count printed with padding compares
    // equal to "5". Blanks inside the text stay, and a result of several rows keeps its inner line
    // breaks. No output gives an empty string.
    std::string Value(const std::string& sql)
    {
        std::string out = Sql(sql);
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        const size_t start = out.find_first_not_of(' ');
        return start == std::string::npos ? std::string() : out.substr(start);
    }
    std::string P() const { return zToUTF8(m_sPrefix); }

    // One counter serves both the table prefixes and the sample folders. It is static, so the
    // numbers go on rising across the tests of a process and are not handed out twice.
    static inline int s_nCounter = 0;
    zdtest::TempDir m_Dir;
    std::wstring m_sDsn;
    // The default holds for SQLite, where the file already keeps tests apart; SetUp replaces it
    // for PostgreSQL.
    std::wstring m_sPrefix = L"zd_";
};

/// Gives the entry a new sense and marks it changed, as an edit does.
void Edit(zcDocument& doc, zcEntry* entry)
{
    // The new sense makes an edit countable: it adds one row of type ELEMID_SENSE to the tree
    // table, and several tests compare that number before and after a save to see that the edit
    // was written exactly once.
    entry->AddChildLast(doc.AllocateElementByID(ELEMID_SENSE));
    entry->SetChanged(true, false);
}

/// Checks every entry out and edits it, then adds new entries up to 1,000 changed ones; the
/// number of new entries (named "dropped <n>").
size_t ChangeAThousandEntries(Editor& editor)
{
    // The IDs are gathered first and the entries looked up again one by one, so no entry pointer
    // is kept across the check-outs.
    std::vector<uint32_t> existing;
    zcDictionary* dict = editor.doc.GetDictionary();
    for (int s = 0; s < dict->GetNumSections(); ++s)
        for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i)
            existing.push_back(dict->GetLanguage(s)->GetEntry(i)->GetID());
    EXPECT_LT(existing.size(), 1000u);
    zcCheckout c;
    zeChangedStatus s;
    for (uint32_t id : existing) {
        EXPECT_TRUE(editor.odbc.RequestCheckout(editor.Entry(id), &c, &s));
        Edit(editor.doc, editor.Entry(id));
    }
    // With 250 existing entries this gives 750 new ones. The subtraction is unsigned, so it relies
    // on the expectation above: with more than 1,000 existing entries it would wrap to a huge
    // number.
    const size_t fresh = 1000 - existing.size();
    for (size_t i = 0; i < fresh; ++i) {
        auto* entry = static_cast<zcEntry*>(editor.doc.AllocateElementByID(ELEMID_ENTRY));
        entry->SetLemmaSign((L"dropped " + std::to_wstring(i)).c_str());
        entry->AddChildLast(editor.doc.AllocateElementByID(ELEMID_SENSE));
        editor.Section()->InsertEntry(entry);
        // New entries are inserted without a check-out. Together with the changed flag of the
        // existing ones, this flag brings the number of entries to save to 1,000.
        entry->SetNew(true, false);
    }
    return fresh;
}

/// The entries whose changed or new flag is set.
int Flagged(zcDocument& doc)
{
    int flagged = 0;
    zcDictionary* dict = doc.GetDictionary();
    // The two flags are joined with a logical or before they are added, so an entry that is both
    // new and changed counts once.
    for (int s = 0; s < dict->GetNumSections(); ++s)
        for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i)
            flagged += dict->GetLanguage(s)->GetEntry(i)->HasChanged() || dict->GetLanguage(s)->GetEntry(i)->IsNew();
    return flagged;
}

TEST_P(MultiUserTest, ASecondEditorIsRefusedWithTheHolderUntilTheCheckOutIsReleased)
{
    auto admin = Admin();
    auto bob = Bob();
    // The ID is what the two editors have in common; each of them has a node object of its own for
    // the entry.
    const uint32_t id = admin->Section()->GetEntry(0)->GetID();
    zcCheckout checkout;
    zeChangedStatus changed = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(id), &checkout, &changed));
    EXPECT_EQ(checkout.state, CHECKOUT_CHECKEDOUTSELF);
    EXPECT_EQ(checkout.userID, admin->UserID());
    EXPECT_TRUE(checkout.time.IsValid());
    EXPECT_EQ(changed, CHANGEDSTATUS_CHANGEDELSEWHERE);  // read as part of the check-out
    // One granted request has three effects: a row in the check-out table, a count of one in the
    // driver, and the entry's content read from the database, so editing starts from the stored
    // state.
    EXPECT_EQ(admin->odbc.GetNumCheckouts(), 1);
    EXPECT_TRUE(admin->odbc.IsNodeLoaded(id));
    // Held already: no statement, granted.
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(id), &checkout, &changed));

    // Reset so that the value left by the administrator's request cannot pass for an answer to
    // Bob's. A refused request is expected to leave it untouched.
    changed = CHANGEDSTATUS_NONE;
    EXPECT_FALSE(bob->odbc.RequestCheckout(bob->Entry(id), &checkout, &changed));
    EXPECT_EQ(checkout.state, CHECKOUT_CHECKEDOUT);
    EXPECT_EQ(checkout.userID, admin->UserID());
    EXPECT_EQ(changed, CHANGEDSTATUS_NONE);
    EXPECT_EQ(bob->odbc.GetNumCheckouts(), 0);
    // The same row reads differently depending on who asks: checked out for Bob, checked out by
    // oneself for the administrator. An entry without a row reads as not checked out.
    bob->odbc.GetCheckoutStatus(bob->Entry(id), &checkout);
    EXPECT_EQ(checkout.state, CHECKOUT_CHECKEDOUT);
    EXPECT_EQ(checkout.userID, admin->UserID());
    admin->odbc.GetCheckoutStatus(admin->Entry(id), &checkout);
    EXPECT_EQ(checkout.state, CHECKOUT_CHECKEDOUTSELF);
    bob->odbc.GetCheckoutStatus(bob->Section()->GetEntry(1), &checkout);
    EXPECT_EQ(checkout.state, CHECKOUT_NOTCHECKEDOUT);

    ASSERT_TRUE(admin->odbc.ReleaseAllCheckouts());
    EXPECT_EQ(admin->odbc.GetNumCheckouts(), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + P() + "checkouts"), "0");
    // The request refused above is now granted, because releasing removed the row that stood in
    // its way.
    EXPECT_TRUE(bob->odbc.RequestCheckout(bob->Entry(id), &checkout, &changed));
    EXPECT_EQ(checkout.userID, bob->UserID());
    // A new entry needs no row.
    auto* fresh = static_cast<zcEntry*>(bob->doc.AllocateElementByID(ELEMID_ENTRY));
    fresh->SetNew(true, false);
    EXPECT_TRUE(bob->odbc.RequestCheckout(fresh, &checkout, &changed));
    EXPECT_EQ(checkout.state, CHECKOUT_CHECKEDOUTSELF);
    // This entry was not inserted into a section, so the test frees it itself.
    bob->doc.DeleteTreeFromMem(fresh);
}

// A user's script changes three entries of the open database document through the edit gate
// while a second editor holds the middle one: the other two change and are saved, the message
// names the one refused, and the database still holds it as it was.
TEST_P(MultiUserTest, AScriptChangesTheEntriesItCanCheckOutAndNamesTheOneAnotherEditorHolds)
{
    auto admin = Admin();
    auto bob = Bob();
    std::vector<uint32_t> ids;
    std::vector<std::wstring> names;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(admin->Section()->GetEntry(i)->GetID());
        names.push_back(admin->Section()->GetEntry(i)->GetLemmaSignL());
    }
    zcCheckout c;
    zeChangedStatus s;
    // Bob takes the middle entry, so the script meets a refusal between two entries it may change.
    // That shows that the loop goes on after a refusal.
    ASSERT_TRUE(bob->odbc.RequestCheckout(bob->Entry(ids[1]), &c, &s));

    zApp()->AppSetDoc(&admin->doc);
    zApp()->AppSetIO(&admin->odbc);
    // Registering the gate under the document makes the script's attribute changes ask the driver
    // for a check-out first. The registry is given the address of this local object, so the entry
    // has to be removed before the test returns.
    zcCheckoutControllerIO gate(&admin->doc, &admin->odbc);
    g_CheckoutControllers.Set(&admin->doc, &gate);
    ASSERT_TRUE(zLuaInit());
    {
        // The library setup works on the shared Lua state, so it holds the Lua lock. The block
        // ends the lock before the script is started below.
        zcLuaLock lock;
        ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    zsScriptRun run;
    run.bInteractive = false;
    std::wstring errors;
    // A refused change raises a Lua error. The script catches it with pcall for each entry, goes
    // on, and returns the collected texts, which arrive in errors. The run itself therefore ends
    // with zLUA_OK although one entry was refused.
    const int rc = zRunScriptText(run, LR"(
function main()
    local errors = ""
    local section = zApp():GetCurrentDoc():GetSection(0)
    for i = 0, 2 do
        local e = section:GetEntry(i)
        local ok, text = pcall(function() e:SetAttributeSByID(1, e:GetAttributeSByID(1) .. " scripted") end)
        if not ok then errors = errors .. text end
    end
    return errors
end)", errors);
    // The hooks set for script runs are cleared before Lua is shut down, so later tests in this
    // process do not call into a state that is gone.
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zSetEventLuaCaller(nullptr);
    zLuaDone();
    EXPECT_EQ(rc, zLUA_OK) << errors;
    EXPECT_NE(errors.find(L"the entry \"" + names[1] + L"\" could not be checked out; nothing was changed"),
              std::wstring::npos)
        << errors;
    EXPECT_EQ(admin->Entry(ids[1])->GetLemmaSignL(), names[1]);
    EXPECT_TRUE(admin->Entry(ids[0])->HasChanged() && admin->Entry(ids[2])->HasChanged());
    EXPECT_FALSE(admin->Entry(ids[1])->HasChanged());

    std::vector<zcEntry*> saved;
    EXPECT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    g_CheckoutControllers.Remove(&admin->doc);
    zApp()->AppSetIO(nullptr);
    zApp()->AppDeleteDoc();
    // Read with plain SQL rather than from the document, so this shows what was written: the two
    // free entries carry the new name.
    for (int i : {0, 2})
        EXPECT_EQ(Value("SELECT name FROM " + P() + "entries WHERE node_id = " + std::to_string(ids[i])),
                  zToUTF8(names[i]) + " scripted");
    EXPECT_EQ(Value("SELECT name FROM " + P() + "entries WHERE node_id = " + std::to_string(ids[1])), zToUTF8(names[1]));
}

// Tools > "Lua over entries" on the shared database while a second editor holds two of the four
// entries the lists show, run as the Tools row runs it, inside a batch run's collector: the two
// are left as they were and named once with their holder, no visible warning is shown for either,
// and the free entries are changed. After the run a refused edit is told at once again.
TEST_P(MultiUserTest, ALuaRunOverEntriesNamesTheEntriesAnotherEditorHoldsOnceInsteadOfABoxEach)
{
    auto admin = Admin();
    auto bob = Bob();
    std::vector<uint32_t> ids;
    std::vector<std::wstring> names;
    for (int i = 0; i < 4; ++i) {
        ids.push_back(admin->Section()->GetEntry(i)->GetID());
        names.push_back(admin->Section()->GetEntry(i)->GetLemmaSignL());
    }
    zcCheckout c;
    zeChangedStatus s;
    for (int i : {1, 2})
        ASSERT_TRUE(bob->odbc.RequestCheckout(bob->Entry(ids[i]), &c, &s));
    const std::filesystem::path script = m_Dir.path / "over-entries.lua";
    // The stream is a temporary that closes at the end of the statement, so the script is complete
    // on disk before the run reads it. The change appends to the headword, which is how the checks
    // below tell a changed entry from one left alone.
    std::ofstream(script) << "gCurrentEntry:SetAttributeSByID(1, gCurrentEntry:GetAttributeSByID(1) .. \" scripted\")\n";

    std::vector<std::wstring> warnings;
    // The handler writes into a local vector, so it has to be taken off before the test returns.
    zSetVisibleWarningHandler([&](const std::wstring& w) { warnings.push_back(w); });
    zApp()->AppSetDoc(&admin->doc);
    zApp()->AppSetIO(&admin->odbc);
    zcCheckoutControllerIO gate(&admin->doc, &admin->odbc);
    g_CheckoutControllers.Set(&admin->doc, &gate);
    ASSERT_TRUE(zLuaInit());
    {
        zcLuaLock lock;
        ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
        zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    // The run asks a filter which entries are shown. A set of IDs limits it to these four, so the
    // numbers of runs and failures below do not depend on the size of the sample.
    const std::set<uint32_t> shown(ids.begin(), ids.end());
    zsLuaToolRun run;
    std::vector<zcCheckoutRefusals::Refusal> held;
    {
        // While this collector lives, refusals are gathered in it instead of being shown as
        // warnings. The block ends its life before the single edit further down, which is then
        // told at once. The list is copied out because it is checked after the collector is gone.
        zcCheckoutRefusals refusals;
        run = zLuaRunScriptOverEntries(admin->doc.GetDictionary(),
                                       [&](zcLanguage*, const zcEntry* e) { return shown.count(e->GetID()) > 0; },
                                       zFromUTF8(script.string()));
        held = refusals.Get();
        EXPECT_TRUE(warnings.empty()) << zToUTF8(warnings.front());
        const std::wstring summary = refusals.Summary();
        for (int i : {1, 2})
            EXPECT_NE(summary.find(L"\"" + names[i] + L"\" (Bob)"), std::wstring::npos) << zToUTF8(summary);
    }
    // Each of the four entries gets a run of the script. A refused change raises an error in its
    // run, so the two entries held by Bob count as failed runs while the other two succeed.
    EXPECT_EQ(run.nRuns, 4);
    EXPECT_EQ(run.nFailed, 2) << zToUTF8(run.sError);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].entryID, ids[1]);
    EXPECT_EQ(held[1].entryID, ids[2]);
    for (int i : {0, 3}) {
        EXPECT_EQ(admin->Entry(ids[i])->GetLemmaSignL(), names[i] + L" scripted");
        EXPECT_TRUE(admin->Entry(ids[i])->HasChanged());
    }
    for (int i : {1, 2}) {
        EXPECT_EQ(admin->Entry(ids[i])->GetLemmaSignL(), names[i]);
        EXPECT_FALSE(admin->Entry(ids[i])->HasChanged());
    }
    // A single edit outside a run: the holder is named in a box at once.
    EXPECT_FALSE(zRequestModify(admin->Entry(ids[1]), true));
    // Exactly one warning also shows that the collector, when it ended, did not send its gathered
    // refusals on as boxes.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"is checked out by Bob"), std::wstring::npos) << zToUTF8(warnings[0]);

    zSetVisibleWarningHandler(nullptr);
    zSetScriptRunSequence(nullptr);
    zSetLuaEffectGate(nullptr, nullptr);
    zSetEventLuaCaller(nullptr);
    zLuaDone();
    g_CheckoutControllers.Remove(&admin->doc);
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
}

// Copy field over three entries of the open database document while a second editor holds the
// middle one: that entry is left as it was and counted as refused, the other two are filled and
// saved, and the second editor takes them over.
TEST_P(MultiUserTest, CopyFieldSkipsTheEntryAnotherEditorHoldsAndTheOtherEditorTakesTheRestOver)
{
    auto admin = Admin();
    auto bob = Bob();
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(admin->Section()->GetEntry(i)->GetID());
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(bob->odbc.RequestCheckout(bob->Entry(ids[1]), &c, &s));
    bool invalidated = false;
    // The entries are read first, so the value remembered as held below is the stored
    // pronunciation and not that of an entry whose content has yet to be loaded.
    for (uint32_t id : ids)
        ASSERT_TRUE(admin->odbc.LoadEntry(admin->Entry(id), invalidated));
    zcElement* lemma = admin->doc.GetDTD()->FindElementByName(L"Lemma");
    ASSERT_NE(lemma, nullptr);
    zcAttribute* pron = lemma->FindAttributeByName(L"Pronunciation");
    ASSERT_NE(pron, nullptr);
    const std::wstring held = admin->Entry(ids[1])->GetAttributeSByID(pron->GetID());

    zApp()->AppSetDoc(&admin->doc);
    zApp()->AppSetIO(&admin->odbc);
    zcCheckoutControllerIO gate(&admin->doc, &admin->odbc);
    g_CheckoutControllers.Set(&admin->doc, &gate);
    zsCopyFieldJob job;
    job.pElement = lemma;
    job.pAttribute = pron;
    // The query supplies the headword as the value to copy, so a filled entry is recognised by a
    // pronunciation equal to its headword.
    job.aQueries = {L"@LemmaSign"};
    const zsFieldToolRun run = zCopyFieldOverEntries(
        &admin->doc, {admin->Entry(ids[0]), admin->Entry(ids[1]), admin->Entry(ids[2])}, job, nullptr);
    // The three entries split into one refused and two changed. The refused one is neither flagged
    // nor altered.
    EXPECT_EQ(run.nRefused, 1);
    EXPECT_EQ(run.nChangedEntries, 2);
    EXPECT_FALSE(admin->Entry(ids[1])->HasChanged());
    EXPECT_EQ(admin->Entry(ids[1])->GetAttributeSByID(pron->GetID()), held);
    for (int i : {0, 2})
        EXPECT_EQ(admin->Entry(ids[i])->GetAttributeSByID(pron->GetID()), admin->Entry(ids[i])->GetLemmaSignL());

    std::vector<zcEntry*> saved;
    EXPECT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    g_CheckoutControllers.Remove(&admin->doc);
    zApp()->AppSetIO(nullptr);
    zApp()->AppDeleteDoc();
    EXPECT_EQ(saved.size(), 2u);

    // The update alone does not bring the new pronunciations into Bob's tree: the entries are
    // loaded afterwards. Bob has held the middle entry all along, and its old value is checked
    // last.
    ASSERT_TRUE(bob->odbc.IOUpdate());
    for (int i : {0, 2}) {
        ASSERT_TRUE(bob->odbc.LoadEntry(bob->Entry(ids[i]), invalidated));
        EXPECT_EQ(bob->Entry(ids[i])->GetAttributeSByID(pron->GetID()), bob->Entry(ids[i])->GetLemmaSignL());
    }
    EXPECT_EQ(bob->Entry(ids[1])->GetAttributeSByID(pron->GetID()), held);
}

TEST_P(MultiUserTest, OpeningAgainTakesTheUsersCheckOutsBackUnlessTheAccountIsInUseElsewhere)
{
    uint32_t kept = 0, gone = 0;
    {
        // The block ends the first session without releasing its check-outs, so two rows under the
        // administrator's ID stay in the table, as when a program ends unexpectedly.
        auto admin = Admin();
        kept = admin->Section()->GetEntry(2)->GetID();
        gone = admin->Section()->GetEntry(3)->GetID();
        zcCheckout c;
        zeChangedStatus s;
        ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(kept), &c, &s));
        ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(gone), &c, &s));
    }
    // Meanwhile the second entry was deleted by someone else.
    Sql("UPDATE " + P() + "entries SET deleted = 1 WHERE node_id = " + std::to_string(gone));
    {
        auto admin = Admin();
        // Two rows were left, but just one is taken back: the entry marked as deleted in the
        // meantime is passed over. The entry taken back is loaded as well, as with an ordinary
        // check-out.
        EXPECT_EQ(admin->odbc.GetNumCheckouts(), 1);
        EXPECT_TRUE(admin->odbc.HasCheckedOutEntry(kept));
        EXPECT_TRUE(admin->odbc.IsNodeLoaded(kept));
        // The same account opened a second time: the rows stay with the first session.
        auto second = Admin();
        // Both sessions have the same user ID, so the ID does not decide who holds the entry. The
        // second session sees it as checked out, not as checked out by itself, and its own request
        // is refused.
        EXPECT_EQ(second->odbc.GetNumCheckouts(), 0);
        zcCheckout c;
        zeChangedStatus s = CHANGEDSTATUS_NONE;
        EXPECT_FALSE(second->odbc.RequestCheckout(second->Entry(kept), &c, &s));
        EXPECT_EQ(c.state, CHECKOUT_CHECKEDOUT);
    }
}

TEST_P(MultiUserTest, ASaveWritesNewChangedAndDeletedEntriesInOneTransactionAndTheOtherEditorTakesThemOver)
{
    auto admin = Admin();
    auto bob = Bob();
    const uint32_t changedID = admin->Section()->GetEntry(0)->GetID();
    const uint32_t deletedID = admin->Section()->GetEntry(1)->GetID();
    // Checked out but left unedited: the save should release it without writing it, so it does not
    // appear among the saved entries.
    const uint32_t idleID = admin->Section()->GetEntry(4)->GetID();
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(changedID), &c, &s));
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(deletedID), &c, &s));
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(idleID), &c, &s));
    zcEntry* changed = admin->Entry(changedID);
    Edit(admin->doc, changed);
    changed->SetLemmaSign(L"aaa changed");
    // Deleting comes after the check-out. The consistency check lists deleted entries that were
    // not checked out, so here it has nothing to name.
    admin->doc.DeleteTreeFromDoc(admin->Entry(deletedID));
    EXPECT_TRUE(admin->odbc.DebugConsistencyCheck_Deleteds().empty()) << "deleted after its check-out";
    auto* fresh = static_cast<zcEntry*>(admin->doc.AllocateElementByID(ELEMID_ENTRY));
    fresh->SetLemmaSign(L"brand new");
    fresh->AddChildLast(admin->doc.AllocateElementByID(ELEMID_SENSE));
    admin->Section()->InsertEntry(fresh);
    fresh->SetNew(true, false);
    const uint32_t freshID = fresh->GetID();
    const std::string before = Value("SELECT document_modified FROM " + P() + "info");

    std::vector<zcEntry*> saved;
    ASSERT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    // The changed and the new entry. The deleted one is written too but not listed, and the idle
    // one is merely released.
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_FALSE(changed->HasChanged());
    EXPECT_FALSE(fresh->IsNew());
    EXPECT_EQ(admin->doc.GetNumDeleted(), 0u);
    EXPECT_EQ(admin->odbc.GetNumCheckouts(), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + P() + "checkouts"), "0");
    EXPECT_NE(Value("SELECT document_modified FROM " + P() + "info"), before);
    // The deleted entry keeps its row, marked; its tree rows are gone.
    EXPECT_EQ(Value("SELECT deleted FROM " + P() + "entries WHERE node_id = " + std::to_string(deletedID)), "1");
    // In the tree table entry_id is compared as text, hence the quotes, while node_id in the
    // entries table is compared as a number.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + P() + "tree WHERE entry_id = '" + std::to_string(deletedID) + "'"), "0");
    EXPECT_EQ(Value("SELECT name FROM " + P() + "entries WHERE node_id = " + std::to_string(freshID)), "brand new");
    EXPECT_EQ(Value("SELECT name FROM " + P() + "entries WHERE node_id = " + std::to_string(changedID)), "aaa changed");
    // Saved and checked-out entries count as loaded now.
    EXPECT_TRUE(admin->odbc.HasLoadedEntry(idleID));
    EXPECT_TRUE(admin->odbc.HasLoadedEntry(freshID));

    // Two separate signs are watched in Bob's document. The change count has to move, so that
    // anything derived from the tree is known to be stale; the dirty flag has to stay off, because
    // what came from the database is nothing for Bob to save.
    const uint64_t bobBefore = bob->doc.GetChangeCount();
    ASSERT_TRUE(bob->odbc.IOUpdate());
    EXPECT_NE(bob->doc.GetChangeCount(), bobBefore) << "taking the changes over is a change of Bob's document";
    EXPECT_EQ(bob->Entry(deletedID), nullptr);
    ASSERT_NE(bob->Entry(freshID), nullptr);
    EXPECT_STREQ(bob->Entry(freshID)->GetLemmaSign(), L"brand new");
    ASSERT_NE(bob->Entry(changedID), nullptr);
    EXPECT_STREQ(bob->Entry(changedID)->GetLemmaSign(), L"aaa changed");
    EXPECT_FALSE(bob->doc.IsDirty());
    EXPECT_EQ(bob->doc.GetNumDeleted(), 0u);
    // The update brought the new names and the deletion; the content follows when an entry is
    // loaded. Comparing the XML of both editors then shows that Bob read what the administrator
    // saved.
    bool invalidated = false;
    const uint64_t beforeLoad = bob->doc.GetChangeCount();
    ASSERT_TRUE(bob->odbc.LoadEntry(bob->Entry(changedID), invalidated));
    EXPECT_NE(bob->doc.GetChangeCount(), beforeLoad) << "the entry's rows went into the tree";
    EXPECT_EQ(Xml(bob->Entry(changedID)), Xml(admin->Entry(changedID)));
    ASSERT_TRUE(bob->odbc.LoadEntry(bob->Entry(freshID), invalidated));
    EXPECT_EQ(Xml(bob->Entry(freshID)), Xml(admin->Entry(freshID)));
    // Taken over once: a second update changes nothing.
    ASSERT_TRUE(bob->odbc.IOUpdate());
    // Taking an entry over drops its loaded state. That it still counts as loaded shows that the
    // second update did not treat the same save as new.
    EXPECT_TRUE(bob->odbc.HasLoadedEntry(changedID));

    // A save without changes still stamps the document and releases the check-outs.
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(idleID), &c, &s));
    // Emptied so that the list shows what the second save wrote and not the two entries of the
    // first.
    saved.clear();
    ASSERT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + P() + "checkouts"), "0");
}

// A rename by another editor reaches an entry this editor has not read yet: only its name changes in
// the tree, and that too is a change of the document (what was derived from it is stale).
TEST_P(MultiUserTest, ARenameTakenOverFromAnotherEditorIsAChangeOfTheDocument)
{
    auto admin = Admin();
    auto bob = Bob();
    const uint32_t id = admin->Section()->GetEntry(3)->GetID();
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(id), &c, &s));
    Edit(admin->doc, admin->Entry(id));
    admin->Entry(id)->SetLemmaSign(L"zzz renamed");
    std::vector<zcEntry*> saved;
    ASSERT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    // Preconditions of the case: Bob knows the entry from opening but has not read its content, so
    // the update can take over just the name.
    ASSERT_NE(bob->Entry(id), nullptr);
    ASSERT_FALSE(bob->odbc.HasLoadedEntry(id));
    const uint64_t before = bob->doc.GetChangeCount();
    ASSERT_TRUE(bob->odbc.IOUpdate());
    ASSERT_NE(bob->Entry(id), nullptr);
    EXPECT_STREQ(bob->Entry(id)->GetLemmaSign(), L"zzz renamed");
    EXPECT_NE(bob->doc.GetChangeCount(), before);
}

TEST_P(MultiUserTest, NoSaveOverAnotherUsersCheckOutAndARolledBackSaveKeepsItsFlags)
{
    auto admin = Admin();
    auto bob = Bob();
    const uint32_t id = admin->Section()->GetEntry(0)->GetID();
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(bob->odbc.RequestCheckout(bob->Entry(id), &c, &s));
    bool invalidated = false;
    // The administrator reads the entry and edits it directly, without the edit gate. That brings
    // about the state the save has to refuse: a changed entry whose check-out belongs to Bob.
    ASSERT_TRUE(admin->odbc.LoadEntry(admin->Entry(id), invalidated));
    Edit(admin->doc, admin->Entry(id));
    // A deletion without a check-out is what the consistency check names.
    const uint32_t unheld = admin->Section()->GetEntry(1)->GetID();
    admin->doc.DeleteTreeFromDoc(admin->Entry(unheld));
    EXPECT_EQ(admin->odbc.DebugConsistencyCheck_Deleteds(), std::vector<uint32_t>{unheld});
    // Parts written before the refusal are rolled back with the rest, and their flags come back.
    admin->doc.m_bUsersChanged = true;
    admin->doc.m_bStylesChanged = true;
    const std::string users = Value("SELECT users_modified FROM " + P() + "info");
    const std::string stamp = Value("SELECT document_modified FROM " + P() + "info");
    std::vector<zcEntry*> saved;
    EXPECT_EQ(admin->odbc.Save(saved), -1);
    EXPECT_NE(SaveErrors(admin->odbc).find("not checked out by you"), std::string::npos) << SaveErrors(admin->odbc);
    ASSERT_GE(admin->odbc.GetNumSaveErrors(), 1);
    // The second half of a save error is the node ID, which ties the message to its entry.
    EXPECT_EQ(admin->odbc.GetSaveError(0).second, id);
    EXPECT_TRUE(admin->doc.m_bUsersChanged);
    EXPECT_TRUE(admin->doc.m_bStylesChanged);
    EXPECT_TRUE(admin->Entry(id)->HasChanged());
    EXPECT_EQ(Value("SELECT users_modified FROM " + P() + "info"), users);
    EXPECT_EQ(Value("SELECT document_modified FROM " + P() + "info"), stamp);
    // The refused save also leaves Bob's check-out row alone, which is why his own save can
    // succeed next.
    EXPECT_EQ(Value("SELECT user_id FROM " + P() + "checkouts WHERE node_id = " + std::to_string(id)),
              std::to_string(bob->UserID()));
    // The holder's own save goes through.
    Edit(bob->doc, bob->Entry(id));
    saved.clear();
    EXPECT_EQ(bob->odbc.Save(saved), 0) << SaveErrors(bob->odbc);
}

TEST_P(MultiUserTest, ACommitWithAnEarlierStampIsTakenOverInsideTheOverlapWindow)
{
    auto bob = Bob();
    const uint32_t id = bob->Section()->GetEntry(2)->GetID();
    // Bob has seen the document up to now; a row committed late carries a stamp 30 s before it.
    ASSERT_TRUE(bob->odbc.IOUpdate());
    Sql("UPDATE " + P() + "info SET document_modified = " +
        (GetParam() == Backend::SQLite ? std::string("strftime('%Y-%m-%d %H:%M:%f','now','localtime','+1 seconds')")
                                       : std::string("localtimestamp + interval '1 second'")));
    // This moves Bob's mark forward to a stamp about one second ahead, so the row changed next
    // lies behind what he has already seen.
    ASSERT_TRUE(bob->odbc.IOUpdate());
    const std::string earlier = GetParam() == Backend::SQLite
                                    ? "strftime('%Y-%m-%d %H:%M:%f','now','localtime','-30 seconds')"
                                    : "localtimestamp - interval '30 seconds'";
    // The row is stamped about 31 seconds before Bob's mark. A search for rows newer than the mark
    // would pass it by; it is found because the driver also looks back over a window before it.
    Sql("UPDATE " + P() + "entries SET name = 'crossed', modified = " + earlier + " WHERE node_id = " + std::to_string(id));
    // The document stamp has to rise beyond the one set before, two seconds against one, or the
    // update would see nothing new and not look at the rows.
    Sql("UPDATE " + P() + "info SET document_modified = " +
        (GetParam() == Backend::SQLite ? std::string("strftime('%Y-%m-%d %H:%M:%f','now','localtime','+2 seconds')")
                                       : std::string("localtimestamp + interval '2 seconds'")));
    ASSERT_TRUE(bob->odbc.IOUpdate());
    ASSERT_NE(bob->Entry(id), nullptr);
    EXPECT_STREQ(bob->Entry(id)->GetLemmaSign(), L"crossed");
    EXPECT_FALSE(bob->doc.IsDirty());
}

TEST_P(MultiUserTest, TheFirstCheckAfterOpeningTakesOverOnlyWhatWasSavedSince)
{
    // The sample was written a moment ago, so all its rows lie inside the overlap window.
    auto bob = Bob();
    auto admin = Admin();
    const uint32_t changedID = admin->Section()->GetEntry(0)->GetID();
    const uint32_t keptID = admin->Section()->GetEntry(5)->GetID();
    bool invalidated = false;
    // Bob has one entry loaded before the save. It was stamped so recently that the look-back
    // window covers it, and it must still not be mistaken for an entry saved since the opening.
    ASSERT_TRUE(bob->odbc.LoadEntry(bob->Entry(keptID), invalidated));
    const std::string kept = Xml(bob->Entry(keptID));
    ASSERT_GT(bob->Entry(keptID)->GetNumChildren(), 0);
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(changedID), &c, &s));
    Edit(admin->doc, admin->Entry(changedID));
    std::vector<zcEntry*> saved;
    ASSERT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);

    ASSERT_TRUE(bob->odbc.CheckDocUpToDate(nullptr, invalidated));
    EXPECT_TRUE(invalidated);
    EXPECT_FALSE(bob->odbc.HasLoadedEntry(changedID)) << "the saved entry is taken over";
    EXPECT_TRUE(bob->odbc.HasLoadedEntry(keptID)) << "an entry the open read and nobody saved since stays loaded";
    EXPECT_EQ(Xml(bob->Entry(keptID)), kept);
    // The entry taken over lost its loaded state, so it is read again before its content can be
    // compared.
    ASSERT_TRUE(bob->odbc.LoadEntry(bob->Entry(changedID), invalidated));
    EXPECT_EQ(Xml(bob->Entry(changedID)), Xml(admin->Entry(changedID)));
}

TEST_P(MultiUserTest, RestoreReadsTheStoredEntryBack)
{
    auto admin = Admin();
    const uint32_t id = admin->Section()->GetEntry(0)->GetID();
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(id), &c, &s));
    // Taken after the check-out, because the check-out reads the entry; before it the tree might
    // lack the content to compare with.
    const std::string stored = Xml(admin->Entry(id));
    Edit(admin->doc, admin->Entry(id));
    ASSERT_NE(Xml(admin->Entry(id)), stored);
    EXPECT_TRUE(admin->odbc.CanRestore());
    const uint64_t before = admin->doc.GetChangeCount();
    // The entry is rebuilt in place: the call returns the same node the document already had, so
    // pointers to the entry stay valid across a restore. The check-out is kept, so editing can go
    // on.
    EXPECT_EQ(admin->odbc.Restore(admin->Entry(id)), admin->Entry(id));
    EXPECT_NE(admin->doc.GetChangeCount(), before) << "a restore changes the document";
    EXPECT_EQ(Xml(admin->Entry(id)), stored);
    EXPECT_FALSE(admin->Entry(id)->HasChanged());
    EXPECT_TRUE(admin->odbc.HasCheckedOutEntry(id));
}

TEST_P(MultiUserTest, TheMaintenanceLockWaitsForOtherUsersAndOthersSeeTheWarning)
{
    auto admin = Admin();
    auto bob = Bob();
    // Bob lacks the privilege; the administrator waits for Bob, and without a wait window gives up.
    EXPECT_FALSE(bob->odbc.RequestDocLock());
    EXPECT_FALSE(admin->odbc.RequestDocLock());
    // An ID of 0 means nobody holds the lock. Both refusals, one for the missing privilege and one
    // for the user still logged on, have to leave it that way.
    EXPECT_EQ(Value("SELECT database_lock_user_id FROM " + P() + "info"), "0");
    std::vector<std::pair<uint32_t, std::wstring>> waiting;
    ASSERT_TRUE(admin->odbc.GetLoggedInUsers(waiting));
    // Two sessions are open but one user is listed: the asking user is left out, or the
    // administrator would wait for their own session.
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].second, L"Bob");
    // Force logoff, then the lock is taken.
    admin->odbc.SetUserLoggedInState(waiting[0].first, 0);
    ASSERT_TRUE(admin->odbc.RequestDocLock());
    EXPECT_TRUE(admin->odbc.CheckDocLock());
    EXPECT_EQ(Value("SELECT database_lock_user_id FROM " + P() + "info"), std::to_string(admin->UserID()));
    bool invalidated = false;
    ASSERT_TRUE(bob->odbc.CheckDocUpToDate(nullptr, invalidated));
    // Bob learns of the lock through his ordinary check for changes. The count rises with the
    // first check and stays at 1 with the next, which follows at once.
    EXPECT_EQ(bob->odbc.GetLockWarnings(), 1);
    ASSERT_TRUE(bob->odbc.CheckDocUpToDate(nullptr, invalidated));
    EXPECT_EQ(bob->odbc.GetLockWarnings(), 1);  // at most every 20 seconds
    // A second racer finds it taken: the update changes no row.
    {
        auto second = Admin();
        EXPECT_TRUE(second->odbc.CheckDocLock());  // the same account's lock
    }
    ASSERT_TRUE(admin->odbc.RequestDocUnlock());
    EXPECT_EQ(Value("SELECT database_lock_user_id FROM " + P() + "info"), "0");
}

/// The lock wait of the test below: what it saw, and the second editor's try while the first waits.
struct LockRace
{
    // The wait is a static function handed to the driver, so the rival and the findings travel
    // through static members.
    static inline zcODBC* s_pRival = nullptr;
    static inline int s_nCalls = 0;
    static inline bool s_bRivalGotIt = true;
    static inline std::vector<std::wstring> s_aWaitingFor;
    static bool Wait(zcODBC*, const std::vector<std::pair<uint32_t, std::wstring>>* waiting)
    {
        // Calls without a list of waiting users are let through and not counted; true tells the
        // driver to go on.
        if (!waiting)
            return true;
        ++s_nCalls;
        for (const auto& [id, name] : *waiting)
            s_aWaitingFor.push_back(name);
        // The rival tries while the first editor is still inside RequestDocLock. It is turned
        // away, which shows that the lock is entered in the database before the waiting starts and
        // not after it.
        if (s_pRival)
            s_bRivalGotIt = s_pRival->RequestDocLock();
        return false;  // Escape
    }
};

TEST_P(MultiUserTest, TwoEditorsRaceForTheLockAndEscapeGivesItBack)
{
    auto first = Open(L"editor1", L"pw");
    auto second = Open(L"editor2", L"pw");
    // Both accounts may lock, so the rival's refusal comes from the lock itself and not from a
    // lack of privilege. The rival must be set before the hook can run.
    LockRace::s_pRival = &second->odbc;
    zSetODBCDocLockWait(&LockRace::Wait);
    EXPECT_FALSE(first->odbc.RequestDocLock());
    zSetODBCDocLockWait(nullptr);
    EXPECT_EQ(LockRace::s_nCalls, 1);
    EXPECT_EQ(LockRace::s_aWaitingFor, std::vector<std::wstring>{L"editor2"});
    EXPECT_FALSE(LockRace::s_bRivalGotIt) << "the update found the first editor's lock";
    EXPECT_FALSE(second->odbc.CheckDocLock());
    // Giving up during the wait has to take the entered lock out again; otherwise the database
    // would stay locked with nobody working on it.
    EXPECT_FALSE(first->odbc.CheckDocLock());
    EXPECT_EQ(Value("SELECT database_lock_user_id FROM " + P() + "info"), "0");
}

TEST_P(MultiUserTest, TheStatusCacheAnswersWithoutQueriesAndSwitchesOffPast101CheckOuts)
{
    auto admin = Admin();
    auto bob = Bob();
    // The cache is switched on for Bob's driver alone, and its first answer already shows the
    // administrator's check-out.
    bob->odbc.SetCacheCheckoutStatuses(true);
    const uint32_t id = admin->Section()->GetEntry(0)->GetID();
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(id), &c, &s));
    bob->odbc.GetCheckoutStatus(bob->Entry(id), &c);
    EXPECT_EQ(c.state, CHECKOUT_CHECKEDOUT);
    EXPECT_EQ(c.userID, admin->UserID());
    std::string rows;
    // Builds one list of rows for a single INSERT, with IDs from 900000 to 900100. Together with
    // the administrator's row that makes 102 check-outs, one past the limit of 101.
    for (int i = 0; i < 101; ++i)
        rows += std::string(i ? "," : "") + "(" + std::to_string(900000 + i) + ", 1, " +
                (GetParam() == Backend::SQLite ? "'2020-01-01 00:00:00'" : "localtimestamp") + ")";
    Sql("INSERT INTO " + P() + "checkouts (node_id, user_id, modified) VALUES " + rows);
    ASSERT_TRUE(bob->odbc.UpdateDocCheckoutStatuses());
    EXPECT_FALSE(bob->odbc.GetCacheCheckoutStatuses());
    // With the cache switched off the answer has to stay the same.
    bob->odbc.GetCheckoutStatus(bob->Entry(id), &c);
    EXPECT_EQ(c.state, CHECKOUT_CHECKEDOUT);
}

TEST_P(MultiUserTest, DroppedConnectionsReconnectAndTheSaveCommitsEachChangeOnce)
{
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "the server drops the connections";
    auto admin = Admin();
    // Ends just the server sessions of this test process: the drivers report themselves as zedra-
    // and the process ID, so parallel test runs keep their connections. The driver is not told and
    // finds out with its next statement.
    const auto drop = [&] {
        bool ok = false;
        zdtest::Psql("postgres",
                     "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'zedra-" +
                         std::to_string(getpid()) + "';",
                     &ok);
        ASSERT_TRUE(ok);
    };
    const uint32_t id = admin->Section()->GetEntry(0)->GetID(), other = admin->Section()->GetEntry(1)->GetID();
    zcCheckout c;
    zeChangedStatus s;
    drop();
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(id), &c, &s));
    const std::string senses = "SELECT COUNT(*) FROM " + P() + "tree WHERE entry_id = '" + std::to_string(id) +
                               "' AND type_id = " + std::to_string(ELEMID_SENSE);
    // Counted before the edit. If a save were partly written, dropped and then repeated without a
    // rollback, the sense could appear twice; before + 1 rules out both a lost and a doubled edit.
    const int before = std::stoi(Value(senses));
    Edit(admin->doc, admin->Entry(id));
    drop();
    std::vector<zcEntry*> saved;
    ASSERT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    EXPECT_EQ(std::stoi(Value(senses)), before + 1);
    EXPECT_FALSE(admin->Entry(id)->HasChanged());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + P() + "checkouts"), "0");
    // Another editor's change, then the connection goes before the update takes it over.
    Sql("UPDATE " + P() + "entries SET name = 'renamed', modified = localtimestamp WHERE node_id = " +
        std::to_string(other));
    // Set one second ahead, so the document stamp is surely newer than the one this editor last
    // saw and the update looks for changed rows.
    Sql("UPDATE " + P() + "info SET document_modified = localtimestamp + interval '1 second'");
    drop();
    ASSERT_TRUE(admin->odbc.IOUpdate());
    EXPECT_STREQ(admin->Entry(other)->GetLemmaSign(), L"renamed");
}

TEST_P(MultiUserTest, AConnectionDroppedInTheMiddleOfAThousandEntrySaveIsSavedAgainOnce)
{
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "the server drops the connections";
    auto admin = Admin();
    const size_t fresh = ChangeAThousandEntries(*admin);
    const std::string senses = "SELECT COUNT(*) FROM " + P() + "tree WHERE type_id = " + std::to_string(ELEMID_SENSE);
    // The edits exist in memory alone at this point, so these numbers describe the database before
    // the save.
    const int sensesBefore = std::stoi(Value(senses));
    const int entriesBefore = std::stoi(Value("SELECT COUNT(*) FROM " + P() + "entries"));
    // Another session holds the tree table against writes: the save stops at its first tree row,
    // its stamp and entry rows written. Its connection is ended there, then the other session.
    const std::string sleep = "SELECT pg_sleep(" + std::to_string(60 + getpid() % 1000) + ")";
    // SHARE mode blocks writes to the table but lets others read it, so the save runs up to its
    // first tree row and waits there. The length of the sleep contains the process ID modulo 1000,
    // which makes the statement's text distinct enough to find this session again later.
    std::thread holder([&] { zdtest::Psql("postgres", "BEGIN; LOCK TABLE " + P() + "tree IN SHARE MODE; " + sleep + "; COMMIT;"); });
    // Waits up to two minutes (1,200 times 100 ms) until the lock is granted. If the save began
    // earlier it could write its tree rows before the table was blocked.
    for (int i = 0; i < 1200 && Value("SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE c.relname = '" +
                                     P() + "tree' AND l.mode = 'ShareLock' AND l.granted") != "1"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::atomic<bool> done{false}, dropped{false};
    std::thread watcher([&] {
        // Picks the session in the middle of the save: backend_xid is set once a transaction has
        // written something, and the wait type says that it is now stopped at a lock.
        const std::string sql = "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                                "'zedra-" + std::to_string(getpid()) + "' AND backend_xid IS NOT NULL AND wait_event_type = 'Lock';";
        while (!done && !dropped) {
            dropped = zdtest::Psql("postgres", sql).find('t') != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Ends the session that blocks the table, so the repeated save can write its tree rows. It
        // also runs when the save ended early, so the join of the holder does not last as long as
        // the sleep.
        zdtest::Psql("postgres", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query LIKE '" + sleep + "%';");
    });
    std::vector<zcEntry*> saved;
    const int rc = admin->odbc.Save(saved);
    // Stops the watcher in case it saw nothing to drop. Both threads are joined before the
    // assertions, because an assertion that returned with a joinable thread would end the whole
    // program.
    done = true;
    watcher.join();
    holder.join();
    ASSERT_TRUE(dropped) << "the save ended before its connection could be dropped";
    ASSERT_EQ(rc, 0) << SaveErrors(admin->odbc);
    EXPECT_EQ(saved.size(), 1000u);
    // Each entry written once: one more sense each, the new entries' rows once.
    EXPECT_EQ(std::stoi(Value(senses)), sensesBefore + 1000);
    // Existing entries are updated in place, so the table grows by the new ones alone. With 250
    // existing entries, 1,000 saved ones add 1,000 senses but 750 rows.
    EXPECT_EQ(std::stoi(Value("SELECT COUNT(*) FROM " + P() + "entries")), entriesBefore + static_cast<int>(fresh));
    EXPECT_EQ(Value("SELECT COUNT(DISTINCT name) FROM " + P() + "entries WHERE name LIKE 'dropped %'"),
              std::to_string(fresh));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + P() + "checkouts"), "0");
    EXPECT_EQ(Flagged(admin->doc), 0);
}

/// Runs a shell command; its output (standard error too) and, in `ok`, whether it ended with 0.
std::string Shell(const std::string& command, bool* ok = nullptr)
{
    std::string out;
    // Stays -1 when the command could not be started, so ok becomes false in that case too. pclose
    // gives 0 only for a command that ended normally with exit code 0.
    int rc = -1;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
            out.append(buffer, n);
        rc = pclose(p);
    }
    if (ok)
        *ok = rc == 0;
    return out;
}

/// A PostgreSQL server of one test alone (it is stopped under the test), reached through the
/// data source "zdpgstop" of an odbc.ini that holds the run's data sources too.
class PrivatePgServer
{
public:
    explicit PrivatePgServer(const std::filesystem::path& state) : m_State(state)
    {
        const std::string script = std::string(ZD_SOURCE_DIR) + "/tests/Shared/database/pgserver.sh";
        // timeout ends the script after 90 seconds and kills it ten seconds later if it has not
        // gone, so a server that hangs while starting cannot block the test run.
        m_sWhyNot = Shell("timeout -k 10 90 " + script + " start " + state.string(), &m_bStarted);
        std::ifstream failed(state / "failed");
        // A start counts as failed when the script ends with an error or when it left a file named
        // failed. The constructor then returns before it touches the environment, and the
        // destructor has nothing to undo.
        if (failed || !m_bStarted) {
            m_bStarted = false;
            return;
        }
        std::ifstream env(state / "env");
        std::string line;
        // Reads lines of the form NAME=value and splits at the first equals sign, so a value may
        // contain further ones. Lines without one are skipped.
        while (std::getline(env, line))
            if (const size_t eq = line.find('='); eq != std::string::npos)
                m_Env[line.substr(0, eq)] = line.substr(eq + 1);
        const char* shared = std::getenv("ODBCINI");
        m_sSharedIni = shared ? shared : "";
        // The shared data sources are copied in front of the new one, because ODBCINI names a
        // single file and the fixture's zdpg must still be found while this server is in use.
        std::ofstream ini(state / "both.ini");
        ini << std::ifstream(m_sSharedIni).rdbuf() << "\n[zdpgstop]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
            << "Port=" << m_Env["PGTEST_PORT"] << "\nDatabase=postgres\nUsername=postgres\nUseServerSidePrepare=1\n";
        // Closed before the variable points to it, so the ODBC driver manager reads the complete
        // file.
        ini.close();
        setenv("ODBCINI", (state / "both.ini").c_str(), 1);
    }
    ~PrivatePgServer()
    {
        if (!m_bStarted)
            return;
        // Puts the previous setting back before the server stops, so later tests use the shared
        // data sources again.
        setenv("ODBCINI", m_sSharedIni.c_str(), 1);
        Shell("timeout -k 10 60 " + std::string(ZD_SOURCE_DIR) + "/tests/Shared/database/pgserver.sh stop " +
              m_State.string());
    }
    bool Started() const { return m_bStarted; }
    const std::string& WhyNot() const { return m_sWhyNot; }
    /// pg_ctl on the cluster, as its owner: "stop -m immediate" or "start".
    bool Ctl(const std::string& what)
    {
        const std::string dir = m_Env["PGTEST_DIR"];
        std::string command = m_Env["PGTEST_BIN"] + "/pg_ctl -D " + dir + "/data -w -t 30 -l " + dir + "/server.log ";
        // A restart has to name the port and the socket folder again, so that the server comes
        // back where the data source expects it.
        if (what == "start")
            command += "-o '-c listen_addresses=127.0.0.1 -c port=" + m_Env["PGTEST_PORT"] +
                       " -c unix_socket_directories=" + dir + " -c fsync=off' start";
        else
            command += what;
        // pg_ctl refuses to run as root, so a test run as root hands the command to the postgres
        // account.
        if (geteuid() == 0)
            command = "runuser -u postgres -- " + command;
        bool ok = false;
        Shell("timeout -k 10 60 " + command, &ok);
        return ok;
    }
    std::string Psql(const std::string& sql)
    {
        // The main thread, the lock holder and the watcher call this at the same time. A numbered
        // file for each call keeps one statement from overwriting another, which is why the
        // counter is atomic.
        const std::filesystem::path file = m_State / ("statement" + std::to_string(m_nStatements++) + ".sql");
        { std::ofstream(file) << sql << ";\n"; }
        std::string out = Shell("timeout -k 10 30 psql -X -q -A -t -h 127.0.0.1 -p " + m_Env["PGTEST_PORT"] +
                                " -U postgres -d postgres -f " + file.string());
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

private:
    std::filesystem::path m_State;
    std::map<std::string, std::string> m_Env;
    std::string m_sSharedIni, m_sWhyNot;
    bool m_bStarted = false;
    std::atomic<int> m_nStatements{0};
};

// Counts the calls of the give-up hook. It lives outside the test because the hook is a lambda
// without captures.
int g_nSaveGiveUps = 0;

/// The entry's XML without sense numbers (a file opened again numbers its senses afresh).
std::string Unnumbered(zcNode* entry)
{
    // Takes the whole attribute out, with the blank before it, so a sense numbered 3 in one
    // document and 1 in another yields the same text.
    static const std::regex number(" Number=\"[^\"]*\"");
    return std::regex_replace(Xml(entry), number, "");
}

TEST_P(MultiUserTest, AServerStoppedForGoodInTheMiddleOfASaveIsGivenUpAndTheDatabaseStaysAsItWas)
{
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "the server is stopped";
    // Declared before the editor, so it is destroyed after it: the server outlives the connection
    // that uses it.
    PrivatePgServer server(m_Dir.path / "pgstop");
    if (!server.Started())
        GTEST_SKIP() << "a PostgreSQL server of the test's own could not start: " << server.WhyNot();
    WriteSample(L"zdpgstop|zd_");
    // A failed assertion inside WriteSample leaves only that function, so the test has to stop
    // itself here.
    if (HasFatalFailure())
        return;
    auto admin = Open(L"Admin", L"Vortu", L"zdpgstop|zd_");
    const size_t fresh = ChangeAThousandEntries(*admin);
    // The test servers commit without waiting for their log, and an immediate stop loses what
    // was not yet written: a checkpoint makes what is committed so far outlive the stop.
    server.Psql("CHECKPOINT");
    // The whole database as text, to compare after the failed save.
    std::string before;
    // Each table is reduced to one checksum over its rows as text. The rows are sorted first, so a
    // different physical order after the restart does not count as a change.
    for (const char* table : {"entries", "tree", "info", "checkouts", "users", "nextid"})
        before += server.Psql(std::string("SELECT md5(string_agg(t::text, ',' ORDER BY t::text)) FROM zd_") + table + " t") + "\n";

    zGetOptions()->AddProperty(zTYPE_INTEGER, L"/ODBC", L"ReconnectTimeoutSeconds", L"120");
    // Sets the time allowed for reconnecting to two seconds, so the driver gives up soon after the
    // stop.
    ASSERT_TRUE(zGetOptions()->SetProperty(zTYPE_INTEGER, L"/ODBC", L"ReconnectTimeoutSeconds", L"2"));
    // What the program does when it gives up: the automatic backup of the document as it is.
    static Editor* s_pEditor;
    // Static for the same reason as the counter: the hook captures nothing, so it reaches the
    // editor and the path this way.
    static std::filesystem::path s_Backup;
    s_pEditor = admin.get();
    s_Backup = m_Dir.path / "backup.zddict";
    g_nSaveGiveUps = 0;
    // Called from inside the save, while the edits are in memory and flagged. It exports the
    // document through a driver for files, which needs no connection to the stopped server.
    zSetODBCGiveUp([] {
        ++g_nSaveGiveUps;
        SExportOptions options;  // as the program's backups: no filter, incomplete entries too
        options.bUseFilter = false;
        options.bIncludeIncomplete = true;
        zcZedraFile backup;
        backup.SetDoc(&s_pEditor->doc);
        EXPECT_GE(backup.ExportDictionary(s_Backup.wstring(), options), 0);
    });
    // As in the test above, the save is held at its first tree row; the server stops there.
    std::thread holder([&] { server.Psql("BEGIN; LOCK TABLE zd_tree IN SHARE MODE; SELECT pg_sleep(60); COMMIT"); });
    for (int i = 0; i < 1200 && server.Psql("SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE "
                                           "c.relname = 'zd_tree' AND l.mode = 'ShareLock' AND l.granted") != "1"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::atomic<bool> done{false}, stopped{false};
    std::thread watcher([&] {
        const std::string sql = "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = 'zedra-" +
                                std::to_string(getpid()) + "' AND backend_xid IS NOT NULL AND wait_event_type = 'Lock'";
        while (!done && !stopped) {
            // One match means that the save has written rows and now waits for the tree table. The
            // immediate stop ends the server without finishing open transactions. If the stop
            // fails the loop tries again, and the flag stays off.
            if (server.Psql(sql) == "1")
                stopped = server.Ctl("stop -m immediate");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::vector<zcEntry*> saved;
    const int rc = admin->odbc.Save(saved);
    // Stopping the server also ends the session that holds the table lock, so the holder's join
    // returns. As above, the threads are joined before the first assertion that could leave the
    // test.
    done = true;
    watcher.join();
    holder.join();
    zSetODBCGiveUp(nullptr);
    ASSERT_TRUE(stopped) << "the save ended before the server could be stopped";
    EXPECT_LT(rc, 0);
    EXPECT_EQ(g_nSaveGiveUps, 1);
    // Every edit is still in the document, flagged for the next save.
    EXPECT_EQ(Flagged(admin->doc), 1000);

    // The rolled-back transaction left the database as it was.
    ASSERT_TRUE(server.Ctl("start"));
    std::string after;
    for (const char* table : {"entries", "tree", "info", "checkouts", "users", "nextid"})
        after += server.Psql(std::string("SELECT md5(string_agg(t::text, ',' ORDER BY t::text)) FROM zd_") + table + " t") + "\n";
    EXPECT_EQ(after, before);
    EXPECT_EQ(server.Psql("SELECT COUNT(*) FROM zd_entries WHERE name LIKE 'dropped %'"), "0");

    // The backup opened again holds every unsaved edit.
    auto backup = std::make_unique<zcDocument>();
    {
        zcZedraFile io;
        io.AttachDoc(backup.get());
        ASSERT_GE(io.OpenDatasource(s_Backup.wstring()), 0);
        int progress = 0, loaded;
        std::wstring status;
        while ((loaded = io.LoadDictionary(progress, status)) > 0) {
        }
        io.DetachDoc();
        ASSERT_EQ(loaded, 0);
    }
    zcDictionary* dict = admin->doc.GetDictionary();
    int same = 0, total = 0, named = 0;
    for (int s = 0; s < dict->GetNumSections(); ++s)
        for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i, ++total) {
            zcEntry* mine = dict->GetLanguage(s)->GetEntry(i);
            // Entries are matched by node ID, so this also checks that the backup kept the IDs. An
            // entry absent from the backup leaves same behind total and fails the comparison at
            // the end.
            auto* kept = dynamic_cast<zcEntry*>(backup->FindNodeByID(mine->GetID()));
            same += kept && Unnumbered(kept) == Unnumbered(mine);
            // Tests for the prefix: rfind with position 0 can match nowhere but at the start. The
            // number found has to equal the number of new entries, which shows that they were
            // among those compared.
            named += std::wstring(mine->GetLemmaSign()).rfind(L"dropped ", 0) == 0;
        }
    EXPECT_EQ(named, static_cast<int>(fresh));
    EXPECT_EQ(same, total);
    admin->odbc.DetachDoc();
}

TEST_P(MultiUserTest, ASaveWaitingTooLongForAnotherSavesLockFailsAndChangesNothing)
{
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "SQLite's wait is its driver's";
    auto admin = Admin();
    zGetOptions()->AddProperty(zTYPE_INTEGER, L"/ODBC", L"SaveLockTimeoutSeconds", L"30");
    // One second of patience against a lock held for four: the save gives up while the other
    // session still has it.
    zGetOptions()->SetProperty(zTYPE_INTEGER, L"/ODBC", L"SaveLockTimeoutSeconds", L"1");
    const std::string info = P() + "info";
    const std::string stamp = Value("SELECT document_modified FROM " + info);
    // Another session holds the save lock for four seconds.
    std::thread other([&] { zdtest::Psql("postgres", "BEGIN; LOCK TABLE " + info + " IN EXCLUSIVE MODE; SELECT pg_sleep(4); COMMIT;"); });
    // Saving before the other session has its lock would simply succeed, so the test polls the
    // server until the lock shows up.
    for (int i = 0; i < 1200 && Value("SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE "
                                     "c.relname = '" + info + "' AND l.mode = 'ExclusiveLock'") != "1"; ++i)
        usleep(100000);
    // Gives the save something to write that needs no check-out. The flag must survive the failed
    // save and be cleared by the successful one.
    admin->doc.m_bStylesChanged = true;
    std::vector<zcEntry*> saved;
    EXPECT_EQ(admin->odbc.Save(saved), -1);
    EXPECT_NE(SaveErrors(admin->odbc).find("Save lock is busy"), std::string::npos) << SaveErrors(admin->odbc);
    EXPECT_TRUE(admin->doc.m_bStylesChanged);
    // The other session ends its transaction before this returns, so the second save finds the
    // lock free.
    other.join();
    EXPECT_EQ(Value("SELECT document_modified FROM " + info), stamp);
    // Without this the errors of the refused save would still be listed if the second one failed.
    admin->odbc.ClearSaveErrors();
    EXPECT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    EXPECT_FALSE(admin->doc.m_bStylesChanged);
    // The options belong to the whole process, so the longer wait is put back for the tests that
    // follow.
    zGetOptions()->SetProperty(zTYPE_INTEGER, L"/ODBC", L"SaveLockTimeoutSeconds", L"30");
}

TEST_P(MultiUserTest, IdleWorkTakesOverFirstThenLoadsTheEntriesInBatches)
{
    auto admin = Admin();
    auto bob = Bob();
    const uint32_t id = admin->Section()->GetEntry(5)->GetID();
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(admin->odbc.RequestCheckout(admin->Entry(id), &c, &s));
    admin->Entry(id)->SetLemmaSign(L"zzz idle");
    admin->Entry(id)->SetChanged(true, false);
    std::vector<zcEntry*> saved;
    ASSERT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    // One idle call does one kind of work. Here there is a change to take over, so the name
    // arrives but no entry is loaded, as the count of 0 shows.
    ASSERT_TRUE(bob->odbc.ProcessUserIdle(zcDateTime::Now(), nullptr));
    EXPECT_STREQ(bob->Entry(id)->GetLemmaSign(), L"zzz idle");
    EXPECT_FALSE(bob->doc.IsDirty());
    std::map<std::wstring, std::wstring> figures;
    bob->odbc.GetIOStatusInfo(figures);
    EXPECT_EQ(figures[L"numloaded"], L"0");
    bob->odbc.SetBatchSize(5);
    // With nothing left to take over, the next call loads one batch. The batch size of 5 gives
    // exactly five loaded entries, and loading them takes no check-outs.
    ASSERT_TRUE(bob->odbc.ProcessUserIdle(zcDateTime::Now(), nullptr));
    bob->odbc.GetIOStatusInfo(figures);
    EXPECT_EQ(figures[L"numloaded"], L"5");
    EXPECT_EQ(figures[L"numcheckouts"], L"0");
}

TEST_P(MultiUserTest, ChangedAccountsAreTakenOverAndTheUserStaysLoggedOn)
{
    auto admin = Admin();
    auto bob = Bob();
    zcUserManager* users = admin->doc.GetUserManager();
    users->SetHashIterations(1000);
    ASSERT_TRUE(users->AddUser(L"Carol", L"pw", L"Carol", L""));
    users->FindUserByName(L"Bob")->SetDescription(L"Renamed by the administrator");
    admin->doc.m_bUsersChanged = true;
    std::vector<zcEntry*> saved;
    ASSERT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    // Taking over the accounts renews them in Bob's document while he is logged on. His session
    // must still point to a current user afterwards, now with the description the administrator
    // gave him.
    ASSERT_TRUE(bob->odbc.IOUpdate());
    zcUserManager* seen = bob->doc.GetUserManager();
    EXPECT_NE(seen->FindUserByName(L"Carol"), nullptr);
    ASSERT_NE(seen->GetCurrentUser(), nullptr);
    EXPECT_EQ(seen->GetCurrentUser()->GetName(), L"Bob");
    EXPECT_EQ(seen->GetCurrentUser()->GetDescription(), L"Renamed by the administrator");
    // The saved account keeps Bob's logged-on mark.
    EXPECT_EQ(Value("SELECT loggedin FROM " + P() + "users WHERE name = 'Bob'"), "1");
}

TEST_P(MultiUserTest, TheStatementsOfCheckOutSaveAndTakeoverReadThroughIndexesOnPostgreSQL)
{
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "the plan is PostgreSQL's";
    auto admin = Admin();
    // The conditions as the table layer writes them, with their values in place.
    const auto where = [&](const wchar_t* table, const zsDbCondition& condition) {
        std::wstring text;
        std::vector<zcDbValue> values;
        // The table layer writes a question mark for each value. They are filled from left to
        // right, the first remaining one each time, so node_id = ? with the value 5 becomes
        // node_id = 5. Timestamps get their quotes here.
        EXPECT_TRUE(admin->odbc.GetTable(table)->ConditionText(condition, text, values));
        std::string sql = zToUTF8(text);
        for (const zcDbValue& v : values) {
            std::string literal = zToUTF8(zDbValueLogText(v));
            if (std::holds_alternative<zsDbTimestamp>(v))
                literal = "'" + literal + "'";
            sql.replace(sql.find('?'), 1, literal);
        }
        return sql;
    };
    const zcDbValue id(int32_t(5));
    // A condition over several IDs at once, to see that a list of values is served by an index
    // just as a single value is.
    zsDbCondition several;
    several.AndIn(L"node_id", {zcDbValue(int32_t(5)), zcDbValue(int32_t(6))});
    const std::vector<std::string> statements = {
        "SELECT * FROM " + P() + "entries" +
            where(L"entries", zsDbCondition(L"modified", zsDbCondition::GT, zDateTimeToTimestamp(zcDateTime::Now()))),
        "UPDATE " + P() + "entries SET deleted = 1" + where(L"entries", zsDbCondition(L"node_id", zsDbCondition::EQ, id)),
        "DELETE FROM " + P() + "tree" + where(L"tree", zsDbCondition(L"entry_id", zsDbCondition::EQ, std::wstring(L"5"))),
        "SELECT * FROM " + P() + "checkouts" + where(L"checkouts", zsDbCondition(L"node_id", zsDbCondition::EQ, id)),
        "DELETE FROM " + P() + "checkouts" + where(L"checkouts", several)};
    // The sample's tables are small: without sequential scans the plan shows whether indexes serve.
    for (const std::string& statement : statements) {
        bool ok = false;
        // EXPLAIN plans a statement without running it, so the updates and deletions here change
        // nothing. With sequential scans switched off the planner falls back on one only if no
        // index can serve, so a Seq Scan in the plan points to a condition without an index. The
        // setting holds for this one session.
        const std::string plan = zdtest::Psql("postgres", "SET enable_seqscan = off; EXPLAIN " + statement + ";", &ok);
        ASSERT_TRUE(ok) << plan;
        EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << statement << "\n" << plan;
    }
}

TEST_P(MultiUserTest, FourEditorProcessesOnFiftySharedEntriesLoseNoEdit)
{
    const int kProcesses = 4, kEdits = 200, kShared = 50;
    std::vector<uint32_t> shared;
    std::map<uint32_t, int> sensesBefore;
    {
        // This editor ends with the block, before the processes are forked, so no open database
        // connection is carried over into them.
        auto admin = Admin();
        for (int e = 0; e < admin->Section()->GetNumEntries() && static_cast<int>(shared.size()) < kShared; ++e)
            shared.push_back(admin->Section()->GetEntry(e)->GetID());
    }
    ASSERT_EQ(static_cast<int>(shared.size()), kShared);
    const auto senses = [&](uint32_t id) {
        return std::stoi(Value("SELECT COUNT(*) FROM " + P() + "tree WHERE entry_id = '" + std::to_string(id) +
                               "' AND type_id = " + std::to_string(ELEMID_SENSE)));
    };
    // The senses of each shared entry before the editing starts; the final check adds the edits
    // that the processes report as saved.
    for (uint32_t id : shared)
        sensesBefore[id] = senses(id);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // The parent notes the child and goes on with the loop. The child falls through to the
        // code below and leaves with _exit, so it does not start children of its own.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid > 0) {
            children.push_back(pid);
            continue;
        }
        // The editor process: its own document, driver and connection.
        zdtest::EditorProcessReport report;
        std::string finalState;
        int code = 0;
        {
            // Each process logs on with an account of its own, editor1 to editor4, and a different
            // seed (1, 7920, 15839, 23758), so they pick entries in different orders and run into
            // each other's check-outs.
            auto me = Open(L"editor" + std::to_wstring(p + 1), L"pw");
            if (!zdtest::RunEditorProcess(me->odbc, me->doc, shared, kEdits, static_cast<unsigned>(p * 7919 + 1), report))
                code = 4;
            // Everyone else's last saves, then the shared entries as this editor shows them.
            std::ofstream ready(m_Dir.path / ("done" + std::to_string(p)));
            ready.close();
            // Each process leaves a marker file once its edits are done and then waits up to 60
            // seconds for all four. An earlier look at the entries would miss the last saves of
            // the slower ones, and the final states could not be compared.
            for (int wait = 0; wait < 600; ++wait) {
                int done = 0;
                for (int q = 0; q < kProcesses; ++q)
                    done += std::filesystem::exists(m_Dir.path / ("done" + std::to_string(q)));
                if (done == kProcesses)
                    break;
                usleep(100000);
            }
            // The update learns of the others' saves and the loads fetch the content, in that
            // order. An entry that is gone or cannot be read sets code 5, and the parent sees it
            // as a failed process.
            me->odbc.IOUpdate();
            for (uint32_t id : shared) {
                bool invalidated = false;
                zcEntry* entry = me->Entry(id);
                if (!entry || !me->odbc.LoadEntry(entry, invalidated)) {
                    code = 5;
                    continue;
                }
                finalState += Xml(entry) + "\n";
            }
        }
        // The report for the parent: a line with four figures, then one line per entry with the
        // number of edits saved, a line of two dashes, and the entries' XML up to the end.
        std::ofstream out(m_Dir.path / ("report" + std::to_string(p)));
        out << report.saves << " " << report.refused << " " << report.badRefusals << " " << report.failedSaves << "\n";
        for (auto& [e, k] : report.added)
            out << e << " " << k << "\n";
        out << "--\n" << finalState;
        out.close();
        // Leaves without running the destructors of the fixture or the rest of the test program.
        // They belong to the parent, which still needs the shared folder.
        _exit(code);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A process counts as good when it ended by itself with code 0; one ended by a signal
        // fails here as well.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "editor process ended with " << status;
    }
    std::map<uint32_t, int> added;
    std::string firstState;
    int saves = 0, refused = 0;
    for (int p = 0; p < kProcesses; ++p) {
        std::ifstream in(m_Dir.path / ("report" + std::to_string(p)));
        int s = 0, r = 0, bad = 0, failed = 0;
        ASSERT_TRUE(in >> s >> r >> bad >> failed);
        saves += s;
        refused += r;
        EXPECT_EQ(bad, 0) << "refusals without state 3 and another holder";
        std::string line;
        // Reading the four figures stops before the line end. This consumes it, so the loop below
        // starts with the first entry line and not with an empty one.
        std::getline(in, line);
        while (std::getline(in, line) && line != "--") {
            std::istringstream row(line);
            uint32_t e = 0;
            int k = 0;
            row >> e >> k;
            // Several processes may have edited the same entry, so their numbers are added up: 2
            // from one and 1 from another make 3 expected senses.
            added[e] += k;
        }
        // What follows the dashes is taken as one block and compared with that of the first
        // editor, so the four must show the same entries down to the last character.
        std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (p == 0)
            firstState = state;
        else
            EXPECT_EQ(state, firstState) << "editor " << p << " shows other entries than editor 0";
    }
    EXPECT_GT(saves, 0);
    RecordProperty("saves", saves);
    RecordProperty("refused", refused);
    // Every saved edit is in the database once.
    for (uint32_t id : shared)
        EXPECT_EQ(senses(id), sensesBefore[id] + added[id]) << "entry " << id;
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + P() + "checkouts"), "0");
    // Node IDs stay unique.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM (SELECT data FROM " + P() + "tree WHERE type_id = " +
                    std::to_string(ELEMID_SENSE) + " GROUP BY data HAVING COUNT(*) > 1) AS twice"),
              "0");
}

// Gives the test names a readable ending, as in Systems/MultiUserTest and the test's name followed
// by /SQLite, in place of a number.
std::string BackendName(const testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace

// Runs the fixture's tests once for each of the two systems. It also covers those defined further
// down, because GoogleTest combines tests and parameters when the program starts.
INSTANTIATE_TEST_SUITE_P(Systems, MultiUserTest, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

namespace {
/// The merge actions' host without a section window: the content change marks the entry.
struct zsPlainMergeHost : zcMergeHost
{
    // Texts that the compare window would show are kept here, so a test can check that a refusal
    // was reported and how it was worded.
    std::vector<std::wstring> messages;
    void EntryInserted(zcEntry*, bool) override {}
    void BatchEnded(zcEntry*) override {}
    void EntryContentChanged(zcEntry* entry) override { entry->SetChanged(true, true); }
    void ShowMessage(const std::wstring& text, bool) override { messages.push_back(text); }
};

// Accepts null, so the result of a lookup can be passed straight in. It returns null for a node
// without text. The cast relies on the search being limited to text nodes.
zcText* FirstText(zcNode* node)
{
    std::vector<zcNode*> texts;
    if (node)
        node->FindDescendantsOfClassType(NODE_TEXTNODE, texts);
    return texts.empty() ? nullptr : static_cast<zcText*>(texts[0]);
}
} // namespace

// The compare window's Replace of an entry another editor holds checked out is refused with the
// message and changes nothing, in memory or in the database; an entry nobody holds is replaced
// and saved.
TEST_P(MultiUserTest, ReplaceFromTheCompareIsRefusedForAnEntryAnotherEditorHolds)
{
    auto admin = Admin();
    auto bob = Bob();
    zApp()->AppSetDoc(&admin->doc);
    zApp()->AppSetIO(&admin->odbc);
    zcCheckoutControllerIO gate(&admin->doc, &admin->odbc);
    g_CheckoutControllers.Set(&admin->doc, &gate);
    // The search for texts below needs the entries' content, which an entry that has not been
    // loaded does not have yet.
    ASSERT_EQ(zRequestLoadAll(admin->Section(), true, nullptr, nullptr), 1);
    std::vector<uint32_t> ids;
    for (int i = 0; i < admin->Section()->GetNumEntries() && ids.size() < 2; ++i)
        if (FirstText(admin->Section()->GetEntry(i)))
            ids.push_back(admin->Section()->GetEntry(i)->GetID());
    ASSERT_EQ(ids.size(), 2u);
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(bob->odbc.RequestCheckout(bob->Entry(ids[0]), &c, &s));
    // The other dictionary: the sample with a translation changed in both entries.
    std::filesystem::create_directories(m_Dir.path / "other");
    std::unique_ptr<zcDocument> other = LoadSample(m_Dir.path / "other");
    ASSERT_TRUE(other);
    // The other dictionary comes from the same sample that was written to the database, so the
    // same node IDs lead to the matching entries in both.
    for (uint32_t id : ids) {
        zcText* text = FirstText(other->FindNodeByID(id));
        ASSERT_NE(text, nullptr);
        text->SetText(L"taken from the other dictionary");
    }
    zcCompareEngine engine(&admin->doc);
    // The engine takes the other document over, so its texts have to be changed before this line;
    // the variable is empty afterwards.
    engine.SetOther(std::move(other));
    zcCompareHost compareHost;
    ASSERT_TRUE(engine.CompareDatabases(compareHost));
    zsPlainMergeHost host;
    zcMergeActions actions(engine, host);
    const std::string held = Xml(admin->Entry(ids[0]));
    // The refusal comes from the check-out: Bob has the entry, so the replace stops before it
    // touches the tree, and the XML, the flag and the message are checked for that.
    EXPECT_EQ(actions.Replace(engine.FindItem(admin->Entry(ids[0]))), zeMergeOutcome::Refused);
    EXPECT_EQ(Xml(admin->Entry(ids[0])), held);
    EXPECT_FALSE(admin->Entry(ids[0])->HasChanged());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(L"Could not check out"), std::wstring::npos);
    EXPECT_EQ(actions.Replace(engine.FindItem(admin->Entry(ids[1]))), zeMergeOutcome::Done);
    std::vector<zcEntry*> saved;
    EXPECT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    g_CheckoutControllers.Remove(&admin->doc);
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);

    // A third editor reads the held entry as it was and the replaced one with the other's text.
    auto third = Open(L"editor1", L"pw");
    for (uint32_t id : ids) {
        bool invalidated = false;
        ASSERT_TRUE(third->odbc.LoadEntry(third->Entry(id), invalidated, false));
    }
    EXPECT_EQ(Xml(third->Entry(ids[0])), held);
    zcText* replaced = FirstText(third->Entry(ids[1]));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetText(), L"taken from the other dictionary");
}

namespace {
/// Blocks until one byte comes through the pipe (false when the other end closed).
bool ReadByte(int fd)
{
    char c = 0;
    return read(fd, &c, 1) == 1;
}
} // namespace

// The compare window's structure and user merges on a shared database: while another program
// holds the document lock both are refused with the message and nothing changes; once the lock is
// free the structure merge runs, takes the lock and gives it back.
TEST_P(MultiUserTest, StructureAndUserMergesWaitForTheDocumentLockAndGiveItBack)
{
    auto admin = Admin();
    const uint32_t adminID = admin->UserID();
    // Two one-way channels: over the first the other program reports that it has the lock, over
    // the second it is told to let go. The order of events thus does not depend on waiting times.
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    // The fork copies the administrator's editor into the child too. The child opens a connection
    // of its own and leaves with _exit, so the copied editor is neither used nor destroyed there.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other program: logs on, takes the document lock, holds it until told.
        close(locked[0]);
        close(release[1]);
        // The exit code tells the parent what happened: 1 if the lock was refused, 2 if the
        // message could not be sent, 0 if the lock was taken and reported.
        int rc = 1;
        {
            auto holder = Open(L"editor2", L"pw");
            // As a maintainer does: the administrator's session is logged off first.
            holder->odbc.SetUserLoggedInState(adminID, 0);
            if (holder->odbc.RequestDocLock()) {
                rc = 0;
                if (write(locked[1], "1", 1) != 1)
                    rc = 2;
                ReadByte(release[0]);
                holder->odbc.RequestDocUnlock();
            }
            // Logs the other account off as well, since the administrator's later request for the
            // lock would otherwise find a user still logged on.
            holder->odbc.SetUserLoggedInState(holder->UserID(), 0);
        }
        _exit(rc);
    }
    // Each side closes the pipe ends it does not use. If the child ended early, its end would then
    // be the last one open, and ReadByte would return false instead of blocking.
    close(locked[1]);
    close(release[0]);
    ASSERT_TRUE(ReadByte(locked[0])) << "the other program took the document lock";

    admin->odbc.SetDatasourceType(zStringToGUID(ODBC_GUID_TEXT));
    zIORegistriesInit();
    // The merge functions ask for the lock on a network database, so the driver's type has to be
    // known to the registry. The result says whether this test added the entry and therefore has
    // to remove it at the end.
    const bool registered = g_pIORegistry->RegisterIO(zStringToGUID(ODBC_GUID_TEXT), ODBC_FLAGS, L"odbc", L"Database",
                                                      [] { return static_cast<zcIO*>(new zcODBC); });
    zApp()->AppSetDoc(&admin->doc);
    zApp()->AppSetIO(&admin->odbc);
    ASSERT_TRUE(zIsNetworkIO(&admin->odbc));
    std::filesystem::create_directories(m_Dir.path / "other");
    std::unique_ptr<zcDocument> other = LoadSample(m_Dir.path / "other");
    ASSERT_TRUE(other);
    // Adds a type the database does not have, so the structure merge has something to bring in and
    // the test can look for it by name.
    ASSERT_NE(AddElement(other.get(), L"Note", NODE_NODE, int(other->GetDTD()->GetNextTypeID()), ELEMENTFLAG_PCDATA,
                         true),
              nullptr);
    other->GetUserManager()->SetHashIterations(1000);
    ASSERT_TRUE(other->GetUserManager()->AddUser(L"newcomer", L"pw", L"New", L""));
    const std::string structureBefore = zWriteStructureXML(&admin->doc);
    const unsigned accounts = admin->doc.GetUserManager()->GetNumUsers();

    zsMergeLock lock;
    std::wstring refusal = zMergeDTDRefusal(&admin->doc, other.get(), &admin->odbc, lock);
    EXPECT_NE(refusal.find(L"locked by another user"), std::wstring::npos) << refusal;
    // A refused request must not look like a lock taken, or a later Release would give back a lock
    // that belongs to the other program.
    EXPECT_FALSE(lock.bTook);
    refusal = zMergeUsersRefusal(&admin->doc, other.get(), &admin->odbc, lock);
    EXPECT_NE(refusal.find(L"locked by another user"), std::wstring::npos) << refusal;
    EXPECT_EQ(zWriteStructureXML(&admin->doc), structureBefore);
    EXPECT_EQ(admin->doc.GetUserManager()->GetNumUsers(), accounts);
    EXPECT_FALSE(admin->doc.IsDirty());

    // The other program lets go and ends.
    ASSERT_EQ(write(release[1], "1", 1), 1);
    int status = -1;
    // Waiting for the child to end makes sure that its unlock has gone through before the lock is
    // asked for again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(locked[0]);
    close(release[1]);

    refusal = zMergeDTDRefusal(&admin->doc, other.get(), &admin->odbc, lock);
    EXPECT_TRUE(refusal.empty()) << refusal;
    EXPECT_TRUE(lock.bTook);
    EXPECT_EQ(Value("SELECT database_lock_user_id FROM " + P() + "info"), std::to_string(admin->UserID()));
    zsMergeDTDSummary summary;
    EXPECT_TRUE(zcMergeDTD().DoMergeDTD(&admin->doc, other.get(), summary));
    EXPECT_NE(admin->doc.GetDTD()->FindElementByName(L"Note"), nullptr);
    EXPECT_TRUE(admin->doc.IsDirty());
    // The changed structure is saved under the lock: the lock stays until then.
    EXPECT_FALSE(lock.Release(&admin->doc));
    EXPECT_TRUE(lock.bTook);
    EXPECT_EQ(Value("SELECT database_lock_user_id FROM " + P() + "info"), std::to_string(adminID));
    std::vector<zcEntry*> saved;
    ASSERT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    EXPECT_TRUE(lock.Release(&admin->doc));
    EXPECT_EQ(Value("SELECT database_lock_user_id FROM " + P() + "info"), "0") << "the merge gave the lock back";
    EXPECT_FALSE(admin->odbc.CheckDocLock());
    // Read again by another editor, the saved structure has the merged type.
    auto reader = Open(L"editor1", L"pw");
    EXPECT_NE(reader->doc.GetDTD()->FindElementByName(L"Note"), nullptr);

    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
    // Removed only if this test put it there, so an entry made elsewhere in the process stays.
    if (registered)
        g_pIORegistry->Unregister(zStringToGUID(ODBC_GUID_TEXT));
}

// A new entry that joins a homonym group renumbers the group's entries only through their
// check-outs: while another editor holds one the whole group keeps its numbers, in memory and in
// the database; a group nobody holds is renumbered, checked out by the inserting editor and saved.
TEST_P(MultiUserTest, ANewHomonymLeavesTheNumbersOfAGroupAnotherEditorHolds)
{
    auto admin = Admin();
    auto bob = Bob();
    zApp()->AppSetDoc(&admin->doc);
    zApp()->AppSetIO(&admin->odbc);
    zcCheckoutControllerIO gate(&admin->doc, &admin->odbc);
    g_CheckoutControllers.Set(&admin->doc, &gate);
    // Two entries of the first section with different headwords and no homonym.
    std::vector<uint32_t> ids;
    std::vector<std::wstring> names;
    for (int i = 0; i < admin->Section()->GetNumEntries() && ids.size() < 2; ++i) {
        zcEntry* e = admin->Section()->GetEntry(i);
        const std::wstring name = e->GetLemmaSignL();
        // Passes over entries that already have a homonym number, or that share the first one's
        // headword. With the check for a single match below, each chosen entry forms a group of
        // two once the new one joins it.
        if (e->GetHomNum() != 0 || (!names.empty() && names[0] == name))
            continue;
        if (admin->Section()->FindEntries(name.c_str()).size() != 1)
            continue;
        ids.push_back(e->GetID());
        names.push_back(name);
    }
    ASSERT_EQ(ids.size(), 2u);
    // The beginning of a query that is completed with an entry's ID, used to read the stored
    // number before and after the save.
    const std::string numberOf = "SELECT number FROM " + P() + "entries WHERE node_id = ";
    const std::string before = Value(numberOf + std::to_string(ids[0]));
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(bob->odbc.RequestCheckout(bob->Entry(ids[0]), &c, &s));

    const auto insert = [&](const std::wstring& name) {
        auto* entry = static_cast<zcEntry*>(admin->doc.AllocateElementByID(ELEMID_ENTRY));
        entry->SetLemmaSign(name.c_str());
        entry->AddChildLast(admin->doc.AllocateElementByID(ELEMID_SENSE));
        admin->Section()->InsertEntry(entry);
        entry->SetNew(true, false);
        // Numbering comes last, once the entry is in its section and flagged as new, because the
        // group it looks at has to contain the new entry.
        Helper_OnInsertNewLemma(entry, true);
        return entry;
    };
    insert(names[0]);
    // Bob holds the first entry, so its group is not renumbered: the old entry keeps 0 and is not
    // flagged as changed.
    EXPECT_EQ(admin->Entry(ids[0])->GetHomNum(), 0);
    EXPECT_FALSE(admin->Entry(ids[0])->HasChanged());
    zcEntry* joined = insert(names[1]);
    // Either entry may come first, so the sum is checked: 1 + 2 and 2 + 1 both give 3.
    EXPECT_EQ(admin->Entry(ids[1])->GetHomNum() + joined->GetHomNum(), 3) << "numbered 1 and 2";
    EXPECT_TRUE(admin->Entry(ids[1])->HasChanged());
    // A refusal for Bob shows that the renumbering went through a real check-out in the database
    // and not just a change in memory.
    EXPECT_FALSE(bob->odbc.RequestCheckout(bob->Entry(ids[1]), &c, &s)) << "the renumbered entry is checked out";
    EXPECT_EQ(c.userID, admin->UserID());

    std::vector<zcEntry*> saved;
    EXPECT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    g_CheckoutControllers.Remove(&admin->doc);
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
    EXPECT_EQ(Value(numberOf + std::to_string(ids[0])), before);
    EXPECT_EQ(Value(numberOf + std::to_string(ids[1])), std::to_string(admin->Entry(ids[1])->GetHomNum()));
    ASSERT_TRUE(bob->odbc.IOUpdate());
    EXPECT_EQ(bob->Entry(ids[0])->GetHomNum(), 0);
}

// Media auto-linking on a shared database: the entry another editor holds is passed over and
// listed with the reason; the other entry gets its file, is saved, and a third editor reads it.
TEST_P(MultiUserTest, MediaLinkingSkipsTheEntryAnotherEditorHolds)
{
    auto admin = Admin();
    auto bob = Bob();
    zApp()->AppSetDoc(&admin->doc);
    zApp()->AppSetIO(&admin->odbc);
    zcCheckoutControllerIO gate(&admin->doc, &admin->odbc);
    g_CheckoutControllers.Set(&admin->doc, &gate);
    ASSERT_EQ(zRequestLoadAll(admin->Section(), true, nullptr, nullptr), 1);
    // The pronunciation takes sound files in this editor's structure (in memory only).
    zcAttribute* pron = admin->doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"Pronunciation");
    ASSERT_NE(pron, nullptr);
    // The sample's attribute is changed to one that takes sound files, so the linking has a place
    // to put them. The change is made on the structure object directly and is not part of what is
    // checked in the database.
    pron->SetDefaultType(ATTRDEF_SOUNDFILE);
    std::vector<uint32_t> ids;
    std::vector<std::wstring> files;
    for (int i = 0; i < admin->Section()->GetNumEntries() && ids.size() < 2; ++i) {
        zcEntry* e = admin->Section()->GetEntry(i);
        // A headword that occurs once makes the match unambiguous: the file named after it fits
        // exactly one entry. The entry and its file share an index in the two lists.
        if (admin->Section()->FindEntries(e->GetLemmaSignL().c_str()).size() == 1) {
            ids.push_back(e->GetID());
            files.push_back(e->GetLemmaSignL() + L".wav");
        }
    }
    ASSERT_EQ(ids.size(), 2u);
    zcCheckout c;
    zeChangedStatus s;
    ASSERT_TRUE(bob->odbc.RequestCheckout(bob->Entry(ids[1]), &c, &s));
    const std::string held = Xml(admin->Entry(ids[1]));

    const zsMediaLinkRun run =
        zLinkMediaFiles(&admin->doc, admin->Section(), zeMediaKind::Sound, files, kMediaNamePattern, L"");
    // Two files, one linked and one skipped. The second fits its entry as well, so the check-out
    // is the reason it was passed over, as the text listed with it says.
    ASSERT_EQ(run.aLinked.size(), 1u);
    EXPECT_EQ(run.aLinked[0].second, admin->Entry(ids[0]));
    ASSERT_EQ(run.aSkipped.size(), 1u);
    EXPECT_EQ(run.aSkipped[0].first, files[1]);
    EXPECT_NE(run.aSkipped[0].second.find(L"could not be checked out"), std::wstring::npos);
    EXPECT_EQ(Xml(admin->Entry(ids[1])), held);
    EXPECT_FALSE(admin->Entry(ids[1])->HasChanged());
    std::vector<zcEntry*> saved;
    EXPECT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    // The skipped entry is not part of the save; a flag set on it by mistake would make this 2, or
    // make the save fail over Bob's check-out.
    EXPECT_EQ(saved.size(), 1u);
    g_CheckoutControllers.Remove(&admin->doc);
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);

    auto third = Open(L"editor1", L"pw");
    for (uint32_t id : ids) {
        bool invalidated = false;
        ASSERT_TRUE(third->odbc.LoadEntry(third->Entry(id), invalidated, false));
    }
    zcAttribute* read = third->doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"Pronunciation");
    EXPECT_EQ(third->Entry(ids[0])->GetAttributeDisplayAsString(read), files[0]);
    EXPECT_EQ(Xml(third->Entry(ids[1])), held);
}

// The accounts a user merge brings in are saved under the document lock it took: until the save
// no other editor opens the database, so no account saved meanwhile by another editor makes this
// save take the accounts over and drop the merged ones.
TEST_P(MultiUserTest, AUserMergeKeepsTheLockUntilItsAccountsAreSaved)
{
    auto admin = Admin();
    admin->odbc.SetDatasourceType(zStringToGUID(ODBC_GUID_TEXT));
    zIORegistriesInit();
    const bool registered = g_pIORegistry->RegisterIO(zStringToGUID(ODBC_GUID_TEXT), ODBC_FLAGS, L"odbc", L"Database",
                                                      [] { return static_cast<zcIO*>(new zcODBC); });
    zApp()->AppSetDoc(&admin->doc);
    zApp()->AppSetIO(&admin->odbc);
    std::filesystem::create_directories(m_Dir.path / "other");
    std::unique_ptr<zcDocument> other = LoadSample(m_Dir.path / "other");
    ASSERT_TRUE(other);
    other->GetUserManager()->SetHashIterations(1000);
    ASSERT_TRUE(other->GetUserManager()->AddUser(L"newcomer", L"pw", L"New", L""));

    zsMergeLock lock;
    const std::wstring refusal = zMergeUsersRefusal(&admin->doc, other.get(), &admin->odbc, lock);
    ASSERT_TRUE(refusal.empty()) << refusal;
    EXPECT_TRUE(lock.bTook);
    // One account is new. The result counts the accounts brought in, not those both documents
    // already had.
    EXPECT_EQ(zMergeUsers(&admin->doc, other.get()), 1);
    EXPECT_FALSE(lock.Release(&admin->doc)) << "the merged accounts are not saved yet";
    EXPECT_EQ(Value("SELECT database_lock_user_id FROM " + P() + "info"), std::to_string(admin->UserID()));

    // Another editor tries to open the database and change an account of its own meanwhile.
    {
        // Built by hand because Open expects success, and here the open is supposed to fail.
        Editor second;
        second.odbc.AttachDoc(&second.doc);
        second.odbc.SetAuthCredentials(L"editor1", L"pw");
        bool opened = second.odbc.OpenDatasource(Datasource()) > 0;
        int progress = 0, rc = 1;
        std::wstring status;
        while (opened && (rc = second.odbc.LoadDictionary(progress, status)) > 0) {
        }
        // An open counts as complete when the load has also run to its end with 0, so a refusal at
        // either stage is accepted.
        opened = opened && rc == 0;
        EXPECT_FALSE(opened) << "the database is locked for the merge";
        // Should the open succeed against expectation, this plays the conflict through: a second
        // editor saves its accounts in between, and the check for the newcomer further down then
        // shows whether the merged account was lost.
        if (opened) {
            second.doc.GetUserManager()->GetCurrentUser()->SetDescription(L"Changed meanwhile");
            second.doc.m_bUsersChanged = true;
            std::vector<zcEntry*> saved;
            EXPECT_EQ(second.odbc.Save(saved), 0) << SaveErrors(second.odbc);
            second.odbc.SetUserLoggedInState(second.UserID(), 0);
        }
    }

    std::vector<zcEntry*> saved;
    ASSERT_EQ(admin->odbc.Save(saved), 0) << SaveErrors(admin->odbc);
    EXPECT_EQ(Value("SELECT count(*) FROM " + P() + "users WHERE name = 'newcomer'"), "1");
    // The save has cleared the unsaved accounts, so the lock that was refused release before can
    // now be given back, and the row returns to 0.
    EXPECT_TRUE(lock.Release(&admin->doc));
    EXPECT_EQ(Value("SELECT database_lock_user_id FROM " + P() + "info"), "0");

    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
    if (registered)
        g_pIORegistry->Unregister(zStringToGUID(ODBC_GUID_TEXT));
}
