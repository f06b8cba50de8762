// The CSV import's field list: names offered by a structure (finite and without duplicates for a
// cross-linked one), the per-column mark, and the defaults file (the user's file read first).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "csvfixture.h"
#include "editor/formats/csvsettings.h"
#include "quendle/base/globals.h"
#include "quendle/model/dtd.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

bool Has(const std::vector<std::wstring>& v, const std::wstring& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(CSVFieldList, TheStructureOffersAttributesAndCrossReferenceElementsOnce)
{
    CSVTestDoc t;
    const std::vector<std::wstring> names = CSVBuildFieldsList(t.doc.GetDTD());
    EXPECT_EQ(names.front(), L"Lemma::LemmaSign");
    EXPECT_TRUE(Has(names, L"Lemma::PoS"));
    EXPECT_TRUE(Has(names, L"Lemma::Sense::Definition::Text"));
    EXPECT_TRUE(Has(names, L"Lemma::Sense::Example::Translation"));
    EXPECT_TRUE(Has(names, L"Lemma::References"));
    EXPECT_TRUE(Has(names, L"Lemma::Sense::References"));
    // A sub-entry's senses are reached through it; the sub-entry itself is not entered again.
    EXPECT_TRUE(Has(names, L"Lemma::Subentry::Sense::Definition::Text"));
    EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()).size(), names.size());
}

TEST(CSVFieldList, ACrossLinkedStructureStopsAtTheCap)
{
    // 40 elements, each a permitted child of every other: the simple paths are beyond counting.
    CSVTestDoc t;
    zcDTD* dtd = t.doc.GetDTD();
    zcElement* entry = dtd->GetElementByID(ELEMID_ENTRY);
    std::vector<zcElement*> els;
    for (int i = 0; i < 40; ++i) {
        auto* e = new zcElement(dtd);
        e->SetID(dtd->AssignTypeID());
        e->SetName((L"E" + std::to_wstring(i)).c_str());
        e->SetClass(NODE_NODE);
        dtd->AddElementLoad(e);
        auto* a = new zcAttribute(e);
        a->SetID(1);
        a->SetName(L"v");
        e->AddAttribute(a);
        els.push_back(e);
    }
    for (zcElement* a : els) {
        entry->AddChildElement(a, CHILD_ZEROORMORE, 0);
        for (zcElement* b : els)
            if (a != b)
                a->AddChildElement(b, CHILD_ZEROORMORE, 0);
    }
    bool capped = false;
    const std::vector<std::wstring> names = CSVBuildFieldsList(dtd, 2000, &capped);
    EXPECT_TRUE(capped);
    EXPECT_EQ(names.size(), 2000u);
    EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()).size(), names.size());
}

TEST(CSVFieldList, ThePerColumnSettingShowsAfterTheName)
{
    EXPECT_EQ(CSVFieldDisplayText({L"Lemma::PoS", 0}), L"Lemma::PoS");
    EXPECT_EQ(CSVFieldDisplayText({L"Lemma::PoS", 1}), L"Lemma::PoS [Always create children: On]");
    EXPECT_EQ(CSVConvertSeparator(L"\\t"), L"\t");
}

TEST(CSVDefaults, TheUsersFileIsReadFirstAndWrittenWithPlainNames)
{
    const std::string root = testing::TempDir() + "csvdefaults";
    zRmDir(zFromUTF8(root), true);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    const std::wstring saved = g_sAppPath;
    g_sAppPath = zFromUTF8(root + "/program");
    zEnsureFolderTreeExists(g_sAppPath);
    const std::wstring program = zPathCombine(g_sAppPath, CSV_DEFAULTS_FILE);
    ASSERT_TRUE(zWriteFileAtomic(program, "Lemma::LemmaSign\n\nLemma::PoS\n"));
    const std::wstring user = CSVDefaultsUserPath();
    ASSERT_FALSE(user.empty());
    // Only the program folder's file: it is read.
    EXPECT_EQ(CSVDefaultsReadPath(), program);
    EXPECT_EQ(CSVReadDefaultsFile(program), (std::vector<std::wstring>{L"Lemma::LemmaSign", L"Lemma::PoS"}));
    // Once the user saved a field list, that one is read back.
    ASSERT_TRUE(CSVWriteDefaultsFile(user, {{L"Lemma::Pronunciation", 1}, {L"{Entry ID}", 0}}));
    EXPECT_EQ(CSVDefaultsReadPath(), user);
    EXPECT_EQ(CSVReadDefaultsFile(user), (std::vector<std::wstring>{L"Lemma::Pronunciation", L"{Entry ID}"}));
    g_sAppPath = saved;
}

}  // namespace
