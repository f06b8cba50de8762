/*
 * Checks how a recovery copy is named and what it holds. The naming tests go from the base name to
 * the full path, and the content tests change or build a document in memory, write it with
 * zWriteRecoveryCopy, load the result back and compare the two. The last test makes the target
 * folder impossible to create and expects an error text in place of a path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "docfixture.h"
#include "editor/shell/recoverycopy.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

struct BaseCase
{
    const wchar_t* datasource;
    const wchar_t* title;
    const wchar_t* base;
};

class RecoveryBase : public ::testing::TestWithParam<BaseCase>
{
};

TEST_P(RecoveryBase, NamedAfterSourceThenTitle)
{
    EXPECT_EQ(zRecoveryBaseName(GetParam().datasource, GetParam().title), GetParam().base);
}

// A datasource wins over the title: "/home/a/Lorvan.zddict" with title "T" gives "Lorvan", and
// whatever stands before the '?' does not reach the name. Without a datasource the title is used
// with path characters replaced, so "a/b" becomes "a_b"; with neither, the name is "Untitled".
INSTANTIATE_TEST_SUITE_P(Names, RecoveryBase,
                         ::testing::Values(BaseCase{L"/home/a/Lorvan.zddict", L"T", L"Lorvan"},
                                           BaseCase{L"anna:pw?/home/a/Lorvan.zddict", L"", L"Lorvan"},
                                           BaseCase{L"", L"My dictionary", L"My dictionary"},
                                           BaseCase{L"", L"a/b", L"a_b"}, BaseCase{L"", L"", L"Untitled"},
                                           BaseCase{L"", L"..", L"_"}));

TEST(RecoveryCopyPath, NeverReusesAnExistingName)
{
    const fs::path dir = fs::temp_directory_path() / "zd_recovery_names";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // std::tm counts years from 1900 and months from 0, so 126 and 0 stand for 2026-01 in the
    // expected name.
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    const std::wstring first = zRecoveryCopyPath(dir.wstring(), L"d", t);
    EXPECT_EQ(fs::path(first).filename(), "Recovery - d (2026-01-02 03h04m05).zddict");
    // Putting a file under the first name makes it taken, so the same folder, base name and time
    // must now give the name ending in " 2".
    std::ofstream(fs::path(first)) << "x";
    const std::wstring second = zRecoveryCopyPath(dir.wstring(), L"d", t);
    EXPECT_EQ(fs::path(second).filename(), "Recovery - d (2026-01-02 03h04m05) 2.zddict");
    fs::remove_all(dir);
}

TEST(RecoveryCopy, HoldsTheUnsavedChanges)
{
    const fs::path sample = docstest::CopySample("zd_recovery_copy");
    auto doc = docstest::LoadNative(sample);
    ASSERT_TRUE(doc);
    zcLanguage* lang = doc->GetDictionary()->GetLanguage(0);
    ASSERT_GT(lang->GetNumEntries(), 0);
    zcEntry* entry = lang->GetEntry(0);
    // The change is made only in memory and the sample is not saved, so finding this headword in
    // the copy proves that the copy came from the document and not from the file on disk.
    entry->SetAttributeSByID(1, L"changedheadword");
    entry->SetChanged(true, true);
    doc->SetDirty();
    const fs::path backups = sample.parent_path() / "Backups";
    std::wstring path;
    std::wstring error;
    ASSERT_TRUE(zWriteRecoveryCopy(doc.get(), backups.wstring(), L"sample", std::tm{}, path, error)) << error.size();
    auto copy = docstest::LoadNative(path);
    ASSERT_TRUE(copy);
    zcLanguage* copied = copy->GetDictionary()->GetLanguage(0);
    EXPECT_EQ(copied->GetNumEntries(), lang->GetNumEntries());
    EXPECT_FALSE(copied->FindEntries(L"changedheadword").empty());
    fs::remove_all(sample.parent_path());
}

TEST(RecoveryCopy, HoldsADocumentReadFromAnyXMLFile)
{
    // An imported XML file: its dictionary node holds the file's elements, not sections.
    zcDocument doc;
    doc.CreateDoc(L"XML");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest read;
    read.pDoc = &doc;
    read.eMode = zeNativeXMLMode::Generic;
    read.pErrors = &errors;
    ASSERT_EQ(zReadNativeXMLText(read, "<list><item n='1'>one</item><item n='2'>two</item></list>"), 0);
    doc.SetDirty();
    const fs::path backups = docstest::FreshFolder("zd_recovery_generic") / "Backups";
    std::wstring path;
    std::wstring error;
    ASSERT_TRUE(zWriteRecoveryCopy(&doc, backups.wstring(), L"list", std::tm{}, path, error))
        << std::string(error.begin(), error.end());
    auto copy = docstest::LoadNative(path);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->GetDictionary());
    zsCompareContext ctx;
    ctx.bCompareNodeIDs = ctx.bCompareElementIDs = true;
    EXPECT_TRUE(doc.GetDictionary()->CompareTree(copy->GetDictionary(), ctx));
    // Two empty trees would compare as equal as well; the count ties the copy to the two <item>
    // elements that were read.
    EXPECT_EQ(copy->GetDictionary()->GetNumChildren(), 2);
}

TEST(RecoveryCopy, ReportsAFolderThatCannotBeMade)
{
    const fs::path file = fs::temp_directory_path() / "zd_recovery_blocker";
    // A plain file stands where the parent folder would be, so "Backups" cannot be created below
    // it, whatever rights the user has.
    std::ofstream(file) << "x";
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::wstring path;
    std::wstring error;
    EXPECT_FALSE(zWriteRecoveryCopy(&doc, (file / "Backups").wstring(), L"d", std::tm{}, path, error));
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(error.empty());
    fs::remove(file);
}

}  // namespace
