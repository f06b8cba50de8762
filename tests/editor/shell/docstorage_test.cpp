/*
 * Exercises the way a document is opened, repaired, logged on to and saved, and the clearing of
 * files that killed saves leave behind. The lock tests run a recording driver through
 * zRunDriverSave and read back what it saw from inside the save. The repair tests open a file, let
 * the shell add or fix things in memory, save, and load the file again, so they judge what reached
 * the disk rather than what the document holds. Logon is driven by a table of cases with a
 * scripted dialog. The leftover tests fork child processes, because the cleanup depends on whether
 * the process id in a file name still runs.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "docfixture.h"
#include "sampledoc_fixture.h"
#include "editor/shell/docreactions.h"
#include "editor/shell/docstorage.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

/// A driver that records how the document was held while it saved, and whether another thread
/// could read it meanwhile.
class CRecordingIO : public zcIO
{
public:
    int Save(std::vector<zcEntry*>&) override
    {
        ++saves;
        lockedDuringSave = m_pDoc && m_pDoc->IsWriteLockedByCurrentThread();
        heldDuringSave = m_pDoc && m_pDoc->GetLock().IsUpgradableLockedByCurrentThread();
        // The probe needs a thread of its own: a try from the saving thread, which may hold the
        // lock itself, would say nothing about other threads. Joining before Save returns means
        // the results are in place when the test reads them.
        if (m_pDoc)
            std::thread([&] {
                // Each try that succeeds is undone at once; a read lock left behind would also
                // make the write probe below fail.
                otherCouldRead = m_pDoc->GetLock().TryReadLock();
                if (otherCouldRead)
                    m_pDoc->GetLock().ReadUnlock();
                otherCouldWrite = m_pDoc->GetLock().TryWriteLock();
                if (otherCouldWrite)
                    m_pDoc->GetLock().WriteUnlock();
            }).join();
        if (addError)
            AddSaveError("disk full");
        return result;
    }
    int SaveAs(const std::wstring& path, zcProgress*) override
    {
        savedTo = path;
        lockedDuringSave = m_pDoc && m_pDoc->IsWriteLockedByCurrentThread();
        return result;
    }
    int saves = 0;
    int result = 0;
    bool addError = false;
    bool lockedDuringSave = false;
    // The upgradable lock, as opposed to the exclusive write lock in lockedDuringSave: the tests
    // expect it to admit readers and keep writers out.
    bool heldDuringSave = false;
    bool otherCouldRead = false;
    bool otherCouldWrite = false;
    std::wstring savedTo;
};

TEST(DriverSave, HoldsTheDocumentAgainstWritersButNotReadersExceptForMultiUserSources)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    CRecordingIO io;
    io.AttachDoc(&doc);
    zeSaveLock lock;
    // Readers go on while the driver writes; it takes the write lock itself for its marks.
    EXPECT_EQ(zRunDriverSave(&doc, &io, IOFLAG_SAVE, 100, lock), 0);
    EXPECT_EQ(lock, zSAVELOCK_TAKEN);
    EXPECT_TRUE(io.heldDuringSave);
    EXPECT_FALSE(io.lockedDuringSave);
    EXPECT_TRUE(io.otherCouldRead);
    EXPECT_FALSE(io.otherCouldWrite);
    EXPECT_FALSE(doc.LockedForWriting());
    // The lock taken for the save must be given back, or later writers would be shut out.
    EXPECT_FALSE(doc.GetLock().IsUpgradableLockedByCurrentThread());
    // With the network flag no lock is taken at all. The driver overwrites its records on each
    // save, so the values checked next belong to this second run.
    EXPECT_EQ(zRunDriverSave(&doc, &io, IOFLAG_SAVE | IOFLAG_NETWORK, 100, lock), 0);
    EXPECT_EQ(lock, zSAVELOCK_NONE);
    EXPECT_FALSE(io.lockedDuringSave);
    EXPECT_FALSE(io.heldDuringSave);
    io.DetachDoc();
}

TEST(DriverSave, RefusesWhileAnotherWriterKeepsTheDocument)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    CRecordingIO io;
    io.AttachDoc(&doc);
    // Two flags order the threads: the save starts only once the writer really has the lock, and
    // the writer keeps it until the save has given up.
    std::atomic<bool> locked{false};
    std::atomic<bool> release{false};
    std::thread writer([&] {
        zcDocumentWriteLock hold(&doc);
        locked = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!locked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    zeSaveLock lock;
    // The writer does not let go during the call, so the wait of 50 runs out and the result is
    // negative.
    EXPECT_LT(zRunDriverSave(&doc, &io, IOFLAG_SAVE, 50, lock), 0);
    EXPECT_EQ(lock, zSAVELOCK_REFUSED);
    // A refused save must not reach the driver at all, since it would read a document that is
    // being changed.
    EXPECT_EQ(io.saves, 0);
    // Must come before join: the writer loops until it sees this flag.
    release = true;
    writer.join();
    io.DetachDoc();
}

TEST(DriverSave, WaitsForAWriterThatFinishes)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    CRecordingIO io;
    io.AttachDoc(&doc);
    std::atomic<bool> locked{false};
    std::thread writer([&] {
        zcDocumentWriteLock hold(&doc);
        locked = true;
        // The lock is kept a while after the signal, so the save normally begins while it is still
        // held and has to wait. The limit of 10000 below leaves ample room for a slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    });
    while (!locked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    zeSaveLock lock;
    EXPECT_EQ(zRunDriverSave(&doc, &io, IOFLAG_SAVE, 10000, lock), 0);
    EXPECT_EQ(lock, zSAVELOCK_TAKEN);
    EXPECT_EQ(io.saves, 1);
    writer.join();
    io.DetachDoc();
}

TEST(DriverSave, InsideAWriteLockOfThisThreadItSavesWithoutWaiting)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    CRecordingIO io;
    io.AttachDoc(&doc);
    // Declared after the document, so it is released before the document is destroyed.
    zcDocumentWriteLock hold(&doc);
    zeSaveLock lock;
    // With a limit of 0, any need to wait would end in a refusal. The thread's own lock has to be
    // recognised, and zSAVELOCK_HELD tells that apart from a lock taken by the call.
    EXPECT_EQ(zRunDriverSave(&doc, &io, IOFLAG_SAVE, 0, lock), 0);
    EXPECT_EQ(lock, zSAVELOCK_HELD);
    io.DetachDoc();
}

struct FinishCase
{
    int result;
    int errors;
    // Serves as the expected return value and, negated, as the expected dirty state.
    bool done;
};

class SaveFinish : public ::testing::TestWithParam<FinishCase>
{
};

// The document starts dirty and turns clean only with a non-negative result and no errors. Result
// 3 with 0 errors gives true and a clean document; result 0 with 1 error gives false and leaves it
// dirty, so the user's changes still count as unsaved.
TEST_P(SaveFinish, OnlyACleanSaveCleansTheDocument)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.SetDirty();
    EXPECT_EQ(zFinishSave(&doc, GetParam().result, GetParam().errors), GetParam().done);
    EXPECT_EQ(doc.IsDirty(), !GetParam().done);
}

INSTANTIATE_TEST_SUITE_P(Results, SaveFinish,
                         ::testing::Values(FinishCase{0, 0, true}, FinishCase{3, 0, true},
                                           // Errors reported with a non-negative result still leave it dirty.
                                           FinishCase{0, 1, false}, FinishCase{-1, 0, false},
                                           FinishCase{-1, 2, false}));

TEST(OpenAndLoad, LoadsTheSampleAndLeavesEventsAllowed)
{
    const fs::path sample = docstest::CopySample("zd_open_load");
    zcDocument doc;
    doc.CreateDoc(L"");
    zcZedraFile file;
    file.AttachDoc(&doc);
    // A positive result means the document was opened and loaded; the damaged files in the next
    // test give a negative one.
    EXPECT_GT(zOpenAndLoad(&file, sample.wstring(), {}), 0);
    ASSERT_NE(doc.GetDictionary(), nullptr);
    EXPECT_GT(doc.GetDictionary()->GetLanguage(0)->GetNumEntries(), 0);
    EXPECT_EQ(file.GetNumLoadErrors(), 0);
    file.DetachDoc();
    fs::remove_all(sample.parent_path());
}

TEST(OpenAndLoad, ADamagedFileFailsWithAReason)
{
    const fs::path dir = fs::temp_directory_path() / "zd_open_damaged";
    // Clears what an earlier, interrupted run may have left, so that the files below are new.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path sample = docstest::CopySample("zd_open_damaged_src");
    // Cut the file short: the database header survives, its pages do not.
    {
        std::ifstream in(sample, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is opened below. Of 90 bytes the first 30 would be kept.
        std::ofstream(dir / "damaged.zddict", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    // Fails in another way than the shortened file: this one does not even start with a database
    // header.
    std::ofstream(dir / "text.zddict") << "not a dictionary at all";
    for (const char* name : {"damaged.zddict", "text.zddict"}) {
        zcDocument doc;
        doc.CreateDoc(L"");
        zcZedraFile file;
        file.AttachDoc(&doc);
        EXPECT_LT(zOpenAndLoad(&file, (dir / name).wstring(), {}), 0) << name;
        // The negative result alone is not enough; at least one load error has to be there to tell
        // the user why.
        EXPECT_GT(file.GetNumLoadErrors(), 0) << name;
        file.DetachDoc();
    }
    fs::remove_all(dir);
    fs::remove_all(sample.parent_path());
}

TEST(FixedAdditions, AddsTheLemmaSignSpecialOnce)
{
    const fs::path sample = docstest::CopySample("zd_fixed_additions");
    auto doc = docstest::LoadNative(sample);
    ASSERT_TRUE(doc);
    zAddFixedDocumentAdditions(doc.get());
    zcSpecialType* special = doc->FindSpecial(SPECIAL_LEX_LEMMASIGN, false);
    ASSERT_NE(special, nullptr);
    EXPECT_TRUE(special->IsSelected(ELEMID_ENTRY, ATTRID_ENTRY_LEMMASIGN));
    // Taken after the first call, so the second one is shown to add no further description to the
    // same special type.
    const size_t count = special->aDesc.size();
    zAddFixedDocumentAdditions(doc.get());
    EXPECT_EQ(doc->FindSpecial(SPECIAL_LEX_LEMMASIGN, false)->aDesc.size(), count);
    fs::remove_all(sample.parent_path());
}

// A structure whose section element lacks the script attributes gets them on open; the scripts
// typed into them are kept by the next save and read back, and opening again adds nothing.
// When another attribute already holds the usual ID, the scripts get a free one.
TEST(FixedAdditions, ASectionWithoutScriptAttributesGetsThemAndKeepsWhatIsTypedIntoThem)
{
    for (const bool idTaken : {false, true}) {
        SCOPED_TRACE(idTaken ? "ID 9000 taken" : "IDs free");
        zsSampleDoc sample(2, L"Sample", false);
        zcDocument* doc = sample.doc.get();
        zcElement* section = doc->GetDTD()->GetElementByID(ELEMID_SECTION);
        ASSERT_EQ(section->FindAttributeByName(L"SearchScript"), nullptr);
        if (idTaken) {
            // Puts an unrelated attribute on the ID the search script would normally get, which
            // forces the addition to choose another one.
            zcAttribute* other = AddElementAttribute(doc, section, L"Region", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                                                     kSearchScriptAttributeID, 0, false);
            ASSERT_NE(other, nullptr);
            // The sections exist already and carry their own attributes, so each has to be told of
            // the new one to stay in step with its element.
            for (int i = 0; i < sample.dict->GetNumLanguages(); ++i)
                sample.dict->GetLanguage(i)->AttributeAdded(other);
        }
        // Counted after "Region" was added, so the later "+ 2" stands for the two script
        // attributes alone in both runs.
        const unsigned before = section->GetNumAttributes();
        // Adding "Region" may have marked the document; clearing that here makes the dirty check
        // below speak for the additions only.
        doc->ClearDirty();

        zAddFixedDocumentAdditions(doc);
        const zcAttribute* search = section->FindAttributeByName(L"SearchScript");
        const zcAttribute* click = section->FindAttributeByName(L"ClickScript");
        ASSERT_TRUE(search && click);
        EXPECT_EQ(section->GetNumAttributes(), before + 2);
        if (!idTaken)
            EXPECT_EQ(search->GetID(), (moID)kSearchScriptAttributeID);
        if (!idTaken)
            EXPECT_EQ(click->GetID(), (moID)kClickScriptAttributeID);
        // Matters most in the taken case, where the exact IDs are not checked: the replacement
        // must not collide with the click script's ID.
        EXPECT_NE(search->GetID(), click->GetID());
        for (const zcAttribute* a : {search, click}) {
            EXPECT_EQ(a->GetDefaultType(), ATTRDEF_IMPLIED);
            EXPECT_EQ(a->GetType(), ATTR_LUASCRIPT);
        }
        EXPECT_FALSE(doc->IsDirty()) << "opening alone changes nothing the user has to save";
        // A second call finds both attributes by now and must leave the count as it is.
        zAddFixedDocumentAdditions(doc);
        EXPECT_EQ(section->GetNumAttributes(), before + 2);

        zcLanguage* first = sample.dict->GetLanguage(0);
        zcLanguage* second = sample.dict->GetLanguage(1);
        // Not only the element but also the sections made before it was extended must have the new
        // attributes, or there would be no place for the scripts set next.
        EXPECT_EQ(first->GetNumAttributes(), section->GetNumAttributes());
        EXPECT_TRUE(first->GetSearchScript().empty());
        // Different scripts go into different sections, so a mix-up of section or attribute would
        // show after reading back.
        first->SetSearchScript(L"function main() return 'search' end");
        second->SetClickScript(L"function main() return 'click' end");

        zsTempFolder tmp(idTaken ? "scripts-taken" : "scripts-free");
        const std::wstring path = tmp / L"scripts.zddict";
        {
            zcZedraFile out;
            // The driver only borrows the document, which belongs to the sample; it is taken away
            // again before the driver goes out of scope.
            out.SetDoc(doc);
            ASSERT_GE(out.SaveAs(path), 0);
            out.SetDoc(nullptr);
        }
        std::unique_ptr<zcDocument> reread = zLoadNativeFile(path);
        ASSERT_TRUE(reread);
        zcElement* readSection = reread->GetDTD()->GetElementByID(ELEMID_SECTION);
        ASSERT_NE(readSection->FindAttributeByName(L"SearchScript"), nullptr);
        // The ID has to survive the save as well, including the free one chosen when the usual ID
        // was taken.
        EXPECT_EQ(readSection->FindAttributeByName(L"SearchScript")->GetID(), search->GetID());
        EXPECT_EQ(reread->GetDictionary()->GetLanguage(0)->GetSearchScript(), L"function main() return 'search' end");
        EXPECT_EQ(reread->GetDictionary()->GetLanguage(1)->GetClickScript(), L"function main() return 'click' end");
        const unsigned readCount = readSection->GetNumAttributes();
        zAddFixedDocumentAdditions(reread.get());
        EXPECT_EQ(readSection->GetNumAttributes(), readCount);
    }
}

// A file whose list has two label sets of one name opens with them told apart and the label-set
// warning; the reader leaves them alone; once repaired nothing is reported again.
TEST(RepairAfterOpen, LabelSetsOfOneNameAreRenamedWithTheWarning)
{
    zsTempFolder tmp("labelsets-open");
    const std::wstring path = tmp / L"labels.zddict";
    {
        zsSampleDoc sample(1);
        auto* list = new zcAttrList(L"Register");
        list->SetID(sample.doc->GetDTD()->AssignListID());
        list->AddListItem(sample.doc->GetDTD()->AssignListID(), L"formal", true);
        sample.doc->GetDTD()->AddAttrListLoad(list);
        // Both sets get the same name but a different label, so it can be told later which of them
        // was renamed.
        for (const wchar_t* label : {L"soutenu", L"formel"}) {
            auto* set = new zcLabelSet;
            set->SetName(L"French");
            set->AddLabel((unsigned)list->GetItemID(0), label);
            list->AddLabelSetLoad(set);
        }
        zcZedraFile out;
        out.SetDoc(sample.doc.get());
        ASSERT_GE(out.SaveAs(path), 0);
        out.SetDoc(nullptr);
    }
    const std::wstring warning = L"Warning: LabelSet inconsistencies automatically repaired.";
    // Returns the names in the order of the sets; a list that is not found gives an empty result,
    // which matches neither expected value.
    auto names = [](zcDocument* doc) {
        zcAttrList* list = doc->GetDTD()->FindListByName(L"Register");
        std::vector<std::wstring> out;
        for (unsigned i = 0; list && i < list->GetNumLabelSets(); ++i)
            out.push_back(list->GetLabelSet(i)->GetName());
        return out;
    };
    const std::vector<std::wstring> twice = {L"French", L"French"};

    std::unique_ptr<zcDocument> reader = zLoadNativeFile(path);
    ASSERT_TRUE(reader);
    // Loading by itself must not repair anything, otherwise the two calls below would have nothing
    // to tell apart.
    ASSERT_EQ(names(reader.get()), twice);
    for (const std::wstring& line : zRepairAfterOpen(reader.get(), false))
        EXPECT_NE(line, warning);
    EXPECT_EQ(names(reader.get()), twice);

    // Loaded afresh from the same file, so the editor's repair starts from the duplicate names,
    // whatever the reader's call did in memory.
    std::unique_ptr<zcDocument> editor = zLoadNativeFile(path);
    ASSERT_TRUE(editor);
    const std::vector<std::wstring> warnings = zRepairAfterOpen(editor.get(), true);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), warning), warnings.end());
    // The first set keeps its name and the later one gets a number.
    EXPECT_EQ(names(editor.get()), (std::vector<std::wstring>{L"French", L"French 2"}));
    // The second set still holds its own label, so the sets were neither merged nor swapped by the
    // renaming.
    EXPECT_EQ(std::wstring(editor->GetDTD()->FindListByName(L"Register")->GetLabelSet(1)->GetLabelByIndex(0)), L"formel");
    // Compared with an empty list, so after one repair no warning of any kind may come back.
    EXPECT_TRUE(zRepairAfterOpen(editor.get(), true).empty());
}

TEST(FixedAdditions, ASaveOfAnotherChangeLeavesTheLemmaSignOutOfTheFile)
{
    // The sample has no lemma-sign special type: opening supplies one, and saving an edited entry
    // must write that entry alone, not the supplied type into the file's structure.
    const fs::path sample = docstest::CopySample("zd_fixed_additions_save");
    // Kept outside the lambda because the pointer it returns points into this document. Each
    // further call replaces the document and makes earlier pointers invalid.
    std::unique_ptr<zcDocument> reread;
    auto lemmaSignInFile = [&]() -> const zcSpecialType* {
        reread = docstest::LoadNative(sample);
        return reread ? reread->FindSpecial(SPECIAL_LEX_LEMMASIGN, false) : nullptr;
    };
    ASSERT_EQ(lemmaSignInFile(), nullptr);
    zcDocument doc;
    doc.CreateDoc(L"");
    // Attaches a new driver to the same document each time. The document outlives both blocks, so
    // what the shell adds in the first is still there in the second.
    auto open = [&](zcZedraFile& file) {
        file.AttachDoc(&doc);
        return file.OpenDatasource(sample.wstring()) > 0;
    };
    std::vector<zcEntry*> none;
    {
        zcZedraFile file;
        ASSERT_TRUE(open(file));
        int progress = 0;
        std::wstring status;
        // Loading goes in steps: a positive result means there is more to come, so the body stays
        // empty.
        while (file.LoadDictionary(progress, status) > 0) {
        }
        zAddFixedDocumentAdditions(&doc);
        ASSERT_NE(doc.FindSpecial(SPECIAL_LEX_LEMMASIGN, false), nullptr);
        zcEntry* edited = doc.GetSection(0u)->GetEntry(0);
        ASSERT_NE(edited, nullptr);
        edited->SetChanged(true, false);
        // The list passed in is empty, yet one row is expected, so the driver finds the marked
        // entry by itself.
        ASSERT_EQ(file.Save(none), 0);
        EXPECT_EQ(file.GetLastSaveRowCount(), 1) << "only the edited entry's row is written";
        file.DetachDoc();
    }
    EXPECT_EQ(lemmaSignInFile(), nullptr);

    // Once the user changes the type it is the user's, and the next save writes it.
    {
        zcZedraFile file;
        ASSERT_TRUE(open(file));
        // The file was just shown to lack this type, so what is found here is the one supplied in
        // memory by the first block.
        zcSpecialType* lemma = doc.FindSpecial(SPECIAL_LEX_LEMMASIGN, false);
        zcAttribute* sign = doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
        // Taking the selection away and putting it back ends in the same state. It is the act of
        // changing that makes the type the user's, not a difference in content.
        lemma->Unselect(sign);
        lemma->Select(sign);
        ASSERT_EQ(file.Save(none), 0);
        file.DetachDoc();
    }
    const zcSpecialType* saved = lemmaSignInFile();
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->IsSelected(ELEMID_ENTRY, ATTRID_ENTRY_LEMMASIGN));
    fs::remove_all(sample.parent_path());
}

TEST(FixedAdditions, TermTypesTheTermbaseRepairSuppliesStayOutOfTheFile)
{
    // A termbase file without the term special types: opening supplies them, and a save with
    // nothing else changed must write nothing.
    const fs::path file = docstest::CopySample("zd_term_repair_save");
    {
        auto doc = docstest::LoadNative(file);
        ASSERT_TRUE(doc);
        zcDTD* dtd = doc->GetDTD();
        zcElement* te = dtd->GetElementByID(ELEMID_TE);
        // The termbase element gets a "Term" attribute but no special type pointing to it, which
        // is the state the repair looks for.
        auto* term = new zcAttribute(te);
        term->SetID(dtd->AssignTypeID());
        term->SetName(L"Term");
        te->AddAttribute(term);
        zcZedraFile out;
        out.SetDoc(doc.get());
        ASSERT_GE(out.SaveAs(file.wstring()), 0);
        out.SetDoc(nullptr);
    }
    // Loads the file anew for each question, so the answer is about the disk and not about the
    // document being edited.
    auto specialsInFile = [&](zeSpecialType type) {
        auto reread = docstest::LoadNative(file);
        return reread && reread->FindSpecial(type, false) != nullptr;
    };
    ASSERT_FALSE(specialsInFile(SPECIAL_TERM_TERM));
    zcDocument doc;
    doc.CreateDoc(L"");
    std::vector<zcEntry*> none;
    {
        zcZedraFile io;
        io.AttachDoc(&doc);
        ASSERT_GT(io.OpenDatasource(file.wstring()), 0);
        int progress = 0;
        std::wstring status;
        // Unlike the loop in the previous test, one call has to finish the loading here; 0 means
        // nothing is left.
        ASSERT_EQ(io.LoadDictionary(progress, status), 0);
        // Two special types are supplied, the term's and the language's; each is looked for in the
        // file after the save.
        ASSERT_EQ(zRepairTermbaseSpecials(&doc).size(), 2u);
        ASSERT_EQ(io.Save(none), 0);
        EXPECT_EQ(io.GetLastSaveRowCount(), 0) << "nothing the user changed";
        io.DetachDoc();
    }
    EXPECT_FALSE(specialsInFile(SPECIAL_TERM_LANGUAGE));
    EXPECT_FALSE(specialsInFile(SPECIAL_TERM_TERM));

    // Once the user changes the term type it is the user's, and the next save writes it.
    {
        zcZedraFile io;
        io.AttachDoc(&doc);
        ASSERT_GT(io.OpenDatasource(file.wstring()), 0);
        zcAttribute* term = doc.GetDTD()->GetElementByID(ELEMID_TE)->FindAttributeByName(L"Term");
        zcSpecialType* type = doc.FindSpecial(SPECIAL_TERM_TERM, false);
        // As with the lemma sign, the selection ends as it began; only the fact that it was
        // touched counts.
        type->Unselect(term);
        type->Select(term);
        ASSERT_EQ(io.Save(none), 0);
        io.DetachDoc();
    }
    EXPECT_TRUE(specialsInFile(SPECIAL_TERM_TERM));
    // The language type was not touched, so it stays out of the file even though the term type
    // next to it is now written.
    EXPECT_FALSE(specialsInFile(SPECIAL_TERM_LANGUAGE));
    fs::remove_all(file.parent_path());
}

// One logon situation: whether the document has user management, the credentials given on opening,
// how the dialog behaves, and whether opening must succeed.
struct AuthCase
{
    bool managed;
    const wchar_t* user;
    const wchar_t* password;
    bool unattended;
    int dialogAnswers;   // how many times the dialog gives the right password before cancel (-1: never right)
    bool allowWithoutLogon;
    bool ok;
};

class Authentication : public ::testing::TestWithParam<AuthCase>
{
};

TEST_P(Authentication, Decided)
{
    const AuthCase& c = GetParam();
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    zcUserManager* users = doc.GetUserManager();
    ASSERT_NE(users, nullptr);
    if (c.managed) {
        users->SetHashIterations(1000);
        ASSERT_NE(users->AddUser(L"anna", L"right", L"", L""), nullptr);
        users->SetEnabled(true);
        users->SetAllowOpenWithoutLogon(c.allowWithoutLogon);
    }
    int calls = 0;
    // Plays the logon dialog; returning false means the user cancelled. With -1 it offers a wrong
    // password on calls 1 and 2 and cancels on call 3, so a caller that asks again after each
    // failure still comes to an end.
    auto ask = [&](std::wstring& name, std::wstring& password) {
        ++calls;
        if (c.dialogAnswers < 0)
            return calls < 3 ? (password = L"wrong", true) : false;
        if (c.dialogAnswers == 0)
            return false;
        name = L"anna";
        password = L"right";
        return true;
    };
    std::wstring loggedOn;
    EXPECT_EQ(zAuthenticateDocument(&doc, c.user, c.password, L"anna", c.unattended, ask, loggedOn), c.ok);
    // An unattended run has nobody to answer. Some of these cases script a dialog that would
    // succeed, so a wrong call would show both here and in the result.
    if (c.unattended) {
        EXPECT_EQ(calls, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Authentication,
    ::testing::Values(AuthCase{false, L"", L"", true, 0, false, true},
                      AuthCase{true, L"anna", L"right", true, 0, false, true},
                      // Unattended, only the given credentials count: no fallback user, no dialog.
                      AuthCase{true, L"anna", L"wrong", true, 1, true, false},
                      AuthCase{true, L"", L"", true, 1, true, false},
                      AuthCase{true, L"", L"", false, 1, false, true},
                      AuthCase{true, L"", L"", false, 0, false, false},
                      AuthCase{true, L"", L"", false, 0, true, true},
                      AuthCase{true, L"", L"", false, -1, false, false}));

}  // namespace

namespace {

TEST(LegacyDirections, OnlyInheritingElementsWithAllAttributesRightToLeft)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    zcDTD* dtd = doc.GetDTD();
    zcElement* entry = dtd->GetElementByID(ELEMID_ENTRY);
    zcElement* dict = dtd->GetElementByID(ELEMID_DICTIONARY);
    // The second element needs more than one attribute, or flagging a single one below would
    // amount to flagging all.
    ASSERT_TRUE(entry && dict && entry->GetNumAttributes() > 0 && dict->GetNumAttributes() > 1);
    // Every attribute of the entry element is marked right to left, so the direction can move up
    // to the element itself. The dictionary element gets the mark on its first attribute only and
    // has to stay as it is.
    for (unsigned a = 0; a < entry->GetNumAttributes(); ++a)
        entry->GetAttribute(a)->SetFlags(entry->GetAttribute(a)->GetFlags() | ATTRFLAG_RTL);
    dict->GetAttribute(0)->SetFlags(dict->GetAttribute(0)->GetFlags() | ATTRFLAG_RTL);
    const auto changed = zRepairLegacyDirections(&doc);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], entry->GetName());
    EXPECT_TRUE(entry->GetFlags() & ELEMENTFLAG_DIRECTION_RTL);
    EXPECT_FALSE(dict->GetFlags() & ELEMENTFLAG_DIRECTION_RTL);
    // Once the element carries the direction there is nothing left to change, so repeating the
    // repair reports no names.
    EXPECT_TRUE(zRepairLegacyDirections(&doc).empty());
}

TEST(MissingFonts, ListsEachMissingFontOnceWithTheStylesUsingIt)
{
    const fs::path sample = docstest::CopySample("zd_missing_fonts");
    auto doc = docstest::LoadNative(sample);
    ASSERT_TRUE(doc);
    zcStyles* set = doc->GetStyleSet(0);
    ASSERT_TRUE(set && set->GetNumStyles() >= 2);
    // Two styles share the missing font: the report must name it once at the top and list two
    // uses.
    set->GetStyle(0)->SetFont(L"No Such Family");
    set->GetStyle(1)->SetFont(L"No Such Family");
    // Stands in for the system's font list, so the outcome does not depend on what the machine has
    // installed.
    auto installed = [](const std::wstring& f) { return f != L"No Such Family"; };
    const std::wstring report = zMissingFontsReport(doc.get(), installed);
    EXPECT_EQ(report.find(L"The following fonts used in the document are not present:\n\nNo Such Family\n\n"), 0u);
    size_t uses = 0;
    // Counts the lines of use. The font's own line lacks ", Styleset:" and is not counted;
    // starting again at + 1 keeps the search from finding the same place twice.
    for (size_t at = report.find(L"No Such Family, Styleset:"); at != std::wstring::npos;
         at = report.find(L"No Such Family, Styleset:", at + 1))
        ++uses;
    EXPECT_EQ(uses, 2u);
    EXPECT_TRUE(zMissingFontsReport(doc.get(), [](const std::wstring&) { return true; }).empty());
    fs::remove_all(sample.parent_path());
}

}  // namespace

// ---- leftovers of saves killed midway ----------------------------------------------------------

namespace {

/// Kills its own process as soon as the save starts writing (the temporary file then exists).
class CDieOnStart : public zcProgress
{
public:
    // SIGKILL cannot be caught, so no destructor or cleanup code runs and the temporary file stays
    // behind.
    void Init(const std::wstring&, const std::wstring&, int, int) override { ::raise(SIGKILL); }
    bool Update(int, const std::wstring&) override { return true; }
};

/// The id of a process that has ended.
long EndedPid()
{
    const pid_t pid = fork();
    // _exit skips the exit handlers and stream buffers the child inherited, which would otherwise
    // run or be written a second time.
    if (pid == 0)
        _exit(0);
    int status = 0;
    // Waiting also reaps the child. Until then its id would still belong to a zombie process and
    // would not count as ended.
    waitpid(pid, &status, 0);
    return pid;
}

void WriteFile(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(SaveLeftovers, TheFileOfASaveAsKilledMidwayIsRemovedAndTheTargetKept)
{
    const fs::path sample = docstest::CopySample("zd_leftovers_killed");
    const fs::path folder = sample.parent_path();
    const fs::path target = folder / "copy.zddict";
    // The target exists before the save, so the test can show that neither the killed save nor the
    // cleanup harms it.
    fs::copy_file(sample, target);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must not leave this block, or it would run the rest of the test as a second
    // process. It ends by the signal or by _exit.
    if (child == 0) {
        auto doc = docstest::LoadNative(sample);
        zcZedraFile file;
        file.SetDoc(doc.get());
        CDieOnStart die;
        file.SaveAs(target.wstring(), &die);
        _exit(3);  // not reached: the save must have been killed
    }
    int status = 0;
    waitpid(child, &status, 0);
    // True only if a signal ended the child; reaching _exit(3) would be a normal exit and fail
    // here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child's save was not killed midway";
    // The child's temporary file, whatever its save counter (inherited from this process, which
    // may have saved before).
    std::string leftover;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string of;
        long pid = 0;
        // Matches the target's name and the child's id, so a temporary file of another process or
        // target is not taken for it.
        if (zParseZedraFileTempName(e.path().filename().string(), of, pid) && of == "copy.zddict" && pid == child)
            leftover = e.path().string();
    }
    ASSERT_FALSE(leftover.empty()) << "the killed save left no temporary file to test with";

    // Leftovers of another target stay when only this target's are asked for.
    EXPECT_TRUE(zRemoveSaveLeftovers(folder.wstring(), L"sample.zddict").empty());
    EXPECT_TRUE(fs::exists(leftover));

    const auto removed = zRemoveSaveLeftovers(folder.wstring(), L"copy.zddict");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], zFromUTF8(leftover));
    EXPECT_FALSE(fs::exists(leftover));
    // Compares the whole folder, so any further file the killed save had made would show up too.
    EXPECT_EQ(Names(folder), (std::set<std::string>{"copy.zddict", "sample.zddict"}));
    EXPECT_NE(docstest::LoadNative(target), nullptr) << "the target was damaged";
    fs::remove_all(folder);
}

TEST(SaveLeftovers, OnlyFilesProvablyOursGo)
{
    const fs::path folder = docstest::FreshFolder("zd_leftovers_kinds");
    const std::string ended = std::to_string(EndedPid());
    const std::string self = std::to_string(::getpid());
    // A native file's first bytes: the database header with the native application id.
    std::string native(100, '\0');
    // Fifteen characters and the closing zero byte make up the 16 bytes every SQLite 3 database
    // starts with.
    std::memcpy(&native[0], "SQLite format 3", 16);
    // Offset 68 is where the SQLite header keeps the application id, four bytes long.
    native[68] = 0x5A, native[69] = 0x44, native[70] = 0x44, native[71] = 0x43;
    std::string otherDatabase = native;
    // Still a valid database header, but one byte of the application id differs, so it must count
    // as foreign.
    otherDatabase[71] = 0x00;
    const std::string journal("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);

    struct Case
    {
        std::string name;
        std::string content;
        bool removed;
    };
    // A file may go only if its name, the state of its process and its content all fit; the kept
    // rows fail on at least one of these. The id and the counter must be plain decimals: counter
    // 12 is accepted, while 01, an id with a leading 0 or one with a letter in front is not. An
    // empty file passes, as nothing had been written yet.
    const std::vector<Case> cases = {
        {"a.zddict.tmp-" + ended + "-0", native, true},
        {"b.zddict.tmp-" + ended + "-12", "", true},                      // killed before writing
        {"c.zddict.tmp-" + ended + "-0-journal", journal, true},
        {"d.zddict.tmp-" + self + "-0", native, false},                   // this process may be saving
        {"e.zddict.tmp-1-0", native, false},                              // a running process
        {"f.zddict.tmp-" + ended + "-0", "some text", false},             // not our kind of content
        {"g.zddict.tmp-" + ended + "-0", otherDatabase, false},           // another program's database
        {"h.zddict.tmp-" + ended + "-0-journal", native, false},          // not a journal
        {"i.zddict.tmp-" + ended, native, false},                         // not our naming
        {"j.zddict.tmp-x" + ended + "-0", native, false},
        {"k.zddict.tmp-0" + ended + "-0", native, false},
        {"l.zddict.tmp-" + ended + "-01", native, false},
        {"m.zddict.TMP-" + ended + "-0", native, false},
        {".tmp-" + ended + "-0", native, false},                          // no target name
        {"n.zddict", native, false},
    };
    for (const Case& c : cases)
        WriteFile(folder / c.name, c.content);
    // The names of this folder and of the link below fit completely and carry an ended id, so only
    // their kind can save them.
    fs::create_directory(folder / ("o.zddict.tmp-" + ended + "-0"));  // a folder, not a file
    // The link leads to a file with native content; a check that followed it would find everything
    // in order and remove the link.
    fs::create_symlink(folder / "n.zddict", folder / ("p.zddict.tmp-" + ended + "-0"));

    // Without a target name the whole folder is searched, whereas the previous test limited the
    // search to one target.
    const auto removed = zRemoveSaveLeftovers(folder.wstring());
    std::set<std::string> gone;
    for (const std::wstring& p : removed)
        gone.insert(fs::path(p).filename().string());
    // The returned list and the disk are checked separately, so a file reported but not deleted,
    // or deleted but not reported, is noticed.
    for (const Case& c : cases)
        EXPECT_EQ(gone.count(c.name) == 1, c.removed) << c.name;
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(folder / ("o.zddict.tmp-" + ended + "-0")));
    EXPECT_TRUE(fs::is_symlink(folder / ("p.zddict.tmp-" + ended + "-0")));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(zRemoveSaveLeftovers((folder / "missing").wstring()).empty());
    fs::remove_all(folder);
}
