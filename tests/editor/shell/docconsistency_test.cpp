// The consistency checks of a loaded document, on native files damaged the way other programs
// and interrupted saves leave them: each damage is repaired or reported, nothing with content is
// lost, and once a repair is saved the next open reports nothing (what is only reported is
// reported again).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/shell/docreactions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/docconsistency.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "sampledoc_fixture.h"

namespace {

// Runs SQL on the native file (a damage no editor writes).
void Patch(const std::wstring& path, const std::function<void(sqlite3*)>& patch)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(zToUTF8(path).c_str(), &db), SQLITE_OK);
    patch(db);
    sqlite3_close(db);
}

int Rows(const std::wstring& path)
{
    int rows = -1;
    Patch(path, [&](sqlite3* db) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM entries", -1, &q, nullptr);
        if (sqlite3_step(q) == SQLITE_ROW)
            rows = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    });
    return rows;
}

// Opens the file and saves it back with the native driver, as the editor's Save does.
std::unique_ptr<zcDocument> OpenAndSave(const std::wstring& path, std::vector<std::wstring>& loadErrors,
                                        const std::function<void(zcDocument*)>& beforeSave)
{
    auto doc = std::make_unique<zcDocument>();
    zcZedraFile io;
    io.AttachDoc(doc.get());
    if (io.OpenDatasource(path) < 1)
        return nullptr;
    int progress = 0;
    std::wstring status;
    while (io.LoadDictionary(progress, status) > 0) {
    }
    for (int i = 0; i < io.GetNumLoadErrors(); ++i)
        loadErrors.push_back(io.GetLoadError(i));
    beforeSave(doc.get());
    std::vector<zcEntry*> none;
    if (io.Save(none) < 0)
        return nullptr;
    io.DetachDoc();
    return doc;
}

std::vector<std::wstring> Lemmas(zcLanguage* l)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < l->GetNumEntries(); ++i)
        out.push_back(l->GetEntry(i)->GetLemmaSignL() + L"/" + std::to_wstring(l->GetEntry(i)->GetHomNum()));
    return out;
}

struct DamageCase
{
    const char* name;
    // Changes the dictionary before it is written (entries "apple", "bank" x3, "cat" in section 1).
    std::function<void(zsSampleDoc&)> before;
    // Changes the written file.
    std::function<void(const std::wstring&)> file;
    const wchar_t* loadError;  // what the load reports itself (null: nothing)
    const wchar_t* problem;    // what the checks report (null: nothing)
    std::vector<std::wstring> lemmas;  // section 1 once repaired
    bool repaired = true;      // false: the problem is left as it is and reported on every open
};

const std::vector<std::wstring> kSound = {L"apple/0", L"bank/1", L"bank/2", L"bank/3", L"cat/0"};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, RepairedOrReportedAndSilentOnceSaved)
{
    const DamageCase& c = GetParam();
    zsTempFolder tmp(std::string("damaged-") + c.name);
    const std::wstring path = tmp / L"damaged.zddict";
    {
        zsSampleDoc sample(0);
        for (const wchar_t* lemma : {L"apple", L"bank", L"bank", L"bank", L"cat"})
            sample.AddEntry(0, lemma);
        std::vector<zcEntry*> banks;
        sample.dict->GetLanguage(0)->FindEntries(L"bank", banks);
        std::vector<zcEntry*> changed;
        sample.dict->GetLanguage(0)->FixHomonymNumbers(banks, changed);
        c.before(sample);
        zcZedraFile out;
        out.SetDoc(sample.doc.get());
        ASSERT_GE(out.SaveAs(path), 0);
        out.SetDoc(nullptr);
    }
    c.file(path);
    const int rows = Rows(path);

    std::vector<std::wstring> loadErrors, warnings;
    std::unique_ptr<zcDocument> doc = OpenAndSave(path, loadErrors, [&](zcDocument* d) {
        warnings = zConsistencyWarnings(d, false);
    });
    ASSERT_TRUE(doc);
    std::wstring allLoad, allWarnings;
    for (const std::wstring& e : loadErrors) allLoad += e + L"\n";
    for (const std::wstring& w : warnings) allWarnings += w + L"\n";
    if (c.loadError)
        EXPECT_NE(allLoad.find(c.loadError), std::wstring::npos) << zToUTF8(allLoad);
    else
        EXPECT_TRUE(loadErrors.empty()) << zToUTF8(allLoad);
    if (c.problem) {
        ASSERT_GE(warnings.size(), 2u);
        EXPECT_EQ(warnings[0].rfind(c.repaired ? L"Inconsistencies automatically repaired."
                                               : L"Inconsistencies that could not be repaired safely",
                                    0),
                  0u);
        EXPECT_NE(allWarnings.find(c.problem), std::wstring::npos) << zToUTF8(allWarnings);
    } else {
        EXPECT_TRUE(warnings.empty()) << zToUTF8(allWarnings);
    }
    EXPECT_EQ(Lemmas(doc->GetDictionary()->GetLanguage(0)), c.lemmas);
    EXPECT_GE(Rows(path), rows) << "no entry row left the file";

    // The repaired file opens without a report from the checks; what was left is reported again.
    std::vector<std::wstring> again, secondLoad;
    ASSERT_TRUE(OpenAndSave(path, secondLoad, [&](zcDocument* d) { again = zConsistencyWarnings(d, false); }));
    if (c.repaired)
        EXPECT_TRUE(again.empty()) << (again.empty() ? "" : zToUTF8(again.back()));
    else
        EXPECT_EQ(again, warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        DamageCase{"Sound", [](zsSampleDoc&) {}, [](const std::wstring&) {}, nullptr, nullptr, kSound},
        DamageCase{"DanglingReference",
                   [](zsSampleDoc& d) {
                     zcEntry* apple = d.dict->GetLanguage(0)->GetEntry(0);
                     auto* refs = static_cast<zcReferences*>(d.doc->AllocateElementByID(ELEMID_REFERENCES));
                     apple->AddChildOrdered(refs);
                     refs->AddRefEntry(d.dict->GetLanguage(0)->GetEntry(4), 1);
                     refs->AddRefEntry((moID)777777, 1);
                   },
                   [](const std::wstring&) {}, nullptr,
                   L"\"apple\": a cross-reference to entry 777777, which does not exist (left as it is)", kSound,
                   false},
        DamageCase{"HomonymNumbers113",
                   [](zsSampleDoc& d) {
                     std::vector<zcEntry*> banks;
                     d.dict->GetLanguage(0)->FindEntries(L"bank", banks);
                     banks[0]->SetHomNum(1);
                     banks[1]->SetHomNum(1);
                     banks[2]->SetHomNum(3);
                   },
                   [](const std::wstring&) {}, nullptr, L"\"bank\" were numbered 1, 1, 3", kSound},
        DamageCase{"LoneEntryNumbered",
                   [](zsSampleDoc& d) { d.dict->GetLanguage(0)->GetEntry(4)->SetHomNum(2); },
                   [](const std::wstring&) {}, nullptr, L"\"cat\" were numbered 2", kSound},
        // Rows are read in ID order whatever order the section had; the load sorts them.
        DamageCase{"UnsortedSection",
                   [](zsSampleDoc& d) {
                     auto* zebra = static_cast<zcEntry*>(d.doc->AllocateElementByID(ELEMID_ENTRY));
                     zebra->SetLemmaSign(L"aardvark");
                     d.dict->GetLanguage(0)->AddChildLast(zebra);
                   },
                   [](const std::wstring&) {}, nullptr, nullptr,
                   {L"aardvark/0", L"apple/0", L"bank/1", L"bank/2", L"bank/3", L"cat/0"}},
        // Two rows claim one entry ID: the load leaves the second out and says so; its row stays
        // in the file for a repair by hand, whatever is saved.
        DamageCase{"DuplicateNodeID", [](zsSampleDoc&) {},
                   [](const std::wstring& path) {
                     Patch(path, [](sqlite3* db) {
                       ASSERT_EQ(sqlite3_exec(db,
                                              "UPDATE entries SET data = (SELECT substr(a.data, 1, 4) FROM entries a "
                                              "ORDER BY a.id LIMIT 1) || substr(data, 5) "
                                              "WHERE id = (SELECT id FROM entries ORDER BY id DESC LIMIT 1)",
                                              nullptr, nullptr, nullptr),
                                 SQLITE_OK);
                     });
                   },
                   L"could not be read and was left out", nullptr,
                   {L"apple/0", L"bank/1", L"bank/2", L"bank/3"}}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Entries a repair changed are marked so that the next save writes them; a section put out of
// order in memory is sorted again.
TEST(ConsistencyChecks, RepairsAreMarkedForTheNextSaveAndASectionOutOfOrderIsSorted)
{
    zsSampleDoc sample(0);
    zcLanguage* section = sample.dict->GetLanguage(0);
    for (const wchar_t* lemma : {L"apple", L"bank", L"cat"})
        sample.AddEntry(0, lemma);
    for (int i = 0; i < section->GetNumEntries(); ++i)
        section->GetEntry(i)->ClearEditedFlags();
    sample.doc->ClearDirty();
    section->SwopChildren(0, 2);
    section->GetEntry(1)->SetHomNum(4);
    std::vector<std::wstring> messages, left;
    EXPECT_TRUE(zDoDocumentConsistencyChecks(sample.doc.get(), false, messages, left));
    EXPECT_EQ(Lemmas(section), (std::vector<std::wstring>{L"apple/0", L"bank/0", L"cat/0"}));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(section->GetEntry(1)->HasChanged());
    EXPECT_FALSE(section->GetEntry(0)->HasChanged());
    EXPECT_TRUE(sample.doc->IsDirty());
    messages.clear();
    EXPECT_FALSE(zDoDocumentConsistencyChecks(sample.doc.get(), false, messages, left));
}

// A node that took the ID another node holds gets one of its own; its entry is kept whole.
TEST(ConsistencyChecks, ANodeWithTheIDOfAnotherGetsANewOne)
{
    zsSampleDoc sample(2);
    zcEntry* first = sample.dict->GetLanguage(0)->GetEntry(0);
    zcEntry* second = sample.dict->GetLanguage(0)->GetEntry(1);
    zcNode* sense = sample.doc->AllocateElementByID(ELEMID_SENSE);
    second->AddChildOrdered(sense);
    const int children = second->GetNumChildren();
    sense->SetID(first->GetID());
    std::vector<zcNode*> duplicates;
    sample.doc->FindDuplicateIDs(duplicates);
    ASSERT_EQ(duplicates.size(), 1u);
    second->ClearEditedFlags();
    std::vector<std::wstring> messages, left;
    EXPECT_TRUE(zDoDocumentConsistencyChecks(sample.doc.get(), false, messages, left));
    EXPECT_NE(sense->GetID(), first->GetID());
    EXPECT_EQ(sample.doc->FindNodeByID(sense->GetID()), sense);
    EXPECT_EQ(sample.doc->FindNodeByID(first->GetID()), first);
    EXPECT_EQ(second->GetNumChildren(), children);
    EXPECT_TRUE(second->HasChanged());
    messages.clear();
    EXPECT_FALSE(zDoDocumentConsistencyChecks(sample.doc.get(), false, messages, left));
}

// A reference to an entry that does not exist is kept (it is only listed, its entry is not marked
// changed); a source that loads entries on demand does not even list one whose target is not in
// memory.
TEST(ConsistencyChecks, ReferencesToMissingEntriesAreKept)
{
    zsSampleDoc sample(2);
    zcEntry* first = sample.dict->GetLanguage(0)->GetEntry(0);
    auto* refs = static_cast<zcReferences*>(sample.doc->AllocateElementByID(ELEMID_REFERENCES));
    first->AddChildOrdered(refs);
    refs->AddRefEntry((moID)555555, 1);
    first->ClearEditedFlags();
    sample.doc->ClearDirty();
    std::vector<std::wstring> messages, left;
    EXPECT_FALSE(zDoDocumentConsistencyChecks(sample.doc.get(), true, messages, left));
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(zDoDocumentConsistencyChecks(sample.doc.get(), false, messages, left));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(left.size(), 1u);
    EXPECT_EQ(refs->GetNumRefEntries(), 1);
    EXPECT_FALSE(first->HasChanged());
    EXPECT_FALSE(sample.doc->IsDirty());
}

}  // namespace
