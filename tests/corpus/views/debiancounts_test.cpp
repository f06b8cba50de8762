// The corpus counts over real texts: every file of the Debian fixture and its extras (message
// catalogues in Hebrew, Persian and Arabic, fortune files as packaged, HTML, images, an empty
// file, characters above U+FFFF) counted here and by Python's recount.py, compared entry by entry.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "Shared/corpus/search.h"
#include "Shared/corpus/searchoptions.h"
#include "Shared/corpus/text.h"
#include "Shared/options/options.h"
#include "corpus/views/collocates.h"
#include "corpus/views/filestatistics.h"
#include "corpus/views/ngrams.h"
#include "corpus/views/wordlist.h"
#include "tests/Shared/corpus/corpus_env.h"

namespace fs = std::filesystem;

namespace {

std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[65536];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        if (pclose(p) != 0)
            out = "FAILED\n" + out;
    }
    return out;
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// Where two lists first differ, for the failure message.
std::string FirstDifference(const std::string& ours, const std::string& python)
{
    std::istringstream a(ours), b(python);
    std::string la, lb;
    size_t n = 0;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb)
        ++n;
    return "line " + std::to_string(n) + ": ours [" + la + "] Python's [" + lb + "]";
}

struct FixtureFile
{
    std::string rel, encoding;
    bool binary = false;
};

class DebianCounts : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_tmp = new TempFolder;
        s_root = s_tmp->Path() / "debian";
        const std::string script = Quote(std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/make_debian_corpus.py");
        s_build = RunCommand("python3 " + script + " build " + Quote(s_root.string()) + " --text-only 2>&1");
        s_build += RunCommand("python3 " + script + " extras " + Quote(s_root.string()) + " 2>&1");
        for (const char* list : {"manifest.tsv", "extras.tsv"}) {
            std::istringstream in(ReadFile(s_root / list));
            for (std::string line; std::getline(in, line);) {
                std::istringstream fields(line);
                FixtureFile f;
                std::string kind;
                std::getline(fields, f.rel, '\t');
                std::getline(fields, f.encoding, '\t');
                std::getline(fields, kind, '\t');
                f.binary = kind == "binary";
                if (!f.rel.empty())
                    s_files.push_back(f);
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete s_tmp;
        s_files.clear();
    }

    static std::string Recount(const std::string& args)
    {
        return RunCommand("python3 " + Quote(std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/recount.py") + " " +
                          args);
    }
    static std::wstring Path(const FixtureFile& f) { return zFromUTF8((s_root / f.rel).string()); }

    // The text files, added to the corpus in fixture order; the arguments for recount.py of those
    // read as they are (the HTML pages wait for their converted copies, which the corpus reads).
    std::vector<CText*> AddTexts(CCorpus& corpus, std::string& args, bool withDictionary,
                                 std::vector<std::string>* argsOfEach = nullptr)
    {
        std::vector<CText*> texts;
        for (const FixtureFile& f : s_files) {
            if (f.binary || (!withDictionary && f.rel.rfind("gcide/", 0) == 0))
                continue;
            CText* t = corpus.AddText(Path(f), zFromUTF8(f.rel), L"", false, L"", zFromUTF8(f.encoding));
            EXPECT_NE(t, nullptr) << f.rel;
            if (!t || t->GetPlainTextFile().empty())
                continue;
            texts.push_back(t);
            args += " " + Quote((s_root / f.rel).string()) + " " + f.encoding;
            if (argsOfEach)
                argsOfEach->push_back(" " + Quote((s_root / f.rel).string()) + " " + f.encoding);
        }
        return texts;
    }

    static TempFolder* s_tmp;
    static fs::path s_root;
    static std::string s_build;
    static std::vector<FixtureFile> s_files;
};

TempFolder* DebianCounts::s_tmp = nullptr;
fs::path DebianCounts::s_root;
std::string DebianCounts::s_build;
std::vector<FixtureFile> DebianCounts::s_files;

std::string Line(const zsCachedStats& s)
{
    // The counters in Python's order: size, types, tokens, units, distinct units.
    return std::to_string(s.counts[0]) + "\t" + std::to_string(s.counts[1]) + "\t" + std::to_string(s.counts[2]) +
           "\t" + std::to_string(s.counts[3]) + "\t" + std::to_string(s.counts[4]);
}

} // namespace

TEST_F(DebianCounts, StatisticsOfEveryFileEqualPythons)
{
    ASSERT_GT(s_files.size(), 400u) << s_build;
    std::string args;
    for (const FixtureFile& f : s_files)
        args += " " + Quote((s_root / f.rel).string()) + " " + f.encoding + " " + (f.binary ? "binary" : "text");
    std::istringstream python(Recount("--stats" + args));
    std::map<std::string, zsCachedStats> byName;
    size_t binaries = 0;
    for (const FixtureFile& f : s_files) {
        std::string want;
        ASSERT_TRUE(std::getline(python, want)) << f.rel;
        zcWorkFileStatistics work;
        work.m_sFilename = Path(f);
        work.m_sEncoding = zFromUTF8(f.encoding);
        EXPECT_TRUE(work.DoWork()) << f.rel;
        EXPECT_EQ(work.m_bBinary, f.binary) << f.rel;
        EXPECT_EQ(Line(work.m_Stats), want) << f.rel;
        byName[f.rel] = work.m_Stats;
        binaries += work.m_bBinary;
    }
    EXPECT_GE(binaries, 4u);  // the images and the fortune indexes
    EXPECT_FALSE(byName["extras/empty.txt"].HasStats());
    // A character above U+FFFF counts two units, the same read from UTF-8 and from UTF-16.
    EXPECT_EQ(byName["extras/nonbmp.txt"].counts[3], byName["extras/nonbmp.utf16le.txt"].counts[3]);
    EXPECT_EQ(byName["extras/nonbmp.txt"].counts[4], byName["extras/nonbmp.utf16le.txt"].counts[4]);
    // The copies in other encodings have the words of their UTF-8 originals.
    const std::pair<const char*, const char*> copies[] = {
        {"encodings/anekdoten.cp1252.txt", "fortunes/de/anekdoten.txt"},
        {"encodings/2001.03.utf16le.txt", "fortunes/ru/2001.03.txt"},
        {"encodings/tang300.utf16be.txt", "fortunes/zh/tang300.txt"},
        {"encodings/reference.utf16le.txt", "reference/debian-reference.en.txt"},
    };
    for (const auto& [copy, original] : copies) {
        ASSERT_TRUE(byName.count(copy) && byName.count(original)) << copy;
        EXPECT_EQ(byName[copy].counts[1], byName[original].counts[1]) << copy;
        EXPECT_EQ(byName[copy].counts[2], byName[original].counts[2]) << copy;
    }
    zcWorkFileStatistics missing;
    missing.m_sFilename = zFromUTF8((s_root / "no such file.txt").string());
    EXPECT_FALSE(missing.DoWork());
}

TEST_F(DebianCounts, TheCharacterListOfEveryTextEqualsPythonsAndIsSavedAsUTF8)
{
    ASSERT_GT(s_files.size(), 400u) << s_build;
    CCorpus corpus(nullptr, 0, L"chars");
    std::string args;
    AddTexts(corpus, args, true);
    zWordCountMap map;
    ASSERT_TRUE(zGenerateCharlist(&corpus, map));
    zWordlist list;
    zWordMapToCountSortedWordSet(map, list);
    const fs::path saved = s_tmp->Path() / "Character List.txt";
    ASSERT_TRUE(zSaveWordlist(list, zFromUTF8(saved.string())));
    const std::string ours = ReadFile(saved);
    const std::string python = Recount("--charlist" + args);
    ASSERT_EQ(python.rfind("FAILED", 0), std::string::npos) << python.substr(0, 300);
    EXPECT_TRUE(ours == python) << FirstDifference(ours, python);
    EXPECT_NE(ours.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_GT(list.size(), 5000u);
}

// Without the 40 MB dictionary text: Python's five counts of it take minutes and gigabytes.
TEST_F(DebianCounts, CharacterBigramsAndWordNGramsEqualPythons)
{
    ASSERT_GT(s_files.size(), 400u) << s_build;
    CCorpus corpus(nullptr, 0, L"ngrams");
    std::string args;
    const std::vector<CText*> texts = AddTexts(corpus, args, false);
    const fs::path prefix = s_tmp->Path() / "python";
    const std::string run = Recount("--ngrams " + Quote(prefix.string()) + args);
    ASSERT_EQ(run.rfind("FAILED", 0), std::string::npos) << run.substr(0, 300);

    std::vector<zHANDLE> handles;
    for (CText* t : texts)
        handles.push_back(t->GetHandle());
    struct Kind
    {
        const char* suffix;
        int n;
        bool words;
    };
    for (const Kind k : {Kind{".char2", 2, false}, Kind{".word2", 2, true}, Kind{".word3", 3, true},
                         Kind{".word4", 4, true}, Kind{".word5", 5, true}}) {
        zWordCountMap map;
        ASSERT_TRUE(k.words ? zGenerateWordNGrams(&corpus, handles, map, k.n) : zGenerateCharNGrams(texts, map, k.n));
        zWordlist list;
        zWordMapToCountSortedWordSet(map, list);
        const fs::path saved = s_tmp->Path() / (std::string("ours") + k.suffix);
        ASSERT_TRUE(zSaveWordlist(list, zFromUTF8(saved.string())));
        const std::string ours = ReadFile(saved);
        const std::string python = ReadFile(prefix.string() + k.suffix);
        EXPECT_TRUE(ours == python) << k.suffix << " " << FirstDifference(ours, python);
        EXPECT_GT(list.size(), 1000u) << k.suffix;
    }
}

// The first `rows` words of a position, as the tab shows them.
static std::vector<zsCollocate> Shown(const zcCollocates& collocates, int position, size_t rows)
{
    const std::vector<zsCollocate>& ranked = collocates.GetRanked(position);
    return {ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(std::min(rows, ranked.size()))};
}

// The collocates of real searches: the records' contexts go to Python, which counts them per
// position; the six ranked lists are the same, with and without multi-word collocates.
TEST_F(DebianCounts, CollocatesOfRealSearchesEqualPythons)
{
    ASSERT_GT(s_files.size(), 400u) << s_build;
    CCorpus corpus(nullptr, 0, L"collocates");
    std::string args;
    AddTexts(corpus, args, false);
    for (const wchar_t* query : {L"Hund", L"system", L"\u05E7\u05D5\u05D1\u05E5"}) {  // German, English, Hebrew
        const int id = corpus.Search(query);
        CCorpusSearch* search = corpus.GetSearchByID(id);
        ASSERT_NE(search, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (search->IsRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(search->IsRunning());
        ASSERT_GT(search->GetNumberRows(), 5u) << zToUTF8(query);
        const fs::path tsv = s_tmp->Path() / "contexts.tsv";
        {
            std::ofstream out(tsv, std::ios::binary);
            zsCorpusResult r;
            for (size_t row = 0; search->GetResult(row, r); ++row) {
                // Tabs and line ends are white space to both sides: they become blanks here.
                std::wstring left = r.GetLeft(), right = r.GetRight();
                for (std::wstring* s : {&left, &right})
                    for (wchar_t& c : *s)
                        if (c == L'\t' || c == L'\n' || c == L'\r')
                            c = L' ';
                out << zToUTF8(left) << '\t' << zToUTF8(right) << '\n';
            }
        }
        for (bool multi : {false, true}) {
            zcCollocates collocates;
            zUpdateCollocatesFromSearch(&collocates, search, 120, multi);
            std::string ours;
            for (const auto& [name, position] :
                 std::vector<std::pair<std::string, int>>{{"B1", -1}, {"B2", -2}, {"B3", -3}, {"A1", 1}, {"A2", 2}, {"A3", 3}}) {
                ours += "# " + name + "\n";
                for (const zsCollocate& c : collocates.GetRanked(position))
                    ours += zToUTF8(c.m_sWord) + "," + std::to_string(c.m_nCount) + "\n";
            }
            const std::string python = Recount(std::string("--collocates ") + (multi ? "--multi " : "") + Quote(tsv.string()));
            EXPECT_TRUE(ours == python) << zToUTF8(query) << " multi " << multi << " " << FirstDifference(ours, python);
            // The tab's recount on a thread of its own gives the same lists, once per start.
            zcCollocatesRecount recount;
            zcCollocates background;
            ASSERT_TRUE(recount.Start(search, 120, multi));
            EXPECT_FALSE(recount.Start(search, 120, multi)) << "a second count while the first is not taken";
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!recount.TakeResult(background) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_FALSE(recount.IsBusy());
            EXPECT_FALSE(recount.TakeResult(background)) << "a count is taken once";
            EXPECT_EQ(background.GetRowLimit(), 120u);
            // A count cancelled gives nothing, and the next one starts at once.
            ASSERT_TRUE(recount.Start(search, 120, multi));
            recount.Cancel();
            EXPECT_FALSE(recount.IsBusy());
            zcCollocates none;
            EXPECT_FALSE(recount.TakeResult(none));
            EXPECT_TRUE(recount.Start(search, 120, multi));
            for (int position : {-3, -2, -1, 1, 2, 3})
                EXPECT_TRUE(background.GetRanked(position) == Shown(collocates, position, 120))
                    << zToUTF8(query) << " multi " << multi << " position " << position;
        }
    }
}

// The tab's recount while a search runs: each count, made of the results added since the one
// before, equals a fresh count of all the results at its start (the search paused there), and a
// count after the end equals the fresh count of every result.
TEST_F(DebianCounts, TheRecountWhileASearchRunsEqualsAFreshCount)
{
    ASSERT_GT(s_files.size(), 400u) << s_build;
    CCorpus corpus(nullptr, 0, L"recount");
    std::string args;
    AddTexts(corpus, args, false);
    // Every match of "the", so that the search runs long enough to be paused on its way.
    zRegisterCorpusSearchProperties();
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 1000000);
    CCorpusSearch* search = corpus.GetSearchByID(corpus.Search(L"the"));
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 10000);
    ASSERT_NE(search, nullptr);
    zcCollocatesRecount recount;
    auto same = [&](const char* when) {
        zcCollocates fresh, counted;
        zUpdateCollocatesFromSearch(&fresh, search, 120, true);
        ASSERT_TRUE(recount.Start(search, 120, true)) << when;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!recount.TakeResult(counted) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int position : {-3, -2, -1, 1, 2, 3})
            EXPECT_TRUE(counted.GetRanked(position) == Shown(fresh, position, 120)) << when << " position " << position;
        EXPECT_EQ(counted.GetNumRows(), fresh.GetNumRows()) << when;
        // Each result is taken in once, by the first count that finds it.
        EXPECT_EQ(recount.GetResultsTaken(), uint64_t(search->GetNumberRows())) << when;
    };
    size_t seen = 0;
    for (int round = 0; round < 3 && search->IsRunning(); ++round) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (search->IsRunning() && search->GetNumberRows() <= seen && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        search->Stop();
        while (search->IsRunning() && !search->IsPaused())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A commit on its way when the pause came still lands: the rows must hold still first.
        seen = search->GetNumberRows();
        for (int still = 0; still < 5;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const size_t now = search->GetNumberRows();
            still = now == seen ? still + 1 : 0;
            seen = now;
        }
        same("paused");
        search->Start();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (search->IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(search->IsRunning());
    EXPECT_GE(search->GetNumberRows(), seen);
    same("finished");
    same("finished, counted again");  // nothing counted twice
}

// A search deleted while the tab's recount copies or counts its results: the deletion waits for
// the count, which is dropped, and nothing reads the search afterwards.
TEST_F(DebianCounts, ASearchDeletedWhileItsCollocatesAreCountedStopsTheCount)
{
    ASSERT_GT(s_files.size(), 400u) << s_build;
    CCorpus corpus(nullptr, 0, L"recount");
    std::string args;
    AddTexts(corpus, args, false);
    zRegisterCorpusSearchProperties();
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 1000000);
    CCorpusSearch* search = corpus.GetSearchByID(corpus.Search(L"the"));
    zGetOptions()->SetInt(L"/Corpus/Search", L"MaxResults", 10000);
    ASSERT_NE(search, nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (search->IsRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    zcCollocatesRecount recount;
    ASSERT_TRUE(recount.Start(search, 120, true));
    corpus.ClearSearches();
    while (corpus.GetNumCancelledSearches() > 0 && std::chrono::steady_clock::now() < until)
        corpus.ProcessIdle();
    ASSERT_EQ(corpus.GetNumCancelledSearches(), 0u);
    EXPECT_FALSE(recount.IsBusy());
    zcCollocates none;
    EXPECT_FALSE(recount.TakeResult(none));
}

// The word list tab's builder over every text, and over three chosen ones, on all processors:
// word, occurrences and texts entry by entry as Python counts them file by file.
TEST_F(DebianCounts, TheWordListOfAllTextsAndOfChosenTextsEqualsPythons)
{
    ASSERT_GT(s_files.size(), 400u) << s_build;
    CCorpus corpus(nullptr, 0, L"wordlist");
    std::string args;
    std::vector<std::string> argsOfEach;
    const std::vector<CText*> texts = AddTexts(corpus, args, true, &argsOfEach);
    ASSERT_GT(texts.size(), 100u);
    const std::vector<size_t> picks = {0, texts.size() / 2, texts.size() - 1};
    std::vector<CText*> chosen;
    std::string chosenArgs;
    for (size_t i : picks) {
        chosen.push_back(texts[i]);
        chosenArgs += argsOfEach[i];
    }
    const std::vector<CText*>* lists[] = {nullptr, &chosen};
    for (const std::vector<CText*>* list : lists) {
        zcWordlistBuilder builder;
        builder.Start(&corpus, list);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (!builder.IsFinished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(builder.IsFinished());
        // The HTML pages whose converted copies are not made here cannot be read.
        EXPECT_EQ(builder.GetProgress().m_nUnreadable, list ? 0u : corpus.GetNumTexts() - texts.size());
        const zsWordlistResults results = builder.TakeResults();
        std::string ours;
        uint64_t tokens = 0;
        for (const zsWordlistRow& r : results.m_Rows) {
            ours += zToUTF8(r.m_sWord) + "," + std::to_string(r.m_nCount) + "," + std::to_string(r.m_nTexts) + "\n";
            tokens += r.m_nCount;
        }
        EXPECT_EQ(tokens, results.m_nTotal);
        const std::string python = Recount("--texts" + (list ? chosenArgs : args));
        ASSERT_EQ(python.rfind("FAILED", 0), std::string::npos) << python.substr(0, 300);
        EXPECT_TRUE(ours == python) << (list ? "chosen " : "all ") << FirstDifference(ours, python);
        EXPECT_GT(results.m_Rows.size(), list ? 100u : 10000u);
    }
}
