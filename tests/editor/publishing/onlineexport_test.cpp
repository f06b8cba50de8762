#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "editor/publishing/onlineexporter.h"
#include "onlinepackage.h"
#include "quendle/filter/nodefilter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string AllFiles(const zsTestFolder& f)
{
    std::string all;
    for (const std::string& n : f.Names())
        if (n.rfind("db", 0) == 0 && fs::is_regular_file(f.dir / n))
            all += f.Read(n);
    return all;
}

// ---- batch files ------------------------------------------------------------------------------

TEST(OnlineSQLWriter, FilesBreakAfterTheStatementThatPassesTheLimitAndEachStartsWithSetNames)
{
    zsTestFolder f;
    COnlineSQLWriter w;
    ASSERT_TRUE(w.Open(f.W(), "SET NAMES 'utf8mb4';"));
    const std::string row(100000, 'x');
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(w.Statement("INSERT " + std::to_string(i) + " " + row));
    ASSERT_TRUE(w.Close());
    // 6 statements of 100,009 bytes pass 524,288 bytes: the sixth closes the file.
    ASSERT_EQ(f.Names(), (std::vector<std::string>{"db0001_utf8.sql", "db0002_utf8.sql"}));
    for (const std::string& n : f.Names()) {
        const std::string text = f.Read(n);
        EXPECT_EQ(text.rfind("SET NAMES 'utf8mb4';\n", 0), 0u) << n;
        EXPECT_EQ(Occurrences(text, "INSERT "), 6u) << n;
        EXPECT_EQ(text.back(), '\n');
    }
    EXPECT_EQ(w.Files().size(), 2u);
}

TEST(OnlineSQLWriter, FileNames)
{
    EXPECT_EQ(COnlineSQLWriter::FileName(4), L"db0004_utf8.sql");
    EXPECT_EQ(COnlineSQLWriter::FileName(9999), L"db9999_utf8.sql");
    EXPECT_EQ(COnlineSQLWriter::FileName(12345), L"db12345_utf8.sql");
}

TEST(OnlineSQLWriter, ABreakStartsTheNextFileAndATooLongStatementStopsTheWriter)
{
    zsTestFolder f;
    COnlineSQLWriter w;
    ASSERT_TRUE(w.Open(f.W(), "SET NAMES 'utf8';"));
    ASSERT_TRUE(w.Play({"A;", "", "B;", "", "", "C;"}));
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(f.Read("db0002_utf8.sql"), "SET NAMES 'utf8';\nB;\n");
    EXPECT_EQ(f.Read("db0003_utf8.sql"), "SET NAMES 'utf8';\nC;\n");
    COnlineSQLWriter big;
    ASSERT_TRUE(big.Open(f.W(), ""));
    EXPECT_FALSE(big.Statement(std::string(COnlineSQLWriter::kStatementLimit, 'x')));
    EXPECT_TRUE(big.Failed());
    EXPECT_FALSE(big.Statement("A;"));
}

TEST(OnlineSQLWriter, AFileThatCannotBeWrittenStopsTheWriterAndNamesIt)
{
    zsTestFolder f;
    // A folder where the second file belongs: it cannot be put into place.
    fs::create_directory(f.dir / "db0002_utf8.sql");
    COnlineSQLWriter w;
    ASSERT_TRUE(w.Open(f.W(), "SET NAMES 'utf8';"));
    // The files go into place together when the writer closes.
    EXPECT_TRUE(w.Play({"A;", "", "B;", "", "C;"}));
    EXPECT_FALSE(w.Close());
    EXPECT_TRUE(w.Failed());
    EXPECT_NE(w.Error().find(L"db0002_utf8.sql"), std::wstring::npos) << zToUTF8(w.Error());
    EXPECT_FALSE(w.Statement("D;"));
    EXPECT_FALSE(w.Close());
    EXPECT_EQ(f.Read("db0001_utf8.sql"), "SET NAMES 'utf8';\nA;\n");
    EXPECT_FALSE(fs::exists(f.dir / "db0003_utf8.sql"));
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"db0001_utf8.sql", "db0002_utf8.sql"})) << "no file left aside";
    COnlineSQLWriter nowhere;
    std::ofstream(f.dir / "plain") << "a file";
    EXPECT_FALSE(nowhere.Open(zFromUTF8((f.dir / "plain" / "sub").string()), ""));
    EXPECT_TRUE(nowhere.Failed());
}

TEST(OnlineSQLWriter, TheEarlierPackageStaysUntilTheWriterClosesAndWhenItStops)
{
    zsTestFolder f;
    for (const char* n : {"db0001_utf8.sql", "db0002_utf8.sql"})
        std::ofstream(f.dir / n) << "old";
    {
        COnlineSQLWriter w;
        ASSERT_TRUE(w.Open(f.W(), "S;"));
        ASSERT_TRUE(w.Play({"A;", "", "B;", "", "C;"}));
        EXPECT_EQ(f.Read("db0001_utf8.sql") + f.Read("db0002_utf8.sql"), "oldold") << "nothing in place before Close";
        ASSERT_TRUE(w.Close());
        EXPECT_EQ(f.Read("db0001_utf8.sql") + f.Read("db0002_utf8.sql") + f.Read("db0003_utf8.sql"), "S;\nA;\nS;\nB;\nS;\nC;\n");
    }
    // A writer stopped by a statement too long puts none of its files into place.
    for (const char* n : {"db0001_utf8.sql", "db0002_utf8.sql", "db0003_utf8.sql"})
        std::ofstream(f.dir / n) << "old";
    {
        COnlineSQLWriter w;
        ASSERT_TRUE(w.Open(f.W(), "S;"));
        ASSERT_TRUE(w.Play({"A;", "", "B;", ""}));
        EXPECT_FALSE(w.Statement(std::string(COnlineSQLWriter::kStatementLimit, 'x')));
        EXPECT_FALSE(w.Close());
    }
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"db0001_utf8.sql", "db0002_utf8.sql", "db0003_utf8.sql"}));
    EXPECT_EQ(f.Read("db0001_utf8.sql") + f.Read("db0002_utf8.sql") + f.Read("db0003_utf8.sql"), "oldoldold");
}

TEST(OnlineSQLWriter, StaleBatchFilesOfALongerRunAreRemovedOthersKept)
{
    zsTestFolder f;
    for (const char* n : {"db0001_utf8.sql", "db0007_utf8.sql", "db0007_utf8.sql.zip", "db12345_utf8.sql", "notes.txt",
                          "db0009_latin1.sql"})
        std::ofstream(f.dir / n) << "old";
    fs::create_directory(f.dir / "db0008_utf8.sql");
    COnlineSQLWriter w;
    ASSERT_TRUE(w.Open(f.W(), "S;"));
    ASSERT_TRUE(w.Play({"A;", "", "B;"}));
    ASSERT_TRUE(w.Close());
    w.RemoveStaleFiles();
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"db0001_utf8.sql", "db0002_utf8.sql", "db0008_utf8.sql",
                                                   "db0009_latin1.sql", "notes.txt"}));
    EXPECT_EQ(f.Read("db0001_utf8.sql"), "S;\nA;\n");
}

// ---- the run ----------------------------------------------------------------------------------

struct OnlineRun : ::testing::Test {
    zsTestFolder folder;
    zsScriptedUI ui;
    SOnlineExportOptions record;
    SExportOptions options;
    void SetUp() override
    {
        record.OutputFolder = folder.W();
        record.TablePrefix = L"t";
        record.EntryIDBase = 10000000;
        record.EntryIDMax = 19999999;
    }
    int Run(zcDocument* doc, COnlineExporter** keep = nullptr)
    {
        run = std::make_unique<COnlineExporter>(doc, &record, options, ui);
        return run->Run();
    }
    std::unique_ptr<COnlineExporter> run;
};

std::vector<std::vector<zsTestEntry>> TwoSections()
{
    return {{{"%bbank%b+", 2, "Ufer"}, {"apple", 0, "Apfel", {2}}, {"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", 0, "word"}},
            {{"\xE6\xBC\xA2\xE5\xAD\x97", 0, "Han"}, {"smile \xF0\x9F\x98\x80", 0, "emoji", {1}}}};
}

TEST_F(OnlineRun, IDsRunOnAcrossSectionsAndHeadwordsAreCleaned)
{
    auto doc = zMakeTestDictionary(TwoSections());
    ASSERT_EQ(Run(doc.get()), 1) << zToUTF8(run->Error());
    zcDictionary* dict = doc->GetDictionary();
    std::vector<int> ids;
    for (int s = 0; s < dict->GetNumLanguages(); ++s)
        for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i)
            ids.push_back(run->EntryIDs().at((unsigned)dict->GetLanguage(s)->GetEntry(i)->GetID()));
    EXPECT_EQ(ids, (std::vector<int>{10000000, 10000001, 10000002, 10000003, 10000004}));
    const std::string all = AllFiles(folder);
    EXPECT_NE(all.find(",'bank 2');"), std::string::npos);
    EXPECT_NE(all.find(",'\xE6\xBC\xA2\xE5\xAD\x97');"), std::string::npos);
    EXPECT_NE(all.find(",'smile \xF0\x9F\x98\x80');"), std::string::npos);
    EXPECT_TRUE(ui.questions.empty()) << "no publish URL, no question";
    EXPECT_EQ(ui.passwordPrompts, 0);
    EXPECT_TRUE(fs::exists(folder.dir / "styles.css"));
}

TEST_F(OnlineRun, ReferencesBetweenPublishedEntriesGiveBothPairsOnce)
{
    // 0 and 1 refer to each other, 2 refers to 1; 3 refers to 4 in another section. With the
    // default EntryIDBase 0 the first entry's ID is 0, and its pairs are written like any other.
    auto doc = zMakeTestDictionary({{{"a", 0, "x", {1}}, {"b", 0, "x", {0}}, {"c", 0, "x", {1}}},
                                    {{"d", 0, "x", {4}}, {"e", 0, "x"}}});
    for (const uint32_t base : {10000000u, 0u}) {
        record.EntryIDBase = base;
        record.EntryIDMax = base + 9999999;
        ASSERT_EQ(Run(doc.get()), 1);
        const std::string all = AllFiles(folder);
        for (const auto& [a, b] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {1, 2}, {2, 1}, {3, 4}, {4, 3}}) {
            const std::string pair = "VALUES(" + std::to_string(base + a) + "," + std::to_string(base + b) + ");";
            EXPECT_EQ(Occurrences(all, pair), 1u) << pair;
        }
        EXPECT_EQ(Occurrences(all, "INSERT INTO `tr`"), 6u) << base;
    }
}

TEST_F(OnlineRun, EntryListPositionsRunOnAcrossSections)
{
    auto doc = zMakeTestDictionary(TwoSections());
    ASSERT_EQ(Run(doc.get()), 1);
    const std::string all = AllFiles(folder);
    EXPECT_EQ(Occurrences(all, "INSERT INTO `tl` VALUES(10000002,10000002,1,"), 1u);
    EXPECT_EQ(Occurrences(all, "INSERT INTO `tl` VALUES(10000003,10000003,2,"), 1u);
    EXPECT_EQ(Occurrences(all, "INSERT INTO `tl`"), 5u);
    // The entry list keeps the stored lemma sign.
    EXPECT_NE(all.find(",'%bbank%b+',1);"), std::string::npos);
}

TEST_F(OnlineRun, IncompleteEntriesFollowTheSwitch)
{
    auto doc = zMakeTestDictionary({{{"done", 0, "x"}, {"draft", 0, "x", {}, true}}});
    ASSERT_EQ(Run(doc.get()), 1);
    EXPECT_EQ(Occurrences(AllFiles(folder), "INSERT INTO `te`"), 1u);
    options.bIncludeIncomplete = true;
    ASSERT_EQ(Run(doc.get()), 1);
    EXPECT_EQ(Occurrences(AllFiles(folder), "INSERT INTO `te`"), 2u);
}

TEST_F(OnlineRun, TitleIDsRiseWithEachSectionWhenTheDocumentAsksForIt)
{
    auto doc = zMakeTestDictionary(TwoSections());
    doc->GetProperties()->SetBool(L"OnlinePublishing", kOnlineAutoIncrementTitleID, true);
    record.TitleID = 5;
    ASSERT_EQ(Run(doc.get()), 1);
    const std::string all = AllFiles(folder);
    EXPECT_EQ(Occurrences(all, "INSERT INTO `tl` VALUES(10000000,10000000,1,'%bbank%b+',5);"), 1u);
    EXPECT_EQ(Occurrences(all, "INSERT INTO `tl` VALUES(10000004,10000004,2,'\xE6\xBC\xA2\xE5\xAD\x97',6);"), 1u);
}

TEST_F(OnlineRun, BadSettingsAndBadIDsAreRefusedBeforeAnythingIsWritten)
{
    struct Case { const char* name; std::function<void(SOnlineExportOptions&)> set; const wchar_t* says; } cases[] = {
        {"charset", [](SOnlineExportOptions& o) { o.Charset = L"utf8'; --"; }, L"Charset"},
        {"non-numeric ID", [](SOnlineExportOptions& o) { o.EntryIDQuery = L"Sense/TE"; }, L"not a whole number"},
        {"IDs outside the range", [](SOnlineExportOptions& o) { o.EntryIDMax = 10000001; }, L"outside the title's range"},
        {"duplicate IDs", [](SOnlineExportOptions& o) { o.EntryIDQuery = L"@HomNum"; }, L"is also the ID of"},
    };
    auto doc = zMakeTestDictionary({{{"a", 10000000, "x"}, {"b", 10000000, "12"}, {"c", 0, "y"}}});
    for (const Case& c : cases) {
        SOnlineExportOptions saved = record;
        c.set(record);
        EXPECT_EQ(Run(doc.get()), -1) << c.name;
        EXPECT_NE(run->Error().find(c.says), std::wstring::npos) << c.name << ": " << zToUTF8(run->Error());
        EXPECT_TRUE(folder.Names().empty()) << c.name;
        record = saved;
    }
}

TEST_F(OnlineRun, NoToAQuestionLeavesTheFolderAsItWasYesAsksThePassword)
{
    auto doc = zMakeTestDictionary(TwoSections());
    std::ofstream(folder.dir / "db0001_utf8.sql") << "earlier";
    record.PublishURL = L"https://example.invalid/publish";
    record.OutputDropTables = true;
    ui.answers = {false};
    EXPECT_EQ(Run(doc.get()), 0);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"db0001_utf8.sql"});
    EXPECT_EQ(folder.Read("db0001_utf8.sql"), "earlier");
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find(L"!!!!!!!!!!!!!!!!!!"), std::wstring::npos);
    ui = zsScriptedUI{};
    ui.answers = {true, false};
    EXPECT_EQ(Run(doc.get()), 0);
    EXPECT_EQ(folder.Read("db0001_utf8.sql"), "earlier");
    ui = zsScriptedUI{};
    EXPECT_EQ(Run(doc.get()), 1);
    EXPECT_EQ(ui.questions.size(), 2u);
    EXPECT_EQ(ui.passwordPrompts, 1);
    EXPECT_NE(folder.Read("db0001_utf8.sql"), "earlier");
    EXPECT_EQ(ui.uploads, 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(run->Options().PublishURLPassword.empty()) << "the run keeps no copy once the upload has it";
    // Unattended: no question, no prompt.
    ui = zsScriptedUI{};
    ui.interactive = false;
    EXPECT_EQ(Run(doc.get()), 1);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(ui.passwordPrompts, 0);
}

TEST_F(OnlineRun, APasswordInTheClearIsAskedAboutAndRefusedUnattendedBeforeAnythingIsWritten)
{
    auto doc = zMakeTestDictionary(TwoSections());
    record.PublishURL = L"http://user:secret@dict.example.org/publish.php";
    ui.answers = {false};
    EXPECT_EQ(Run(doc.get()), 0);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find(L"in the clear"), std::wstring::npos);
    EXPECT_EQ(ui.questions[0].find(L"secret"), std::wstring::npos) << "the URL is shown without its credentials";
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_EQ(ui.uploads, 0);

    ui = zsScriptedUI{};
    ui.interactive = false;
    EXPECT_EQ(Run(doc.get()), -1);
    EXPECT_NE(run->Error().find(L"refused without user interaction"), std::wstring::npos) << zToUTF8(run->Error());
    EXPECT_TRUE(folder.Names().empty());

    // Yes: the package is written and handed over; an address that is not http(s) never is.
    ui = zsScriptedUI{};
    ui.answers = {true};
    EXPECT_EQ(Run(doc.get()), 1) << zToUTF8(run->Error());
    EXPECT_EQ(ui.uploads, 1);
    EXPECT_EQ(ui.uploadDescription.find(L"secret"), std::wstring::npos);
    const std::filesystem::path second = folder.dir / "second";
    record.OutputFolder = zFromUTF8(second.string());
    record.PublishURL = L"ftp://dict.example.org/";
    ui = zsScriptedUI{};
    EXPECT_EQ(Run(doc.get()), -1);
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(OnlineRun, AnExportWhileAnUploadRunsIsRefusedBeforeAnythingIsWritten)
{
    auto doc = zMakeTestDictionary(TwoSections());
    {
        zcOnlineUpload running({}, L"https://dict.example.org/publish.php", L"", L"t");
        EXPECT_EQ(Run(doc.get()), 0);
        EXPECT_TRUE(folder.Names().empty());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].find(L"still running"), std::wstring::npos);
    }
    EXPECT_EQ(Run(doc.get()), 1) << "once the upload is over an export runs again";
}

// Cancels at the n-th update.
struct zsCancelAt : zcProgress {
    int at, seen = 0;
    explicit zsCancelAt(int n) : at(n) {}
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int, const std::wstring&) override { return ++seen < at; }
    bool ShouldUpdate() override { return true; }
};

TEST_F(OnlineRun, ACancelWritesNoClosingScriptAndLeavesTheStylesAsTheyWere)
{
    auto doc = zMakeTestDictionary(TwoSections());
    zcStyles* styles = doc->GetCurrentStyles();
    ASSERT_NE(styles, nullptr);
    zcStyle* entryStyle = styles->FindElementStyleByID(ELEMID_ENTRY);
    ASSERT_NE(entryStyle, nullptr);
    entryStyle->SetColourB(L"FFEECC");
    auto csv = [&] {
        std::vector<std::wstring> out;
        for (unsigned i = 0; i < styles->GetNumStyles(); ++i)
            out.push_back(styles->GetStyle(i)->GetStyleAsCSVString());
        return out;
    };
    const std::vector<std::wstring> before = csv();
    zsCancelAt cancel(2);
    options.pProgress = &cancel;
    EXPECT_EQ(Run(doc.get()), 0);
    const std::string all = AllFiles(folder);
    EXPECT_EQ(all.find("OPTIMIZE"), std::string::npos);
    EXPECT_EQ(Occurrences(all, "INSERT INTO `te`"), 1u);
    EXPECT_EQ(before, csv());
    EXPECT_EQ(doc->GetCurrentStyles(), styles);
    // A complete run leaves them too, and the document unchanged.
    options.pProgress = nullptr;
    ASSERT_EQ(Run(doc.get()), 1);
    EXPECT_EQ(before, csv());
    EXPECT_FALSE(doc->IsDirty());
    // The published entries carry no entry background.
    EXPECT_EQ(AllFiles(folder).find("FFEECC"), std::string::npos);
}

TEST_F(OnlineRun, ABatchFileThatCannotBeWrittenFailsTheRunWithoutTheClosingScript)
{
    auto doc = zMakeTestDictionary(TwoSections());
    fs::create_directory(folder.dir / "db0002_utf8.sql");
    EXPECT_EQ(Run(doc.get()), -1);
    EXPECT_NE(run->Error().find(L"db0002_utf8.sql"), std::wstring::npos) << zToUTF8(run->Error());
    EXPECT_EQ(AllFiles(folder).find("OPTIMIZE"), std::string::npos);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OnlineRun, ATermbaseJoinsItsTermsAndListsEachTermSorted)
{
    auto doc = zMakeTestDictionary({{{"x1", 0, "t", {}, false, {"cell", "cellphone"}}, {"x2", 0, "t"},
                                     {"x3", 0, "t", {}, false, {"apple"}}}});
    doc->SetDocumentType(L"Terminology");
    zcSpecialType terms;
    terms.eID = SPECIAL_TERM_TERM;
    terms.aDesc.push_back(zcAttributeDesc(9, 1));
    doc->AddSpecialType(terms);
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    std::vector<std::wstring> headwords;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        headwords.push_back(COnlineExporter::Headword(doc.get(), section->GetEntry(i)));
    EXPECT_EQ(headwords, (std::vector<std::wstring>{L"cell / cellphone", L"", L"apple"}));
    record.GenerateTableList = false;  // a termbase has its list all the same
    ASSERT_EQ(Run(doc.get()), 1) << zToUTF8(run->Error());
    const std::string all = AllFiles(folder);
    const size_t apple = all.find(",1,'apple',"), cell = all.find(",1,'cell',"), phone = all.find(",1,'cellphone',");
    ASSERT_NE(apple, std::string::npos);
    ASSERT_NE(cell, std::string::npos);
    ASSERT_NE(phone, std::string::npos);
    EXPECT_LT(apple, cell);
    EXPECT_LT(cell, phone);
    EXPECT_NE(all.find("INSERT INTO `tl` VALUES(10000000,"), std::string::npos);
}

// Rejects the entries with the given headword.
struct zsRejectFilter : zcFilter {
    std::wstring lemma;
    const zGUID& GetGUID() const override { static zGUID g{}; return g; }
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override
    {
        auto* e = dynamic_cast<zcEntry*>(node);
        return !e || e->GetLemmaSignL() != lemma;
    }
    std::wstring GetFilterString() override { return L"not " + lemma; }
};

struct zsLemmaCondition : zcNodeCondition {
    std::wstring lemma;
    std::wstring name() const override { return L"lemma"; }
    bool match(zcNode* node) override
    {
        auto* e = dynamic_cast<zcEntry*>(node);
        return e && e->GetLemmaSignL() == lemma;
    }
};

TEST_F(OnlineRun, TheSectionFilterAndTheExclusionRuleKeepEntriesOutOfEveryTable)
{
    auto doc = zMakeTestDictionary({{{"a", 0, "x", {1, 2}}, {"b", 0, "x", {0}}, {"c", 0, "x", {0}}, {"d", 0, "x"}}});
    zsRejectFilter filter;
    filter.lemma = L"b";
    doc->SetFilter(0, &filter);
    zsLemmaCondition rule;
    rule.lemma = L"c";
    options.pMaskConditions = &rule;
    struct Case { bool useFilter; std::vector<std::string> in, out; } cases[] = {
        {true, {"'a'", "'d'"}, {"'b'", "'c'"}},
        {false, {"'a'", "'b'", "'d'"}, {"'c'"}},
    };
    for (const Case& c : cases) {
        options.bUseFilter = c.useFilter;
        ASSERT_EQ(Run(doc.get()), 1);
        const std::string all = AllFiles(folder);
        for (const std::string& w : c.in)
            EXPECT_EQ(Occurrences(all, "," + w + ");"), 1u) << w << " in the entries table";
        for (const std::string& w : c.out)
            EXPECT_EQ(Occurrences(all, w), 0u) << w;
        // a (10000000) links b and c: only the published pairs remain.
        EXPECT_EQ(Occurrences(all, "VALUES(10000000,10000001);"), c.useFilter ? 0u : 1u);
        EXPECT_EQ(Occurrences(all, "VALUES(10000000,10000002);"), 0u);
    }
    doc->SetFilter(0, nullptr);
}

TEST_F(OnlineRun, ALongerEarlierRunsFilesAreRemovedAfterACompleteRun)
{
    auto doc = zMakeTestDictionary(TwoSections());
    std::ofstream(folder.dir / "db9000_utf8.sql") << "stale";
    std::ofstream(folder.dir / "db9000_utf8.sql.zip") << "stale";
    ASSERT_EQ(Run(doc.get()), 1);
    for (const std::string& n : folder.Names())
        EXPECT_EQ(n.find("db9000"), std::string::npos) << n;
    EXPECT_EQ(folder.Names().size(), run->Files().size() + 1) << "the batch files and styles.css";
}

}  // namespace
