#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/shell/newdocument.h"
#include "editor/structure/docproperties.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/modeldefs.h"

namespace fs = std::filesystem;

namespace {

std::wstring Templates()
{
    return (fs::path(ZD_SOURCE_DIR) / "data/Templates").wstring();
}

TEST(StructureTemplates, ListsOnlyTemplatesByName)
{
    const fs::path dir = fs::temp_directory_path() / "zd_templates_list";
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.zddtd");
    std::ofstream(dir / "b.zddtd") << "x";
    std::ofstream(dir / "a.zddtd") << "x";
    std::ofstream(dir / "c.txt") << "x";
    const auto list = zListStructureTemplates(dir.wstring());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(fs::path(list[0]).filename(), "a.zddtd");
    EXPECT_EQ(fs::path(list[1]).filename(), "b.zddtd");
    EXPECT_TRUE(zListStructureTemplates((dir / "missing").wstring()).empty());
    fs::remove_all(dir);
}

TEST(NewDocument, DefaultsUseTheBilingualTemplate)
{
    const zsNewDocumentSettings s = zDefaultNewDocumentSettings(Templates());
    EXPECT_TRUE(s.bBilingual);
    EXPECT_EQ(fs::path(s.sTemplatePath).filename(), "Bilingual.zddtd");
    EXPECT_TRUE(zDefaultNewDocumentSettings(L"/no/such/folder").sTemplatePath.empty());
}

struct BuildCase
{
    bool bilingual;
    bool fromTemplate;
    int options;
};

class NewDocumentBuild : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(NewDocumentBuild, MakesTheAskedSections)
{
    const BuildCase& c = GetParam();
    zsNewDocumentSettings s;
    s.sName = L"Test";
    s.sDescription = L"About";
    s.sCopyright = L"(c)";
    s.bBilingual = c.bilingual;
    s.primary = {L"English", c.options, L"abc", L"en"};
    // A target the monolingual dictionary must ignore.
    s.target = {L"Lorvan", c.options, L"xyz", L"lv"};
    if (c.fromTemplate)
        s.sTemplatePath = (fs::path(Templates()) / (c.bilingual ? "Bilingual.zddtd" : "Monolingual.zddtd")).wstring();
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::wstring error;
    ASSERT_TRUE(zBuildNewDocument(&doc, s, L"Zedra", error)) << std::string(error.begin(), error.end());
    zcDictionary* dict = doc.GetDictionary();
    ASSERT_NE(dict, nullptr);
    EXPECT_STREQ(dict->GetDatabaseName(), L"Test");
    EXPECT_STREQ(dict->GetCopyright(), L"(c)");
    ASSERT_EQ(dict->GetNumLanguages(), c.bilingual ? 2 : 1);
    EXPECT_EQ(dict->GetLanguage(0)->GetLanguageCode(), L"en");
    // The chosen code is the section's xml:lang from the start, with the default structure too
    // (otherwise the open-time upgrade adds it and tells the user about a document just made).
    EXPECT_EQ(zGetXMLLang(dict->GetLanguage(0)), L"en");
    EXPECT_STREQ(dict->GetLanguage(0)->GetAlphabetQuicklinks(), L"abc");
    if (c.bilingual) {
        EXPECT_STREQ(dict->GetLanguage(1)->GetName(), L"Lorvan");
        EXPECT_EQ(dict->GetLanguage(1)->GetLanguageCode(), L"lv");
        EXPECT_EQ(zGetXMLLang(dict->GetLanguage(1)), L"lv");
    }
    EXPECT_GT(doc.GetNumStyleSets(), 0u);
    EXPECT_FALSE(doc.IsDirty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewDocumentBuild,
                         ::testing::Values(BuildCase{true, true, 0}, BuildCase{false, true, 0},
                                           BuildCase{true, false, LANG_NOUNCLASSES},
                                           BuildCase{false, false, 0}));

TEST(NewDocument, AMissingTemplateFailsWithAReason)
{
    zsNewDocumentSettings s;
    s.sName = L"T";
    s.primary.sName = L"A";
    s.target.sName = L"B";
    s.sTemplatePath = L"/no/such/template.zddtd";
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::wstring error;
    EXPECT_FALSE(zBuildNewDocument(&doc, s, L"Zedra", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(doc.GetDictionary(), nullptr);
}

}  // namespace
