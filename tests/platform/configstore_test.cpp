/*
 * Saves settings through the config store, opens them again and compares both the values and the
 * file on disk. The fixture points the environment at a temporary folder, so each store opened
 * here lives below it. Some tests go through the global g_pConfig, which exists between
 * zConfigInit and zConfigDone; others own stores returned by zOpenConfigStore, which save when
 * they are destroyed. A save therefore has to be finished, by closing or by Flush, before a test
 * looks at the file. The joining of repeated groups is also tested on plain strings.
 */
#include "platform/configstore.h"

#include "envguard.h"

#include <gtest/gtest.h>

#include <wx/confbase.h>
#include <wx/log.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Member order matters: m_env is destroyed before m_tmp, so the environment is restored before the
// folder goes. TearDown runs ahead of both, which lets a last save still land in the temporary
// folder.
class ConfigStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.Set("HOME", m_tmp.Path().string());
        m_env.Set("XDG_CONFIG_HOME", (m_tmp.Path() / "cfg").string());
    }
    // Also runs after tests that closed the global store themselves or never opened it, so
    // zConfigDone has to accept having no store. It closes the store when an ASSERT ends a test
    // early, too.
    void TearDown() override { zConfigDone(); }

    // Gives the raw bytes of the saved file, or an empty string when there is none. Call it after
    // zConfigDone, since changes still held in memory are not in the file.
    std::string FileText()
    {
        std::ifstream in(m_tmp.Path() / "cfg/Brenlow/Zedra.conf");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TempFolder m_tmp;
    ScopedEnv m_env;
};

} // namespace

TEST_F(ConfigStoreTest, ValuesWrittenByOneRunAreReadByTheNext)
{
    EXPECT_EQ(zGetConfigStoreFile(L"Brenlow", L"Zedra"), m_tmp.Path() / "cfg/Brenlow/Zedra.conf");
    // Each part could be damaged on the way through a text file: backslashes, a variable reference
    // that must come back unexpanded, quotes, a line break, a non-ASCII character, and the signs
    // that mark comments and values.
    const wxString odd = wxString::FromUTF8("C:\\Dict\\my $HOME file \"x\"\n\xe2\x82\xac;#=");
    {
        zConfigInit(L"Brenlow", L"Zedra");
        ASSERT_NE(g_pConfig, nullptr);
        // The values are written relative to a current path but read back below by full path,
        // which shows that both ways name the same entry.
        g_pConfig->SetPath("/PerDatasource/D__Dict_my_file_zddict/SectionID5");
        g_pConfig->Write("SelectedSection", 3L);
        g_pConfig->SetPath("/RecentDocuments");
        g_pConfig->Write("Document0", odd);
        g_pConfig->SetPath("/UserInterface");
        g_pConfig->Write("UnderlineLinks", false);
        g_pConfig->Write("Zoom", 2.5);
        zConfigDone();
        EXPECT_EQ(g_pConfig, nullptr);
    }
    struct stat st{};
    ASSERT_EQ(::stat((m_tmp.Path() / "cfg/Brenlow/Zedra.conf").c_str(), &st), 0);
    // The settings are private: the file is readable and writable by its owner alone, and the
    // folder gives no rights to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_tmp.Path() / "cfg/Brenlow").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    // Saving must leave nothing but the finished file in the folder, so a stray temporary or lock
    // file fails here.
    for (const auto& e : fs::directory_iterator(m_tmp.Path() / "cfg/Brenlow"))
        EXPECT_EQ(e.path().filename(), "Zedra.conf") << "left behind: " << e.path();

    zConfigInit(L"Brenlow", L"Zedra");
    long n = 0;
    EXPECT_TRUE(g_pConfig->Read("/PerDatasource/D__Dict_my_file_zddict/SectionID5/SelectedSection", &n));
    EXPECT_EQ(n, 3);
    wxString s;
    EXPECT_TRUE(g_pConfig->Read("/RecentDocuments/Document0", &s));
    EXPECT_EQ(s, odd);
    // Starts as the opposite of the stored value, so false can only have come from the store.
    bool b = true;
    EXPECT_TRUE(g_pConfig->Read("/UserInterface/UnderlineLinks", &b));
    EXPECT_FALSE(b);
    double d = 0;
    EXPECT_TRUE(g_pConfig->Read("/UserInterface/Zoom", &d));
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_FALSE(g_pConfig->Exists("/UserInterface/Missing"));
}

TEST_F(ConfigStoreTest, ApplicationsOfOneVendorKeepSeparateFiles)
{
    auto common = zOpenConfigStore(L"Brenlow", L"Common");
    common->Write("/ImprovementProgram/AlreadyAsked", true);
    // Destroying the store saves it, so the second open of Common below reads from disk and not
    // from this object.
    common.reset();
    auto zedra = zOpenConfigStore(L"Brenlow", L"Zedra");
    EXPECT_FALSE(zedra->Exists("/ImprovementProgram/AlreadyAsked"));
    common = zOpenConfigStore(L"Brenlow", L"Common");
    EXPECT_TRUE(common->Exists("/ImprovementProgram/AlreadyAsked"));
}

TEST_F(ConfigStoreTest, UnwritableFolderGivesAMemoryStore)
{
    // A regular file stands where the configuration folder should be, so no folder can be created
    // below it. The store must still work in memory and report a successful Flush, and the
    // one-byte file must stay as it was.
    std::ofstream(m_tmp.Path() / "blocker") << "x";
    m_env.Set("XDG_CONFIG_HOME", (m_tmp.Path() / "blocker").string());
    auto cfg = zOpenConfigStore(L"Brenlow", L"Zedra");
    ASSERT_NE(cfg, nullptr);
    cfg->Write("/A/B", 7L);
    EXPECT_EQ(cfg->ReadLong("/A/B", 0), 7);
    EXPECT_TRUE(cfg->Flush());
    cfg.reset();
    EXPECT_TRUE(fs::is_regular_file(m_tmp.Path() / "blocker"));
    EXPECT_EQ(fs::file_size(m_tmp.Path() / "blocker"), 1u);
}

TEST_F(ConfigStoreTest, TwoInstancesSavingAtOnceBothSucceed)
{
    // Two editors of one user close together: both save the same file at the same moment. Each
    // save must succeed (a failure shows an error box at exit) and leave a whole file.
    {
        auto first = zOpenConfigStore(L"Brenlow", L"Zedra");
        first->Write("/Window/Width", 1L);
        ASSERT_TRUE(first->Flush());
    }
    // Counted from both threads without a lock, hence atomic. The go flag holds both threads back
    // until each can run, so that their saves overlap.
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    // Opened on this thread: the toolkit asserts when a store is made without an application,
    // and an assert on another thread stops the test.
    std::unique_ptr<wxConfigBase> stores[] = {zOpenConfigStore(L"Brenlow", L"Zedra"),
                                              zOpenConfigStore(L"Brenlow", L"Zedra")};
    auto instance = [&](long base) {
        wxLogNull quiet;
        // Base 1000 picks stores[0] and base 2000 picks stores[1], so each thread works on a store
        // of its own and they share only the file.
        wxConfigBase* cfg = stores[base / 1000 - 1].get();
        while (!go)
            std::this_thread::yield();
        for (long i = 0; i < 1000; ++i) {
            cfg->Write("/Window/Width", base + i);
            if (!cfg->Flush())
                ++failures;
        }
    };
    std::thread a(instance, 1000), b(instance, 2000);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    auto reread = zOpenConfigStore(L"Brenlow", L"Zedra");
    const long width = reread->ReadLong("/Window/Width", 0);
    // Whichever thread saves last has just written its own final value, 1000 + 999 or 2000 + 999.
    // Another number would mean that an older save replaced a newer one or that the file was
    // damaged.
    EXPECT_TRUE(width == 1999 || width == 2999) << width;
    EXPECT_TRUE(fs::is_regular_file(m_tmp.Path() / "cfg/Brenlow/Zedra.conf"));
}

TEST_F(ConfigStoreTest, AStoreUnchangedSinceReadingIsNotWrittenAgain)
{
    {
        auto cfg = zOpenConfigStore(L"Brenlow", L"Zedra");
        cfg->Write("/Window/Width", 5L);
    }
    const fs::path file = m_tmp.Path() / "cfg/Brenlow/Zedra.conf";
    ASSERT_TRUE(fs::is_regular_file(file));  // saved when the store goes
    {
        auto cfg = zOpenConfigStore(L"Brenlow", L"Zedra");
        fs::remove(file);  // a save now would bring it back
        EXPECT_TRUE(cfg->Flush());
        // Writing the value already held does not count as a change, so neither this Flush nor the
        // save at the end of the scope may write the file. That is why its absence is checked
        // after the scope.
        cfg->Write("/Window/Width", 5L);
        EXPECT_TRUE(cfg->Flush());
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ConfigStoreTest, DamagedFileKeepsWhatCanBeRead)
{
    fs::create_directories(m_tmp.Path() / "cfg/Brenlow");
    // The first group header lacks its closing bracket and a later line has no equals sign. The
    // reader must get past both and still find the intact Keyboard group.
    std::ofstream(m_tmp.Path() / "cfg/Brenlow/Zedra.conf")
        << "[Backups\nAutomaticBackupInterval=600\n\x01\x02garbage\n[Keyboard]\nEntries=2\n";
    wxLogNull quiet;
    zConfigInit(L"Brenlow", L"Zedra");
    EXPECT_EQ(g_pConfig->ReadLong("/Keyboard/Entries", 0), 2);
}

TEST_F(ConfigStoreTest, RepeatedGroupsAreJoinedAndTheStoreStillSaves)
{
    // A file edited by hand (or joined from two machines) can hold a group twice; writing to
    // that group and saving must neither hang nor lose a key, and the file comes back with one.
    fs::create_directories(m_tmp.Path() / "cfg/Brenlow");
    // Filter appears three times, with Depth given as 2 and then 5, and its sub-group Filter/Saved
    // sits between two of the repeats.
    std::ofstream(m_tmp.Path() / "cfg/Brenlow/Zedra.conf")
        << "[Filter]\nTreeSelectionList=0\nDepth=2\n[UserInterface]\nZoom=2\n"
           "[Filter]\nDepth=5\nShown=1\n[Filter/Saved]\nName=x\n[Filter]\nLast=7\n";
    wxLogNull quiet;
    // The store's reader asserts on a repeated group (in the program: a dialog nobody answers).
    static int asserts = 0;
    // The counter is static because the assert handler is a plain function pointer and its lambda
    // cannot capture. It is reset here in case the test runs more than once in one process.
    asserts = 0;
    const wxAssertHandler_t previous =
        wxSetAssertHandler([](const wxString& file, int, const wxString&, const wxString&, const wxString&) {
            asserts += file.Contains("fileconf");
        });
    zConfigInit(L"Brenlow", L"Zedra");
    // Put back before the first check, so an ASSERT that leaves the test cannot leave the counting
    // handler installed for later tests.
    wxSetAssertHandler(previous);
    EXPECT_EQ(asserts, 0);
    ASSERT_NE(g_pConfig, nullptr);
    EXPECT_EQ(g_pConfig->ReadLong("/Filter/TreeSelectionList", -1), 0);
    EXPECT_EQ(g_pConfig->ReadLong("/Filter/Depth", -1), 5) << "the later value of a repeated key wins";
    EXPECT_EQ(g_pConfig->ReadLong("/Filter/Shown", -1), 1);
    EXPECT_EQ(g_pConfig->ReadLong("/Filter/Last", -1), 7);
    EXPECT_EQ(g_pConfig->Read("/Filter/Saved/Name", ""), "x");
    EXPECT_EQ(g_pConfig->ReadLong("/UserInterface/Zoom", -1), 2);
    g_pConfig->Write("/Filter/TreeSelectionList", 1L);
    g_pConfig->Write("/Filter/Added", 3L);
    g_pConfig->DeleteEntry("/Filter/Shown");
    zConfigDone();

    const std::string text = FileText();
    size_t groups = 0;
    // The search text includes the closing bracket, so [Filter/Saved] is not counted as a repeat.
    for (size_t at = text.find("[Filter]"); at != std::string::npos; at = text.find("[Filter]", at + 1))
        ++groups;
    EXPECT_EQ(groups, 1u) << text;
    zConfigInit(L"Brenlow", L"Zedra");
    EXPECT_EQ(g_pConfig->ReadLong("/Filter/TreeSelectionList", -1), 1);
    EXPECT_EQ(g_pConfig->ReadLong("/Filter/Added", -1), 3);
    EXPECT_EQ(g_pConfig->ReadLong("/Filter/Depth", -1), 5);
    // The default of -1 shows that the deleted key stayed deleted after the save and was not
    // revived from one of the joined groups.
    EXPECT_EQ(g_pConfig->ReadLong("/Filter/Shown", -1), -1);
    EXPECT_EQ(g_pConfig->ReadLong("/Filter/Last", -1), 7);
    EXPECT_EQ(g_pConfig->Read("/Filter/Saved/Name", ""), "x");
    EXPECT_EQ(g_pConfig->ReadLong("/UserInterface/Zoom", -1), 2);
}

TEST(ConfigStoreJoin, RepeatedGroupsJoinAtTheirFirstPlace)
{
    struct Case
    {
        const char* what;
        std::string in, out;
    };
    // In the second case the later A moves up into the first: k=1 is dropped, the note stays, and
    // k=3 and j=4 follow it, all ahead of B. In the third, m=3 ended the input without a line end
    // and gains one, because [A/B] now follows it.
    const Case cases[] = {
        {"no repeat: unchanged, byte for byte", "top=1\n[A]\n k = 1\n\n[B]\nx=2", "top=1\n[A]\n k = 1\n\n[B]\nx=2"},
        {"a repeat joins, the last value of a key wins, comments stay",
         "top=1\n[A]\nk=1\n# note\n[B]\nx=2\n[A]\nk=3\nj=4\n", "top=1\n[A]\n# note\nk=3\nj=4\n[B]\nx=2\n"},
        {"a sub-group is another group", "[A]\nk=1\n[A/B]\nk=2\n[A]\nm=3", "[A]\nk=1\nm=3\n[A/B]\nk=2\n"},
        {"an escaped bracket belongs to the name", "[a\\]b]\nk=1\n[a]\nk=2\n[a\\]b]\nk=3\n",
         "[a\\]b]\nk=3\n[a]\nk=2\n"},
        {"the last group without a line end", "[A]\nk=1\n[A]\nk=2", "[A]\nk=2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zJoinRepeatedConfigGroups(c.in), c.out) << c.what;
}

// A switch typed into the file by hand as a word reads as the word says; the program writes 1/0.
TEST_F(ConfigStoreTest, SwitchesWrittenAsWordsReadAsTheySay)
{
    fs::create_directories(m_tmp.Path() / "cfg/Brenlow");
    std::ofstream(m_tmp.Path() / "cfg/Brenlow/Zedra.conf")
        << "[S]\nA=true\nB=False\nC= yes\nD=off\nE=1\nF=0\nG=maybe\nH=2\n";
    wxLogNull quiet;
    zConfigInit(L"Brenlow", L"Zedra");
    struct Case { const char* key; bool present; bool value; };
    // The second field is what Read must return. G=maybe is no switch word and counts as not
    // found, just like the missing Z, while any value such as H=2 that is a non-zero number reads
    // as true.
    const Case cases[] = {{"A", true, true},  {"B", true, false}, {"C", true, true}, {"D", true, false},
                          {"E", true, true},  {"F", true, false}, {"G", false, false}, {"H", true, true},
                          {"Z", false, false}};
    for (const Case& c : cases) {
        bool b = false;
        EXPECT_EQ(g_pConfig->Read(wxString("/S/") + c.key, &b), c.present) << c.key;
        if (c.present)
            EXPECT_EQ(b, c.value) << c.key;
    }
    g_pConfig->Write("/S/A", false);
    zConfigDone();
    EXPECT_NE(FileText().find("A=0"), std::string::npos) << FileText();
}
