// "Search" and "searchbyid" over loopback HTTP on a dictionary served from the run's PostgreSQL test
// server of which the serving editor has read no entry yet: the answers equal those given once
// every entry is read, no entry is read into the document meanwhile, and the query reaches the
// database only as a bound value.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "Shared/http/http.h"
#include "editor/database/odbc.h"
#include "editor/server/rpctree.h"
#include "editor/server/serverrpc.h"
#include "editor/server/zedraserver.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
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

namespace {

// Works on a copy in the given folder, so the sample in the source tree is never the file opened.
// The loader runs in steps: a positive result means more is left, zero ends the load and a
// negative one fails it, which gives the caller a null pointer. The document is detached first
// because it outlives the local reader.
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
    while ((rc = io.LoadDictionary(progress, status)) > 0) {
    }
    io.DetachDoc();
    return rc < 0 ? nullptr : std::move(doc);
}

// Percent-encodes each byte outside letters, digits and "-_.~", so JSON with quotes, slashes or
// spaces stays one path segment of the URL. The loop variable is unsigned because UTF-8 bytes
// above 127 would be negative as plain char, which isalnum does not accept. For example, "é" is
// the bytes C3 A9 and becomes "%C3%A9".
std::string Esc(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else {
            // Room for the percent sign, two hex digits and the terminating null.
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

// Keeps the order of the reply, so comparing the result with a list checks order as well as
// content. A reply without the named list gives an empty vector.
std::vector<std::wstring> MatchIDs(const zcRPCTree& reply, const std::wstring& list)
{
    std::vector<std::wstring> ids;
    if (const zcRPCTree* l = reply.Find(L"result." + list))
        for (const auto& [name, match] : l->Children())
            ids.push_back(match.Get(L"idEntry"));
    return ids;
}

// Asks the database layer about each entry, because the sections already list their entries before
// these are read; the entry count alone would not tell the two states apart.
int LoadedEntries(zcDocument& doc, zcODBC& odbc)
{
    int loaded = 0;
    for (int s = 0; s < doc.GetNumSections(); ++s)
        for (int i = 0; i < doc.GetSection(static_cast<unsigned>(s))->GetNumEntries(); ++i)
            loaded += odbc.IsNodeLoaded(doc.GetSection(static_cast<unsigned>(s))->GetEntry(i)->GetID());
    return loaded;
}

// Runs each query twice against one server, first with no entry read and then after LoadAll, and
// compares the replies as whole JSON texts. The expected IDs are checked in the first round only,
// since equal texts carry the result over to the second.
TEST(ServedFromPostgreSQL, SearchesAnswerForEntriesNotReadYetAsForEntriesInMemory)
{
    std::map<std::string, std::string> env;
    std::string whyNot;
    if (!zdtest::PgServer(env, whyNot))
        GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"), false, true));
    // The registry is global to the process, so an exporter registered earlier is kept rather than
    // added twice.
    if (g_FormattedExporterRegistry.GetNumExporters() == 0)
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
    ASSERT_TRUE(CURLInit());
    zSetNetConnections({{0, L""}});
    zSetHTTPTimeout(60);
    zdtest::TempDir folder;
    // The process ID keeps the tables of test runs going on at the same time on one server apart.
    const std::string prefix = "sr" + std::to_string(::getpid()) + "_";
    const std::wstring datasource = L"zdpg|" + zFromUTF8(prefix);
    std::map<std::string, std::wstring> ids;
    std::wstring lemma;
    {
        // The sample with made-up words in entries' etymologies: accented capitals, the two
        // characters beyond ASCII that lower to ASCII letters, and LIKE's own characters.
        std::unique_ptr<zcDocument> original = LoadSample(folder.path);
        ASSERT_TRUE(original);
        zcAttribute* etymology =
            original->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"Etymology");
        ASSERT_NE(etymology, nullptr);
        zcLanguage* first = original->GetSection(0);
        zcLanguage* second = original->GetSection(1);
        ASSERT_GE(first->GetNumEntries(), 8);
        // The position here gives the name used in the expectations: the first is "e0", the last
        // "e5". "100 percent" is there as a near miss: it would match the query "100%" if the
        // percent sign acted as a wildcard.
        const std::pair<zcEntry*, const wchar_t*> words[] = {
            {first->GetEntry(0), L"from Qzélan, 100% sure_thing"},
            {first->GetEntry(2), L"QZÉLAN"},
            {second->GetEntry(0), L"qzelan"},
            {first->GetEntry(3), L"the qz\u212Aelvin sign"},
            {first->GetEntry(4), L"qz\u0130stanbul"},
            {first->GetEntry(5), L"100 percent"},
        };
        int n = 0;
        for (const auto& [entry, word] : words) {
            entry->SetAttributeS(etymology, word);
            ids["e" + std::to_string(n++)] = std::to_wstring(entry->GetID());
        }
        // This entry keeps its sample text, so its headword tests a search for ordinary content.
        lemma = first->GetEntry(7)->GetLemmaSignL();
        ids["lemma"] = std::to_wstring(first->GetEntry(7)->GetID());
        zcUserManager* users = original->GetUserManager();
        users->SetHashIterations(1000);
        users->SetEnabled(true);
        // The serving connection below logs on with this same account, so it has to be in the
        // document before SaveAs writes it.
        ASSERT_NE(users->AddUser(L"server", L"serve pw", L"", L""), nullptr);
        ASSERT_TRUE(users->Logon(L"server", L"serve pw"));
        zcODBC writer;
        writer.SetDoc(original.get());
        ASSERT_EQ(writer.SaveAs(datasource), 1);
    }

    // The serving editor has opened the database and read no entry.
    zcDocument served;
    zcODBC odbc;
    odbc.AttachDoc(&served);
    odbc.SetAuthCredentials(L"server", L"serve pw");
    ASSERT_EQ(odbc.OpenDatasource(datasource), 1);
    {
        int progress = 0, rc;
        std::wstring status;
        while ((rc = odbc.LoadDictionary(progress, status)) > 0) {
        }
        ASSERT_EQ(rc, 0);
    }
    // The precondition of the whole first round: if opening had read entries, the searches would
    // be answered from memory.
    ASSERT_EQ(LoadedEntries(served, odbc), 0);
    zApp()->AppSetDoc(&served);
    zApp()->AppSetIO(&odbc);
    zsServerSettings guests;
    // The requests below carry no credentials, so both searches must be open to guests.
    guests.bGuestAllowSearch = guests.bGuestAllowSearchByID = true;
    auto logic = std::make_unique<zcZedraServer>(guests);
    auto table = std::make_unique<zcZedraServerRPCInterface>(logic.get());
    auto server = std::make_shared<zcServer>();
    zAddRPCRoutes(*server, table.get());
    // Port 0 lets the system pick a free port, which GetPort then reports for the base URL.
    auto listener = std::make_unique<zcPocoHTTPServer>(server, 0, "127.0.0.1");
    ASSERT_TRUE(listener->StartServer()) << listener->GetStartError();
    const std::string base = "http://127.0.0.1:" + std::to_string(listener->GetPort()) + "/jsonrpc/";
    const auto call = [&](const std::string& method, const std::string& params) {
        zcRPCTree tree;
        EXPECT_TRUE(tree.FromJSON(zGetURL(zFromUTF8(base + method + "/" + Esc(params)), nullptr, 30))) << params;
        return tree;
    };

    // The quote and bracket would end a string literal pasted into a statement, and the table
    // named is the one really in use, so its loss would show in the count below.
    const std::string injection = "qz'); DROP TABLE " + prefix + "entries; --";
    // "qzelan" finds only e2, so accents count while case does not, unless asked for. "e_t" occurs
    // inside "sure_thing" but not as a whole word, so it finds nothing, and neither does a blank
    // query.
    const struct
    {
        std::string params;
        std::vector<std::string> expected;  ///< the inexact matches, by name
    } cases[] = {
        {R"({"SearchQuery":"qzélan"})", {"e0", "e1"}},
        {R"({"SearchQuery":"Qzélan","CaseSensitive":true})", {"e0"}},
        {R"({"SearchQuery":"qzelan"})", {"e2"}},
        {R"({"SearchQuery":"qzkelvin"})", {"e3"}},
        {R"({"SearchQuery":"QZISTANBUL"})", {"e4"}},
        {R"({"SearchQuery":"100%"})", {"e0"}},
        {R"({"SearchQuery":"e_t","WholeWordOnly":true})", {}},
        {R"({"SearchQuery":"sure_thing","WholeWordOnly":true})", {"e0"}},
        {"{\"SearchQuery\":\"" + zToUTF8(lemma) + "\",\"WholeWordOnly\":true}", {"lemma"}},
        {"{\"SearchQuery\":\"" + injection + "\"}", {}},
        {R"({"SearchQuery":"  "})", {}},
    };
    std::vector<std::string> unread;
    for (const auto& c : cases) {
        const zcRPCTree reply = call("Search", c.params);
        unread.push_back(reply.ToJSON());
        std::vector<std::wstring> want;
        for (const std::string& name : c.expected)
            want.push_back(ids[name]);
        // The sample's own entries may hold the lemma sign too.
        if (c.expected == std::vector<std::string>{"lemma"}) {
            const std::vector<std::wstring> got = MatchIDs(reply, L"matches_inexact");
            // Only membership is checked here; the second round still compares this reply in full.
            EXPECT_NE(std::find(got.begin(), got.end(), ids["lemma"]), got.end()) << c.params;
        } else {
            EXPECT_EQ(MatchIDs(reply, L"matches_inexact"), want) << c.params;
        }
    }
    const std::string byID = call("searchbyid", "{\"id\":\"" + zToUTF8(ids["e0"]) + "\"}").ToJSON();
    // Looks for the ASCII start of "Qzélan" only, so the check does not depend on how the JSON
    // writes the accented letter.
    EXPECT_NE(byID.find("Qz"), std::string::npos) << byID;
    EXPECT_EQ(LoadedEntries(served, odbc), 0) << "the searches read nothing into the document";
    bool listed = false;
    // True only if the table still exists and has rows after the injected query.
    EXPECT_EQ(zdtest::Psql("postgres", "SELECT count(*) > 0 FROM " + prefix + "entries;", &listed), "t\n");
    EXPECT_TRUE(listed);

    // Every entry read: the same answers.
    bool cancelled = false, invalidated = false;
    ASSERT_TRUE(odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    ASSERT_EQ(LoadedEntries(served, odbc), served.GetSection(0)->GetNumEntries() + served.GetSection(1)->GetNumEntries());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(unread[i], call("Search", cases[i].params).ToJSON()) << cases[i].params;
    EXPECT_EQ(byID, call("searchbyid", "{\"id\":\"" + zToUTF8(ids["e0"]) + "\"}").ToJSON());

    // Stops the listener before the objects that answer its requests go, then releases them in
    // reverse order of creation.
    listener->StopServer();
    listener.reset();
    server.reset();
    table.reset();
    logic.reset();
    // The application context holds plain pointers to locals of this test, so they are cleared
    // before those locals are destroyed.
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
    odbc.DetachDoc();
}

}  // namespace
