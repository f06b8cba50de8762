/*
 * Checks when a document's scripts are trusted, and that the rest of the program asks that
 * question. The first tests drive zcDocumentTrust alone with a path, a hash and a counting
 * callback, then its records and the script hash. Next, a table of writers puts one script at a
 * time into a real document and follows it through zDecideDocumentTrust. The names in that table
 * also serve a source scan, which matches each file that calls a document script runner to a kind
 * of script. The last fixture installs the trust callback for real and reads the decision from the
 * order of sorted entries.
 */
#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "Shared/editing/importhelpers.h"
#include "Shared/sorts/luasort.h"
#include "editor/shell/docstorage.h"
#include "editor/shell/doctrust.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/lua/luastate.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "Shared/options/options.h"
#include "quendle/text/utf.h"
#include "sampledoc_fixture.h"

#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

// 64 characters, the length the hash test below expects of zDocumentScriptsHash, so these look
// like real hashes while differing plainly from each other.
const std::string kHashA(64, 'a');
const std::string kHashB(64, 'b');

// One row holds the four inputs of a decision, then the two results expected: the verdict and how
// often the callback ran.
struct DecideCase
{
    bool recorded;      // the document was trusted before
    bool unattended;
    bool trustUnattended;
    int answer;         // -1 nobody answers, 0 no, 1 yes
    bool trusted;
    int asked;
};

class TrustDecision : public ::testing::TestWithParam<DecideCase>
{
};

// The callback counts its calls, so a row can tell a verdict reached by asking from one reached
// without. Only answer 1 makes it return true.
TEST_P(TrustDecision, Decided)
{
    const DecideCase& c = GetParam();
    zcDocumentTrust trust;
    // The record uses the same path and hash that Decide gets below; if either differed, the
    // document would count as unknown.
    if (c.recorded)
        trust.Trust(L"/d.zddict", kHashA);
    int asked = 0;
    const bool trusted = trust.Decide(L"/d.zddict", kHashA, c.unattended, c.trustUnattended, [&] {
        ++asked;
        return c.answer == 1;
    });
    EXPECT_EQ(trusted, c.trusted);
    EXPECT_EQ(asked, c.asked);
}

// In the first two rows the record alone decides, attended or not. The third and fourth would get
// a yes from the callback, yet expect asked to be 0, so the result follows trustUnattended. The
// last two ask once and take the answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrustDecision,
    ::testing::Values(DecideCase{true, false, false, -1, true, 0}, DecideCase{true, true, false, -1, true, 0},
                      // Unattended, nobody is asked: only the option trusts an unknown document.
                      DecideCase{false, true, false, 1, false, 0}, DecideCase{false, true, true, 1, true, 0},
                      DecideCase{false, false, false, 1, true, 1}, DecideCase{false, false, false, 0, false, 1}));

TEST(DocumentTrust, AskedOnceAndRememberedUntilTheScriptsChange)
{
    zcDocumentTrust trust;
    int asked = 0;
    auto yes = [&] {
        ++asked;
        return true;
    };
    // The first yes is recorded, so the second call with the same path and hash returns true while
    // asked stays at 1.
    EXPECT_TRUE(trust.Decide(L"/d.zddict", kHashA, false, false, yes));
    EXPECT_TRUE(trust.Decide(L"/d.zddict", kHashA, false, false, yes));
    EXPECT_EQ(asked, 1);
    // Changed scripts, or the same scripts in another file, are asked about again.
    EXPECT_TRUE(trust.Decide(L"/d.zddict", kHashB, false, false, yes));
    // kHashB was just accepted for the first path, but trust belongs to the pair of path and hash,
    // so the same scripts under another path bring the third question.
    EXPECT_TRUE(trust.Decide(L"/other.zddict", kHashB, false, false, yes));
    EXPECT_EQ(asked, 3);
    // Accepting kHashB replaced the record for this path, so going back to the earlier scripts
    // would no longer be trusted.
    EXPECT_FALSE(trust.IsTrusted(L"/d.zddict", kHashA));
}

TEST(DocumentTrust, ARefusalIsNotAskedAgainInTheSameRun)
{
    zcDocumentTrust trust;
    int asked = 0;
    auto no = [&] {
        ++asked;
        return false;
    };
    // The refusal is held in the trust object, which is why the second call returns false without
    // raising asked.
    EXPECT_FALSE(trust.Decide(L"/d.zddict", kHashA, false, false, no));
    EXPECT_FALSE(trust.Decide(L"/d.zddict", kHashA, false, false, no));
    EXPECT_EQ(asked, 1);
    // A refusal must not become a record: records are what Save writes, and this one is meant to
    // last for the run only.
    EXPECT_TRUE(trust.GetRecords().empty());
}

TEST(DocumentTrust, RecordsSurviveTheConfigurationStoreWithoutPasswords)
{
    // Reading from an empty stream gives a configuration with no entries that is not tied to a
    // file on disk.
    wxStringInputStream empty(wxString{});
    wxFileConfig config(empty);
    zcDocumentTrust trust;
    // The path carries a user name and password before the question mark. The part from the colon
    // up to the question mark is dropped, so the record reads anna?/d.zddict.
    trust.Trust(L"anna:secret?/d.zddict", kHashA);
    trust.Save(&config);
    zcDocumentTrust loaded;
    loaded.Load(&config);
    ASSERT_EQ(loaded.GetRecords().size(), 1u);
    EXPECT_EQ(loaded.GetRecords()[0].first, L"anna?/d.zddict");
    // The password is stripped from the path asked about as well, so a changed password still
    // finds the record.
    EXPECT_TRUE(loaded.IsTrusted(L"anna:other?/d.zddict", kHashA));
    wxString stored;
    // Reads the raw stored value too, since GetRecords alone could not tell a password dropped on
    // saving from one dropped only on loading.
    EXPECT_FALSE(config.Read("/TrustedDocuments/Entry0Path", &stored) && stored.Contains("secret"));
}

TEST(DocumentTrust, HashFollowsTheScriptsOnly)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    ASSERT_NE(doc.GetProperties(), nullptr);
    // The hash of a document without scripts is the baseline: an ordinary property must leave it
    // as it is, and a script must change it.
    const std::string none = zDocumentScriptsHash(&doc);
    EXPECT_TRUE(zDocumentScriptsText(&doc).empty());
    doc.GetProperties()->SetString(L"Format", L"Whatever", L"1");
    EXPECT_EQ(zDocumentScriptsHash(&doc), none);
    doc.GetProperties()->SetString(L"Lua", L"OnDocumentOpen", L"function main() end");
    const std::string one = zDocumentScriptsHash(&doc);
    EXPECT_NE(one, none);
    EXPECT_EQ(one.size(), 64u);
    // Only the body of the script changes here, under the same key, so the hash has to cover the
    // text and not merely which scripts exist.
    doc.GetProperties()->SetString(L"Lua", L"OnDocumentOpen", L"function main() return 1 end");
    EXPECT_NE(zDocumentScriptsHash(&doc), one);
}

// Every place a document keeps a script, each written by itself into the sample.
struct ScriptPlace
{
    // Shown in failure traces and also used as a key: the runner list further down refers to
    // places by exactly this text, so renaming one means changing both.
    const char* name;
    std::function<void(zcDocument*, const std::wstring&)> write;
};

// Gives null when the document has no dictionary. The writers below use the result unchecked, so a
// test has to assert it first.
zcLanguage* FirstSection(zcDocument* doc)
{
    return doc->GetDictionary() ? doc->GetDictionary()->GetLanguage(0) : nullptr;
}

// Each writer replaces what it wrote before instead of adding to it. The tests write twice into
// one document and count on it still holding a single script.
const std::vector<ScriptPlace>& ScriptPlaces()
{
    static const std::vector<ScriptPlace> places = {
        {"open hook", [](zcDocument* d, const std::wstring& s) { d->GetProperties()->SetString(L"Lua", L"OnDocumentOpen", s); }},
        {"reversal hook", [](zcDocument* d, const std::wstring& s) { d->GetProperties()->SetString(L"Lua", L"OnReverse", s); }},
        {"preview toolbar",
         [](zcDocument* d, const std::wstring& s) { d->GetProperties()->SetString(L"Preview", L"CustomPreviewToolbar", s); }},
        {"raw XML naming script",
         [](zcDocument* d, const std::wstring& s) {
             d->GetProperties()->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua", s);
         }},
        {"click script", [](zcDocument* d, const std::wstring& s) { FirstSection(d)->SetClickScript(s); }},
        {"importer post-processing script",
         [](zcDocument* d, const std::wstring& s) {
             // The script is stored as the value of an attribute on the dictionary element, so
             // that attribute has to be there before a value can be set through its pointer.
             zcNode* dict = d->GetDictionary();
             zcAttribute* attr = zEnsureAttributeExists(d, dict->GetElement(), L"PostProcessLua");
             dict->SetAttributeDisplayByString(attr, s.c_str());
         }},
        {"search script", [](zcDocument* d, const std::wstring& s) { FirstSection(d)->SetSearchScript(s); }},
        {"style script",
         [](zcDocument* d, const std::wstring& s) {
             // Takes the last style of the last set. With no style set the index would be out of
             // range, hence the caller's check that there is at least one.
             zcStyles* set = d->GetStyleSet(d->GetNumStyleSets() - 1);
             set->GetStyle(set->GetNumStyles() - 1)->SetLuaModifier(s.c_str());
         }},
        {"sort script",
         [](zcDocument* d, const std::wstring& s) {
             // Looks for a Lua sort already in the document first. Without this, the second write
             // would add another method and leave the old script in place beside the new one.
             zcSortLua* sort = nullptr;
             for (unsigned i = 0; i < d->GetNumSortMethods() && !sort; ++i)
                 sort = dynamic_cast<zcSortLua*>(d->GetSortMethod(i)->GetSort());
             if (!sort) {
                 auto* method = new zcSortMethod();
                 sort = new zcSortLua();
                 method->SetSort(sort);
                 d->AddSortMethod(method);
             }
             sort->SetScript(s);
         }},
    };
    return places;
}

std::unique_ptr<zcDocument> Sample()
{
    return zLoadShippedSample();
}

// A document holding one script only, wherever it keeps it, is not trusted without the user's yes
// (never in unattended runs), and a change to that script asks again.
TEST(DocumentTrust, EveryScriptADocumentCarriesIsAskedAbout)
{
    // Each place gets its own document and its own trust object, so neither a script nor an answer
    // carries over from the place before.
    for (const ScriptPlace& place : ScriptPlaces()) {
        SCOPED_TRACE(place.name);
        std::unique_ptr<zcDocument> doc = Sample();
        ASSERT_TRUE(doc && FirstSection(doc.get()) && doc->GetNumStyleSets() > 0);
        ASSERT_TRUE(zDocumentScripts(doc.get()).empty()) << "the sample carries no script";
        zcDocumentTrust trust;
        int asked = 0;
        // The comma operator counts the call first and then yields true as the answer.
        auto yes = [&](const std::wstring&) { return ++asked, true; };
        EXPECT_TRUE(zDecideDocumentTrust(trust, doc.get(), L"/d.zddict", false, false, yes));
        EXPECT_EQ(asked, 0) << "no script, no question";

        place.write(doc.get(), L"function main() return 'x' end");
        ASSERT_EQ(zDocumentScripts(doc.get()).size(), 1u);
        // The unattended no must not be remembered as a refusal by the user: the attended call
        // that follows still has to ask and get its yes.
        EXPECT_FALSE(zDecideDocumentTrust(trust, doc.get(), L"/d.zddict", true, false, yes)) << "unattended";
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(zDecideDocumentTrust(trust, doc.get(), L"/d.zddict", false, false, yes));
        EXPECT_TRUE(zDecideDocumentTrust(trust, doc.get(), L"/d.zddict", false, false, yes));
        EXPECT_EQ(asked, 1);
        place.write(doc.get(), L"function main() return 'y' end");
        // The path is unchanged and was trusted a moment ago, so only the new script text can
        // bring the question back. The count goes from 1 to 2.
        EXPECT_FALSE(zDecideDocumentTrust(trust, doc.get(), L"/d.zddict", false, false,
                                          [&](const std::wstring&) { return ++asked, false; }));
        EXPECT_EQ(asked, 2) << "a changed script is asked about again";
    }
}

// A document made before sections carried scripts gets the script attributes on open; a script
// typed into one of them is one the document carries, asked about like any other.
TEST(DocumentTrust, AScriptInASectionAttributeAddedOnOpenIsAskedAbout)
{
    zsSampleDoc sample(1, L"Old", false);
    zAddFixedDocumentAdditions(sample.doc.get());
    ASSERT_TRUE(zDocumentScripts(sample.doc.get()).empty());
    for (const bool search : {true, false}) {
        SCOPED_TRACE(search ? "search script" : "click script");
        zcLanguage* section = sample.dict->GetLanguage(0);
        if (search)
            section->SetSearchScript(L"function main() return 's' end");
        else
            section->SetClickScript(L"function main() return 'c' end");
        ASSERT_EQ(zDocumentScripts(sample.doc.get()).size(), 1u);
        zcDocumentTrust trust;
        int asked = 0;
        EXPECT_FALSE(zDecideDocumentTrust(trust, sample.doc.get(), L"/old.zddict", false, false,
                                          [&](const std::wstring&) { return ++asked, false; }));
        EXPECT_EQ(asked, 1);
        // No usable callback is passed, so the refusal has to be reached without asking.
        EXPECT_FALSE(zDecideDocumentTrust(trust, sample.doc.get(), L"/old.zddict", true, false, {}));
        // Both scripts are emptied so that the next round again finds exactly one script in the
        // shared sample.
        section->SetSearchScript(L"");
        section->SetClickScript(L"");
    }
}

// Every place in the program that runs a document's script goes through the trusted runner, and
// each names a script kept where the trust question looks. A new call site fails here until it is
// listed with the place its script comes from.
TEST(DocumentTrust, EveryDocumentScriptTheProgramRunsIsGated)
{
    // Maps a source file to the place its script comes from, by the name used in ScriptPlaces. An
    // empty name means there is no such place, and the check against the table is skipped.
    const std::map<std::string, std::string> runners = {
        {"editor/shell/documents_ui.cpp", "open hook"},
        {"editor/shell/docreactions_ui.cpp", "open hook"},  // the close hook, same property group
        {"editor/shell/mergeimport_ui.cpp", "open hook"},   // the merge hook, same property group
        {"editor/section/reversal.cpp", "reversal hook"},
        {"editor/section/sectionpreview_ui.cpp", "preview toolbar"},
        {"editor/section/sectionlinks_ui.cpp", "click script"},  // and the page's trusted Lua links
        {"editor/section/sectionentries.cpp", "search script"},
        {"quendle/export/exportformatted.cpp", "style script"},
        {"editor/formats/rawxmlexport.cpp", "raw XML naming script"},
        {"Shared/sorts/luasort.cpp", "sort script"},
        {"quendle/filter/parser.cpp", ""},  // rules the user loads; their Lua actions ask trust too
    };
    std::set<std::string> kinds;
    for (const ScriptPlace& place : ScriptPlaces())
        kinds.insert(place.name);
    const std::filesystem::path root = ZD_SOURCE_DIR;
    // Matches four names: with or without Trusted, with or without FromString, each followed by an
    // opening parenthesis. The scan works on plain text, so a mention of that form in a comment
    // counts as a call too.
    const std::regex call(R"(\bzLuaRun(Trusted)?DocumentScript(FromString)?\s*\()");
    std::set<std::string> found;
    for (const char* dir : {"editor", "Shared", "quendle", "reader", "corpus", "scripting", "platform"}) {
        // The iterator throws if a folder is missing, so a renamed top folder has to be renamed
        // here as well.
        for (const auto& file : std::filesystem::recursive_directory_iterator(root / dir)) {
            if (!file.is_regular_file() || file.path().extension() != ".cpp")
                continue;
            // The generic form uses forward slashes on Windows too, which the keys of the list
            // need in order to match.
            const std::string rel = std::filesystem::relative(file.path(), root).generic_string();
            if (rel == "quendle/lua/luastate.cpp")
                continue;
            std::ifstream in(file.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string body = text.str();
            if (std::regex_search(body, call))
                found.insert(rel);
        }
    }
    for (const std::string& rel : found) {
        const auto it = runners.find(rel);
        // This must be an ASSERT, because the next line dereferences the iterator and would do so
        // at the end of the map.
        ASSERT_NE(it, runners.end()) << rel << " runs a document script the trust question does not know";
        if (!it->second.empty())
            EXPECT_TRUE(kinds.count(it->second)) << rel;
    }
    // The reverse check keeps the list from going stale: an entry whose file no longer calls a
    // runner fails.
    for (const auto& [rel, kind] : runners)
        EXPECT_TRUE(found.count(rel)) << rel << " is listed but runs no document script";
}


// The editor's own trust callback reads the document's scripts, the Lua sort's among them: a
// section sorted by a Lua method must sort (not freeze) with it installed, in a new document and
// in one opened from a file, and an untrusted document keeps code-point order.
class LuaSortUnderTheEditorsTrust : public ::testing::Test
{
protected:
    // The global registry pointer is switched before the Lua sort is registered, so the
    // registration goes to the fixture's own registry. With user interaction off nobody can be
    // asked, and the option set by Trust decides.
    void SetUp() override
    {
        m_pSaved = g_pSortRegistry;
        g_pSortRegistry = &m_Registry;
        ASSERT_TRUE(zRegisterLuaSort());
        zLuaInit();
        zInstallDocumentTrust();
        zApp()->SetNoUserInteraction(true);
    }
    // The saved registry comes back last: the Lua sort is unregistered while the fixture's
    // registry is still current, and the global does not keep pointing at a member about to be
    // destroyed.
    void TearDown() override
    {
        zApp()->SetNoUserInteraction(false);
        zGetOptions()->SetBool(L"/Lua", L"TrustDocumentScriptsUnattended", false);
        zSetDocumentTrustCallback(nullptr);
        zLuaDone();
        zUnregisterLuaSort();
        g_pSortRegistry = m_pSaved;
    }
    // Sets a global option, so the choice holds for whatever is sorted afterwards, until the next
    // call or TearDown.
    static void Trust(bool trusted) { zGetOptions()->SetBool(L"/Lua", L"TrustDocumentScriptsUnattended", trusted); }

    // A document whose first section sorts by a Lua method that reverses code-point order.
    static std::unique_ptr<zcDocument> Reversed()
    {
        zsSampleDoc sample(0);
        // Builds the configuration block that InitUsingCfgData reads, a 32-bit number followed by
        // the script, so the script arrives as stored data and not through SetScript.
        zcMemoryOutStream block;
        Str_WriteInt32(block, 1);
        Str_WriteString(block, std::wstring(L"function main(a, b)\n"
                                            L"  if a > b then return -1 elseif a < b then return 1 else return 0 end\n"
                                            L"end\n"));
        auto* method = new zcSortMethod;
        // Init comes first because it gives the method its kind of sort, which the configuration
        // data is then meant for.
        method->Init(zLUA_SORT_GUID);
        method->SetName(L"Reversed");
        method->InitUsingCfgData(block.GetData(), unsigned(block.GetSize()));
        sample.doc->AddSortMethod(method);
        sample.dict->GetLanguage(0)->SetSortMethod(method);
        // Added in an order that is neither of the two expected ones, so entries left unsorted
        // would fail both comparisons.
        for (const wchar_t* lemma : {L"beta", L"alpha", L"gamma"})
            sample.AddEntry(0, lemma);
        // The document is a member of a local object, so it is not moved implicitly on return and
        // needs std::move.
        return std::move(sample.doc);
    }
    static std::vector<std::wstring> Lemmas(zcDocument* doc)
    {
        zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
        // Sorts again before reading, so the result reflects the trust setting in force now and
        // not the one at the time the entries were added.
        section->ResortEntries(false, false, false);
        std::vector<std::wstring> v;
        for (int i = 0; i < section->GetNumEntries(); ++i)
            v.push_back(section->GetEntry(i)->GetLemmaSign());
        return v;
    }

    zcSortRegistry m_Registry;
    zcSortRegistry* m_pSaved = nullptr;
};

const std::vector<std::wstring> kByScript = {L"gamma", L"beta", L"alpha"};
const std::vector<std::wstring> kByCodePoint = {L"alpha", L"beta", L"gamma"};

TEST_F(LuaSortUnderTheEditorsTrust, ANewDocumentSortsByTheScriptOnlyWhenTrusted)
{
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        Trust(trusted);
        std::unique_ptr<zcDocument> doc = Reversed();
        EXPECT_EQ(Lemmas(doc.get()), trusted ? kByScript : kByCodePoint);
        // Reversed added its method last, so the last index finds it.
        const auto* lua = dynamic_cast<const zcSortLua*>(doc->GetSortMethod(doc->GetNumSortMethods() - 1)->GetSort());
        ASSERT_TRUE(lua);
        // The fallback to code-point order is not silent: an untrusted sort leaves an error text,
        // a trusted one leaves none.
        EXPECT_EQ(lua->GetLastError().empty(), trusted);
    }
}

TEST_F(LuaSortUnderTheEditorsTrust, ADocumentOpenedFromAFileSortsByTheScriptOnlyWhenTrusted)
{
    zsTempFolder tmp("luasort-open");
    const std::wstring path = tmp / L"reversed.zddict";
    {
        // Saved while trusted, so code-point order in the untrusted round below has to come from
        // sorting after the load.
        Trust(true);
        std::unique_ptr<zcDocument> doc = Reversed();
        zcZedraFile out;
        out.SetDoc(doc.get());
        ASSERT_GE(out.SaveAs(path), 0);
        // The unique_ptr owns the document, so the file object lets go of its pointer before the
        // scope ends.
        out.SetDoc(nullptr);
    }
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        Trust(trusted);
        // Loaded afresh in each round, so a sort made under the other trust setting cannot affect
        // the result.
        std::unique_ptr<zcDocument> doc = zLoadNativeFile(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(Lemmas(doc.get()), trusted ? kByScript : kByCodePoint);
    }
}

}  // namespace
