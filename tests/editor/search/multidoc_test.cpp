// The multi-document search without a window: side documents loaded from files written by
// translate-toolkit and by our own drivers, one search over the sample and all of them, the
// results page read back with html5lib, its links parsed, and entries made from hits and from a
// whole translation memory. Each test runs in its own process (the side-document list is the
// process's and only grows).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/htmlview/entryhtml.h"
#include "Shared/testdata/fixture.h"
#include "editor/formats/tbximporter.h"
#include "editor/search/multidocentries.h"
#include "editor/search/multidocmanager.h"
#include "editor/search/multidoclinks.h"
#include "editor/search/multidocsearch.h"
#include "quendle/base/log.h"
#include "quendle/filter/multisearch.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/user.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace
{
namespace fs = std::filesystem;

// A folder of the running test's own: tests of one process do not see each other's files.
std::string Dir()
{
    // The test info is null outside a running test; the name part is then skipped and the folder
    // is the process's own.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string d = testing::TempDir() + "zd_multidoc_" + std::to_string(getpid()) + "/";
    // mkdir makes one level at a time, so the process folder comes before the test's folder inside
    // it. Dir() is called many times in a test, and from the second call on both calls find the
    // folder there already, which is why their results are not looked at.
    mkdir(d.c_str(), 0700);
    if (test) {
        // Each character that is not a letter or digit becomes "_", so the test
        // MultiDoc.ResultsPageEdgeCases gets the folder MultiDoc_ResultsPageEdgeCases. A slash in
        // a test name could otherwise ask for a deeper folder than mkdir makes here.
        for (const char* part : {test->test_suite_name(), ".", test->name()})
            for (const char* c = part; *c; ++c)
                d += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        d += "/";
        mkdir(d.c_str(), 0700);
    }
    // The path ends in a slash. Callers append bare file names to it, and the search tests cut it
    // off a path by its length to get the name alone.
    return d;
}

// The name may hold a subfolder, as in "project/readme.txt", but that folder has to exist already:
// opening a stream creates the file and no folders.
std::string Write(const std::string& name, const std::string& text)
{
    const std::string path = Dir() + name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the path goes to a tool or a driver.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool HaveToolkit()
{
    // The three lookups are chained with &&, so the shell returns 0 only when all three converters
    // are on the path.
    return std::system("command -v po2tmx >/dev/null 2>&1 && command -v po2xliff >/dev/null 2>&1 && "
                       "command -v csv2tbx >/dev/null 2>&1") == 0;
}

// The tool's output is thrown away. ToolkitFiles() does not look at the status either: a converter
// that failed shows up by its missing file.
int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::wstring W(const std::string& s)
{
    return zFromUTF8(s);
}

// An empty msgid is the PO header, followed by three units. The counts below depend on this: the
// TMX has three units while the XLIFF has four. "house" is a whole unit and also part of "green
// house", which separates whole from partial matches.
const char* const kPo = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                        "msgid \"house\"\nmsgstr \"Haus\"\n\n"
                        "msgid \"Open the file\"\nmsgstr \"Die Datei öffnen\"\n\n"
                        "msgid \"green house\"\nmsgstr \"Gewächshaus\"\n";

// The files of the tests, written once per process by the toolkit (and our drivers).
struct Files
{
    std::string tmx, tbx, xliff, xlf, zterm, zddict;
};

const Files& ToolkitFiles()
{
    // The lambda runs on the first call only, so the files land in the folder of the test that
    // made that call; later calls return the same paths. Call this from inside a test, as Dir()
    // takes the folder name from the running one.
    static Files f = [] {
        Files out;
        const std::string po = Write("memory.po", kPo);
        out.tmx = Dir() + "memory.tmx";
        // The PO text names no target language, so "-l de" supplies it; the tests expect "de" on
        // the second line of a TMX hit. The quotes keep a temporary folder with spaces in its path
        // as one shell argument.
        Shell("po2tmx -l de '" + po + "' '" + out.tmx + "'");
        const std::string xlf = Dir() + "memory.xlf";
        Shell("po2xliff '" + po + "' '" + xlf + "'");
        // The toolkit names it ".xlf"; the same file also under the longer name.
        out.xlf = xlf;
        out.xliff = Dir() + "memory.xliff";
        // This form of copy_file throws when the source is missing, so if po2xliff wrote nothing
        // the set-up stops at this line.
        fs::copy_file(xlf, out.xliff, fs::copy_options::overwrite_existing);
        // "house" is also in the translation memory, so one search hits both kinds of file.
        // "crème" is there for the search without diacritics.
        const std::string csv = Write("terms.csv", "\"source\",\"target\"\n\"house\",\"Haus\"\n\"dog\",\"Hund\"\n"
                                                   "\"crème\",\"Sahne\"\n");
        out.tbx = Dir() + "terms.tbx";
        Shell("csv2tbx '" + csv + "' '" + out.tbx + "'");
        // Our own termbase file: the TBX as the native driver writes it.
        out.zterm = Dir() + "terms.zterm";
        {
            // The document is declared before both drivers and so outlives them. The importer
            // fills it and lets go, then the native driver is attached to the same document and
            // writes it out.
            zcDocument doc;
            CTBXImporter io{zsTBXImportSettings{}};
            io.AttachDoc(&doc);
            io.OpenDatasource(W(out.tbx));
            int progress = 0;
            std::wstring status;
            // Zero means the load is complete. On any other result no termbase file is written,
            // and the fs::exists check in SetUp() then fails the test.
            if (io.LoadDictionary(progress, status) == 0) {
                io.DetachDoc();
                zcZedraFile file;
                file.AttachDoc(&doc);
                file.OpenDatasource(W(out.zterm));
                file.SaveAs(W(out.zterm));
                file.DetachDoc();
            }
        }
        out.zddict = Dir() + "fixture";
        // The writer takes the path without an extension and puts ".zddict" on the file itself, so
        // the extension is added to our copy of the path only after the call.
        zWriteFixtureFiles(50, out.zddict, nullptr, nullptr, 7, zeFixtureShape::Short);
        out.zddict += ".zddict";
        return out;
    }();
    return f;
}

// The manager is the process's single one, not a fresh object per test. Counts such as 7u and
// positions such as GetDocument(0) hold because the side-document list starts empty, so two of
// these tests cannot share a process.
class MultiDoc : public testing::Test
{
protected:
    void SetUp() override
    {
        // This check comes first because ToolkitFiles() runs the converters. A skip leaves SetUp()
        // here, the test body does not run, and TearDown() still does.
        if (!HaveToolkit())
            GTEST_SKIP() << "translate-toolkit is not installed";
        files = ToolkitFiles();
        ASSERT_TRUE(fs::exists(files.tmx) && fs::exists(files.xliff) && fs::exists(files.tbx));
        ASSERT_TRUE(fs::exists(files.zterm) && fs::exists(files.zddict));
        // Warnings go into a list that Warned() searches.
        zSetVisibleWarningHandler([this](const std::wstring& text) { warnings.push_back(text); });
    }
    // The handler holds a pointer to this fixture, so it has to be taken out before the fixture is
    // destroyed.
    void TearDown() override { zSetVisibleWarningHandler({}); }

    /// The sample dictionary, in memory.
    void LoadSample()
    {
        // The reader fills a document that exists already, so CreateDoc comes before the request.
        // The request only points at the document and the error list, and both must live until the
        // read returns 0.
        sample.CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = &sample;
        r.pErrors = &errors;
        ASSERT_EQ(zReadNativeXMLFile(r, W(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")), 0);
    }

    // Looks for a part of the text in the warnings gathered so far. The list grows through the
    // whole test unless it is cleared, so a test that wants to pin a warning to one step clears
    // it, or checks first that the warning is not there yet.
    bool Warned(const wchar_t* part) const
    {
        for (const std::wstring& w : warnings)
            if (w.find(part) != std::wstring::npos)
                return true;
        return false;
    }

    Files files;
    std::vector<std::wstring> warnings;
    zcDocument sample;
    CMultiDocumentManager& manager = zGetMultiDocumentManager();
};

TEST_F(MultiDoc, LoadsEachKindByExtensionAndListsItOnce)
{
    std::vector<std::pair<int, std::wstring>> added;
    manager.DocumentAdded.Connect([&](int index, std::wstring path) { added.emplace_back(index, path); });
    // The extension is recognised in capitals too. The copy has a path of its own, so it counts as
    // a document beside the file it was copied from.
    const std::string upper = Dir() + "COPY.TMX";
    fs::copy_file(files.tmx, upper, fs::copy_options::overwrite_existing);
    // Two pairs share a type: the imported TBX and the native termbase are both "Terminology", and
    // ".xliff" and ".xlf" are both "XLIFF". Seven paths therefore give seven documents of four
    // types.
    const struct {
        std::string path;
        const wchar_t* type;
    } kinds[] = {
        {files.tmx, L"TMX"},           {upper, L"TMX"},          {files.tbx, L"Terminology"},
        {files.xliff, L"XLIFF"},       {files.xlf, L"XLIFF"},   {files.zterm, L"Terminology"},
        {files.zddict, L"Zedra"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.path);
        ASSERT_TRUE(CMultiDocumentController::LoadDocument(W(k.path)));
        zcDocument* doc = manager.FindDocumentByPath(W(k.path));
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->GetDocumentType(), k.type);
        EXPECT_EQ(manager.GetDocumentPath(doc), W(k.path));
    }
    ASSERT_EQ(manager.GetCount(), 7u);
    ASSERT_EQ(added.size(), 7u);
    // The signal carries the document's position in the list and its path: the TBX is the third
    // one loaded, so its index is 2.
    EXPECT_EQ(added[2], std::make_pair(2, W(files.tbx)));
    EXPECT_TRUE(warnings.empty());

    // The same path again: nothing read, nothing added, no signal.
    EXPECT_TRUE(CMultiDocumentController::LoadDocument(W(files.tmx)));
    EXPECT_EQ(manager.GetCount(), 7u);
    EXPECT_EQ(added.size(), 7u);
    // Another spelling of the same file is another side document.
    const std::string other = Dir() + "./memory.tmx";
    EXPECT_TRUE(CMultiDocumentController::LoadDocument(W(other)));
    EXPECT_EQ(manager.GetCount(), 8u);
    EXPECT_NE(manager.FindDocumentByPath(W(other)), manager.FindDocumentByPath(W(files.tmx)));
    // The main document is not a side document.
    EXPECT_EQ(manager.GetDocumentPath(&sample), L"");
    EXPECT_EQ(manager.GetDocumentPath(nullptr), L"");
}

TEST_F(MultiDoc, FailuresAddNothingAndSaySo)
{
    // The text breaks off inside a tag. The extension is a known one, so this case fails in the
    // reader, while notes.txt is turned away for its extension before any reading.
    const std::string broken = Write("broken.tmx", "<tmx version=\"1.4\"><body><tu><tuv");
    const std::string unknown = Write("notes.txt", "house");
    const struct {
        std::string path;
        const wchar_t* warning;
    } cases[] = {
        {unknown, L"Sorry, unrecognized or not yet supported file format"},
        {broken, L"Error loading document"},
        {Dir() + "missing.tbx", L"Error loading document"},
        {Write("damaged.zddict", "not a database"), L"Error loading document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, since three of the four expect the same words and an earlier
        // warning would otherwise satisfy a later check.
        warnings.clear();
        std::wstring error;
        EXPECT_FALSE(CMultiDocumentController::LoadDocument(W(c.path), &error));
        EXPECT_TRUE(Warned(c.warning)) << zToUTF8(error);
        EXPECT_EQ(manager.FindDocumentByPath(W(c.path)), nullptr);
    }
    EXPECT_EQ(manager.GetCount(), 0u);

    // The file of the open document is held by its driver: "in use", nothing added.
    const std::string mine = Dir() + "mine.zddict";
    // A copy is held open here, so the shared file stays free for other loads.
    fs::copy_file(files.zddict, mine, fs::copy_options::overwrite_existing);
    {
        // The document comes before its driver, so the driver is destroyed first. The driver keeps
        // the file open until it is detached below, and the load in between has to fail on that.
        zcDocument open;
        zcZedraFile holder;
        holder.AttachDoc(&open);
        ASSERT_GT(holder.OpenDatasource(W(mine)), 0);
        std::wstring error;
        EXPECT_FALSE(CMultiDocumentController::LoadDocument(W(mine), &error));
        EXPECT_NE(error.find(L"in use"), std::wstring::npos) << zToUTF8(error);
        holder.DetachDoc();
    }
    EXPECT_EQ(manager.GetCount(), 0u);

    // A batch goes on after a failure and skips empty paths.
    CMultiDocumentController::LoadDocuments({W(unknown), L"", W(files.tbx), W(broken), W(files.tmx)}, nullptr);
    EXPECT_EQ(manager.GetCount(), 2u);
    // The list has no gaps for the failed or empty paths: of five paths given, the third and the
    // fifth become documents 0 and 1.
    EXPECT_EQ(manager.GetPath(0), W(files.tbx));
    EXPECT_EQ(manager.GetPath(1), W(files.tmx));
}

TEST_F(MultiDoc, FolderScanInMaskOrderAndNothingForNoFolder)
{
    // The names are chosen so that the expected order cannot come from sorting: by name a.zddict
    // would be first, yet it is last, after the TMX, TBX and XLF files. Files of the subfolder are
    // found and mixed in by kind, and readme.txt is passed over.
    const std::string folder = Dir() + "project/";
    fs::create_directories(folder + "sub");
    fs::copy_file(files.zddict, folder + "a.zddict", fs::copy_options::overwrite_existing);
    fs::copy_file(files.tmx, folder + "sub/b.tmx", fs::copy_options::overwrite_existing);
    fs::copy_file(files.tbx, folder + "c.tbx", fs::copy_options::overwrite_existing);
    fs::copy_file(files.xlf, folder + "sub/d.xlf", fs::copy_options::overwrite_existing);
    Write("project/readme.txt", "x");
    const std::vector<std::wstring> found = CMultiDocumentController::FilesInFolder(W(folder));
    ASSERT_EQ(found.size(), 4u);
    EXPECT_NE(found[0].find(L"b.tmx"), std::wstring::npos);
    EXPECT_NE(found[1].find(L"c.tbx"), std::wstring::npos);
    EXPECT_NE(found[2].find(L"d.xlf"), std::wstring::npos);
    EXPECT_NE(found[3].find(L"a.zddict"), std::wstring::npos);
    EXPECT_TRUE(CMultiDocumentController::FilesInFolder(L"").empty());
}

TEST_F(MultiDoc, OneSearchOverTheSampleAndEverySideDocument)
{
    LoadSample();
    // The load order matters, because the hits below are expected in this order of documents.
    for (const std::string& p : {files.tmx, files.tbx, files.xliff, files.zterm})
        ASSERT_TRUE(CMultiDocumentController::LoadDocument(W(p)));
    CSearchOptions& options = manager.GetSearchOptions();
    // Both options are expected to be on already. The first expectations need partial matches, so
    // a changed default stops the test here and not in a long list of differences.
    ASSERT_TRUE(options.bPartialTermMatches);
    ASSERT_TRUE(options.bIncludeIncomplete);

    // Case and diacritics do not matter; partial matches find "green house" and "Gewächshaus".
    zsResultsTest r;
    zRunMultiDocSearch(&sample, manager, L"HOUSE", r, options);
    std::vector<std::wstring> where;
    // Each hit becomes "file:text". Cutting off Dir() works because the files were made in this
    // same test, hence in this same folder.
    for (const zsMatchInfo& m : r.aMatches)
        where.push_back((m.pDoc == &sample ? L"main" : manager.GetDocumentPath(m.pDoc).substr(Dir().size())) +
                        L":" + m.sText);
    // The sample first, then the side documents in list order, each in document order.
    size_t firstSide = 0;
    // Counts the leading hits of the sample, whose number is not fixed here. All later positions
    // are taken from this one, and the loop after it checks that no hit of the sample follows
    // among the side documents.
    while (firstSide < r.aMatches.size() && r.aMatches[firstSide].pDoc == &sample)
        ++firstSide;
    EXPECT_GT(firstSide, 0u) << "the sample has entries with 'house'";
    for (size_t i = firstSide; i < r.aMatches.size(); ++i)
        EXPECT_NE(r.aMatches[i].pDoc, &sample);
    const std::vector<std::wstring> side(where.begin() + static_cast<long>(firstSide), where.end());
    // Six hits: two from each translation memory and one from each termbase. A unit is listed
    // once, with both its lines, even though only one of them holds the word.
    EXPECT_EQ(side, (std::vector<std::wstring>{L"memory.tmx:house", L"memory.tmx:green house", L"terms.tbx:house",
                                               L"memory.xliff:house", L"memory.xliff:green house",
                                               L"terms.zterm:house"}));
    // Where the text lies in the matching line.
    const zsMatchInfo& green = r.aMatches[firstSide + 1];
    ASSERT_EQ(green.aLines.size(), 2u);
    EXPECT_EQ(green.aLines[0].sLanguage, L"en");
    EXPECT_EQ(green.aLines[0].nPos, 6);
    EXPECT_EQ(green.aLines[0].nLen, 5);
    EXPECT_EQ(green.aLines[1].sText, L"Gewächshaus");
    EXPECT_EQ(green.aLines[1].sLanguage, L"de");
    EXPECT_EQ(green.aLines[1].nPos, -1);
    EXPECT_EQ(r.aMatches[firstSide].pEntry, nullptr);               // a unit is no entry
    EXPECT_NE(r.aMatches[firstSide + 2].pEntry, nullptr);           // a term entry is

    // Diacritics: "CREME" finds the term "crème"; "offnen" the segment "öffnen".
    zRunMultiDocSearch(nullptr, manager, L"CREME", r, options);
    ASSERT_EQ(r.aMatches.size(), 2u);  // the TBX and the native termbase
    EXPECT_EQ(r.aMatches[0].sText, L"crème");
    zRunMultiDocSearch(nullptr, manager, L"datei offnen", r, options);
    ASSERT_EQ(r.aMatches.size(), 2u);  // TMX and XLIFF
    // In "Die Datei öffnen" the match starts after "Die ", at position 4, although it was typed
    // without the umlaut and in small letters.
    EXPECT_EQ(r.aMatches[0].aLines[1].nPos, 4);

    // Partial matches off: a term, segment or unit matches only as a whole.
    options.bPartialTermMatches = false;
    zRunMultiDocSearch(nullptr, manager, L"house", r, options);
    where.clear();
    for (const zsMatchInfo& m : r.aMatches)
        where.push_back(manager.GetDocumentPath(m.pDoc).substr(Dir().size()) + L":" + m.sText);
    EXPECT_EQ(where, (std::vector<std::wstring>{L"memory.tmx:house", L"terms.tbx:house", L"memory.xliff:house",
                                                L"terms.zterm:house"}));
    options.bPartialTermMatches = true;

    // An empty text searches nothing.
    zRunMultiDocSearch(&sample, manager, L"", r, options);
    EXPECT_TRUE(r.aMatches.empty());

    // One timing key per document and text; the same text again overwrites them.
    const auto timings = g_SearchTimings.Get();
    EXPECT_TRUE(timings.count(L"MDM_MainDoc_Search[0]HOUSE"));
    EXPECT_TRUE(timings.count(L"MDM_MainDoc_Search[1]HOUSE"));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(timings.count(L"MDM_Doc[" + std::to_wstring(i) + L"]_Search:house"));
    // The text "house" was searched above with the same four documents, so running it again must
    // leave the number of keys as it is.
    const size_t before = g_SearchTimings.GetCount();
    zRunMultiDocSearch(nullptr, manager, L"house", r, options);
    EXPECT_EQ(g_SearchTimings.GetCount(), before);
}

// Texts that hold a word, matched among the word's hits in the whole-match documents, give what a
// search of each text over every side document gives there.
TEST_F(MultiDoc, TextsHoldingAWordMatchAmongItsWholeMatchCandidates)
{
    for (const std::string& p : {files.tmx, files.tbx, files.xliff, files.zterm, files.zddict})
        ASSERT_TRUE(CMultiDocumentController::LoadDocument(W(p)));
    CSearchOptions options;
    options.bIncludeIncomplete = true;
    struct Case
    {
        const wchar_t* word;
        std::vector<const wchar_t*> texts;
    };
    // The word is what the candidates are collected for, the texts are what is then looked up
    // among them. "the house" holds the word but is no unit or term here, so nothing may be found
    // for it. "green" and "Open the file" do not hold their word; they run through the code
    // without a comparison at the end.
    const Case cases[] = {
        {L"house", {L"house", L"green house", L"GREEN HOUSE", L"the house", L"green"}},
        {L"datei", {L"Die Datei öffnen", L"die datei offnen", L"Open the file"}},
        {L"creme", {L"crème", L"CREME"}},
    };
    for (const Case& c : cases) {
        std::vector<zsMatchInfo> candidates;
        // The documents are read once per word. Each text is then matched against these candidates
        // alone, with no further search of the documents.
        zFindWholeMatchCandidates(manager, c.word, options, candidates);
        for (const wchar_t* text : c.texts) {
            zsResultsTest full;
            // The full search for the text is the measure. Its hits in "Zedra" dictionaries are
            // left out, as the candidates come only from documents that match whole units or
            // terms.
            DoSearchHelperMDMTest(manager, text, full, options);
            std::vector<std::wstring> expected;
            for (const zsMatchInfo& m : full.aMatches)
                if (m.pDoc->GetDocumentType() != L"Zedra")
                    expected.push_back(manager.GetDocumentPath(m.pDoc) + L"|" + m.sText + L"|" +
                                       std::to_wstring(m.aLines.size()));
            // A hit is compared by path, text and number of lines. The lists are compared in
            // order, so hits in another order fail as well.
            std::vector<zsMatchInfo> hits;
            zMatchCandidates(candidates, text, hits);
            std::vector<std::wstring> got;
            for (const zsMatchInfo& m : hits) {
                got.push_back(manager.GetDocumentPath(m.pDoc) + L"|" + m.sText + L"|" + std::to_wstring(m.aLines.size()));
                // Only lines that are the text as a whole are marked.
                for (const zsLineInfo& line : m.aLines)
                    if (line.nPos >= 0)
                        EXPECT_EQ(line.nLen, static_cast<int>(line.sText.size())) << zToUTF8(line.sText);
            }
            // Only texts that hold the word are searched this way.
            int pos = 0, len = 0;
            if (zcSearchContextTest(c.word).Find(text, false, pos, len))
                EXPECT_EQ(got, expected) << zToUTF8(text);
        }
    }
}

TEST_F(MultiDoc, TheTimingTableKeepsTheLatestThousandKeys)
{
    zcSearchTimings t;
    // Of the keys k0 to k1004, 1005 in all, the five oldest have to go. k4 is the last one dropped
    // and k5 the oldest one kept.
    for (int i = 0; i < 1005; ++i)
        t.Set(L"k" + std::to_wstring(i), i);
    EXPECT_EQ(t.GetCount(), 1000u);
    EXPECT_FALSE(t.Get().count(L"k4"));
    EXPECT_TRUE(t.Get().count(L"k5"));
    t.Set(L"k5", 1);  // an old key written again stays where it was
    EXPECT_EQ(t.Get().at(L"k5"), 1);
}

TEST_F(MultiDoc, ShowAllListsTranslationUnitsOnly)
{
    // The termbase and the dictionary are loaded before and between the two memories, so the
    // positions below also show that neither of them adds a hit.
    for (const std::string& p : {files.tbx, files.tmx, files.zddict, files.xliff})
        ASSERT_TRUE(CMultiDocumentController::LoadDocument(W(p)));
    zsResultsTest r;
    zShowAllSideDocuments(manager, r);
    // The TMX's three units, then the XLIFF's four (po2xliff writes the PO header as a unit).
    ASSERT_EQ(r.aMatches.size(), 7u);
    EXPECT_EQ(r.aMatches[0].pDoc, manager.FindDocumentByPath(W(files.tmx)));
    // Hits 0 to 2 are the TMX's units. Hit 3 is the PO header in the XLIFF, so its "house" is at 4
    // and not at 3.
    EXPECT_EQ(r.aMatches[2].sText, L"green house");
    EXPECT_EQ(r.aMatches[3].pDoc, manager.FindDocumentByPath(W(files.xliff)));
    EXPECT_EQ(r.aMatches[4].sText, L"house");
    for (const zsMatchInfo& m : r.aMatches)
        EXPECT_EQ(m.aLines.size(), 2u);
}

// ---- the page, read back with html5lib

struct PageFacts
{
    std::map<std::string, std::string> values;
    std::vector<std::string> hrefs;
};

// Wraps the body in a page, has the script below parse it and reads the script's "name=value"
// lines back. If the script fails the facts come back empty, so the callers check that before
// looking at a value.
PageFacts ReadPage(const std::string& body)
{
    const std::string page = Write("page.html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" +
                                                     body + "</body></html>");
    // A result box is known by a style holding "dotted", and its heading is the first strong
    // element in it. The searched text is taken from the first strong element of the body, so
    // nothing in bold may come before it on the page.
    const std::string script = Write("readpage.py", R"PY(
import sys, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
body = doc.find('body')
text = ''.join(body.itertext())
boxes = [d for d in body.iter('div') if 'dotted' in (d.get('style') or '')]
print('boxes=%d' % len(boxes))
print('lastheading=%s' % (''.join(boxes[-1].find('strong').itertext()) if boxes else ''))
import re
m = re.search(r'Results: ([0-9,]+)( \(([^)]*)\))?', text)
print('results=%s' % (m.group(1) if m else ''))
print('counts=%s' % (m.group(3) or '' if m else ''))
print('searched=%s' % ''.join(body.find('strong').itertext()))
print('searchlink=%d' % len(body.find('strong').findall('a')))
print('partial=%d' % text.count('Partial matches'))
print('middot=%d' % text.count('\u00b7'))
print('timing=%d' % text.count('(Timing stats)'))
for a in body.iter('a'):
    print('href=%s' % a.get('href'))
)PY");
    const std::string out = Dir() + "page.txt";
    PageFacts facts;
    if (std::system(("/usr/bin/python3 '" + script + "' '" + page + "' > '" + out + "'").c_str()) != 0)
        return facts;
    std::istringstream lines(ReadAll(out));
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        // Links are tested for first because a page has many, and in the map each would overwrite
        // the one before. Other lines are split at their first "=", so a value may hold further
        // ones.
        if (line.rfind("href=", 0) == 0)
            facts.hrefs.push_back(line.substr(5));
        else if (eq != std::string::npos)
            facts.values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

TEST_F(MultiDoc, ResultsPageCountsCapsAndLinks)
{
    ASSERT_TRUE(CMultiDocumentController::LoadDocument(W(files.tmx)));
    zcDocument* tmx = manager.GetDocument(0);
    zsResultsTest r;
    // The hits are made by hand, with no search run, so the page gets more than it shows. Texts
    // like "m<0>" look like tags: unless the page escapes them, the parser swallows them and the
    // heading check fails.
    for (int i = 0; i < 250; ++i)
        r.aMatches.push_back(zsMatchInfo{tmx, nullptr, L"m<" + std::to_wstring(i) + L">",
                                         {zsLineInfo{L"one & two", L"en", 0, 3}, zsLineInfo{L"zwei", L"de"}}});
    // One of the shown hits has no text, which makes the number of text links one less than the
    // number of boxes.
    r.aMatches[1].sText.clear();
    // Four digits, to have the page write the thousands comma: "1,234".
    r.nEntries = 1234;
    zsResultsPageParts parts;
    parts.sTagAllHref = "zedra://COMMANDS_HEX/AA";
    parts.sUntagAllHref = "zedra://COMMANDS_HEX/BB";
    parts.sQuickFilterHref = "zedra://COMMANDS_HEX/CC";
    std::string body;
    zGenerateResultsHTMLHelper(body, r, L"m<&", &manager.GetSearchOptions(), 2, &parts, manager);
    PageFacts f = ReadPage(body);
    ASSERT_FALSE(f.values.empty()) << "html5lib could not read the page";
    // 200 of the 250 hits are shown. Headings count from 1 while the made-up texts count from 0,
    // so the last heading, "Result 200/250", belongs to m<199>.
    EXPECT_EQ(f.values["boxes"], "200");
    EXPECT_EQ(f.values["lastheading"], "Result 200/250: m<199>");
    EXPECT_EQ(f.values["results"], "250");
    EXPECT_EQ(f.values["counts"], "Entries: 1,234");
    EXPECT_EQ(f.values["searched"], "m<&");
    EXPECT_EQ(f.values["searchlink"], "1");
    EXPECT_EQ(f.values["partial"], "1");
    EXPECT_EQ(f.values["middot"], "1");
    EXPECT_EQ(f.values["timing"], "1");

    // Every link of the page read back: the three commands, the search text, and per shown
    // result its text link (not for the empty text), one link per line and the create link.
    int commands = 0, search = 0, texts = 0, lines = 0, creates = 0;
    for (const std::string& href : f.hrefs) {
        const zsMultiDocLink link = zParseMultiDocLink(W(href));
        switch (link.eKind) {
        case zsMultiDocLink::COMMAND: ++commands; break;
        case zsMultiDocLink::SEARCH_TEXT: ++search; break;
        case zsMultiDocLink::TEXT_MENU:
            // These two stop the test before the index is used on the hits, and they also show
            // that no link points past the 200 that are shown.
            ASSERT_GE(link.nResult, 0) << href;
            ASSERT_LT(link.nResult, 200) << href;
            // A link with no line number stands for the hit's own text, one with a number for that
            // line of the hit.
            if (link.nLine < 0) {
                ++texts;
                EXPECT_EQ(zMultiDocLinkText(link, r.aMatches), r.aMatches[static_cast<size_t>(link.nResult)].sText);
            } else {
                ++lines;
                EXPECT_EQ(zMultiDocLinkText(link, r.aMatches), link.nLine == 0 ? L"one & two" : L"zwei");
            }
            break;
        case zsMultiDocLink::CREATE_ENTRY: ++creates; break;
        case zsMultiDocLink::NONE: ADD_FAILURE() << href; break;
        }
    }
    // The sums for 200 shown hits: 199 text links, as one text is empty, 200 × 2 = 400 line links
    // and 200 create links. The three commands are the addresses given in the parts.
    EXPECT_EQ(commands, 3);
    EXPECT_EQ(search, 1);
    EXPECT_EQ(texts, 199);
    EXPECT_EQ(lines, 400);
    EXPECT_EQ(creates, 200);
}

TEST_F(MultiDoc, ResultsPageEdgeCases)
{
    zsResultsTest none;
    std::string body;
    // Without options there is no note on partial matches, and without parts there are no command
    // links. The empty search text still has its strong element, which the script needs, but no
    // link in it.
    zGenerateResultsHTMLHelper(body, none, L"", nullptr, 1, nullptr, manager);
    PageFacts f = ReadPage(body);
    ASSERT_FALSE(f.values.empty());
    EXPECT_EQ(f.values["results"], "0");
    EXPECT_EQ(f.values["counts"], "");  // no parenthesis for zero counts
    EXPECT_EQ(f.values["searched"], "");
    EXPECT_EQ(f.values["searchlink"], "0");
    EXPECT_EQ(f.values["partial"], "0");  // show-all passes no options
    EXPECT_EQ(f.values["boxes"], "0");
    EXPECT_TRUE(f.hrefs.empty());
}

// The arrows beside the rendered values of an entry on the results page: one per shown value of
// the element's own attributes, each linking to what the page gave for exactly that value (a value
// with "," and ";" arrives whole), written before the value; no link, no arrow.
TEST_F(MultiDoc, RenderedEntriesCarryATextCommandArrowPerShownValue)
{
    LoadSample();
    zcLanguage* section = sample.GetDictionary()->GetLanguage(0);
    ASSERT_TRUE(section && section->GetNumEntries() > 0);
    zcEntry* entry = section->GetEntry(0);
    const zcAttribute* lemma = entry->GetElement()->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
    ASSERT_NE(lemma, nullptr);
    // The headword holds the characters that could cut or change a value on its way: an ampersand,
    // quotes, a comma and a semicolon.
    entry->SetAttributeS(lemma, L"AT&T, \"one\"; two");

    std::vector<std::wstring> values;
    // The link handed back carries the value's place in the list, 0 for the first, because the
    // value is stored before the count is taken. The arrow at place i on the page must therefore
    // carry the number i.
    zcCustomTest walk([&](zcNode* node, const std::wstring& value) {
        EXPECT_NE(node, nullptr);
        values.push_back(value);
        return "zedra://COMMANDS_HEX/" + std::to_string(values.size() - 1);
    });
    zsFormatSettings settings;
    std::string body;
    {
        // The document stays locked for reading while the entry is rendered; the braces end the
        // lock right after.
        zcDocumentReadLock lock(&sample);
        Entry2HTML(body, entry, settings, nullptr, false, false, false, &walk);
    }
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), L"AT&T, \"one\"; two");

    const std::string page = Write("arrows.html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" +
                                                      body + "</body></html>");
    const std::string script = Write("arrows.py", R"PY(
import sys, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
for a in doc.iter('a'):
    if a.get('title') == 'Show text commands menu':
        print('%s|%s|' % (a.get('href'), ''.join(a.itertext()).encode('unicode_escape').decode()))
)PY");
    const std::string out = Dir() + "arrows.txt";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + page + "' > '" + out + "'").c_str()), 0);
    std::istringstream lines(ReadAll(out));
    std::vector<std::string> arrows;
    for (std::string line; std::getline(lines, line);)
        arrows.push_back(line);
    ASSERT_EQ(arrows.size(), values.size()) << body;
    // Takes the part before the arrow sign. If a line has another text in its place, the search
    // finds nothing, substr returns the whole line and the comparison fails.
    for (size_t i = 0; i < arrows.size(); ++i)
        EXPECT_EQ(arrows[i].substr(0, arrows[i].find("|\\u25b6|")), "zedra://COMMANDS_HEX/" + std::to_string(i))
            << arrows[i];
    // The first arrow stands right before the headword it belongs to, the next one after it.
    const size_t headword = body.find("AT&amp;T, ");
    ASSERT_NE(headword, std::string::npos) << body;
    EXPECT_LT(body.find("zedra://COMMANDS_HEX/0\""), headword);
    // The closing quote in the text looked for keeps link 1 from being mistaken for 10 or a higher
    // number that begins with 1.
    if (values.size() > 1)
        EXPECT_GT(body.find("zedra://COMMANDS_HEX/1\""), headword);

    // No link from the page: no arrow.
    zcCustomTest none([](zcNode*, const std::wstring&) { return std::string(); });
    std::string plain;
    {
        zcDocumentReadLock lock(&sample);
        Entry2HTML(plain, entry, settings, nullptr, false, false, false, &none);
    }
    EXPECT_EQ(plain.find("Show text commands menu"), std::string::npos);
    EXPECT_NE(plain.find("AT&amp;T"), std::string::npos);
}

TEST_F(MultiDoc, LinkIndexesInAndOutOfRange)
{
    const std::vector<zsMatchInfo> matches = {
        zsMatchInfo{nullptr, nullptr, L"a", {zsLineInfo{L"l0"}, zsLineInfo{L"l1"}}},
        zsMatchInfo{nullptr, nullptr, L"", {}},
        zsMatchInfo{nullptr, nullptr, L"c", {zsLineInfo{L"c0"}, zsLineInfo{L"c1"}, zsLineInfo{L"c2"}, zsLineInfo{L"c3"}}},
    };
    // Each row gives a link and what parsing it must yield, with -1 for a number that is absent or
    // cannot be read, such as "1x" or one too large. Such a link keeps its kind. Parsing does not
    // know the hits, so 3 and 7 come through as they are, and it is the lookup of the text that
    // returns an empty string for them.
    const struct {
        const wchar_t* link;
        zsMultiDocLink::Kind kind;
        int result, line;
        const wchar_t* text;
    } cases[] = {
        {L"zedra://TEXT_COMMAND_MENU/0", zsMultiDocLink::TEXT_MENU, 0, -1, L"a"},
        {L"TEXT_COMMAND_MENU/0/1", zsMultiDocLink::TEXT_MENU, 0, 1, L"l1"},
        {L"TEXT_COMMAND_MENU/2/9", zsMultiDocLink::TEXT_MENU, 2, 9, L"c"},  // line out of range: the match text
        {L"TEXT_COMMAND_MENU/1", zsMultiDocLink::TEXT_MENU, 1, -1, L""},    // empty match text: no menu
        {L"TEXT_COMMAND_MENU/3", zsMultiDocLink::TEXT_MENU, 3, -1, L""},
        {L"TEXT_COMMAND_MENU/-1", zsMultiDocLink::TEXT_MENU, -1, -1, L""},
        {L"TEXT_COMMAND_MENU/99999999999999999999", zsMultiDocLink::TEXT_MENU, -1, -1, L""},
        {L"TEXT_COMMAND_MENU/1x", zsMultiDocLink::TEXT_MENU, -1, -1, L""},
        {L"TEXT_COMMAND_MENU/", zsMultiDocLink::TEXT_MENU, -1, -1, L""},
        {L"MULTIDOC_CREATE_ENTRY_ALL_LINES/2", zsMultiDocLink::CREATE_ENTRY, 2, -1, L"c"},
        {L"MULTIDOC_CREATE_ENTRY_ALL_LINES/7", zsMultiDocLink::CREATE_ENTRY, 7, -1, L""},
        {L"zedra://TEXT_COMMAND_MENU_SEARCHSTRING/", zsMultiDocLink::SEARCH_TEXT, -1, -1, L""},
        {L"zedra://COMMANDS_HEX/41", zsMultiDocLink::COMMAND, -1, -1, L""},
        {L"http://example.org/", zsMultiDocLink::NONE, -1, -1, L""},
        {L"", zsMultiDocLink::NONE, -1, -1, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zToUTF8(c.link));
        const zsMultiDocLink link = zParseMultiDocLink(c.link);
        EXPECT_EQ(link.eKind, c.kind);
        EXPECT_EQ(link.nResult, c.result);
        EXPECT_EQ(link.nLine, c.line);
        EXPECT_EQ(zMultiDocLinkText(link, matches), c.text);
    }
}

// ---- entries from hits

/// A termbase main document: the toolkit's TBX (languages "en" and "xx").
void LoadTermbase(zcDocument& doc, const std::string& path)
{
    CTBXImporter io{zsTBXImportSettings{}};
    io.AttachDoc(&doc);
    io.OpenDatasource(W(path));
    int progress = 0;
    std::wstring status;
    ASSERT_EQ(io.LoadDictionary(progress, status), 0);
    io.DetachDoc();
}

// Lists the children that have a "Term" attribute as "element:term", in their order; others are
// passed over. A null entry gives an empty list, and a term line without text still appears, as
// "de:".
std::vector<std::wstring> TermLines(zcNode* e)
{
    std::vector<std::wstring> out;
    for (int i = 0; e && i < e->GetNumChildren(); ++i) {
        zcNode* c = e->GetChild(i);
        zcAttribute* t = c->GetElement() ? c->GetElement()->FindAttributeByName(L"Term") : nullptr;
        if (t)
            out.push_back(std::wstring(c->GetElement()->GetName()) + L":" + c->GetAttributeDisplayAsString(t));
    }
    return out;
}

TEST_F(MultiDoc, AnEntryFromAHitInATermbaseGetsOneTermLinePerLanguage)
{
    zcDocument termbase;
    LoadTermbase(termbase, files.tbx);
    ASSERT_TRUE(zIsTermDocument(&termbase));
    ASSERT_TRUE(CMultiDocumentController::LoadDocument(W(files.tmx)));
    zsResultsTest r;
    zRunMultiDocSearch(nullptr, manager, L"green", r, manager.GetSearchOptions());
    ASSERT_EQ(r.aMatches.size(), 1u);
    // The termbase has no German yet, so adding the hit has to create that language. Without this
    // check the result below would not show it.
    ASSERT_EQ(termbase.GetDTD()->FindElementByName(L"de"), nullptr);

    const int before = termbase.GetSection(0)->GetNumEntries();
    zcEntry* e = zAddAllLines(&termbase, r.aMatches[0], 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(termbase.GetSection(0)->GetNumEntries(), before + 1);
    EXPECT_EQ(TermLines(e), (std::vector<std::wstring>{L"en:green house", L"de:Gewächshaus"}));
    EXPECT_TRUE(e->IsNew());
    EXPECT_TRUE(termbase.IsDirty());
    EXPECT_FALSE(Warned(kMultiDocPartialAddWarning));
    // The new language is a term language of the termbase now: a search finds the entry by it.
    zsResultsTest again;
    // The text is typed without the umlaut and in small letters, and has to lead to the very entry
    // made above.
    unsigned counter = 0;
    CSearchOptions whole;
    DoSearchHelper(&termbase, true, nullptr, termbase.GetSection(0), L"gewachshaus", again, counter, whole, nullptr);
    ASSERT_EQ(again.aMatches.size(), 1u);
    EXPECT_EQ(again.aMatches[0].pEntry, e);

    // A user with the right to add entries but not to change the structure: the known language
    // only.
    zcUserManager* users = termbase.GetUserManager();
    users->SetHashIterations(1000);
    zcUser* ann = users->AddUser(L"ann", L"pw", L"", L"");
    ASSERT_TRUE(ann);
    users->SetEnabled(true);
    // From here on the right numbered 100 is missing, and with it new languages can no longer be
    // added. The right numbered 300, taken away further down, is the one for adding entries.
    ann->RemovePrivilege(100);
    users->ForceLogon(ann);
    // A copy of the hit with its second line relabelled as French, a language the termbase does
    // not have. The hit in the results stays as it was.
    zsMatchInfo french = r.aMatches[0];
    french.aLines[1].sLanguage = L"fr";
    // Checked before the call, so that the warning found after it must come from this entry.
    EXPECT_FALSE(Warned(L"left out"));
    zcEntry* limited = zAddAllLines(&termbase, french, 0);
    ASSERT_TRUE(limited);
    // The French line is left out, and the user is told; the language added above is one every
    // entry has (its node empty here).
    EXPECT_EQ(TermLines(limited), (std::vector<std::wstring>{L"en:green house", L"de:"}));
    EXPECT_TRUE(Warned(L"1 term line(s) were left out"));
    EXPECT_EQ(termbase.GetDTD()->FindElementByName(L"fr"), nullptr);
    // Without the right to add entries: nothing.
    ann->RemovePrivilege(300);
    EXPECT_EQ(zAddAllLines(&termbase, french, 0), nullptr);
    // A hit without lines makes nothing either.
    ann->SetPrivilege(300);
    EXPECT_EQ(zAddAllLines(&termbase, zsMatchInfo{}, 0), nullptr);
}

TEST_F(MultiDoc, AnEntryFromAHitInADictionaryTakesTheFirstLineAfterAWarning)
{
    LoadSample();
    ASSERT_TRUE(CMultiDocumentController::LoadDocument(W(files.xliff)));
    zsResultsTest r;
    // Only the unit "Open the file" holds these words, so the XLIFF gives a single hit.
    zRunMultiDocSearch(nullptr, manager, L"Open the", r, manager.GetSearchOptions());
    ASSERT_EQ(r.aMatches.size(), 1u);
    const int before = sample.GetSection(1)->GetNumEntries();
    // The new entry goes into the second section, index 1, and its headword is the first line of
    // the hit. The German line has no place in it, which is what the warning tells the user.
    zcEntry* e = zAddAllLines(&sample, r.aMatches[0], 1);
    ASSERT_TRUE(e);
    EXPECT_TRUE(Warned(kMultiDocPartialAddWarning));
    EXPECT_EQ(e->GetLemmaSignL(), L"Open the file");
    EXPECT_EQ(sample.GetSection(1)->GetNumEntries(), before + 1);
    EXPECT_EQ(zGetNodeDoc(e), &sample);
    // Its required children come from the sample's own structure.
    for (int i = 0; i < e->GetNumChildren(); ++i)
        EXPECT_EQ(sample.GetDTD()->GetElementByID(e->GetChild(i)->GetElement()->GetID()), e->GetChild(i)->GetElement());
}

TEST_F(MultiDoc, AutoAddMakesOneEntryPerUnitOfAMemoryAndNoneFromATermbase)
{
    std::string tmx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header srclang=\"en\"/><body>\n";
    // Units "word 0" to "word 999", each with an English and a German line.
    for (int i = 0; i < 1000; ++i)
        tmx += "<tu><tuv xml:lang=\"en\"><seg>word " + std::to_string(i) + "</seg></tuv><tuv xml:lang=\"de\"><seg>Wort " +
               std::to_string(i) + "</seg></tuv></tu>\n";
    tmx += "</body></tmx>\n";
    const std::string big = Write("thousand.tmx", tmx);
    ASSERT_TRUE(CMultiDocumentController::LoadDocument(W(big)));
    ASSERT_TRUE(CMultiDocumentController::LoadDocument(W(files.zterm)));
    zcDocument termbase;
    LoadTermbase(termbase, files.tbx);
    const int before = termbase.GetSection(0)->GetNumEntries();
    // Starts at -1, so that the 0 expected after the first call must have been written by the
    // function.
    int made = -1;
    zcEntry* last = zAutoAddAllEntriesFromDocument(&termbase, manager.FindDocumentByPath(W(files.zterm)), 0, &made);
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(made, 0);
    last = zAutoAddAllEntriesFromDocument(&termbase, manager.FindDocumentByPath(W(big)), 0, &made);
    EXPECT_EQ(made, 1000);
    EXPECT_EQ(termbase.GetSection(0)->GetNumEntries(), before + 1000);
    ASSERT_TRUE(last);
    // The entry returned is the last one made, number 999 as the count starts at 0. It has one
    // "de" line, although the language was new to this termbase when the first unit was added.
    EXPECT_EQ(TermLines(last), (std::vector<std::wstring>{L"en:word 999", L"de:Wort 999"}));
}

} // namespace
