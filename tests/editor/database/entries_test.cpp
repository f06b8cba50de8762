// Entry trees from a database written by Save As, on SQLite and on the run's PostgreSQL test
// server: one entry with the entries related to it by references, the batched load of all
// entries on worker threads with its progress and Cancel, and tree rows applied without a
// database (table cases and random rows).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <regex>

#include <unistd.h>

#include "editor/database/dbanalysis.h"
#include "editor/database/odbc.h"
#include "editor/database/treerows.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/runtime/progress.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/Shared/database/dbtestenv.h"

namespace {

// Picks the system one run of EntriesTest works on. SQLite uses a file in the test's own temporary
// folder, PostgreSQL a server that other tests use too, so only the latter needs a table prefix of
// its own per test.
enum class Backend { SQLite, PostgreSQL };

// Loads the sample dictionary from a private copy in `folder` and hands the document to the
// caller, or null when opening or loading fails. The copy does not overwrite, so a second call
// with the same folder throws; each call needs a folder of its own.
std::unique_ptr<zcDocument> LoadSample(const std::filesystem::path& folder)
{
    auto doc = std::make_unique<zcDocument>();
    const std::filesystem::path copy = folder / "sample.zddict";
    std::filesystem::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy);
    zcZedraFile io;
    io.AttachDoc(doc.get());
    if (io.OpenDatasource(zFromUTF8(copy.string())) < 0)
        return nullptr;
    int progress = 0, rc;
    std::wstring status;
    // LoadDictionary does its work in steps: a positive result asks for another call, 0 means
    // done, a negative one means failure. The loop therefore needs no body.
    while ((rc = io.LoadDictionary(progress, status)) > 0) {
    }
    io.DetachDoc();
    return rc < 0 ? nullptr : std::move(doc);
}

// Lists the entries section by section in document order, or nothing when there is no dictionary.
// The pointers still belong to the document, and the list is a snapshot: entries added later are
// not in it.
std::vector<zcEntry*> AllEntries(zcDocument* doc)
{
    std::vector<zcEntry*> out;
    zcDictionary* dict = doc->GetDictionary();
    for (int s = 0; dict && s < dict->GetNumSections(); ++s)
        for (int e = 0; e < dict->GetLanguage(s)->GetNumEntries(); ++e)
            out.push_back(dict->GetLanguage(s)->GetEntry(e));
    return out;
}

// Null both when no node has this ID and when the node that has it is not an entry.
zcEntry* EntryByID(zcDocument* doc, uint32_t id) { return dynamic_cast<zcEntry*>(doc->FindNodeByID(id)); }

/// The entry's XML; an attribute value 0 is the same as none (the tree table stores neither).
std::string Xml(zcNode* node)
{
    // The pattern includes the opening quote, so only a value that is exactly 0 is emptied; ="10"
    // stays as it is. Both sides of a comparison must go through this function, or a 0 on one side
    // differs from an empty value on the other.
    static const std::regex zero("=\"0\"");
    return std::regex_replace(zToUTF8(node->GenerateXML(true, true, true)), zero, "=\"\"");
}

/// References in the first section: entry 0 refers to entry 1 and to a sense of it, entry 2
/// refers to entry 0, entry 4 to entry 5; entry 3 gets homonym number 2.
void AddReferences(zcDocument* doc)
{
    zcLanguage* lang = doc->GetDictionary()->GetLanguage(0);
    // Indexes 0 to 5 of the first section are used below, hence six entries at least.
    ASSERT_GE(lang->GetNumEntries(), 6);
    // Appends a new references element to the entry at index `from` and returns it to be filled.
    // The document allocates the element, and it becomes the last child of that entry.
    auto refs = [&](int from) {
        auto* r = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
        lang->GetEntry(from)->AddChildLast(r);
        return r;
    };
    zcEntry* target = lang->GetEntry(1);
    std::vector<zcNode*> senses;
    target->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    // The sense reference below needs a target, so entry 1 gets a sense if the sample gives it
    // none.
    if (senses.empty()) {
        zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
        target->AddChildLast(sense);
        senses.push_back(sense);
    }
    zcReferences* a = refs(0);
    a->AddRefEntry(target->GetID(), 0);
    // The sense is filed under the entry reference added just before, with the target entry's ID
    // as key. A reference to an entry and one to its sense thus sit in the same element.
    a->AddRefSense(target->GetID(), senses[0]->GetID(), 0);
    refs(2)->AddRefEntry(lang->GetEntry(0)->GetID(), 0);
    refs(4)->AddRefEntry(lang->GetEntry(5)->GetID(), 0);
    lang->GetEntry(3)->SetHomNum(2);
}

/// A progress display that answers Cancel at its `cancelAt`th update (0: never).
struct RecordingProgress : zcProgress
{
    // The driver gets only the function Make and creates the display itself, so a test has no
    // object to ask. Settings and results are static for that reason and outlive a test: whoever
    // counts updates must set s_nUpdates and s_nCancelAt before the load.
    static inline int s_nCancelAt = 0;
    static inline int s_nUpdates = 0;
    static inline int s_nMax = 0;
    static inline std::wstring s_sLastText;
    void Init(const std::wstring&, const std::wstring& text, int max, int) override
    {
        s_nMax = max;
        s_sLastText = text;
    }
    bool Update(int, const std::wstring& text) override
    {
        s_sLastText = text;
        // False means Cancel. The count is raised before it is compared, so it is at least 1 here
        // and a s_nCancelAt of 0 never matches. With 1 the first update cancels, and later ones
        // answer true again.
        return ++s_nUpdates != s_nCancelAt;
    }
    bool ShouldUpdate() override { return true; }
    static zcProgress* Make() { return new RecordingProgress; }
};

// Runs each test against both systems. m_pOriginal is the expected content: a test changes it
// first, then SaveAndOpen writes it to a database and opens that database as m_Opened through
// m_Odbc. Entries of m_Opened start as shells, the test loads some of them, and ExpectConsistent
// compares them with m_pOriginal by ID. Changes to m_pOriginal after SaveAndOpen would not reach
// the database and would make the comparison fail.
class EntriesTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        // The batch test looks for English words in the progress text, so the English catalogue
        // must be loaded before any load runs.
        ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                               false, true));
        if (GetParam() == Backend::SQLite) {
            m_sDsn = zFromUTF8((m_Dir.path / "dict.sqlite").string());
        } else {
            std::string whyNot;
            std::map<std::string, std::string> env;
            // A missing server skips the test instead of failing it. The test body does not run
            // then, but TearDown still does, with m_pOriginal null.
            if (!zdtest::PgServer(env, whyNot))
                GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
            m_sDsn = L"zdpg";
            // The process ID keeps runs at the same time apart on one server, the counter keeps
            // tests of one process apart. Process 4711 gets e4711_0_, then e4711_1_. The leading
            // letter is needed because a prefix must not begin with a digit.
            m_sPrefix = L"e" + std::to_wstring(getpid()) + L"_" + std::to_wstring(s_nCounter++) + L"_";
        }
        m_pOriginal = LoadSample(m_Dir.path);
        ASSERT_TRUE(m_pOriginal);
        // The references must be in the document before it is saved, since the tests look for them
        // in the database afterwards.
        AddReferences(m_pOriginal.get());
    }
    // The progress factory is a setting outside the fixture, so it would stay in force for the
    // next test if it were not reset here.
    void TearDown() override { zSetODBCLoadProgress(nullptr); }

    // Joins both parts in the form the driver splits again at the bar, such as zdpg|e4711_0_.
    std::wstring Datasource() const { return m_sDsn + L"|" + m_sPrefix; }

    /// Adds entries with a sense each to the first section until the document holds `total`.
    void GrowTo(size_t total)
    {
        zcLanguage* lang = m_pOriginal->GetDictionary()->GetLanguage(0);
        // `total` counts the entries of all sections, though new ones go to the first section
        // only. A total at or below the present size adds nothing. The running number makes each
        // lemma distinct, as in zz37, and tests find the grown entries again by the zz in front.
        for (size_t n = AllEntries(m_pOriginal.get()).size(); n < total; ++n) {
            auto* entry = static_cast<zcEntry*>(m_pOriginal->AllocateElementByID(ELEMID_ENTRY));
            entry->SetLemmaSign((L"zz" + std::to_wstring(n)).c_str());
            entry->AddChildLast(m_pOriginal->AllocateElementByID(ELEMID_SENSE));
            lang->AddChildLast(entry);
        }
    }

    void SaveAndOpen()
    {
        {
            // The writer lives in its own block, so it is destroyed before m_Odbc opens the same
            // database.
            zcODBC writer;
            writer.SetDoc(m_pOriginal.get());
            // The first account hashes its password at the least strength the core accepts: the
            // default strength costs seconds per hash under the sanitizers.
            m_pOriginal->GetUserManager()->SetHashIterations(1000);
            ASSERT_EQ(writer.SaveAs(Datasource()), 1);
        }
        m_Odbc.AttachDoc(&m_Opened);
        m_Odbc.SetAuthCredentials(L"Admin", L"Vortu");
        ASSERT_GT(m_Odbc.OpenDatasource(Datasource()), 0);
        int progress = 0, rc;
        std::wstring status;
        // This loads the dictionary without the contents of its entries. Afterwards every entry
        // exists under its ID but has no children until LoadEntry, LoadEntries or LoadAll fetches
        // them.
        while ((rc = m_Odbc.LoadDictionary(progress, status)) > 0) {
        }
        ASSERT_EQ(rc, 0);
    }

    /// Every loaded entry equals its original; every other one is still an empty shell.
    void ExpectConsistent(size_t* loadedCount = nullptr)
    {
        size_t loaded = 0;
        // The loop goes over the opened document, so each of its entries must have an original
        // with the same ID. How many entries were loaded is left to the caller, who gets the
        // number through loadedCount.
        for (zcEntry* entry : AllEntries(&m_Opened)) {
            zcEntry* original = EntryByID(m_pOriginal.get(), entry->GetID());
            ASSERT_NE(original, nullptr);
            if (m_Odbc.IsNodeLoaded(entry->GetID())) {
                ++loaded;
                EXPECT_EQ(Xml(entry), Xml(original));
            } else {
                // A shell must have no children at all. An entry that received some of its rows
                // without being marked as loaded fails here, which is how the tests notice a load
                // that stopped halfway.
                EXPECT_EQ(entry->GetNumChildren(), 0) << zToUTF8(entry->GetLemmaSign());
            }
        }
        if (loadedCount)
            *loadedCount = loaded;
    }

    // Changes the database from a separate client, behind the driver's back. On SQLite the
    // statement is put between double quotes on a shell command line, so it must not contain
    // double quotes, dollar signs or backticks. On PostgreSQL the closing semicolon is added here.
    void RunSql(const std::string& sql)
    {
        if (GetParam() == Backend::PostgreSQL) {
            bool ok = false;
            zdtest::Psql("postgres", sql + ";", &ok);
            ASSERT_TRUE(ok);
            return;
        }
        const std::string command = "sqlite3 -batch " + (m_Dir.path / "dict.sqlite").string() + " \"" + sql + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // The tests call this as their last step, so that the driver lets go of the document while
    // both still exist.
    void TearDownDoc() { m_Odbc.DetachDoc(); }

    // Static because every test gets a new fixture object: an ordinary member would start at 0
    // each time and give all tests of the process the same tables.
    static inline int s_nCounter = 0;
    // Members are destroyed in reverse order of declaration. The driver goes first, then the
    // documents, and the folder with the SQLite file last, so the order of these fields matters.
    zdtest::TempDir m_Dir;
    std::wstring m_sDsn;
    std::wstring m_sPrefix = L"zd_";
    std::unique_ptr<zcDocument> m_pOriginal;
    zcDocument m_Opened;
    zcODBC m_Odbc;
};

TEST_P(EntriesTest, OneEntryComesWithTheEntriesItRefersToAndThoseReferringToIt)
{
    SaveAndOpen();
    zcLanguage* lang = m_Opened.GetDictionary()->GetLanguage(0);
    zcEntry* entry = lang->GetEntry(0);
    // AddReferences made entry 0 refer to entry 1 and entry 2 refer to entry 0, which covers both
    // directions. Entry 4 refers only to entry 5, so it must not come along.
    const uint32_t target = lang->GetEntry(1)->GetID(), referrer = lang->GetEntry(2)->GetID();
    const uint32_t unrelated = lang->GetEntry(4)->GetID();
    // Starts as true, so that the check for false below proves the call writes the flag.
    bool invalidated = true;
    ASSERT_TRUE(m_Odbc.LoadEntry(entry, invalidated));
    EXPECT_FALSE(invalidated);
    for (uint32_t id : {entry->GetID(), target, referrer}) {
        EXPECT_TRUE(m_Odbc.HasLoadedEntry(id)) << id;
        EXPECT_EQ(Xml(EntryByID(&m_Opened, id)), Xml(EntryByID(m_pOriginal.get(), id)));
    }
    EXPECT_FALSE(m_Odbc.IsNodeLoaded(unrelated));
    EXPECT_EQ(EntryByID(&m_Opened, unrelated)->GetNumChildren(), 0);
    // The reference and its sense resolve in the opened document.
    std::vector<zcNode*> refs;
    entry->FindDescendantsOfElementType(ELEMID_REFERENCES, refs);
    ASSERT_EQ(refs.size(), 1u);
    auto* r = static_cast<zcReferences*>(refs[0]);
    ASSERT_EQ(r->GetNumRefEntries(), 1);
    // Compares pointers, not IDs: the reference must lead to the entry object in the opened
    // document itself.
    EXPECT_EQ(r->GetRefEntry(0), EntryByID(&m_Opened, target));
    EXPECT_NE(r->GetRefSense(target, 0), nullptr);
    // Opened again (the plain driver reads it again): nothing changes.
    ASSERT_TRUE(m_Odbc.LoadEntry(entry, invalidated));
    ExpectConsistent();
    // An entry with a homonym number loads with it; an entry created here needs no statement.
    zcEntry* homonym = lang->GetEntry(3);
    ASSERT_TRUE(m_Odbc.LoadEntry(homonym, invalidated));
    EXPECT_EQ(homonym->GetAttributeIByID(ATTRID_ENTRY_HOMNUM), 2);
    ExpectConsistent();
    TearDownDoc();
}

TEST_P(EntriesTest, EntriesWithNoneTenAndFiveHundredReferrersComeWithThemAll)
{
    // The table below uses the grown entries 0 to 519: three targets at the front, then referrers
    // 10 to 19 and 20 to 519. The ranges do not overlap, so each target brings exactly its own
    // referrers. 530 leaves a few entries without any reference.
    GrowTo(AllEntries(m_pOriginal.get()).size() + 530);
    zcLanguage* lang = m_pOriginal->GetDictionary()->GetLanguage(0);
    std::vector<zcEntry*> grown;
    for (int e = 0; e < lang->GetNumEntries(); ++e)
        if (std::wstring(lang->GetEntry(e)->GetLemmaSign()).rfind(L"zz", 0) == 0)
            grown.push_back(lang->GetEntry(e));
    ASSERT_GE(grown.size(), 520u);
    const struct
    {
        size_t target, first, count;
    } cases[] = {{0, 0, 0}, {1, 10, 10}, {2, 20, 500}};
    for (const auto& c : cases)
        for (size_t i = c.first; i < c.first + c.count; ++i) {
            auto* refs = static_cast<zcReferences*>(m_pOriginal->AllocateElementByID(ELEMID_REFERENCES));
            grown[i]->AddChildLast(refs);
            refs->AddRefEntry(grown[c.target]->GetID(), 0);
        }
    SaveAndOpen();
    // Number of entries in memory before the current case. It grows from 0 to 1, then to 1 + 1 +
    // 10 = 12, then to 12 + 1 + 500 = 513. An exact count also catches entries that were loaded
    // without being related.
    size_t before = 0;
    for (const auto& c : cases) {
        zcEntry* target = EntryByID(&m_Opened, grown[c.target]->GetID());
        bool invalidated = false;
        ASSERT_TRUE(m_Odbc.LoadEntry(target, invalidated)) << c.count;
        EXPECT_TRUE(m_Odbc.HasLoadedEntry(target->GetID()));
        for (size_t i = c.first; i < c.first + c.count; ++i)
            EXPECT_TRUE(m_Odbc.HasLoadedEntry(grown[i]->GetID())) << c.count << " " << i;
        size_t loaded = 0;
        ExpectConsistent(&loaded);
        EXPECT_EQ(loaded, before + 1 + c.count) << c.count;
        before = loaded;
    }
    TearDownDoc();
}

TEST_P(EntriesTest, AnEntryWithMoreRelatedEntriesThanTheSystemBindsLoadsAgain)
{
    // Loaded a second time, an entry in memory leaves its related entries out of the statement;
    // more of them than a statement may bind must not make the load fail.
    GrowTo(AllEntries(m_pOriginal.get()).size() + 1200);
    zcLanguage* lang = m_pOriginal->GetDictionary()->GetLanguage(0);
    std::vector<zcEntry*> grown;
    for (int e = 0; e < lang->GetNumEntries(); ++e)
        if (std::wstring(lang->GetEntry(e)->GetLemmaSign()).rfind(L"zz", 0) == 0)
            grown.push_back(lang->GetEntry(e));
    ASSERT_GE(grown.size(), 1200u);
    const uint32_t targetID = grown[0]->GetID();
    // Every other grown entry refers to the first one, so loading that one must bring the whole
    // group. None of them refers to an entry of the sample, which is why the count expected below
    // is exactly the size of the group.
    for (size_t i = 1; i < grown.size(); ++i) {
        auto* refs = static_cast<zcReferences*>(m_pOriginal->AllocateElementByID(ELEMID_REFERENCES));
        grown[i]->AddChildLast(refs);
        refs->AddRefEntry(targetID, 0);
    }
    SaveAndOpen();
    zcEntry* target = EntryByID(&m_Opened, targetID);
    bool invalidated = false;
    ASSERT_TRUE(m_Odbc.LoadEntry(target, invalidated));
    size_t loaded = 0;
    ExpectConsistent(&loaded);
    EXPECT_EQ(loaded, grown.size());
    // A referrer loaded again brings nothing twice and keeps every entry whole.
    zcEntry* referrer = EntryByID(&m_Opened, grown[1]->GetID());
    // All related entries are in memory by now, so this call meets the long list of entries to
    // leave out. The load of the referrer after it has just one related entry, the target, which
    // is loaded too.
    ASSERT_TRUE(m_Odbc.LoadEntry(target, invalidated));
    ASSERT_TRUE(m_Odbc.LoadEntry(referrer, invalidated));
    ExpectConsistent(&loaded);
    EXPECT_EQ(loaded, grown.size());
    TearDownDoc();
}

TEST_P(EntriesTest, ALoadOnAThreadThatOnlyReadsTheDocumentIsRefused)
{
    SaveAndOpen();
    // Taken before the lock; it serves as the list for LoadEntries and as the expected total at
    // the end.
    const std::vector<zcEntry*> entries = AllEntries(&m_Opened);
    zcEntry* entry = m_Opened.GetDictionary()->GetLanguage(0)->GetEntry(0);
    bool invalidated = false, cancelled = false;
    {
        // Other readers may be inside these entries: a load would free them underneath.
        zcDocumentReadLock reading(&m_Opened);
        // All three ways to load must answer false at once. Waiting for the document to become
        // free would never end, because the read lock is held by this same thread.
        EXPECT_FALSE(m_Odbc.LoadEntry(entry, invalidated));
        EXPECT_FALSE(m_Odbc.LoadEntries({entries.begin(), entries.end()}, false, nullptr, cancelled, invalidated, false));
        EXPECT_FALSE(m_Odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    }
    size_t loaded = 0;
    // A refusal has to come before anything is touched: no entry may be marked as loaded or have
    // children.
    ExpectConsistent(&loaded);
    EXPECT_EQ(loaded, 0u);
    {
        // The writer may also read: its loads run.
        zcDocumentWriteLock writing(&m_Opened);
        zcDocumentReadLock reading(&m_Opened);
        EXPECT_TRUE(m_Odbc.LoadEntry(entry, invalidated));
    }
    EXPECT_TRUE(m_Odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    ExpectConsistent(&loaded);
    EXPECT_EQ(loaded, entries.size());
    TearDownDoc();
}

TEST_P(EntriesTest, LoadAllInBatchesOnSeveralWorkersGivesBackTheWholeDocument)
{
    SaveAndOpen();
    // Small batches make the few entries of the sample enough for several workers. The number of
    // batches is rounded up: 20 entries give (20 + 6) / 7 = 3.
    m_Odbc.SetBatchSize(7);
    m_Odbc.SetNumWorkers(3);
    zSetODBCLoadProgress(&RecordingProgress::Make);
    RecordingProgress::s_nCancelAt = 0;
    RecordingProgress::s_nUpdates = 0;
    const size_t total = AllEntries(&m_Opened).size();
    // More than 14 entries make at least three batches of up to 7, one for each of the three
    // workers.
    ASSERT_GT(total, 14u);
    // Both flags start as true, so a call that forgets to clear them is noticed.
    bool cancelled = true, invalidated = true;
    ASSERT_TRUE(m_Odbc.LoadAll(nullptr, true, nullptr, cancelled, invalidated));
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(invalidated);
    EXPECT_EQ(m_Odbc.GetLastLoadThreads(), 3);
    EXPECT_EQ(m_Odbc.GetLastLoadBatches(), static_cast<int>((total + 6) / 7));
    // The display gets a range of the number of entries plus 10, not the bare number.
    EXPECT_EQ(RecordingProgress::s_nMax, static_cast<int>(total) + 10);
    // The last text must name the total behind a slash, for example "/20. " for 20 entries. The
    // full stop and the blank keep "/20" from matching within "/200".
    EXPECT_NE(RecordingProgress::s_sLastText.find(L"/" + std::to_wstring(total) + L". "), std::wstring::npos)
        << zToUTF8(RecordingProgress::s_sLastText);
    EXPECT_NE(RecordingProgress::s_sLastText.find(L" entries/second."), std::wstring::npos);
    size_t loaded = 0;
    ExpectConsistent(&loaded);
    EXPECT_EQ(loaded, total);
    // Everything is in memory: a second LoadAll starts no thread.
    ASSERT_TRUE(m_Odbc.LoadAll(nullptr, true, nullptr, cancelled, invalidated));
    EXPECT_EQ(m_Odbc.GetLastLoadBatches(), 0);
    TearDownDoc();
}

TEST_P(EntriesTest, ThreadsAndBatchesFollowTheNumberOfEntries)
{
    GrowTo(450);
    SaveAndOpen();
    // Four workers are allowed, but the loads here are too small to use them, so the thread counts
    // below come from the number of entries and not from this limit.
    m_Odbc.SetNumWorkers(4);
    const std::vector<zcEntry*> entries = AllEntries(&m_Opened);
    ASSERT_EQ(entries.size(), 450u);
    bool cancelled = false, invalidated = false;
    // 150 of them: one thread, one batch.
    std::vector<zcNode*> some(entries.begin(), entries.begin() + 150);
    ASSERT_TRUE(m_Odbc.LoadEntries(some, false, nullptr, cancelled, invalidated, false));
    EXPECT_EQ(m_Odbc.GetLastLoadThreads(), 1);
    EXPECT_EQ(m_Odbc.GetLastLoadBatches(), 1);
    // The other 300 of 450: 450 / 200 would give 2 threads and 3 batches; 300 give 1 and 2.
    ASSERT_TRUE(m_Odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    // The expected numbers fit one batch per 200 entries still to load, rounded up, and one thread
    // per 200, rounded down but at least one. So 150 give 1 thread and 1 batch, 300 give 1 and 2.
    // Entries already in memory do not count.
    EXPECT_EQ(m_Odbc.GetLastLoadThreads(), 1);
    EXPECT_EQ(m_Odbc.GetLastLoadBatches(), 2);
    ExpectConsistent();
    // Entries made in this editor have no rows to read: a list of them returns at once.
    zcEntry* fresh = static_cast<zcEntry*>(m_Opened.AllocateElementByID(ELEMID_ENTRY));
    fresh->SetLemmaSign(L"fresh");
    m_Opened.GetDictionary()->GetLanguage(0)->AddChildLast(fresh);
    fresh->SetEditFlags(ENTRYFLAG_NEW);
    // The list mixes a new entry with one that is already loaded. Neither needs rows from the
    // database, so the count of batches falls to 0 and the call still succeeds.
    ASSERT_TRUE(m_Odbc.LoadEntries({fresh, entries[0]}, false, nullptr, cancelled, invalidated, false));
    EXPECT_EQ(m_Odbc.GetLastLoadBatches(), 0);
    bool inv = false;
    EXPECT_TRUE(m_Odbc.LoadEntry(fresh, inv));
    TearDownDoc();
}

TEST_P(EntriesTest, FourHundredFiftyEntriesTakeTwoThreadsAndThreeBatches)
{
    GrowTo(450);
    SaveAndOpen();
    m_Odbc.SetNumWorkers(4);
    bool cancelled = false, invalidated = false;
    ASSERT_TRUE(m_Odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    // All 450 are still shells here, in contrast to the test before: 450 / 200 is 2 threads
    // rounded down and 3 batches rounded up, below the limit of 4 workers.
    EXPECT_EQ(m_Odbc.GetLastLoadThreads(), 2);
    EXPECT_EQ(m_Odbc.GetLastLoadBatches(), 3);
    size_t loaded = 0;
    ExpectConsistent(&loaded);
    EXPECT_EQ(loaded, 450u);
    TearDownDoc();
}

TEST_P(EntriesTest, CancelStopsTheLoadAndLeavesAConsistentDocument)
{
    GrowTo(300);
    SaveAndOpen();
    const size_t total = AllEntries(&m_Opened).size();
    // At least 300 entries in batches of 5 make 60 batches or more, so plenty is left to load when
    // the first progress update answers Cancel.
    m_Odbc.SetBatchSize(5);
    m_Odbc.SetNumWorkers(2);
    zSetODBCLoadProgress(&RecordingProgress::Make);
    RecordingProgress::s_nCancelAt = 1;
    RecordingProgress::s_nUpdates = 0;
    bool cancelled = false, invalidated = false;
    // Cancel is not a failure: the call returns true and reports the stop in `cancelled` alone. A
    // caller that looks only at the result would take the document for completely loaded.
    ASSERT_TRUE(m_Odbc.LoadAll(nullptr, true, nullptr, cancelled, invalidated));
    EXPECT_TRUE(cancelled);
    size_t loaded = 0;
    ExpectConsistent(&loaded);
    EXPECT_LT(loaded, total);
    // The rest loads afterwards.
    RecordingProgress::s_nCancelAt = 0;
    // s_nUpdates runs on from the first load without a reset. That does no harm, because no count
    // from 1 upwards equals a s_nCancelAt of 0.
    ASSERT_TRUE(m_Odbc.LoadAll(nullptr, true, nullptr, cancelled, invalidated));
    EXPECT_FALSE(cancelled);
    ExpectConsistent(&loaded);
    EXPECT_EQ(loaded, total);
    TearDownDoc();
}

TEST_P(EntriesTest, AFailingBatchQueryFailsTheLoadWithoutLoadingAnything)
{
    SaveAndOpen();
    m_Odbc.SetBatchSize(5);
    m_Odbc.SetNumWorkers(3);
    // Renaming the table after the database was opened makes the workers' queries fail while the
    // connections still work. The prefix is needed in both names, as it differs between the
    // systems.
    RunSql("ALTER TABLE " + zToUTF8(m_sPrefix) + "tree RENAME TO " + zToUTF8(m_sPrefix) + "tree_gone");
    bool cancelled = false, invalidated = false;
    EXPECT_FALSE(m_Odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    // The failed load must leave all entries as shells, so that none passes for an entry that is
    // empty in the database.
    size_t loaded = 0;
    ExpectConsistent(&loaded);
    EXPECT_EQ(loaded, 0u);
    TearDownDoc();
}

TEST_P(EntriesTest, ALoadOnConnectionsTheServerDroppedReconnectsAndCompletes)
{
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "the server ends sessions only on PostgreSQL";
    SaveAndOpen();
    m_Odbc.SetBatchSize(5);
    m_Odbc.SetNumWorkers(3);
    const std::vector<zcEntry*> entries = AllEntries(&m_Opened);
    bool cancelled = false, invalidated = false;
    // A first load leaves its worker connections in the pool; then the server ends every session
    // of this program, the main one and the pooled workers.
    std::vector<zcNode*> some(entries.begin(), entries.begin() + 10);
    // Ten entries in batches of 5 are two batches, enough to open worker connections besides the
    // main one.
    ASSERT_TRUE(m_Odbc.LoadEntries(some, false, nullptr, cancelled, invalidated, false));
    bool ok = false;
    const std::string out = zdtest::Psql("postgres",
                                         "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                         "application_name = 'zedra-" + std::to_string(getpid()) + "';",
                                         &ok);
    ASSERT_TRUE(ok) << out;
    // The query counts the sessions it ended. At least two are required, the main one and one
    // worker; with fewer, the load below would not show that pooled connections are renewed.
    ASSERT_GE(std::stoi(out), 2) << out;
    // Called without any step in between to reconnect: the load itself has to notice the dead
    // connections, open new ones and still fetch the remaining entries.
    ASSERT_TRUE(m_Odbc.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    size_t loaded = 0;
    ExpectConsistent(&loaded);
    EXPECT_EQ(loaded, entries.size());
    TearDownDoc();
}

TEST_P(EntriesTest, TheSingleEntryStatementReadsThroughTheTreeIndexesOnPostgreSQL)
{
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "the plan is PostgreSQL's";
    SaveAndOpen();
    const uint32_t id = m_Opened.GetDictionary()->GetLanguage(0)->GetEntry(0)->GetID();
    const zsSqlVariant variant = zSqlVariantFor(zeDbms::PostgreSQL, 15, 400000, 5242880, true);
    // Both forms of the statement are checked: the first load, and the repeated load with a list
    // of entries to leave out, here the IDs 7 and 8.
    for (bool loaded : {false, true}) {
        const zsBoundStatement statement =
            zRelatedEntriesStatement(variant, 15, m_sPrefix + L"tree", id, loaded ? std::vector<uint32_t>{7, 8} : std::vector<uint32_t>{}, loaded);
        std::string sql = zToUTF8(statement.sSql);
        size_t value = 0;
        // EXPLAIN needs a complete statement, so each question mark is replaced by its value, from
        // left to right. The search starts from the front every time, which works because the
        // values are IDs and contain no question mark. Afterwards every bound value must have been
        // used.
        for (size_t at; (at = sql.find('?')) != std::string::npos;)
            sql.replace(at, 1, "'" + zToUTF8(std::get<std::wstring>(statement.aValues[value++])) + "'");
        ASSERT_EQ(value, statement.aValues.size());
        bool ok = false;
        // The sample's table is small: without sequential scans the plan shows whether the
        // indexes can serve every part of the statement.
        const std::string plan = zdtest::Psql("postgres", "SET enable_seqscan = off; EXPLAIN " + sql + ";", &ok);
        ASSERT_TRUE(ok) << plan;
        // Switching sequential scans off only makes the planner avoid them. It still falls back on
        // one where no index fits, and that part of the statement then shows up here.
        EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << plan;
        EXPECT_NE(plan.find("Index"), std::string::npos) << plan;
    }
    TearDownDoc();
}

// The name becomes the last part of the test's name, so it may consist only of letters, digits and
// underscores, and must differ for each parameter.
std::string BackendName(const testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}
INSTANTIATE_TEST_SUITE_P(Systems, EntriesTest, testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

// ---- rows applied without a database ---------------------------------------------------------------------

/// The sample with the references, its entries emptied into shells, and a driver attached.
class ProcessLoadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pOriginal = LoadSample(m_Dir.path);
        ASSERT_TRUE(m_pOriginal);
        AddReferences(m_pOriginal.get());
        // The second copy of the sample goes to a subfolder, because the first one already has its
        // file name in m_Dir.
        std::filesystem::create_directories(m_Dir.path / "b");
        m_pDoc = LoadSample(m_Dir.path / "b");
        ASSERT_TRUE(m_pDoc);
        AddReferences(m_pDoc.get());
        m_Odbc.AttachDoc(m_pDoc.get());
        // Nothing was opened, so the entries are full after LoadSample. Emptying them through the
        // driver gives the state right after a database was opened, and ProcessLoad can fill them
        // from rows made by hand.
        for (zcEntry* entry : AllEntries(m_pDoc.get()))
            m_Odbc.ClearNode(entry);
        m_pLang = m_pDoc->GetDictionary()->GetLanguage(0);
    }
    void TearDown() override { m_Odbc.DetachDoc(); }

    /// The rows Save As writes for the original of an entry, in the order the loaders read them.
    std::vector<zsTreeRow> RowsOf(uint32_t id)
    {
        // Builds the rows by walking the tree below the entry, which has no row of its own. The
        // sign of the sort order tells the kinds apart: negative for a child under its parent, 0
        // for an attribute, positive for a reference. Children count up to -1, so three of them
        // get -3, -2 and -1.
        std::vector<zsTreeRow> rows;
        const std::wstring e = std::to_wstring(id);
        zcEntry* original = EntryByID(m_pOriginal.get(), id);
        std::function<void(zcNode*, int)> walk = [&](zcNode* node, int sortorder) {
            const uint32_t parent = node->GetParent()->GetID();
            // Text has no node ID in the table: its row holds the text itself, with type 13, or 15
            // for CDATA. An element's row holds the child's ID as data and the element's ID as
            // type.
            if (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA))
                rows.push_back({static_cast<int32_t>(parent), e, node->IsClass(NODE_CDATA) ? 15 : 13,
                                static_cast<zcText*>(node)->GetText(), sortorder});
            else
                rows.push_back({static_cast<int32_t>(parent), e, static_cast<int32_t>(node->GetElement()->GetID()),
                                std::to_wstring(node->GetID()), sortorder});
            // The test for an element keeps nodes without one, such as text, out of the attribute
            // loop. Attributes without a value or with an empty one get no row.
            for (unsigned a = 0; node->GetElement() && a < node->GetNumAttributes(); ++a)
                if (const zcAttribute* attr = node->GetAttributeDescriptor(static_cast<int>(a));
                    attr && node->AttributeHasValue(attr) && !node->GetAttributeRawAsString(attr).empty())
                    rows.push_back({static_cast<int32_t>(node->GetID()), e, static_cast<int32_t>(attr->GetID()),
                                    node->GetAttributeRawAsString(attr, L"&___zedralex__list__separator___;"), 0});
            if (auto* refs = dynamic_cast<zcReferences*>(node)) {
                // One counter runs through the whole references node. An entry reference is
                // followed directly by its senses, which have type -1: a target with one sense
                // gives the sort orders 1 and 2. The sense rows do not name their entry, so this
                // order is what ties them to it.
                int n = 0;
                for (int x = 0; x < refs->GetNumRefEntries(); ++x) {
                    const moID target = refs->GetRefEntryID(x);
                    rows.push_back({static_cast<int32_t>(node->GetID()), e, static_cast<int32_t>(refs->GetRefType(x)),
                                    std::to_wstring(target), ++n});
                    for (int y = 0; y < refs->GetNumRefSenses(target); ++y)
                        rows.push_back({static_cast<int32_t>(node->GetID()), e, -1,
                                        std::to_wstring(refs->GetRefSenseID(target, y)), ++n});
                }
            }
            const int k = node->GetNumChildren();
            for (int c = 0; c < k; ++c)
                walk(node->GetChild(c), c - k);
        };
        const int k = original->GetNumChildren();
        for (int c = 0; c < k; ++c)
            walk(original->GetChild(c), c - k);
        return rows;
    }

    zcEntry* Entry(int i) { return m_pLang->GetEntry(i); }

    zdtest::TempDir m_Dir;
    std::unique_ptr<zcDocument> m_pOriginal, m_pDoc;
    zcLanguage* m_pLang = nullptr;
    zcODBC m_Odbc;
};

TEST_F(ProcessLoadTest, EdgeCasesOfRowsIntoTrees)
{
    const uint32_t a = Entry(0)->GetID(), b = Entry(1)->GetID(), c = Entry(2)->GetID();
    bool invalidated = false;

    // The rows of an entry rebuild it as it was.
    std::vector<zsTreeRow> rows = RowsOf(a);
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(m_Odbc.ProcessLoad(invalidated, false, nullptr, rows));
    EXPECT_TRUE(m_Odbc.HasLoadedEntry(a));
    EXPECT_EQ(Xml(Entry(0)), Xml(EntryByID(m_pOriginal.get(), a)));

    // A loaded entry stays untouched, also with force.
    std::vector<zsTreeRow> orphan = {{999999, std::to_wstring(a), ELEMID_SENSE, L"888888", -1}};
    const std::string before = Xml(Entry(0));
    ASSERT_TRUE(m_Odbc.ProcessLoad(invalidated, true, nullptr, orphan));
    EXPECT_EQ(Xml(Entry(0)), before);

    // A child whose parent is nowhere goes under the entry.
    orphan[0].sEntryID = std::to_wstring(b);
    // Entry b is still a shell, so the same row is accepted this time although no node 999999
    // exists. It leaves sense 888888 in entry b, and the reference rows below use it as their
    // target.
    ASSERT_TRUE(m_Odbc.ProcessLoad(invalidated, false, nullptr, orphan));
    ASSERT_EQ(Entry(1)->GetNumChildren(), 1);
    EXPECT_EQ(Entry(1)->GetChild(0)->GetID(), 888888u);

    // A sense reference before any lemma reference is dropped; one after a lemma reference of
    // another node attaches to that entry.
    const std::wstring cs = std::to_wstring(c);
    std::vector<zsTreeRow> refs = {{-1, cs, ELEMID_REFERENCES, L"700001", -2},
                                   {-1, cs, ELEMID_REFERENCES, L"700002", -1},
                                   {700001, cs, -1, std::to_wstring(888888), 1},
                                   {700001, cs, 0, std::to_wstring(b), 2},
                                   {700002, cs, -1, std::to_wstring(888888), 1}};
    // The -1 in the first two rows is only filled in here with the ID of entry c, which makes both
    // references nodes its children.
    refs[0].nNodeID = refs[1].nNodeID = static_cast<int32_t>(c);
    ASSERT_TRUE(m_Odbc.ProcessLoad(invalidated, false, nullptr, refs));
    auto* first = dynamic_cast<zcReferences*>(m_pDoc->FindNodeByID(700001));
    auto* second = dynamic_cast<zcReferences*>(m_pDoc->FindNodeByID(700002));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Node 700001 names the sense before any entry, so only its reference to b survives. Node
    // 700002 has nothing but a sense row, which falls to the last entry named, again b.
    EXPECT_EQ(first->GetNumRefEntries(), 1);
    EXPECT_EQ(first->GetNumRefSenses(b), 0);
    EXPECT_TRUE(second->HasRefSense(b, 888888));
}

TEST_F(ProcessLoadTest, RefusedRowsLeaveShellsAndNoStrayNodes)
{
    const uint32_t d = Entry(3)->GetID(), e = Entry(4)->GetID();
    const std::wstring ds = std::to_wstring(d), es = std::to_wstring(e);
    bool invalidated = false;
    struct Case
    {
        const char* name;
        std::vector<zsTreeRow> rows;
    };
    const std::vector<Case> cases = {
        {"malformed node ID", {{static_cast<int32_t>(d), ds, ELEMID_SENSE, L"12x", -1}}},
        {"negative node ID", {{static_cast<int32_t>(d), ds, ELEMID_SENSE, L"-5", -1}}},
        {"malformed target", {{static_cast<int32_t>(d), ds, 0, L"", 1}}},
        {"malformed error type", {{static_cast<int32_t>(d), ds, 14, L"bad", -1}}},
        {"malformed entry ID", {{static_cast<int32_t>(d), ds + L"a", ELEMID_SENSE, L"600001", -1}}},
        {"entry ID with sign", {{static_cast<int32_t>(d), L"+" + ds, ELEMID_SENSE, L"600001", -1}}},
        {"entry not in the document", {{1, L"4000000000", ELEMID_SENSE, L"600002", -1}}},
    };
    for (const Case& c : cases) {
        std::vector<zsTreeRow> rows = c.rows;
        // A good row of the same entry does not make it load when another of its rows is malformed.
        rows.push_back({static_cast<int32_t>(d), ds, ELEMID_SENSE, L"600003", -2});
        // Malformed rows do not make the call fail. It returns true in every case, and only the
        // state of the entry shows whether its rows were taken.
        EXPECT_TRUE(m_Odbc.ProcessLoad(invalidated, false, nullptr, rows)) << c.name;
        // The names of the cases steer the test. Where the name contains "entry", the bad row
        // belongs to no known entry, so it is dropped and entry d loads from the good row. In the
        // other cases the bad row belongs to d, which then stays a shell. A new case has to be
        // named to fit.
        const bool refused = std::string(c.name).find("entry") == std::string::npos;
        if (refused) {
            EXPECT_EQ(Entry(3)->GetNumChildren(), 0) << c.name;
            EXPECT_FALSE(m_Odbc.IsNodeLoaded(d)) << c.name;
        }
        EXPECT_EQ(m_pDoc->FindNodeByID(600001), nullptr) << c.name;
        EXPECT_EQ(m_pDoc->FindNodeByID(600002), nullptr) << c.name;
        if (!refused) {
            // The entry was loaded from its good row, and a loaded entry ignores further rows. It
            // has to become a shell again or the next case would test nothing.
            m_Odbc.MarkNodeAsNotLoaded(Entry(3));
            m_Odbc.ClearNode(Entry(3));
        }
    }
    // Rows of an element that does not exist, of the entry element, and a reference naming no
    // references node are dropped; the entry loads with what is left.
    std::vector<zsTreeRow> rows = {{static_cast<int32_t>(e), es, 9999, L"600010", -3},
                                   {static_cast<int32_t>(e), es, ELEMID_ENTRY, L"600011", -2},
                                   {static_cast<int32_t>(e), es, ELEMID_SENSE, L"600012", -1},
                                   {600012, es, 0, std::to_wstring(d), 1}};
    ASSERT_TRUE(m_Odbc.ProcessLoad(invalidated, false, nullptr, rows));
    EXPECT_EQ(m_pDoc->FindNodeByID(600010), nullptr);
    EXPECT_EQ(m_pDoc->FindNodeByID(600011), nullptr);
    ASSERT_EQ(Entry(4)->GetNumChildren(), 1);
    EXPECT_EQ(Entry(4)->GetChild(0)->GetID(), 600012u);
    EXPECT_TRUE(m_Odbc.HasLoadedEntry(e));

    // Rows of an entry deleted since the document was opened are skipped.
    zcEntry* doomed = Entry(5);
    // The ID is read before the deletion, since the row below must name an entry the document no
    // longer has.
    const uint32_t f = doomed->GetID();
    m_pDoc->DeleteTreeFromDoc(doomed);
    std::vector<zsTreeRow> deleted = {{static_cast<int32_t>(f), std::to_wstring(f), ELEMID_SENSE, L"600020", -1}};
    ASSERT_TRUE(m_Odbc.ProcessLoad(invalidated, false, nullptr, deleted));
    EXPECT_EQ(doomed->GetNumChildren(), 0);
    EXPECT_FALSE(m_Odbc.IsNodeLoaded(f));
}

TEST_F(ProcessLoadTest, ANodeIDUsedTwiceIsALoadErrorAndBothNodesKeepTheirContent)
{
    // The element nodes of an entry's rows that carry rows of their own (children, attributes).
    const auto parents = [](const std::vector<zsTreeRow>& rows) {
        // Collects the IDs introduced by child rows, leaving out types 13 to 15, that some other
        // row uses as its owner. The break lists each of them once, however many rows it owns.
        // Renaming such a node affects its content too, which a node without rows would not show.
        std::vector<uint32_t> out;
        for (const zsTreeRow& row : rows)
            if (row.nSortOrder < 0 && row.nTypeID != 13 && row.nTypeID != 14 && row.nTypeID != 15)
                for (const zsTreeRow& other : rows)
                    if (std::to_wstring(other.nNodeID) == row.sData) {
                        out.push_back(static_cast<uint32_t>(other.nNodeID));
                        break;
                    }
        return out;
    };
    // Rows with node `from` renamed `to`, and the XML that entry then has.
    const auto rename = [](std::vector<zsTreeRow> rows, uint32_t from, uint32_t to) {
        // The ID stands in two places: as owner in nNodeID and, in the row that introduces the
        // node, as sData. Both must change together or the children would lose their parent. Rows
        // with a sort order of 0 or more keep their data. The vector is a copy, so the caller's
        // rows stay unchanged.
        for (zsTreeRow& row : rows) {
            if (row.nNodeID == static_cast<int32_t>(from))
                row.nNodeID = static_cast<int32_t>(to);
            if (row.nSortOrder < 0 && row.sData == std::to_wstring(from))
                row.sData = std::to_wstring(to);
        }
        return rows;
    };
    const auto renamedXml = [](std::string xml, uint32_t from, uint32_t to) {
        // The word boundaries keep the ID 12 from being replaced inside 312 or 123.
        return std::regex_replace(xml, std::regex("\\b" + std::to_string(from) + "\\b"), std::to_string(to));
    };
    std::vector<zcEntry*> candidates;
    // Two such nodes per entry are needed because the last case gives both the same ID within one
    // entry.
    for (zcEntry* entry : AllEntries(m_pDoc.get()))
        if (parents(RowsOf(entry->GetID())).size() >= 2)
            candidates.push_back(entry);
    ASSERT_GE(candidates.size(), 2u) << "the sample has entries with nested elements";
    const uint32_t a = candidates[0]->GetID(), b = candidates[1]->GetID();
    const std::vector<uint32_t> inA = parents(RowsOf(a)), inB = parents(RowsOf(b));
    // The ID that occurs twice in every case. Its rightful owner is the first nested node of entry
    // a.
    const uint32_t x = inA[0];
    const std::string xmlA = Xml(EntryByID(m_pOriginal.get(), a)), xmlB = Xml(EntryByID(m_pOriginal.get(), b));

    struct Case
    {
        const char* name;
        bool separateCalls;  // the first entry loaded by an earlier call
        bool sameEntry;      // the second node in the first entry
    };
    const Case cases[] = {
        {"two entries in one batch", false, false},
        {"an entry of an earlier batch", true, false},
        {"twice in one entry", false, true},
    };
    for (const Case& c : cases) {
        // Every case starts from shells, otherwise the nodes of the case before would still hold
        // the ID and the rows would be ignored. The load errors are cleared as well, so that the
        // count of 1 below belongs to this case.
        for (zcEntry* entry : AllEntries(m_pDoc.get())) {
            m_Odbc.MarkNodeAsNotLoaded(entry);
            m_Odbc.ClearNode(entry);
        }
        m_Odbc.ClearLoadErrors();
        bool invalidated = false;
        // Normally entry b gets a node renamed to x, while a keeps its own rows. When both nodes
        // are to be in one entry, the second node of a is renamed instead and b stays as it was.
        std::vector<zsTreeRow> first = RowsOf(a), second = rename(RowsOf(b), inB[0], x);
        std::string wantA = xmlA, wantB = renamedXml(xmlB, inB[0], x);
        if (c.sameEntry) {
            first = rename(RowsOf(a), inA[1], x);
            wantA = renamedXml(xmlA, inA[1], x);
            second = RowsOf(b);
            wantB = xmlB;
        }
        if (c.separateCalls) {
            ASSERT_TRUE(m_Odbc.ProcessLoad(invalidated, false, nullptr, first)) << c.name;
            EXPECT_EQ(m_Odbc.GetNumLoadErrors(), 0) << c.name;
        } else {
            // The rows of a go in front, so a's node takes the ID first here too, just as when a
            // was loaded by an earlier call. The message checked below names a for that reason.
            second.insert(second.begin(), first.begin(), first.end());
        }
        ASSERT_TRUE(m_Odbc.ProcessLoad(invalidated, false, nullptr, second)) << c.name;

        ASSERT_EQ(m_Odbc.GetNumLoadErrors(), 1) << c.name;
        const std::wstring error = m_Odbc.GetLoadError(0);
        EXPECT_NE(error.find(L"Node ID " + std::to_wstring(x) + L" "), std::wstring::npos) << c.name;
        EXPECT_NE(error.find(L"(id=" + std::to_wstring(a) + L")"), std::wstring::npos) << c.name;
        EXPECT_TRUE(m_Odbc.HasLoadedEntry(a) && m_Odbc.HasLoadedEntry(b)) << c.name;
        std::vector<zcNode*> duplicates;
        m_pDoc->FindDuplicateIDs(duplicates);
        // FindDuplicateIDs lists only the extra node, hence one, while the analysis below lists
        // both nodes of the pair.
        ASSERT_EQ(duplicates.size(), 1u) << c.name;
        EXPECT_EQ(duplicates[0]->GetID(), x) << c.name;
        // The database analysis names the pair, so that its repair can give one of them a new ID.
        zsDbAnalysis analysis;
        zAnalyseDatabase(m_pDoc.get(), analysis, true);
        ASSERT_EQ(analysis.dups.size(), 2u) << c.name;
        EXPECT_TRUE(analysis.dups[0]->GetID() == x && analysis.dups[1]->GetID() == x) << c.name;
        if (c.sameEntry) {
            // The rows naming the ID go to the entry's first node of it; no row is lost.
            std::function<int(zcNode*)> count = [&](zcNode* node) {
                int n = node->GetID() == x ? 1 : 0;
                for (int i = 0; i < node->GetNumChildren(); ++i)
                    n += count(node->GetChild(i));
                return n;
            };
            EXPECT_EQ(count(EntryByID(m_pDoc.get(), a)), 2) << c.name;
            // Only the lengths are compared. The rows of both nodes end up in the first one, so
            // the content has moved within the entry, but nothing was lost or added.
            EXPECT_EQ(Xml(EntryByID(m_pDoc.get(), a)).size(), wantA.size()) << c.name;
        } else {
            EXPECT_EQ(Xml(EntryByID(m_pDoc.get(), a)), wantA) << c.name;
        }
        EXPECT_EQ(Xml(EntryByID(m_pDoc.get(), b)), wantB) << c.name;
    }
}

TEST_F(ProcessLoadTest, RandomRowsNeverCrashNorLeaveNodesOutsideTheDocument)
{
    // The fixed seed repeats the same sequence of numbers on every run, so a failing round can be
    // reproduced.
    std::mt19937 random(7211);
    const std::vector<zcEntry*> entries = AllEntries(m_pDoc.get());
    std::vector<std::wstring> ids;
    for (zcEntry* entry : entries)
        ids.push_back(std::to_wstring(entry->GetID()));
    // Adds entry IDs that are empty, zero, negative, not a number or too large for 32 bits. The
    // last one parses as an ID but lies beyond the range of a signed 32-bit number.
    ids.insert(ids.end(), {L"", L"0", L"-3", L"abc", L"99999999999", L"4000000000"});
    const std::vector<int32_t> types = {-1, 0, 1, 2, 4, ELEMID_SENSE, ELEMID_REFERENCES, 13, 14, 15, 9999, 7, 8, 10};
    const std::vector<std::wstring> data = {L"", L"x", L"-1", L"0", L"12a", L"500001", L"500002", L"500003",
                                            ids[0], ids[1], L"<b>&amp;", L"4294967295"};
    for (int round = 0; round < 300; ++round) {
        std::vector<zsTreeRow> rows(random() % 12);
        for (zsTreeRow& row : rows) {
            row.sEntryID = ids[random() % ids.size()];
            // About a third of the rows belong to nodes 500000 to 500003. The data list can create
            // the last three of them, so rows nest, repeat an ID or use a node that comes later.
            row.nNodeID = random() % 3 == 0 ? static_cast<int32_t>(500000 + random() % 4)
                                            : static_cast<int32_t>(entries[random() % entries.size()]->GetID());
            row.nTypeID = types[random() % types.size()];
            row.sData = data[random() % data.size()];
            // Gives -2 to 2, so child, attribute and reference rows all occur, with any type and
            // any data.
            row.nSortOrder = static_cast<int32_t>(random() % 5) - 2;
        }
        bool invalidated = false;
        // The result is ignored on purpose: rows like these may be taken or refused, and only the
        // state of the tree afterwards counts.
        m_Odbc.ProcessLoad(invalidated, random() % 2 == 0, nullptr, rows);
        // Every node below an entry is in the document's index or a duplicate kept out of it, and
        // every entry is still in its section.
        for (zcEntry* entry : entries) {
            if (entry->GetParent() == nullptr)
                continue;
            ASSERT_EQ(entry->GetParent()->GetParent(), m_pDoc->GetDictionary());
            std::function<void(zcNode*)> check = [&](zcNode* node) {
                for (int i = 0; i < node->GetNumChildren(); ++i) {
                    zcNode* child = node->GetChild(i);
                    // The link must agree in both directions at every level: a child listed by a
                    // node has to name that node as its parent.
                    ASSERT_EQ(child->GetParent(), node);
                    check(child);
                }
            };
            check(entry);
        }
        // About one round in four empties all entries again. In between, loaded entries pile up,
        // so the rows meet both shells and entries that are already filled.
        if (random() % 4 == 0)
            for (zcEntry* entry : entries) {
                m_Odbc.MarkNodeAsNotLoaded(entry);
                m_Odbc.ClearNode(entry);
            }
    }
}

// ---- the single-entry statement -------------------------------------------------------------------------

TEST(RelatedEntriesStatement, TextForEachSystemAndIdentifierStyle)
{
    struct Case
    {
        const char* name;
        zeDbms dbms;
        int major;
        bool excludeSelf;
        std::vector<uint32_t> excluded;
        std::wstring sql;
        size_t values;
    };
    // One ID more than the statement will list. The IDs start at 100, so none equals 42, the entry
    // asked for.
    std::vector<uint32_t> many(kMaxExcludedEntries + 1);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<uint32_t>(100 + i);
    const std::vector<Case> cases = {
        {"SQLite, not loaded", zeDbms::SQLite, 3, false, {},
         L"SELECT DISTINCT zd_tree.* from zd_tree, (SELECT data AS entry_id FROM zd_tree WHERE (entry_id = ? and "
         L"sortorder > 0 and type_id != -1) union SELECT entry_id FROM zd_tree WHERE ((sortorder > 0 and type_id != -1 "
         L"and data = ?) or (entry_id = ?))) temp WHERE zd_tree.entry_id = temp.entry_id ORDER BY "
         L"zd_tree.entry_id,zd_tree.node_id,zd_tree.sortorder",
         3},
        {"SQLite, loaded", zeDbms::SQLite, 3, true, {12, 13},
         L"SELECT DISTINCT zd_tree.* from zd_tree, (SELECT data AS entry_id FROM zd_tree WHERE (entry_id = ? and "
         L"sortorder > 0 and type_id != -1) union SELECT entry_id FROM zd_tree WHERE ((sortorder > 0 and type_id != -1 "
         L"and data = ?)) AND entry_id NOT IN(?,?,?)) temp WHERE zd_tree.entry_id = temp.entry_id ORDER BY "
         L"zd_tree.entry_id,zd_tree.node_id,zd_tree.sortorder",
         5},
        // More than a statement may bind on some systems: the caller skips their rows instead.
        {"SQLite, loaded, with more related entries than are bound", zeDbms::SQLite, 3, true, many,
         L"SELECT DISTINCT zd_tree.* from zd_tree, (SELECT data AS entry_id FROM zd_tree WHERE (entry_id = ? and "
         L"sortorder > 0 and type_id != -1) union SELECT entry_id FROM zd_tree WHERE ((sortorder > 0 and type_id != -1 "
         L"and data = ?)) AND entry_id NOT IN(?)) temp WHERE zd_tree.entry_id = temp.entry_id ORDER BY "
         L"zd_tree.entry_id,zd_tree.node_id,zd_tree.sortorder",
         3},
        {"PostgreSQL", zeDbms::PostgreSQL, 15, false, {},
         L"SELECT DISTINCT zd_tree.* from zd_tree, (SELECT data AS entry_id FROM zd_tree WHERE "
         L"(substr(entry_id,1,500) = ? and sortorder > 0 and type_id != -1) union SELECT entry_id FROM zd_tree WHERE "
         L"((sortorder > 0 and type_id != -1 and substr(data,1,500) = ?) or (substr(entry_id,1,500) = ?))) temp WHERE "
         L"substr(zd_tree.entry_id,1,500) = temp.entry_id ORDER BY zd_tree.entry_id,zd_tree.node_id,zd_tree.sortorder",
         3},
        {"SQL Server 2005, quoted", zeDbms::MSSQLServer, 9, false, {},
         L"SELECT DISTINCT \"zd_tree\".* from \"zd_tree\", (SELECT \"data\" AS \"entry_id\" FROM \"zd_tree\" WHERE "
         L"(\"entry_id\" = ? and \"sortorder\" > 0 and \"type_id\" != -1) union SELECT \"entry_id\" FROM \"zd_tree\" "
         L"WHERE ((\"sortorder\" > 0 and \"type_id\" != -1 and \"data\" = ?) or (\"entry_id\" = ?))) temp WHERE "
         L"\"zd_tree\".\"entry_id\" = temp.\"entry_id\" ORDER BY "
         L"\"zd_tree\".\"entry_id\",\"zd_tree\".\"node_id\",\"zd_tree\".\"sortorder\"",
         3},
        {"SQL Server 2000: no DISTINCT, LIKE", zeDbms::MSSQLServer, 8, true, {},
         L"SELECT \"zd_tree\".* from \"zd_tree\", (SELECT CAST(\"data\" AS NVARCHAR) AS \"entry_id\" FROM \"zd_tree\" "
         L"WHERE (\"entry_id\" LIKE ? and \"sortorder\" > 0 and \"type_id\" != -1) union SELECT CAST(\"entry_id\" AS "
         L"NVARCHAR) FROM \"zd_tree\" WHERE ((\"sortorder\" > 0 and \"type_id\" != -1 and \"data\" LIKE ?)) AND "
         L"\"entry_id\" NOT IN(?)) temp WHERE \"zd_tree\".\"entry_id\" LIKE temp.\"entry_id\" ORDER BY "
         L"\"zd_tree\".\"entry_id\",\"zd_tree\".\"node_id\",\"zd_tree\".\"sortorder\"",
         3},
        {"Oracle: text cast, quoted", zeDbms::Oracle, 19, false, {},
         L"SELECT DISTINCT \"zd_tree\".\"node_id\",\"zd_tree\".\"entry_id\",\"zd_tree\".\"type_id\","
         L"to_char(\"zd_tree\".\"data\"),\"zd_tree\".\"sortorder\" from \"zd_tree\", (SELECT to_char(\"data\") AS "
         L"\"entry_id\" FROM \"zd_tree\" WHERE (\"entry_id\" = ? and \"sortorder\" > 0 and \"type_id\" != -1) union "
         L"SELECT to_char(\"entry_id\") FROM \"zd_tree\" WHERE ((\"sortorder\" > 0 and \"type_id\" != -1 and "
         L"to_char(\"data\") = ?) or (\"entry_id\" = ?))) temp WHERE \"zd_tree\".\"entry_id\" = temp.\"entry_id\" ORDER BY "
         L"\"zd_tree\".\"entry_id\",\"zd_tree\".\"node_id\",\"zd_tree\".\"sortorder\"",
         3},
    };
    for (const Case& c : cases) {
        // The expected texts differ by system in quoting, casts, LIKE in place of = and a missing
        // DISTINCT. Only the variant and the major version passed here select between them.
        const zsSqlVariant variant = zSqlVariantFor(c.dbms, c.major, 4000, 100000, false);
        const zsBoundStatement s = zRelatedEntriesStatement(variant, c.major, L"zd_tree", 42, c.excluded, c.excludeSelf);
        EXPECT_EQ(zToUTF8(s.sSql), zToUTF8(c.sql)) << c.name;
        // The entry's own ID is bound three times for a first load. A repeated load binds it twice
        // in front, then the excluded IDs, then itself: with 12 and 13 that makes 5. When the list
        // is too long it is left out, and 3 remain.
        ASSERT_EQ(s.aValues.size(), c.values) << c.name;
        EXPECT_EQ(std::get<std::wstring>(s.aValues[0]), L"42") << c.name;
        if (c.excludeSelf) {
            // In the NOT IN list the entry itself comes last, after the excluded ones.
            EXPECT_EQ(std::get<std::wstring>(s.aValues.back()), L"42") << c.name;
        }
    }
}

TEST(TreeRows, IDsParseStrictly)
{
    const struct
    {
        const wchar_t* text;
        bool ok;
        uint32_t id;
    } cases[] = {{L"1", true, 1},           {L"4294967295", true, 4294967295u}, {L"4294967296", false, 0},
                 {L"0", false, 0},          {L"-1", false, 0},                  {L"+1", false, 0},
                 {L" 1", false, 0},         {L"1 ", false, 0},                  {L"", false, 0},
                 {L"12a", false, 0},        {L"007", true, 7},                  {L"99999999999", false, 0}};
    // An ID consists of digits only and lies between 1 and 4294967295; leading zeros are fine, so
    // 007 is 7. Signs and blanks are refused, though the C number functions would accept them in
    // front, and 4294967296 fails rather than wrapping to 0.
    for (const auto& c : cases) {
        uint32_t id = 0;
        EXPECT_EQ(zParseTreeID(c.text, id), c.ok) << zToUTF8(c.text);
        // After a refusal the value of `id` is not checked, so callers must go by the result.
        if (c.ok) {
            EXPECT_EQ(id, c.id) << zToUTF8(c.text);
        }
    }
}

}  // namespace
