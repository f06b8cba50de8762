/*
 * Checks the texts the shell builds about a document's problems: entries whose typed text did not
 * parse, load and save errors, and the load report file. The tests hand small sample documents or
 * made-up error lists straight to the formatting functions and match message keys, numbering and
 * line breaks in the result. The file tests write below the system's temporary folder and remove
 * what they made there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/shell/docreports.h"
#include "quendle/model/dtd.h"
#include "tests/editor/shell/sampledoc_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::wstring> Errors(int n)
{
    std::vector<std::wstring> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(L"problem " + std::to_wstring(i));
    return v;
}

// Save names the entries holding typed text that did not parse (an error node anywhere below
// them), in section order, homonyms by number; with none it says nothing.
TEST(UnparsedTextReport, NamesTheEntriesHoldingTextThatIsNotValidMarkup)
{
    zsSampleDoc d(3);
    EXPECT_TRUE(zEntriesWithUnparsedText(d.doc.get()).empty());
    EXPECT_TRUE(zFormatUnparsedTextReport({}).empty());
    // This entry gets its error node first yet is expected last, so the result has to follow the
    // sections, not the order in which errors arose.
    zcEntry* deep = d.AddEntry(1, L"zeta");
    zcNode* sense = d.doc->AllocateElementByID(ELEMID_SENSE);
    deep->AddChildLast(sense);
    // The error node sits two levels down, so a look at the entry's direct children alone would
    // miss it.
    sense->AddChildLast(d.doc->AllocateErrorNode());
    zcEntry* second = d.dict->GetLanguage(0)->GetEntry(1);
    second->AddChildLast(d.doc->AllocateErrorNode());
    // The homonym number is what puts "[2]" after the lemma; the entry without one is listed bare.
    second->SetHomNum(2);
    const std::vector<std::wstring> lemmas = zEntriesWithUnparsedText(d.doc.get());
    EXPECT_EQ(lemmas, (std::vector<std::wstring>{L"a1 [2]", L"zeta"}));
    const std::wstring text = zFormatUnparsedTextReport(lemmas);
    EXPECT_NE(text.find(L"not valid markup"), std::wstring::npos);
    EXPECT_NE(text.find(L"1.\ta1 [2]\n2.\tzeta\n"), std::wstring::npos) << zToUTF8(text);
}

// Save names only entries it writes: those marked changed or new, from the document's entry
// journal when a driver keeps one (an unchanged entry is not looked into), else from the flags.
TEST(UnparsedTextReport, SaveLooksOnlyAtTheEntriesItWrites)
{
    for (const bool journal : {false, true}) {
        zsSampleDoc d(3);
        zcLanguage* section = d.dict->GetLanguage(0);
        // Both runs start with no entry marked, so the one marked below is the only one due to be
        // saved.
        for (int i = 0; i < section->GetNumEntries(); ++i)
            section->GetEntry(i)->ClearEditedFlags();
        if (journal)
            d.doc->StartEntryJournal();
        zcEntry* unchanged = section->GetEntry(0);
        zcEntry* changed = section->GetEntry(2);
        // Both entries hold bad text, so leaving this one out can only come from the choice of
        // entries to write.
        unchanged->AddChildLast(d.doc->AllocateErrorNode());
        changed->AddChildLast(d.doc->AllocateErrorNode());
        // Marking comes after the journal has started; in that run the journal has to pick the
        // change up.
        changed->SetChanged(true, false);
        const std::vector<zcEntry*> written = zEntriesForNextSave(d.doc.get());
        EXPECT_EQ(written, std::vector<zcEntry*>{changed}) << "journal " << journal;
        EXPECT_EQ(zEntriesWithUnparsedText(written), std::vector<std::wstring>{changed->GetLemmaSignL()});
        EXPECT_EQ(zEntriesWithUnparsedText(d.doc.get()).size(), 2u) << "Save As writes and names every one";
    }
}

TEST(LoadErrorReport, ListsAtMostEightThenTheTotal)
{
    const std::wstring ten = zFormatLoadErrorReport(-1, Errors(10));
    EXPECT_EQ(ten.find(L"DOC_LOAD_FAILED"), 0u);
    EXPECT_NE(ten.find(L"8.\tproblem 8\n"), std::wstring::npos);
    EXPECT_EQ(ten.find(L"problem 9"), std::wstring::npos);
    EXPECT_NE(ten.find(L"DOC_LOAD_ERRORS_MORE"), std::wstring::npos);

    // Eight is the limit itself: all are listed and no line about more follows. A result of 0
    // selects the warnings heading, -1 the failure heading.
    const std::wstring eight = zFormatLoadErrorReport(0, Errors(8));
    EXPECT_EQ(eight.find(L"DOC_LOAD_WARNINGS"), 0u);
    EXPECT_NE(eight.find(L"8.\tproblem 8\n"), std::wstring::npos);
    EXPECT_EQ(eight.find(L"DOC_LOAD_ERRORS_MORE"), std::wstring::npos);
    EXPECT_NE(eight.find(L"DOC_LOAD_ERROR_REPORT"), std::wstring::npos);
}

TEST(LoadErrorReport, FailureWithoutReasonsSaysSo)
{
    // This key begins with DOC_LOAD_FAILED, so only the full key tells the two headings apart.
    EXPECT_EQ(zFormatLoadErrorReport(-3, {}).find(L"DOC_LOAD_FAILED_NO_REASONS_GIVEN"), 0u);
}

TEST(SaveErrorReport, CarriesResultAndErrors)
{
    EXPECT_EQ(zFormatSaveErrorReport(-2, {}), L"DOC_SAVING_ERROR -2");
    const std::wstring text = zFormatSaveErrorReport(0, Errors(10));
    // With errors, a blank line and the numbered list follow the result, cut after eight as for
    // loading.
    EXPECT_EQ(text.find(L"DOC_SAVING_ERROR 0\n\n1.\tproblem 1\n"), 0u);
    EXPECT_EQ(text.find(L"problem 9"), std::wstring::npos);
    EXPECT_NE(text.find(L"DOC_LOAD_ERRORS_MORE"), std::wstring::npos);
}

TEST(InsertCount, OnlyTheFirstPercentDIsReplaced)
{
    EXPECT_EQ(zInsertCount(L"... %d problems", 12), L"... 12 problems");
    // A catalogue text never acts as a format string.
    EXPECT_EQ(zInsertCount(L"%s %n %d %d", 3), L"%s %n 3 %d");
    EXPECT_EQ(zInsertCount(L"no count", 3), L"no count");
}

TEST(LoadErrorReportFile, NameIsAValidFileName)
{
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for December 2026.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 9;
    t.tm_min = 5;
    EXPECT_EQ(zLoadErrorReportFileName(L"dict.zddict", t), L"Load error report (dict.zddict) (2026-12-14 09h05).txt");
    const std::wstring odd = zLoadErrorReportFileName(L"../../etc/x", t);
    EXPECT_EQ(odd.find(L'/'), std::wstring::npos);
    // Credentials never reach a file name.
    EXPECT_EQ(zLoadErrorReportFileName(L"anna:secret?d", t).find(L"secret"), std::wstring::npos);
}

TEST(LoadErrorReportFile, WritesHeaderAndOneLinePerError)
{
    // Neither of the two nested folders exists after the removal, so the writer has to create
    // both.
    const fs::path dir = fs::temp_directory_path() / "zd_loadreport" / "ErrorReports";
    fs::remove_all(dir.parent_path());
    std::tm t{};
    t.tm_year = 126;
    t.tm_mday = 1;
    const std::wstring path = zWriteLoadErrorReport(dir.wstring(), L"d", {L"first", L"", L"third"}, t);
    ASSERT_FALSE(path.empty());
    std::ifstream in{fs::path(path)};
    std::stringstream ss;
    ss << in.rdbuf();
    // The empty second error still takes a line of its own, which gives the blank line between
    // "first" and "third".
    EXPECT_EQ(ss.str(), "LOAD ERROR REPORT: \"" + fs::path(path).string() + "\"\n\nfirst\n\nthird\n");
    fs::remove_all(dir.parent_path());
}

TEST(LoadErrorReportFile, NothingWhenTheFolderCannotBeMade)
{
    const fs::path file = fs::temp_directory_path() / "zd_loadreport_file";
    // A regular file stands where a parent folder would be needed, so creating "sub" below it must
    // fail.
    std::ofstream(file) << "x";
    EXPECT_TRUE(zWriteLoadErrorReport((file / "sub").wstring(), L"d", {L"e"}, std::tm{}).empty());
    EXPECT_TRUE(zWriteLoadErrorReport(L"", L"d", {L"e"}, std::tm{}).empty());
    fs::remove(file);
}

}  // namespace
