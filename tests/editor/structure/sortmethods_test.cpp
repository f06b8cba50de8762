/*
 * Creates, assigns, deletes, saves and loads sort methods on in-memory dictionaries, and judges
 * each step by the headword order and by the "(position) name" display form. A method is added
 * through the shared registry, given a language tag and then assigned to a section, which re-sorts
 * its entries. The fixture's documents start with one default method at index 0, so added ones
 * begin at index 1 and display as "(2)". A method without a sort object, called an orphan here,
 * can still be listed, assigned and deleted.
 */
#include "editor/structure/sortmethods.h"

#include <gtest/gtest.h>

#include "quendle/sort/sortmethod.h"
#include "structurefixture.h"

using namespace structuretest;

namespace {

/// A locale method for `tag`, configured as the plug-in's dialog would leave it.
zcSortMethod* AddLocaleMethod(zcDocument* doc, const std::wstring& name, const std::string& tag)
{
    // The method must be made with the locale sort's GUID, since the cast below treats its sort
    // object as a zcSortWindows. The tag is set before the document is told of the
    // reconfiguration.
    zcSortMethod* m = zAddSortMethod(doc, zGetLocaleSortGUID(), name, &Registry());
    EXPECT_TRUE(m && m->GetSort());
    EXPECT_TRUE(static_cast<zcSortWindows*>(m->GetSort())->SetLanguageTag(tag));
    zSortMethodReconfigured(doc, m);
    return m;
}

// Swedish puts å, ä and ö after z; ё sorts as е (code points put it after every other letter).
// The orders are ICU's own (python3-icu gives the same).
const std::vector<std::wstring> kHeadwords = {L"жук", L"öl", L"zebra", L"ель", L"ål", L"apa", L"ёж", L"äng"};
// ёж stands before ель because ё counts as е, which leaves the second letters to decide, and ж
// comes before л.
const std::vector<std::wstring> kSwedishOrder = {L"apa", L"zebra", L"ål", L"äng", L"öl", L"ёж", L"ель", L"жук"};

}  // namespace

TEST(SortMethods, ALocaleMethodGivenToASectionOrdersItsEntriesByThatLocale)
{
    auto doc = NewDictionary(kHeadwords);
    zcSortMethod* sv = AddLocaleMethod(doc.get(), L"Svenska", "sv");
    // Adding the method may already have marked the document, so both flags are reset here. What
    // they show below then comes from the assignment alone.
    doc->ClearDirty();
    doc->m_bSortingChanged = false;
    ASSERT_TRUE(zSetSectionSortMethod(doc.get(), 0, sv));
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(doc->m_bSortingChanged);
    EXPECT_EQ(Headwords(doc.get(), 0), kSwedishOrder);
    EXPECT_EQ(zSortMethodDisplayForm(doc.get(), sv), L"(2) Svenska");

    auto reopened = SaveAndReopen(doc.get(), "zd_sortmethods_reopen");
    ASSERT_TRUE(reopened);
    zcSortMethod* back = reopened->GetSection(0)->GetSectionSortMethod();
    ASSERT_TRUE(back);
    EXPECT_EQ(zSortMethodDisplayForm(reopened.get(), back), L"(2) Svenska");
    // Sorting again after the reload makes the order depend on the language tag read back from the
    // file, not just on the sequence in which the entries were stored.
    reopened->GetSection(0)->ResortEntries(true, false, false);
    EXPECT_EQ(Headwords(reopened.get(), 0), kSwedishOrder);
}

// A null method means no automatic sorting: the assignment succeeds, the entries stay where they
// are and the section reports no method.
TEST(SortMethods, NoAutoSortingKeepsTheOrderAndTheDisplayFormIsADash)
{
    auto doc = NewDictionary(kHeadwords);
    const auto before = Headwords(doc.get(), 0);
    ASSERT_TRUE(zSetSectionSortMethod(doc.get(), 0, nullptr));
    EXPECT_EQ(Headwords(doc.get(), 0), before);
    EXPECT_EQ(doc->GetSection(0)->GetSectionSortMethod(), nullptr);
    EXPECT_EQ(zSortMethodDisplayForm(doc.get(), nullptr), L"-");
}

// The section uses the Swedish method at index 1 when that method is deleted. It must fall back to
// the default method and be re-sorted at once, while the Russian method moves from index 2 to 1
// and so from "(3)" to "(2)".
TEST(SortMethods, DeletingAMethodMovesItsSectionsToTheFirstUsableOneAndRenumbers)
{
    auto doc = NewDictionary(kHeadwords);
    zcSortMethod* first = doc->GetSortMethod(0);
    zcSortMethod* sv = AddLocaleMethod(doc.get(), L"Svenska", "sv");
    zcSortMethod* ru = AddLocaleMethod(doc.get(), L"Русский", "ru");
    ASSERT_TRUE(zSetSectionSortMethod(doc.get(), 0, sv));
    EXPECT_EQ(zSortMethodDisplayForm(doc.get(), ru), L"(3) Русский");

    EXPECT_EQ(zDeleteSortMethod(doc.get(), 1), zeSortMethodDeletion::Deleted);
    EXPECT_EQ(doc->GetNumSortMethods(), 2u);
    EXPECT_EQ(doc->GetSection(0)->GetSectionSortMethod(), first);
    EXPECT_EQ(zSortMethodDisplayForm(doc.get(), ru), L"(2) Русский");
    // The first method is the root collation: å, ä and ö sort with a and o.
    EXPECT_EQ(Headwords(doc.get(), 0), (std::vector<std::wstring>{L"ål", L"äng", L"apa", L"öl", L"zebra", L"ёж",
                                                                 L"ель", L"жук"}));
}

// Usable means having a sort object. A document must keep one such method, so a refusal depends on
// that and not on how many methods are listed.
TEST(SortMethods, TheOnlyUsableMethodIsKeptAndAMethodWithoutPluginCanGo)
{
    auto doc = NewDictionary(kHeadwords);
    EXPECT_EQ(zDeleteSortMethod(doc.get(), 0), zeSortMethodDeletion::NeedOne);
    // Index 5 is past the single method, which gives a different answer from the refusal above.
    // Neither call changes the list.
    EXPECT_EQ(zDeleteSortMethod(doc.get(), 5), zeSortMethodDeletion::NoSuchMethod);
    EXPECT_EQ(doc->GetNumSortMethods(), 1u);

    // No plug-in is registered under this GUID, so the method is added but its GetSort stays null.
    zGUID unknown{};
    unknown.Data1 = 0x1234;
    zcSortMethod* orphan = zAddSortMethod(doc.get(), unknown, L"", &Registry());
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->GetSort(), nullptr);
    EXPECT_EQ(zSortMethodDisplayForm(doc.get(), orphan), L"(2) ");  // empty name: position only
    ASSERT_TRUE(zSetSectionSortMethod(doc.get(), 1, orphan));
    // The usable method goes: the section keeps the orphan, which may go as well; it then has none.
    EXPECT_EQ(zDeleteSortMethod(doc.get(), 0), zeSortMethodDeletion::NeedOne);
    // The orphan at index 1 does not count as usable, so it can go, and section 1 is handed the
    // default method that was kept.
    EXPECT_EQ(zDeleteSortMethod(doc.get(), 1), zeSortMethodDeletion::Deleted);
    EXPECT_EQ(doc->GetSection(1)->GetSectionSortMethod(), doc->GetSortMethod(0));
}

// With the sort object of method 0 taken away, neither method is usable. Deleting the orphan is
// then allowed, and its section ends with a null method instead of being given another unusable
// one.
TEST(SortMethods, ASectionWhoseMethodGoesWithoutAnyReplacementGetsNone)
{
    auto doc = NewDictionary(kHeadwords);
    zGUID unknown{};
    unknown.Data1 = 0x4321;
    zcSortMethod* orphan = zAddSortMethod(doc.get(), unknown, L"Lost", &Registry());
    // A document whose only usable method has gone already (a file with no plug-in for it).
    doc->GetSortMethod(0)->SetSort(nullptr);
    ASSERT_TRUE(zSetSectionSortMethod(doc.get(), 0, orphan));
    EXPECT_EQ(zDeleteSortMethod(doc.get(), 1), zeSortMethodDeletion::Deleted);
    EXPECT_EQ(doc->GetSection(0)->GetSectionSortMethod(), nullptr);
}

// The target document already holds the default and a Russian method, so the loaded one lands at
// index 2 and displays as "(3)", although it was "(2)" where it was saved.
TEST(SortMethods, AMethodSavedToAFileLoadsIntoAnotherDocumentLastAndSortsTheSame)
{
    auto doc = NewDictionary(kHeadwords);
    zcSortMethod* sv = AddLocaleMethod(doc.get(), L"Svenska", "sv");
    const auto path = (docstest::FreshFolder("zd_sortmethods_file") / "sv.zdsort").wstring();
    std::wstring error;
    ASSERT_TRUE(zSaveSortPlugin(path, sv, &error)) << std::string(error.begin(), error.end());

    auto other = NewDictionary(kHeadwords);
    AddLocaleMethod(other.get(), L"Русский", "ru");
    // Cleared after the Russian method is added, so that the dirty flag checked below is set by
    // the load.
    other->ClearDirty();
    zcSortMethod* loaded = zLoadSortPlugin(path, other.get(), &error, &Registry());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(zFindSortMethodIndex(other.get(), loaded), 2);
    EXPECT_EQ(zSortMethodDisplayForm(other.get(), loaded), L"(3) Svenska");
    EXPECT_TRUE(other->IsDirty());
    ASSERT_TRUE(zSetSectionSortMethod(other.get(), 0, loaded));
    EXPECT_EQ(Headwords(other.get(), 0), kSwedishOrder);
}

TEST(SortMethods, AFileThatDoesNotLoadOrSaveIsReportedWithItsReason)
{
    auto doc = NewDictionary();
    const auto folder = docstest::FreshFolder("zd_sortmethods_bad");
    std::wstring error;
    EXPECT_EQ(zLoadSortPlugin((folder / "missing.zdsort").wstring(), doc.get(), &error, &Registry()), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(doc->GetNumSortMethods(), 1u);
    // Emptied so that the message from the failed load cannot pass for one from the failed save.
    error.clear();
    EXPECT_FALSE(zSaveSortPlugin((folder / "no/such/folder/x.zdsort").wstring(), doc->GetSortMethod(0), &error));
    EXPECT_FALSE(error.empty());
}
