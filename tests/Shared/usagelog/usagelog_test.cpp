/*
 * Runs the usage log against real files under the test's home folder and checks the stored consent
 * answer, the log text and the ZIP archives left for sending. A typical test calls Start, which
 * may install a consent question and then calls Init, followed by Log and Done. It then looks at
 * the log file, the consent store and the pending folder instead of trusting the program object
 * alone. Consent lives in the store, so an answer given in one start also governs later starts in
 * the same test.
 */
#include "Shared/usagelog/usagelog.h"

#include "quendle/base/log.h"
#include "tests/Shared/settings_env.h"

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace {

class UsageLogTest : public SettingsEnvTest
{
protected:
    void SetUp() override
    {
        // The base setup comes first, because the log path is built from m_home.
        SettingsEnvTest::SetUp();
        m_logPath = m_home / ".local/share/UsageLog.txt";
    }

    // One program start with the given answer to the consent question (none: no question).
    void Start(zcImprovementProgram& p, std::optional<bool> answer)
    {
        // With no answer, no question function is installed, so Init has nobody to ask. The answer
        // is copied into the lambda because the program object can keep the function after this
        // parameter is gone.
        if (answer)
            p.SetConsentQuestion([this, a = *answer](const std::wstring& text, const std::wstring&) {
                // Keeping the texts lets a test count the questions; an empty list proves that
                // nobody was asked.
                m_questions.push_back(text);
                return a;
            });
        p.Init(L"Brenlow", L"Common", W(m_logPath));
    }

    // Uses the same vendor and application names that Start passes to Init, so checks see the
    // stored answer and not the program object's own state.
    std::unique_ptr<wxConfigBase> Consent() { return zOpenConfigStore(L"Brenlow", L"Common"); }

    std::vector<fs::path> Pending() const
    {
        std::vector<fs::path> out;
        // The folder may not exist yet, and iterating a missing folder throws. A missing folder
        // therefore counts as no archives.
        const fs::path dir = m_home / ".local/share/Brenlow/Logs/Pending";
        if (fs::is_directory(dir))
            for (const auto& e : fs::directory_iterator(dir))
                out.push_back(e.path());
        // Directory iteration has no defined order; sorting makes the result repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path m_logPath;
    std::vector<std::wstring> m_questions;
};

// The entries of a ZIP archive: their number, and the name and data of the last.
struct ZipContent
{
    int entries = 0;
    std::string name, data;
};

ZipContent ReadZip(const fs::path& path)
{
    ZipContent c;
    wxFFileInputStream in(wxString::FromUTF8(path.c_str()));
    wxZipInputStream zip(in);
    std::unique_ptr<wxZipEntry> entry;
    // The comma expression first hands the next entry to the pointer, which frees the previous
    // one, and then tests it. A null entry ends the archive.
    while (entry.reset(zip.GetNextEntry()), entry) {
        ++c.entries;
        c.name = entry->GetName().utf8_string();
        char buf[4096];
        // A read of zero bytes ends the current entry, so an entry longer than the buffer takes
        // several turns.
        while (zip.Read(buf, sizeof buf).LastRead() > 0)
            c.data.append(buf, zip.LastRead());
    }
    return c;
}

} // namespace

TEST_F(UsageLogTest, FirstStartAsksOnceAndNoMeansNothingIsWritten)
{
    {
        // The inner scope destroys the first program before the store is checked and before the
        // second one starts, as between two real runs.
        zcImprovementProgram p;
        Start(p, false);
        ASSERT_EQ(m_questions.size(), 1u);
        EXPECT_NE(m_questions[0].find(L"User Experience Improvement Program"), std::wstring::npos);
        EXPECT_FALSE(p.GetParticipate());
        p.Log("cmd,EntryNew");
        p.Done(true);
    }
    EXPECT_FALSE(fs::exists(m_logPath));
    EXPECT_TRUE(Pending().empty());
    auto cfg = Consent();
    EXPECT_TRUE(cfg->ReadBool("/ImprovementProgram/AlreadyAsked", false));
    // The default passed to ReadBool below is true, so only a stored no can give false. Together
    // the two checks tell a stored no from a missing value.
    EXPECT_TRUE(cfg->Exists("/ImprovementProgram/Participate"));
    EXPECT_FALSE(cfg->ReadBool("/ImprovementProgram/Participate", true));

    zcImprovementProgram next;
    // This start would answer yes if asked. Participation must still be off, because the stored no
    // wins and the question is not put again.
    Start(next, true);
    EXPECT_EQ(m_questions.size(), 1u) << "the question is asked only once";
    EXPECT_FALSE(next.GetParticipate());
}

TEST_F(UsageLogTest, ConsentIsNeverAssumed)
{
    struct Case {
        const char* name;
        const char* stored; // the [ImprovementProgram] group, null for none
        bool question;
        bool expectParticipate;
        bool expectAskedStored;
    };
    // The first row offers a question that would say yes, yet expects no participation, since
    // AlreadyAsked alone blocks the question. In the second row nobody could be asked, so
    // AlreadyAsked must stay unset.
    const Case cases[] = {
        {"asked before, no answer stored", "AlreadyAsked=1\n", true, false, true},
        {"never asked and nobody to ask", nullptr, false, false, false},
        {"stored yes", "AlreadyAsked=1\nParticipate=1\n", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh store; otherwise the answer from the previous row would decide
        // this one.
        fs::remove(m_home / ".config/Brenlow/Common.conf");
        if (c.stored)
            WriteText(m_home / ".config/Brenlow/Common.conf", std::string("[ImprovementProgram]\n") + c.stored);
        m_questions.clear();
        zcImprovementProgram p;
        Start(p, c.question ? std::optional<bool>(true) : std::nullopt);
        EXPECT_TRUE(m_questions.empty());
        EXPECT_EQ(p.GetParticipate(), c.expectParticipate);
        EXPECT_EQ(Consent()->ReadBool("/ImprovementProgram/AlreadyAsked", false), c.expectAskedStored);
        p.Done(false);
    }
}

TEST_F(UsageLogTest, ParticipantRecordsArePackedForSending)
{
    zcImprovementProgram p;
    Start(p, true);
    ASSERT_TRUE(p.GetParticipate());
    p.Log("info,App,Zedra");
    p.Log("ui,CFrameWindow::OnFileNew");
    // Null and empty records leave no line, and a line break inside a record becomes a blank. Five
    // Log calls thus give three lines, one per record.
    p.Log(nullptr);
    p.Log("");
    p.Log("func,CEntities::OnAdd\nfin");
    // Records also go to the general log with a prefix. Looking at several recent lines is needed
    // because another record was logged after this one.
    EXPECT_NE(zcLog::GetRecentLines(5).find("UEIP:ui,CFrameWindow::OnFileNew"), std::string::npos);
    const std::string expect = "info,App,Zedra\nui,CFrameWindow::OnFileNew\nfunc,CEntities::OnAdd fin\n";
    EXPECT_EQ(ReadText(m_logPath), expect);

    p.Done(true);
    const auto pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].string(), zToUTF8(p.GetLastArchivePath()));
    const std::string name = pending[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(USAGELOG_LD-\d{4}-\d{2}-\d{2}_\d{2}h\d{2}-\d{2}\.txt\.zip)")))
        << name;
    const ZipContent zip = ReadZip(pending[0]);
    EXPECT_EQ(zip.entries, 1);
    // The single entry carries the archive's name without ".zip", so the unpacked file keeps its
    // time stamp.
    EXPECT_EQ(zip.name + ".zip", name);
    EXPECT_EQ(zip.data, expect);
    EXPECT_TRUE(fs::exists(m_logPath)) << "the log file stays until the next run replaces it";

    p.Done(true);
    EXPECT_EQ(Pending().size(), 1u) << "a second Done packs nothing";
}

TEST_F(UsageLogTest, RunsEndingTogetherKeepTheirOwnArchives)
{
    std::set<std::string> names;
    // The three runs end within moments of each other, so names built from the time alone could
    // coincide. Three files with three different contents prove that no run overwrote another's
    // archive.
    for (int run = 0; run < 3; ++run) {
        zcImprovementProgram p;
        Start(p, true);
        p.Log(("cmd,Run" + std::to_string(run)).c_str());
        p.Done(true);
        ASSERT_FALSE(p.GetLastArchivePath().empty());
    }
    const auto pending = Pending();
    ASSERT_EQ(pending.size(), 3u);
    std::set<std::string> data;
    for (const fs::path& a : pending) {
        const ZipContent zip = ReadZip(a);
        EXPECT_EQ(zip.name + ".zip", a.filename().string());
        data.insert(zip.data);
    }
    EXPECT_EQ(data.size(), 3u);
}

TEST_F(UsageLogTest, NothingIsPackedWhenThereIsNothingToSend)
{
    struct Case {
        const char* name;
        bool record;
        bool pack;
        bool replaceLogByFolder; // the log cannot be read back
    };
    const Case cases[] = {
        {"empty log", false, true, false},
        {"not asked to pack", true, false, false},
        {"log cannot be read", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zcImprovementProgram p;
        // The yes given in the first case is stored, so the later cases take part without being
        // asked again.
        Start(p, true);
        if (c.record)
            p.Log("cmd,Something");
        // A folder in place of the log makes reading it as a file fail, although a record was
        // written before.
        if (c.replaceLogByFolder) {
            fs::remove(m_logPath);
            fs::create_directories(m_logPath / "x");
        }
        p.Done(c.pack);
        EXPECT_TRUE(Pending().empty());
        EXPECT_TRUE(p.GetLastArchivePath().empty());
        // Clears either form of the log, file or folder, so the next case can create its own.
        fs::remove_all(m_logPath);
    }
}

TEST_F(UsageLogTest, SwitchingOffStopsRecordsAtOnce)
{
    zcImprovementProgram p;
    Start(p, true);
    p.Log("cmd,Before");
    p.SetParticipate(false);
    p.Log("cmd,After");
    EXPECT_EQ(ReadText(m_logPath), "cmd,Before\n");
    EXPECT_FALSE(Consent()->ReadBool("/ImprovementProgram/Participate", true));
    // Packing is requested and the log still holds a record, but nothing may be packed once
    // participation is off.
    p.Done(true);
    EXPECT_TRUE(Pending().empty());
}

TEST_F(UsageLogTest, SourceTreeArchivesAreMarked)
{
    // The program's folder decides the archive prefix; a path inside a source tree gives the DEV
    // form.
    g_sAppPath = W(m_tmp.Path() / "Brenlow/Source/zedra/bin");
    zcImprovementProgram p;
    Start(p, true);
    p.Log("cmd,X");
    p.Done(true);
    const auto pending = Pending();
    ASSERT_EQ(pending.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(pending[0].filename().string().rfind("USAGELOGDEV_LD-", 0), 0u);
}

TEST_F(UsageLogTest, SecondInitWithoutDoneChangesNothing)
{
    zcImprovementProgram p;
    Start(p, true);
    // The second Init must be ignored as a whole: neither names nor log path change, and no second
    // file appears.
    p.Init(L"Other", L"App", W(m_home / "other.txt"));
    EXPECT_EQ(p.m_sVendor, L"Brenlow");
    EXPECT_EQ(p.m_sLogPath, W(m_logPath));
    EXPECT_FALSE(fs::exists(m_home / "other.txt"));
    p.Done(false);
    p.Init(L"Brenlow", L"Common", W(m_logPath));
    EXPECT_EQ(p.m_sVendor, L"Brenlow") << "Init works again after Done";
    p.Done(false);
}

TEST_F(UsageLogTest, RecordsFromSeveralThreadsStayWhole)
{
    zcImprovementProgram p;
    Start(p, true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&p, t] {
            for (int i = 0; i < 200; ++i)
                p.Log(("cmd,Thread" + std::to_string(t) + "Record" + std::to_string(i)).c_str());
        });
    // All writers must finish before Done and before the file is read.
    for (auto& th : threads)
        th.join();
    p.Done(false);
    std::istringstream in(ReadText(m_logPath));
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        // The pattern must match the whole line, so two records mixed together fail here. The
        // count of 4 threads times 200 records, 800, catches lost or split ones.
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(cmd,Thread\dRecord\d+)"))) << line;
    }
    EXPECT_EQ(lines, 800);
}

// The one reading of the shared consent that the usage log and the report sender both use.
TEST_F(UsageLogTest, SharedConsentIsYesOnlyWhenStoredAsYes)
{
    struct Case {
        const char* name;
        const char* stored; // the [ImprovementProgram] group, null for no file
        bool expect;
    };
    const Case cases[] = {
        {"no store file", nullptr, false},
        {"asked, no answer", "AlreadyAsked=1\n", false},
        {"no", "AlreadyAsked=1\nParticipate=0\n", false},
        {"yes", "AlreadyAsked=1\nParticipate=1\n", true},
        {"unreadable value", "AlreadyAsked=1\nParticipate=perhaps\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_home / ".config/Brenlow/Common.conf");
        if (c.stored)
            WriteText(m_home / ".config/Brenlow/Common.conf", std::string("[ImprovementProgram]\n") + c.stored);
        // Read before Init runs, so nothing the program might store can influence the result.
        EXPECT_EQ(zGetUsageLogConsent(), c.expect);
        // The usage log reads the same answer.
        zcImprovementProgram p;
        // No question is installed, so the answer can come only from the store; an unreadable
        // value must count as no.
        p.Init(L"Brenlow", L"Common", W(m_logPath));
        EXPECT_EQ(p.GetParticipate(), c.expect);
        p.Done(false);
    }
}
