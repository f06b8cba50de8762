// Watch folders: timing, confirmation, the scan and what happens to each file afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <wx/fileconf.h>

#include "editor/formats/xmlimporter.h"
#include "editor/shell/watchfolders.h"
#include "tests/editor/shell/docfixture.h"
#include "platform/configstore.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace
{

std::wstring W(const fs::path& p) { return zFromUTF8(p.string()); }

// Dates the file five minutes back, since a file changed just now is held over to a later scan.
// The stream is a temporary and closes at the end of its statement; the time must be set after
// that, because writing the content would renew it.
void WriteOld(const fs::path& p, const std::string& content = "<x/>")
{
    std::ofstream(p) << content;
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(5));
}

// Runs the manager on real files in a temporary folder, while merging, saving and asking the user
// are replaced by hooks that count calls and return preset answers. By default the merge succeeds,
// the user agrees, and no target folder is set.
class WatchFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zdwatchXXXXXX";
        ASSERT_TRUE(::mkdtemp(tmpl));
        root = tmpl;
        watch = root / "in";
        done = root / "done";
        failed = root / "failed";
        fs::create_directories(watch);
        fs::create_directories(done);
        fs::create_directories(failed);
        doc.CreateDoc(L"Zedra");
        // Set and SetInt use the properties without a check, so they must exist first.
        ASSERT_TRUE(doc.GetProperties());
        Set(L"WatchFolders", W(watch));
        Set(L"ImportFileTypes", L"*.xml");
        // The hook reads the result when it is called, so a test can change it between scans: 1 is
        // success, 0 is cancelled and -1 is failure.
        mgr.m_Hooks.fnMerge = [this](const std::wstring& path) {
            merged.push_back(path);
            return result;
        };
        mgr.m_Hooks.fnSave = [this] {
            ++saves;
            return true;
        };
        mgr.m_Hooks.fnConfirm = [this](const zsWatchFolderSettings&) {
            ++asked;
            return answer;
        };
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Set(const std::wstring& key, const std::wstring& value)
    {
        doc.GetProperties()->SetString(L"WatchFolders", key, value);
    }
    void SetInt(const std::wstring& key, int value) { doc.GetProperties()->SetInt(L"WatchFolders", key, value); }
    // One scan's worth of time.
    void Scan() { WatchFolderManager_Update(&mgr, &doc, 20000); }

    fs::path root, watch, done, failed;
    zcDocument doc;
    WatchFolderManager mgr;
    std::vector<std::wstring> merged;
    int result = 1, saves = 0, asked = 0;
    bool answer = true;
};

TEST_F(WatchFolders, TimeAccumulatesOnlyWhileSomethingIsWatchedAndTheRemainderCarries)
{
    WriteOld(watch / "a.xml");
    // Without file types there is nothing to watch, so even 30 seconds in one call leave the
    // elapsed time at 0 and do not count towards the next scan.
    Set(L"ImportFileTypes", L"");
    WatchFolderManager_Update(&mgr, &doc, 30000);
    EXPECT_EQ(mgr.m_nElapsedMs, 0u);
    EXPECT_TRUE(merged.empty());

    Set(L"ImportFileTypes", L"*.xml");
    Set(L"MoveImportedFilesToFolder", W(done));
    // 199 calls of 100 ms make 19,900 ms, just under the default interval of 20,000. The single
    // call after the loop reaches it and starts the scan.
    for (int tick = 1; tick < 200; ++tick)
        WatchFolderManager_Update(&mgr, &doc, 100);
    EXPECT_TRUE(merged.empty());
    WatchFolderManager_Update(&mgr, &doc, 100);
    EXPECT_EQ(merged.size(), 1u);
    // The interval was met exactly, so nothing is left over, and the next 250 ms start from 0.
    EXPECT_EQ(mgr.m_nElapsedMs, 0u);
    WatchFolderManager_Update(&mgr, &doc, 250);
    EXPECT_EQ(mgr.m_nElapsedMs, 250u);
}

TEST_F(WatchFolders, IntervalsBelowOneSecondCountAsOneSecond)
{
    struct Case
    {
        // Values from 0 to 999 are raised to 1000 ms, which is ten ticks of 100. From 1000 on the
        // value is used as it stands: 1500 takes 15 ticks.
        int interval;
        int ticksOf100ToScan;
    } cases[] = {{0, 10}, {1, 10}, {999, 10}, {1000, 10}, {1500, 15}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.interval);
        // A new manager for each case, so that neither elapsed time nor the memory of imported
        // files carries over from the last one.
        WatchFolderManager m;
        m.m_Hooks = mgr.m_Hooks;
        SetInt(L"CheckIntervalMilliseconds", c.interval);
        const std::string name = "f" + std::to_string(c.interval) + ".xml";
        WriteOld(watch / name);
        merged.clear();
        int ticks = 0;
        // The limit of 100 ticks lets a scan that never comes fail the test instead of hanging it.
        while (merged.empty() && ticks < 100)
        {
            WatchFolderManager_Update(&m, &doc, 100);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticksOf100ToScan);
    }
}

TEST_F(WatchFolders, ANegativeIntervalPracticallyNeverScans)
{
    WriteOld(watch / "a.xml");
    SetInt(L"CheckIntervalMilliseconds", -5);
    // 1000 calls of 250 ms make 250 seconds, more than twelve default intervals. A negative value
    // is thus neither raised to one second nor replaced by the default.
    for (int i = 0; i < 1000; ++i)
        WatchFolderManager_Update(&mgr, &doc, 250);
    EXPECT_TRUE(merged.empty());
}

// What happens to one file after its import, over two scans.
TEST_F(WatchFolders, FileIsMovedDeletedOrLeftAndNeverImportedTwiceUnchanged)
{
    // The folder where the file should be after both scans; GONE means that it is in none of the
    // three.
    enum Where { IN, DONE, FAILED, GONE };
    struct Case
    {
        const char* name;
        // 0 moves the file if a target folder is set, 1 deletes it, and another value such as 2
        // leaves it in place.
        int action;        // OnSuccessfulImport
        bool importedDir;  // MoveImportedFilesToFolder set
        bool failedDir;    // MoveFailedFilesToFolder set
        // Only 0, a cancelled merge, lets an unchanged file be tried again. A failed file that
        // stays in place is remembered just like an imported one.
        int mergeResult;
        bool autoSave;
        Where where;
        size_t merges;  // over two scans
        int saves;
    } cases[] = {
        {"moved to the imported folder", 0, true, false, 1, true, DONE, 1, 1},
        {"left without an imported folder", 0, false, false, 1, true, IN, 1, 1},
        {"deleted even with an imported folder", 1, true, false, 1, true, GONE, 1, 1},
        {"left for another action value", 2, true, false, 1, true, IN, 1, 1},
        {"unsaved without auto-save", 0, true, false, 1, false, DONE, 1, 0},
        {"failed into the failed folder", 0, true, true, -1, true, FAILED, 1, 0},
        {"failed and left without a failed folder", 0, true, false, -1, true, IN, 1, 0},
        {"cancelled is tried again", 0, true, true, 0, true, IN, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share the folders and the file name, so what the last case left behind has to
        // go first.
        for (const fs::path& d : {watch, done, failed})
            for (const auto& e : fs::directory_iterator(d))
                fs::remove(e.path());
        // The manager remembers files it has dealt with. With the old one, the next "entry.xml"
        // might be taken for a known file.
        WatchFolderManager m;
        m.m_Hooks = mgr.m_Hooks;
        SetInt(L"OnSuccessfulImport", c.action);
        Set(L"MoveImportedFilesToFolder", c.importedDir ? W(done) : L"");
        Set(L"MoveFailedFilesToFolder", c.failedDir ? W(failed) : L"");
        doc.GetProperties()->SetBool(L"WatchFolders", L"AutoSave", c.autoSave);
        merged.clear();
        saves = 0;
        result = c.mergeResult;
        WriteOld(watch / "entry.xml");

        WatchFolderManager_Update(&m, &doc, 20000);
        // The second scan shows whether a file still in the watched folder is taken again: the
        // cancelled case then counts two merges, the other cases one.
        WatchFolderManager_Update(&m, &doc, 20000);

        EXPECT_EQ(merged.size(), c.merges);
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(fs::exists(watch / "entry.xml"), c.where == IN);
        EXPECT_EQ(fs::exists(done / "entry.xml"), c.where == DONE);
        EXPECT_EQ(fs::exists(failed / "entry.xml"), c.where == FAILED);
    }
}

TEST_F(WatchFolders, AFileLeftInPlaceIsImportedAgainOnlyAfterItChanges)
{
    WriteOld(watch / "a.xml", "one");
    Scan();
    Scan();
    ASSERT_EQ(merged.size(), 1u);
    // The new content has another length and the file another time, so it no longer matches what
    // was remembered.
    WriteOld(watch / "a.xml", "two, longer");
    Scan();
    EXPECT_EQ(merged.size(), 2u);
}

TEST_F(WatchFolders, AFileStillBeingWrittenWaitsForTheNextScan)
{
    // Written without WriteOld, so its time is now and the scan passes it over. It is not marked
    // as dealt with, so the next scan takes it once it is ten seconds old.
    std::ofstream(watch / "fresh.xml") << "<x/>";
    Scan();
    EXPECT_TRUE(merged.empty());
    fs::last_write_time(watch / "fresh.xml", fs::file_time_type::clock::now() - std::chrono::seconds(10));
    Scan();
    EXPECT_EQ(merged.size(), 1u);
}

TEST_F(WatchFolders, FilesAreImportedOnceEachInCodeUnitOrderAndIgnoredWhenAlreadyImported)
{
    // "b.xml" fits both the first and the second mask but must be merged only once.
    Set(L"ImportFileTypes", L"*.xml;b*;*.txt");
    Set(L"MoveImportedFilesToFolder", W(done));
    for (const char* n : {"b.xml", "a.xml", "B.xml", "c.txt", "skip.doc"})
        WriteOld(watch / n);
    // With a target folder set, a file of the same name there counts as already imported, so the
    // watched "c.txt" is neither merged nor moved.
    WriteOld(done / "c.txt");  // a file of that name was imported before
    Scan();
    ASSERT_EQ(merged.size(), 3u);
    // Capital letters have lower code units than small ones, so "B.xml" (0x42) comes before
    // "a.xml" (0x61).
    EXPECT_EQ(merged[0], W(watch / "B.xml"));
    EXPECT_EQ(merged[1], W(watch / "a.xml"));
    EXPECT_EQ(merged[2], W(watch / "b.xml"));
    EXPECT_TRUE(fs::exists(watch / "c.txt"));
    EXPECT_TRUE(fs::exists(watch / "skip.doc"));
    // Saving happens once for the whole scan and not once for each of the three files.
    EXPECT_EQ(saves, 1);
}

TEST_F(WatchFolders, MovingNeverReplacesAFileInTheTargetFolder)
{
    Set(L"MoveImportedFilesToFolder", W(done));
    // Switched off so that the file is merged in spite of its namesake in the target folder. Only
    // then does the move meet an existing file.
    doc.GetProperties()->SetBool(L"WatchFolders", L"IgnoreFilesAlreadyImported", false);
    WriteOld(done / "a.xml", "earlier import");
    WriteOld(watch / "a.xml", "new");
    Scan();
    Scan();
    // The file could not be moved and stays where it was, yet the second scan does not merge it
    // again.
    EXPECT_EQ(merged.size(), 1u);
    std::ifstream in(done / "a.xml");
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "earlier import");
    EXPECT_TRUE(fs::exists(watch / "a.xml"));
}

TEST_F(WatchFolders, MergeRunsWithoutUserInteractionWhichIsRestoredAfterwards)
{
    bool quietDuringMerge = false;
    mgr.m_Hooks.fnMerge = [&](const std::wstring&) {
        // The flag is read inside the hook, since it is back to its old value by the time the scan
        // returns.
        quietDuringMerge = zApp()->GetNoUserInteraction();
        return 1;
    };
    WriteOld(watch / "a.xml");
    // The flag must be off to begin with, or the last check would not show that it was restored.
    ASSERT_FALSE(zApp()->GetNoUserInteraction());
    Scan();
    EXPECT_TRUE(quietDuringMerge);
    EXPECT_FALSE(zApp()->GetNoUserInteraction());
}

TEST_F(WatchFolders, FoldersAreUsedOnlyAfterTheUserConfirmsThem)
{
    WriteOld(watch / "a.xml");
    answer = false;
    Scan();
    Scan();
    // The refusal is tied to the settings it was given for, so changing the file types below
    // brings up a new question. The agreement then holds for the scan after it as well.
    EXPECT_EQ(asked, 1);  // a refusal is not asked again in this session
    EXPECT_TRUE(merged.empty());

    Set(L"ImportFileTypes", L"*.xml;*.tbx");  // other settings: a new question
    answer = true;
    Scan();
    Scan();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(merged.size(), 1u);
}

TEST_F(WatchFolders, NothingIsWatchedUnconfirmedInUnattendedMode)
{
    WriteOld(watch / "a.xml");
    // The flag belongs to the whole application, so it is switched back before the checks. With
    // nobody to ask, the folders count as unconfirmed and the question is not even put.
    zApp()->SetNoUserInteraction(true);
    Scan();
    zApp()->SetNoUserInteraction(false);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(merged.empty());
}

// A storage driver that only names its data source.
class NamedSource : public zcIO
{
public:
    explicit NamedSource(std::wstring s) : m_s(std::move(s)) {}
    std::wstring GetDatasource() const override { return m_s; }
    // Public so that a test can turn the source into another document halfway through.
    std::wstring m_s;
};

TEST_F(WatchFolders, AConfirmationIsRememberedPerDocumentOnThisMachine)
{
    auto store = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString,
                                                wxCONFIG_USE_LOCAL_FILE);
    wxConfigBase* saved = g_pConfig;
    // The confirmation is written to the global configuration, so the test puts its own store
    // there for the time being.
    g_pConfig = store.get();
    NamedSource source(W(root / "dict.zddict"));
    // The document and its data source are made known to the application because a confirmation is
    // remembered for one data source.
    zApp()->AppSetDoc(&doc);
    zApp()->AppSetIO(&source);

    WriteOld(watch / "a.xml");
    Scan();
    EXPECT_EQ(asked, 1);
    // This manager has no memory of the session before, so only the stored confirmation can keep
    // the question from coming up again.
    WatchFolderManager later;  // a later run of the program
    later.m_Hooks = mgr.m_Hooks;
    WriteOld(watch / "b.xml");
    WatchFolderManager_Update(&later, &doc, 20000);
    EXPECT_EQ(asked, 1);
    // The first manager merged "a.xml". The later one does not know that and finds the file still
    // in place, so it merges "a.xml" and "b.xml": 1 + 2 = 3.
    EXPECT_EQ(merged.size(), 3u);

    source.m_s = W(root / "other.zddict");  // another document with the same settings
    WatchFolderManager_Update(&later, &doc, 20000);
    EXPECT_EQ(asked, 2);

    // The source and the store are local to the test, so the global pointers to them are cleared
    // or restored before they are destroyed.
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
    g_pConfig = saved;
}

// The pattern has to cover the whole name and respects case. A star stands for any run of
// characters, even an empty one, and a question mark for exactly one, so "a?c" does not fit "ac".
// An empty pattern does not match "a".
TEST(WatchFolderMatch, Wildcards)
{
    struct Case
    {
        const wchar_t* pattern;
        const wchar_t* name;
        bool match;
    } cases[] = {
        {L"*.xml", L"a.xml", true},      {L"*.xml", L"a.XML", false},  {L"*.xml", L"a.xml.bak", false},
        {L"*", L"", true},               {L"a?c", L"abc", true},       {L"a?c", L"ac", false},
        {L"*b*", L"abc", true},          {L"x*.*", L"x.y", true},      {L"", L"a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zWatchFolderMatch(c.pattern, c.name), c.match) << zToUTF8(c.pattern) << " " << zToUTF8(c.name);
}

TEST(WatchFolderSettings, ConfirmationTextSaysWhereFilesGo)
{
    zsWatchFolderSettings s;
    s.aFolders = {L"/in"};
    s.aMasks = {L"*.xml"};
    s.nOnSuccessfulImport = 1;
    // Deleting is the outcome that cannot be undone, so the text must name it in capitals.
    EXPECT_NE(zWatchFolderConfirmText(s).find(L"DELETED"), std::wstring::npos);
    s.nOnSuccessfulImport = 0;
    s.sImportedFolder = L"/done";
    EXPECT_NE(zWatchFolderConfirmText(s).find(L"moved to /done"), std::wstring::npos);
}

// The whole road with the real importer: a copy of the sample dictionary dropped into the
// watched folder is merged once and moved away; a second copy of the same name is ignored.
TEST_F(WatchFolders, ACopiedDictionaryIsMergedOnceThenMoved)
{
    const std::string sample = std::string(ZD_SOURCE_DIR) + "/data/samples/";
    zcZedraFile base;
    base.SetDoc(&doc);
    // The process ID in the name keeps test runs going on at the same time from using the same
    // copy.
    const auto copy = docstest::CopySample("zd-watchfolders-base-" + std::to_string(::getpid()));
    ASSERT_GT(base.OpenDatasource(copy.wstring()), 0);
    int progress = 0;
    std::wstring status;
    ASSERT_EQ(base.LoadDictionary(progress, status), 0);
    // Fetches the dictionary anew on each call and adds up the entries of both languages, so it
    // can be used before and after a merge.
    auto entries = [&] {
        zcDictionary* d = doc.GetDictionary();
        return d->GetLanguage(0)->GetNumEntries() + d->GetLanguage(1)->GetNumEntries();
    };
    const int before = entries();
    // Set after the dictionary has been loaded into the same document, so the test does not depend
    // on what loading does to the properties.
    Set(L"WatchFolders", W(watch));
    Set(L"ImportFileTypes", L"*.xml");
    Set(L"MoveImportedFilesToFolder", W(done));
    mgr.m_Hooks.fnMerge = [&](const std::wstring& path) {
        CXMLImporter importer;
        importer.SetDoc(&doc);
        // Opening succeeds only with a positive value; anything else is reported to the manager as
        // a failed import.
        if (importer.OpenDatasource(path) <= 0)
            return -1;
        int p = 0;
        std::wstring st;
        int r;
        // LoadMerge works in steps: a positive value asks for another call, 0 means finished and a
        // negative value is an error. The last two become the hook's 1 and -1.
        while ((r = importer.LoadMerge(p, st)) > 0)
        {
        }
        merged.push_back(path);
        return r == 0 ? 1 : -1;
    };

    fs::copy_file(sample + "sample.xml", watch / "new-words.xml");
    // Backdated by a minute, or the first scan would hold the copy back as still being written.
    fs::last_write_time(watch / "new-words.xml", fs::file_time_type::clock::now() - std::chrono::minutes(1));
    Scan();
    Scan();
    EXPECT_EQ(merged.size(), 1u);
    // The total doubles, so the merge ran once and added as many entries as were there before. A
    // second merge by the second scan would have raised it further.
    EXPECT_EQ(entries(), 2 * before);
    EXPECT_FALSE(fs::exists(watch / "new-words.xml"));
    EXPECT_TRUE(fs::exists(done / "new-words.xml"));
    EXPECT_EQ(saves, 1);

    // The first copy now lies in the target folder under this name. That makes the second one
    // count as already imported: it is not merged, the number of entries stays the same and the
    // file is left in the watched folder.
    fs::copy_file(sample + "sample.xml", watch / "new-words.xml");
    fs::last_write_time(watch / "new-words.xml", fs::file_time_type::clock::now() - std::chrono::minutes(1));
    Scan();
    EXPECT_EQ(merged.size(), 1u);
    EXPECT_EQ(entries(), 2 * before);
    EXPECT_TRUE(fs::exists(watch / "new-words.xml"));
}

}  // namespace
