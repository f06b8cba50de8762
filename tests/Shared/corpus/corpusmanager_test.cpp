// The conversion manager: documents added to a corpus become readable through copies made on the
// queue; the cache across runs, stale entries, retries, removed texts and missing converters.
#include "Shared/corpus/corpusmanager.h"

#include "corpus_env.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>

#include "Shared/corpus/converters.h"
#include "quendle/base/log.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

class CorpusManagerTest : public CorpusEnvTest
{
protected:
    // Idle passes until the manager has nothing left (at most 60 s).
    static bool RunUntilIdle(zcCorpusManager& manager)
    {
        const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < until) {
            manager.ProcessFinishedConversions();
            if (manager.IsIdle())
                return true;
            ::usleep(5000);
        }
        return false;
    }
    // Log lines since the mark that contain needle.
    static std::vector<std::string> LogLines(const std::string& mark, const std::string& needle)
    {
        const std::string all = zcLog::GetRecentLines(5000);
        const size_t from = all.rfind(mark);
        std::istringstream in(from == std::string::npos ? all : all.substr(from));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.find(needle) != std::string::npos)
                out.push_back(line);
        return out;
    }
    std::wstring Base() const { return W(m_tmp.Path() / "userdata"); }
    std::string Page(const std::string& name, const std::string& words)
    {
        return Write(m_data / name, "<html><body><p>" + words + "</p></body></html>").string();
    }
};

TEST_F(CorpusManagerTest, APageBecomesReadableAndIsNotConvertedAgainInTheNextRun)
{
    const std::string page = Page("page one.html", "alpha beta gamma");
    std::wstring copy;
    {
        CCorpus corpus(nullptr, 0, L"c");
        zcCorpusManager manager;
        manager.Init(&corpus, true, Base());
        std::vector<CText*> created;
        manager.m_SigCacheFileCreated.Connect([&](CText* t) { created.push_back(t); });
        CText* text = corpus.AddText(zFromUTF8(page), L"", L"", false);
        ASSERT_NE(text, nullptr);
        // Nothing is converted while the text is added.
        EXPECT_EQ(text->GetConvertedFilename(), L"");
        ASSERT_TRUE(RunUntilIdle(manager));
        ASSERT_EQ(created, std::vector<CText*>{text});
        copy = text->GetConvertedFilename();
        EXPECT_EQ(ReadAll(corpus, text->GetHandle()), (std::vector<std::string>{" ", "alpha beta gamma "}));
        manager.Done();
    }
    ASSERT_TRUE(fs::exists(zToUTF8(copy)));
    // The next run: the copy is found in Cache.dat, no job is made.
    CCorpus corpus(nullptr, 0, L"c");
    zcCorpusManager manager;
    manager.Init(&corpus, true, Base());
    CText* text = corpus.AddText(zFromUTF8(page), L"", L"", false);
    EXPECT_EQ(text->GetConvertedFilename(), copy);
    EXPECT_TRUE(manager.IsIdle());
    // Removed and added again in the same run: the same copy.
    corpus.RemoveTextByText(text);
    text = corpus.AddText(zFromUTF8(page), L"", L"", false);
    EXPECT_EQ(text->GetConvertedFilename(), copy);
}

TEST_F(CorpusManagerTest, AStaleEntryIsForgottenAndTheDocumentConvertedAgain)
{
    const std::string page = Page("p.html", "delta");
    std::wstring first;
    {
        CCorpus corpus(nullptr, 0, L"c");
        zcCorpusManager manager;
        manager.Init(&corpus, true, Base());
        CText* text = corpus.AddText(zFromUTF8(page), L"", L"", false);
        ASSERT_TRUE(RunUntilIdle(manager));
        first = text->GetConvertedFilename();
        ASSERT_FALSE(first.empty());
        // Removed, its copy deleted, then added again: a new conversion under a new name.
        corpus.RemoveTextByText(text);
        fs::remove(zToUTF8(first));
        std::vector<CText*> removed;
        manager.m_SigCacheFileRemoved.Connect([&](CText* t) { removed.push_back(t); });
        text = corpus.AddText(zFromUTF8(page), L"", L"", false);
        EXPECT_EQ(removed, std::vector<CText*>{text});
        EXPECT_EQ(text->GetConvertedFilename(), L"");
        ASSERT_TRUE(RunUntilIdle(manager));
        EXPECT_NE(text->GetConvertedFilename(), first);
        EXPECT_TRUE(fs::exists(zToUTF8(text->GetConvertedFilename())));
    }
}

// A type without converter: four tries (failure lines 0 to 3), then "Giving up".
TEST_F(CorpusManagerTest, AFailingJobIsTriedFourTimes)
{
    const std::string mark = "manager-retry-mark";
    moLog("%s", mark.c_str());
    CCorpus corpus(nullptr, 0, L"c");
    zcCorpusManager manager;
    manager.Init(&corpus, true, Base());
    CText* text = corpus.AddText(W(Write(m_data / "sheet.xlsx", "PK not really")), L"", L"", false);
    ASSERT_TRUE(RunUntilIdle(manager));
    EXPECT_EQ(text->GetConvertedFilename(), L"");
    const std::vector<std::string> failures = LogLines(mark, "Failed to convert file: ");
    ASSERT_EQ(failures.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(failures[i].find("[Retry " + std::to_string(i) + "]"), std::string::npos) << failures[i];
    EXPECT_EQ(LogLines(mark, "CONVERT: Giving up").size(), 1u);
    EXPECT_TRUE(manager.GetTextCache()->GetEntries().empty());
}

// PDF and e-book jobs are tried once; a broken file leaves no cache entry.
TEST_F(CorpusManagerTest, PDFAndEbookJobsAreTriedOnce)
{
    zConvertersInit();
    std::vector<fs::path> files = {Write(m_data / "cut.pdf", "%PDF-1.4\n1 0 obj\n")};
    if (zGetEbookConverter())
        files.push_back(Write(m_data / "not a book.epub", "plain text, no zip"));
    if (!zIsPDFConverterPresent())
        GTEST_SKIP() << "pdftotext is not installed";
    for (const fs::path& f : files) {
        const std::string mark = "manager-once-mark " + f.string();
        moLog("%s", mark.c_str());
        CCorpus corpus(nullptr, 0, L"c");
        zcCorpusManager manager;
        manager.Init(&corpus, true, Base());
        CText* text = corpus.AddText(W(f), L"", L"", false);
        ASSERT_TRUE(RunUntilIdle(manager));
        EXPECT_EQ(text->GetConvertedFilename(), L"");
        EXPECT_EQ(LogLines(mark, "Failed to convert file: ").size(), 1u) << f;
        EXPECT_EQ(LogLines(mark, "Re-enqueue").size(), 0u) << f;
        EXPECT_TRUE(manager.GetTextCache()->GetEntries().empty());
    }
}

// Adding a PDF never waits for its conversion: adding returns while the converter still runs, held
// until the test lets it end.
TEST_F(CorpusManagerTest, AddingAPDFDoesNotWaitForItsConverter)
{
    const fs::path pidFile = m_tmp.Path() / "converter.pid", release = m_tmp.Path() / "release";
    const fs::path fake = Write(m_tmp.Path() / "held-pdftotext", "#!/bin/sh\necho $$ > '" + pidFile.string() +
                                                                      ".new'\nmv '" + pidFile.string() + ".new' '" +
                                                                      pidFile.string() + "'\nwhile [ ! -e '" +
                                                                      release.string() + "' ]; do sleep 0.05; done\nexit 1\n");
    fs::permissions(fake, fs::perms::owner_all);
    zInitPDFConverter(W(fake));
    // Whatever fails below, the converter is let go when the test ends.
    const std::shared_ptr<void> releaseAtEnd(nullptr, [release](void*) { Write(release, ""); });
    CCorpus corpus(nullptr, 0, L"c");
    zcCorpusManager manager;
    manager.Init(&corpus, true, Base());
    CText* text = corpus.AddText(W(Write(m_data / "held.pdf", "%PDF-1.4\n")), L"", L"", false);
    // Had adding waited for the conversion, the converter would have ended at its limit by now.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(120);
    while (!fs::exists(pidFile) && Clock::now() < until)
        ::usleep(5000);
    ASSERT_TRUE(fs::exists(pidFile));
    std::ifstream in(pidFile);
    pid_t converter = 0;
    in >> converter;
    ASSERT_GT(converter, 0);
    EXPECT_EQ(::kill(converter, 0), 0) << "the converter ended before adding returned";
    EXPECT_FALSE(manager.IsIdle());
    Write(release, "");
    ASSERT_TRUE(RunUntilIdle(manager));
    EXPECT_EQ(text->GetConvertedFilename(), L"");
    zConvertersDone();
    zConvertersInit();
}

// A converter that hangs fails its job at the converter's limit on the queue.
TEST_F(CorpusManagerTest, AHangingConverterFailsItsJobAtItsLimit)
{
    const fs::path fake = Write(m_tmp.Path() / "hang-pdftotext", "#!/bin/sh\nsleep 60\n");
    fs::permissions(fake, fs::perms::owner_all);
    zInitPDFConverter(W(fake));
    zSetConverterTimeLimits(1500, 0);
    CCorpus corpus(nullptr, 0, L"c");
    zcCorpusManager manager;
    manager.Init(&corpus, true, Base());
    CText* text = corpus.AddText(W(Write(m_data / "slow.pdf", "%PDF-1.4\n")), L"", L"", false);
    EXPECT_FALSE(manager.IsIdle());
    ASSERT_TRUE(RunUntilIdle(manager));
    EXPECT_EQ(text->GetConvertedFilename(), L"");
    zSetConverterTimeLimits(120 * 1000, 0);
    zConvertersDone();
    zConvertersInit();
}

// A text removed while its job runs gets nothing, and its copy is not cached.
TEST_F(CorpusManagerTest, ATextRemovedWhileItsJobRunsGetsNothing)
{
    const std::string mark = "manager-removed-mark";
    moLog("%s", mark.c_str());
    CCorpus corpus(nullptr, 0, L"c");
    zcCorpusManager manager;
    manager.Init(&corpus, true, Base());
    std::vector<CText*> created;
    manager.m_SigCacheFileCreated.Connect([&](CText* t) { created.push_back(t); });
    CText* text = corpus.AddText(zFromUTF8(Page("gone.html", "epsilon")), L"", L"", false);
    corpus.RemoveTextByText(text);
    ASSERT_TRUE(RunUntilIdle(manager));
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(manager.GetTextCache()->GetEntries().empty());
    EXPECT_EQ(LogLines(mark, "text is no longer present").size(), 1u);
}

// The same with the job surely running: a converter that tells it started, then takes a while.
TEST_F(CorpusManagerTest, ATextRemovedWhileItsConverterRunsGetsNothing)
{
    const fs::path started = m_tmp.Path() / "started";
    const fs::path fake = Write(m_tmp.Path() / "slow-pdftotext",
                                "#!/bin/sh\ntouch '" + started.string() + "'\nsleep 1\necho words > \"$4\"\n");
    fs::permissions(fake, fs::perms::owner_all);
    zInitPDFConverter(W(fake));
    CCorpus corpus(nullptr, 0, L"c");
    zcCorpusManager manager;
    manager.Init(&corpus, true, Base());
    CText* text = corpus.AddText(W(Write(m_data / "slow.pdf", "%PDF-1.4\n")), L"", L"", false);
    const Clock::time_point until = Clock::now() + std::chrono::seconds(120);
    while (!fs::exists(started) && Clock::now() < until)
        ::usleep(5000);
    ASSERT_TRUE(fs::exists(started));
    corpus.RemoveTextByText(text);
    ASSERT_TRUE(RunUntilIdle(manager));
    EXPECT_TRUE(manager.GetTextCache()->GetEntries().empty());
    // Added again: converted anew, and this time recorded.
    text = corpus.AddText(W(m_data / "slow.pdf"), L"", L"", false);
    ASSERT_TRUE(RunUntilIdle(manager));
    EXPECT_FALSE(text->GetConvertedFilename().empty());
    EXPECT_EQ(manager.GetTextCache()->GetEntries().size(), 1u);
    zConvertersDone();
    zConvertersInit();
}

// A source whose path holds "|" converts and is readable, but Cache.dat cannot hold it.
TEST_F(CorpusManagerTest, ASourceWithABarIsConvertedButNotCached)
{
    const std::string page = Page("a|b.html", "zeta");
    CCorpus corpus(nullptr, 0, L"c");
    zcCorpusManager manager;
    manager.Init(&corpus, true, Base());
    CText* text = corpus.AddText(zFromUTF8(page), L"", L"", false);
    ASSERT_TRUE(RunUntilIdle(manager));
    EXPECT_EQ(ReadAll(corpus, text->GetHandle()), (std::vector<std::string>{" ", "zeta "}));
    EXPECT_TRUE(manager.GetTextCache()->GetEntries().empty());
    manager.Done();
    std::ifstream in(m_tmp.Path() / "userdata" / "__txtcache__" / "Cache.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

// Adding the first PDF and e-book without their converters tells the user once each per run. Run in
// a child process: the converters and the once-only flags belong to the process.
TEST_F(CorpusManagerTest, MissingConvertersAreToldOncePerRun)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        zConvertersDone();  // forgets converters earlier tests of this process found
        std::mutex m;
        std::vector<std::wstring> shown;
        zSetVisibleWarningHandler([&](const std::wstring& w) {
            std::lock_guard<std::mutex> lock(m);
            shown.push_back(w);
        });
        CCorpus corpus(nullptr, 0, L"c");
        zcCorpusManager manager;
        manager.Init(&corpus, true, Base());
        for (const char* name : {"a.pdf", "b.pdf", "c.epub", "d.mobi", "e.fb2"})
            corpus.AddText(W(Write(m_data / name, "x")), L"", L"", false);
        const bool idle = manager.IsIdle();
        zSetVisibleWarningHandler({});
        const bool ok = idle && shown.size() == 2 && shown[0].find(L"poppler-utils") != std::wstring::npos &&
                        shown[1].find(L"Converter not present") != std::wstring::npos;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Texts the corpus already holds when the manager is attached (a corpus read before its window
// starts) get their copies as added ones do: a job for one never converted, the cached copy for one
// converted in an earlier run, nothing for a plain text.
TEST_F(CorpusManagerTest, TextsHeldBeforeTheManagerStartsAreConvertedToo)
{
    const std::string earlier = Page("earlier.html", "converted before");
    std::wstring earlierCopy;
    {
        CCorpus corpus(nullptr, 0, L"c");
        zcCorpusManager manager;
        manager.Init(&corpus, true, Base());
        CText* text = corpus.AddText(zFromUTF8(earlier), L"", L"", false);
        ASSERT_TRUE(RunUntilIdle(manager));
        earlierCopy = text->GetConvertedFilename();
        ASSERT_FALSE(earlierCopy.empty());
        manager.Done();
    }
    CCorpus corpus(nullptr, 0, L"c");
    CText* fresh = corpus.AddText(zFromUTF8(Page("fresh.html", "never converted")), L"", L"", false);
    CText* known = corpus.AddText(zFromUTF8(earlier), L"", L"", false);
    CText* plain = corpus.AddText(W(Write(m_data / "plain.txt", "plain words")), L"", L"", false);
    ASSERT_TRUE(fresh && known && plain);
    zcCorpusManager manager;
    std::vector<CText*> created;
    manager.m_SigCacheFileCreated.Connect([&](CText* t) { created.push_back(t); });
    manager.Init(&corpus, true, Base());
    EXPECT_EQ(known->GetConvertedFilename(), earlierCopy);
    ASSERT_TRUE(RunUntilIdle(manager));
    EXPECT_EQ(created, std::vector<CText*>{fresh});
    EXPECT_FALSE(fresh->GetConvertedFilename().empty());
    EXPECT_EQ(ReadAll(corpus, fresh->GetHandle()), (std::vector<std::string>{" ", "never converted "}));
    EXPECT_EQ(plain->GetConvertedFilename(), L"");
}

TEST_F(CorpusManagerTest, ASecondInitAndAnEarlyDoneChangeNothing)
{
    CCorpus corpus(nullptr, 0, L"c");
    zcCorpusManager manager;
    manager.Done();  // nothing attached: logged only
    manager.Init(&corpus, true, Base());
    zcTextCache* cache = manager.GetTextCache();
    manager.Init(&corpus, true, Base());
    EXPECT_EQ(manager.GetTextCache(), cache);
    CText* text = corpus.AddText(zFromUTF8(Page("once.html", "eta")), L"", L"", false);
    ASSERT_TRUE(RunUntilIdle(manager));
    EXPECT_FALSE(text->GetConvertedFilename().empty());
}

TEST(MediaProbe, ReadsTheBitrateFromTheProbesLines)
{
    const struct
    {
        std::vector<std::string> lines;
        const wchar_t* bitrate;
    } cases[] = {
        {{"Input #0, mov,mp4", "  Duration: 00:00:02.00, start: 0.000000, bitrate: 1234 kb/s"}, L"1234"},
        {{"  Duration: N/A, bitrate:    56 kb/s"}, L"56"},
        {{"  Duration: N/A, bitrate: N/A"}, L""},
        {{}, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zFindProbeBitrate(c.lines), c.bitrate);
}

TEST(FileProperties, AbsentGivesEmpty)
{
    EXPECT_EQ(zGetFileProperty(L"/no/such", L"bitrate"), L"");
    zSetFileProperty(L"/v.mp4", L"bitrate", L"99");
    EXPECT_EQ(zGetFileProperty(L"/v.mp4", L"bitrate"), L"99");
    EXPECT_EQ(zGetFileProperty(L"/v.mp4", L"other"), L"");
}

}  // namespace

namespace {

// A one-page PDF showing the words, with its cross-reference table.
std::string MakePDF(const std::string& words)
{
    const std::string stream = "BT /F1 12 Tf 72 720 Td (" + words + ") Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Restores the working folder on scope exit.
struct CwdGuard
{
    fs::path saved = fs::current_path();
    ~CwdGuard() { fs::current_path(saved); }
};

}  // namespace

// The reset forgets every copy, deletes the old ones the cache made (nothing outside its folder,
// no link), and converts every document again on the queue, under sources taken from the program
// folder whatever the working folder is.
TEST_F(CorpusManagerTest, ResettingTheCacheConvertsEveryDocumentAgainAndDeletesOnlyItsOwnCopies)
{
    zConvertersInit();
    const bool havePDF = zIsPDFConverterPresent();
    // Documents inside the program folder, so their stored names are relative to it.
    std::vector<fs::path> sources;
    const fs::path reference = "/usr/share/debian-reference";
    for (const char* chapter : {"ch01.en.html", "ch02.en.html", "ch03.en.html"}) {
        const fs::path to = m_app / "texts" / chapter;
        fs::create_directories(to.parent_path());
        if (fs::exists(reference / chapter))
            fs::copy_file(reference / chapter, to);
        else
            Write(to, std::string("<html><body><p>chapter ") + chapter + "</p></body></html>");
        sources.push_back(to);
    }
    sources.push_back(Write(m_app / "texts" / (std::string(250, 'n') + ".html"), "<p>long name</p>"));
    if (havePDF)
        sources.push_back(Write(m_app / "texts" / "paper.pdf", MakePDF("portable words")));
    const fs::path plain = Write(m_app / "texts" / "plain.txt", "as it is");

    CCorpus corpus(nullptr, 0, L"c");
    zcCorpusManager manager;
    manager.Init(&corpus, true, Base());
    std::vector<CText*> texts;
    for (const fs::path& s : sources) {
        texts.push_back(corpus.AddText(W(s), L"", L"", false));
        ASSERT_NE(texts.back(), nullptr);
        ASSERT_EQ(texts.back()->GetFilename().rfind(L"texts/", 0), 0u) << "stored relative";
    }
    CText* plainText = corpus.AddText(W(plain), L"", L"", false);
    ASSERT_TRUE(RunUntilIdle(manager));
    std::vector<std::wstring> before;
    for (CText* t : texts) {
        before.push_back(t->GetConvertedFilename());
        ASSERT_TRUE(fs::exists(zToUTF8(before.back()))) << zToUTF8(t->GetFilename());
    }
    // Entries the cache did not make: a copy outside its folder and a link inside it.
    zcTextCache& cache = *manager.GetTextCache();
    const fs::path folder = zToUTF8(cache.GetFolder());
    const fs::path outside = Write(m_data / "outside.txt", "keep me");
    const fs::path link = folder / "link.txt";
    fs::create_symlink(outside, link);
    ASSERT_TRUE(cache.Set(W(m_data / "a.html"), W(outside)));
    ASSERT_TRUE(cache.Set(W(m_data / "b.html"), W(link)));
    ASSERT_TRUE(cache.Save(false));

    // Stored names relative to the program folder must not be taken from the working folder.
    CwdGuard cwd;
    fs::current_path(m_data);
    std::vector<CText*> removed;
    manager.m_SigCacheFileRemoved.Connect([&](CText* t) { removed.push_back(t); });
    const std::string mark = "reset-mark";
    moLog("%s", mark.c_str());
    manager.ResetTextCache();

    EXPECT_EQ(removed, texts);
    EXPECT_TRUE(cache.GetEntries().empty());
    EXPECT_EQ(ReadFile(folder / "Cache.dat"), "");
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i]->GetConvertedFilename(), L"");
        EXPECT_FALSE(fs::exists(zToUTF8(before[i]))) << "old copy deleted: " << zToUTF8(before[i]);
    }
    EXPECT_EQ(ReadFile(outside), "keep me");
    EXPECT_TRUE(fs::is_symlink(link));
    // Every job is on the queue: nothing was converted inside the reset.
    EXPECT_FALSE(manager.IsIdle());
    EXPECT_EQ(LogLines(mark, "ConversionJobAdd:").size(), texts.size());

    ASSERT_TRUE(RunUntilIdle(manager));
    const zcRegEx name(L"^[0-9A-F]{32}_", true);
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::wstring copy = texts[i]->GetConvertedFilename();
        ASSERT_FALSE(copy.empty()) << zToUTF8(texts[i]->GetFilename());
        EXPECT_NE(copy, before[i]);
        EXPECT_TRUE(fs::exists(zToUTF8(copy)));
        EXPECT_EQ(fs::path(zToUTF8(copy)).parent_path(), folder);
        EXPECT_TRUE(name.Contains(zFromUTF8(fs::path(zToUTF8(copy)).filename().string()))) << zToUTF8(copy);
        ASSERT_TRUE(zStrEndsWith(copy, L".txt"));
        const std::wstring stem = copy.substr(0, copy.size() - 4);
        if (i == 3)
            EXPECT_EQ(stem.size(), zcTextCache::kMaxTargetStem) << "the long name is cut";
        else
            EXPECT_TRUE(zStrEndsWith(stem, zFromUTF8(sources[i].filename().string())));
        EXPECT_EQ(cache.Find(W(sources[i])), copy) << "the source is the program folder's file";
    }
    if (havePDF)
        EXPECT_NE(ReadAll(corpus, texts.back()->GetHandle()), std::vector<std::string>{});
    EXPECT_EQ(plainText->GetConvertedFilename(), L"");
}

// Without a PDF converter the PDF text is forgotten, named in the log, and gets no job.
TEST_F(CorpusManagerTest, ResettingWithoutAPDFConverterLeavesThePDFUnconverted)
{
    const fs::path pdf = Write(m_data / "paper.pdf", MakePDF("words"));
    CCorpus corpus(nullptr, 0, L"c");
    zcCorpusManager manager;
    manager.Init(&corpus, true, Base());
    zConvertersDone();  // forgets the converters earlier tests of this process found
    CText* text = corpus.AddText(W(pdf), L"", L"", false);
    ASSERT_TRUE(RunUntilIdle(manager));
    text->SetConvertedFilename(W(m_data / "stale.txt"));
    std::vector<CText*> removed;
    manager.m_SigCacheFileRemoved.Connect([&](CText* t) { removed.push_back(t); });
    const std::string mark = "reset-nopdf-mark";
    moLog("%s", mark.c_str());
    manager.ResetTextCache();
    EXPECT_EQ(removed, std::vector<CText*>{text});
    EXPECT_EQ(text->GetConvertedFilename(), L"");
    EXPECT_TRUE(manager.IsIdle());
    EXPECT_EQ(LogLines(mark, "ConversionJobAdd:").size(), 0u);
    EXPECT_EQ(LogLines(mark, "paper.pdf").size(), 1u);
    zConvertersDone();
    zConvertersInit();
}
