// The corpus program's "TmpWasFrm" interface as the text-command menu calls it, and the
// "websearch" interface beside it.
#include "corpus/shell/interfaces.h"

#include <gtest/gtest.h>

#include "Shared/text/clipboard.h"
#include "Shared/textcommands/websearch.h"
#include "corpus/base/corpushost.h"
#include "corpus/base/corpussignals.h"
#include "corpus/shell/linkedmode.h"
#include "platform/officebridge.h"
#include "quendle/base/log.h"
#include "tests/Shared/http/support/loopback.h"

namespace {

// Lets the interface under test run without a corpus or a window. Only the character tool's calls
// are recorded, for the tests to compare; the other methods do nothing or answer null or false, so
// a call to one of them leaves no trace that NothingHappened could see.
class FakeHost : public zcCorpusHost
{
public:
    std::vector<std::wstring> characterTools;
    CCorpus* GetCurrentCorpus() override { return nullptr; }
    CText* AddAFile(const std::wstring&, const std::wstring&) override { return nullptr; }
    void OnURLRetrieved(const zcWorkGetURL&, bool, bool) override {}
    void DoTextsCommand(unsigned, const std::vector<CText*>&) override {}
    void OpenCharacterTool(const std::wstring& characters) override { characterTools.push_back(characters); }
    void OpenWordlistTool(const std::vector<CText*>*) override {}
    void DoSearchResultCommand(unsigned, const std::vector<zsConcordanceLine>&) override {}
    bool StressTestIsRunning() const override { return false; }
};

// Puts recorders in place of the program-wide search signal, clipboard writer and warning handler,
// and registers both interfaces by name. A test then goes through Call, which takes the registry's
// route by name, and reads the vectors to see what came of it.
class CorpusInterfaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handle is kept because TearDown needs it to disconnect this one listener.
        m_hSearch = g_sigDoSearch.Connect([this](const std::wstring& text, int*) { searches.push_back(text); });
        zSetClipboardWriter([this](const std::wstring& text) {
            clipboard.push_back(text);
            return true;
        });
        zSetVisibleWarningHandler([this](const std::wstring& w) { warnings.push_back(w); });
        zcInterfaceRegistry::RegisterNamedInterface("TmpWasFrm", &tmp);
        zcInterfaceRegistry::RegisterNamedInterface("websearch", &web);
    }
    // The hooks capture this fixture and the registry was given the addresses of its members, so
    // all of them must be withdrawn before the fixture is destroyed. Clearing the linked client
    // also keeps one test's link from reaching the next, which may expect linked mode to be off.
    void TearDown() override
    {
        zcInterfaceRegistry::UnregisterInterface(&tmp);
        zcInterfaceRegistry::UnregisterInterface(&web);
        g_sigDoSearch.Disconnect(m_hSearch);
        zSetClipboardWriter(nullptr);
        zSetVisibleWarningHandler(nullptr);
        zSetLinkedModeClient(nullptr);
    }
    bool Call(const char* iface, const char* method, const std::vector<std::wstring>& args)
    {
        // True does not mean that the method did anything: unknown method names and missing texts
        // give true as well.
        return zcInterfaceRegistry::ICallMethodInNamedInterface(iface, method, args);
    }
    bool NothingHappened() const
    {
        return searches.empty() && clipboard.empty() && host.characterTools.empty() && warnings.empty();
    }

    // The order of these members matters. The bridge is built from noPython, and tmp receives the
    // addresses of host and bridge; since members are destroyed in reverse order, tmp goes before
    // the objects it points to.
    FakeHost host;
    // Neither path exists, so inserts fail in the same way whether or not the machine has an
    // office program installed.
    zcOfficeBridge::zsSettings noPython{{"/nonexistent/python3"}, "/nonexistent/bridge.py"};
    zcOfficeBridge bridge{noPython};
    zcCorpusInterfaceTmpWasFrm tmp{&host, &bridge};
    zcInterfaceWebsearch web;
    std::vector<std::wstring> searches, clipboard, warnings;
    zcSignalHandle m_hSearch = 0;
};

TEST_F(CorpusInterfaces, TheNamedMethodsAct)
{
    EXPECT_TRUE(Call("TmpWasFrm", "corpus_search", {L"house"}));
    EXPECT_EQ(searches, std::vector<std::wstring>{L"house"});
    // Only the first argument is copied; further ones are left unused.
    EXPECT_TRUE(Call("TmpWasFrm", "clipboard/copy", {L"Haus", L"ignored"}));
    EXPECT_EQ(clipboard, std::vector<std::wstring>{L"Haus"});
    EXPECT_TRUE(Call("TmpWasFrm", "character_info", {L"ä"}));
    EXPECT_EQ(host.characterTools, std::vector<std::wstring>{L"ä"});
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CorpusInterfaces, OtherNamesAndMissingTextsDoNothing)
{
    // The rows cover a surplus path part, wrong letter case, an unknown name after a known prefix,
    // an empty method name and a missing text. Names must match exactly, including case.
    const struct
    {
        const char *iface, *method;
        std::vector<std::wstring> args;
    } cases[] = {
        {"TmpWasFrm", "corpus_search/x", {L"house"}},
        {"TmpWasFrm", "Character_Info", {L"a"}},
        {"TmpWasFrm", "Corpus_Search", {L"a"}},
        {"TmpWasFrm", "clipboard/paste", {L"a"}},
        {"TmpWasFrm", "clipboard/", {L"a"}},
        {"TmpWasFrm", "clipboard/copy", {}},
        {"TmpWasFrm", "word/other", {L"a"}},
        {"TmpWasFrm", "linkedmode/other", {L"a"}},
        {"TmpWasFrm", "corpus_search", {}},
        {"TmpWasFrm", "", {L"a"}},
        {"websearch", "google", {}},
        {"websearch", "bing", {}},
    };
    for (const auto& k : cases) {
        EXPECT_TRUE(Call(k.iface, k.method, k.args)) << k.method;
        EXPECT_TRUE(NothingHappened()) << k.iface << " " << k.method;
    }
}

// Each call adds exactly one warning, and the wording depends on the target: word processor or
// spreadsheet.
TEST_F(CorpusInterfaces, OfficeInsertsWithoutLibreOfficeSayWhyOnce)
{
    EXPECT_TRUE(Call("TmpWasFrm", "word/inserttext", {L"Haus"}));
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a prefix test. The reason
    // that follows the colon is left open.
    EXPECT_EQ(warnings[0].rfind(L"Inserting into a word processor is not available: ", 0), 0u);
    EXPECT_TRUE(Call("TmpWasFrm", "excel/inserttext", {L"Haus"}));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1].rfind(L"Inserting into a spreadsheet is not available: ", 0), 0u);
}

TEST_F(CorpusInterfaces, NewEntryNeedsTheLinkedEditor)
{
    EXPECT_TRUE(Call("TmpWasFrm", "linkedmode/new_entry", {L"Haus", L"true"}));
    EXPECT_EQ(warnings, std::vector<std::wstring>{kLinkedModeOffText});

    // Declared before the server, whose handler writes to it by reference, so that it outlives the
    // server.
    std::string body;
    LoopbackServer editor([&](const TestRequest& r) {
        body = r.body;
        TestResponse out;
        out.body = "{\"result\":\"\",\"id\":\"unused\"}";
        return out;
    });
    // A link reported lost still carries the request.
    auto client = std::make_unique<zcLinkedModeClient>(zsLinkedAddress{L"127.0.0.1", editor.Port()}, L"tok");
    // Must come before the move below, which leaves this pointer empty.
    client->SetConnected(false);
    zSetLinkedModeClient(std::move(client));
    // Drops the warning from the first call, so the final check sees only what the second one
    // caused.
    warnings.clear();
    EXPECT_TRUE(Call("TmpWasFrm", "linkedmode/new_entry", {L"Haus", L"false"}));
    // The whole body is compared as text, so the order of the keys counts too. The first argument
    // becomes Value and the second NoDialog, which is sent as the string "false" and not as a JSON
    // boolean. The request has to be complete when Call returns, as the body is read straight
    // away.
    EXPECT_EQ(body, "{\"token\":\"tok\",\"Value\":\"Haus\",\"NoDialog\":\"false\"}");
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
