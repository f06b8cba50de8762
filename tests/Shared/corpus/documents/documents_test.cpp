// Real documents through the conversion manager: the Debian handbook's pages in every language, a
// windows-1252 page, the Debian reference's PDF, office files, e-books, a CHM, subtitles and a
// video. Each converted text's words are compared with an independent reading of its source
// (tests/fixtures/corpus/compare_words.py). One process: the documents are made once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "Shared/corpus/converters.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/corpusmanager.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Installed documentation of the system, not part of the made fixture. Iterating this folder
// throws if it doesn't exist, so the handbook test needs it in place.
constexpr const char* kHandbook = "/usr/share/doc/debian-handbook/html";
constexpr const char* kReferencePDF = "/usr/share/doc/debian-reference-en/docs/debian-reference.en.pdf";

std::wstring W(const fs::path& p)
{
    // The path's bytes are taken as UTF-8, so the Greek and Han file name below survives the way
    // to a wide string.
    return zFromUTF8(p.string());
}

// Makes one shell word of any string. Inside single quotes the shell expands nothing; a single
// quote itself closes the quoting, is added escaped, and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Returns the command's standard output. The status, when asked for, is pclose's raw wait status,
// so it is fit for comparing with 0 but is not the exit code itself.
std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        const int rc = ::pclose(p);
        if (status)
            *status = rc;
    }
    return out;
}

// Collects the visible warnings while it lives. The lock lets a warning arrive on another thread
// while Get copies the list. The destructor installs an empty handler, not the earlier one, so
// catchers must not be nested.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        // The handler holds this object's address, so it has to be taken out again before the
        // object goes.
        zSetVisibleWarningHandler([this](const std::wstring& w) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_warnings.push_back(zToUTF8(w));
        });
    }
    ~WarningCatcher() { zSetVisibleWarningHandler({}); }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_warnings;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_warnings;
};

// The source documents are made once for the suite, while each test gets its own corpus,
// conversion manager and folder. A test hands files to Convert, which drives the manager until it
// is idle, and then gives the texts to ExpectSameWords, which has a script judge the converted
// files.
class CorpusDocuments : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_tmp = new TempFolder;
        s_docs = s_tmp->Path() / "docs";
        int status = 0;
        const std::string log = RunCommand("/usr/bin/python3 " + Quote(std::string(ZD_SOURCE_DIR) +
                                                                        "/tests/fixtures/corpus/make_documents.py") +
                                               " " + Quote(s_docs.string()) + " 2>&1",
                                           &status);
        // Only noted here; SetUp turns a failed run into a failure of each test.
        s_bMade = status == 0;
        if (!s_bMade)
            std::fprintf(stderr, "make_documents.py failed:\n%s\n", log.c_str());
        // Stands around all the managers of the suite: each is made after this and gone before
        // zConvertersDone.
        zConvertersInit();
    }
    static void TearDownTestSuite()
    {
        zConvertersDone();
        delete s_tmp;
        s_tmp = nullptr;
    }
    void SetUp() override
    {
        // When this fails the rest of SetUp and the test body are skipped but TearDown still runs,
        // which is why TearDown checks the manager for null.
        ASSERT_TRUE(s_bMade);
        m_corpus = std::make_unique<CCorpus>(nullptr, 0, L"documents");
        m_manager = std::make_unique<zcCorpusManager>();
        // The user data folder lies in the test's own folder, so no earlier test's conversions are
        // found there. The test of broken documents relies on this when it expects no cache
        // entries.
        m_manager->Init(m_corpus.get(), true, W(m_tmp.Path() / "userdata"));
    }
    void TearDown() override
    {
        // The manager is given a plain pointer to the corpus, so it is finished and destroyed
        // first.
        if (m_manager)
            m_manager->Done();
        m_manager.reset();
        m_corpus.reset();
    }

    // Adds the documents and runs idle passes until every job is done (at most limit).
    std::vector<CText*> Convert(const std::vector<fs::path>& files, std::chrono::seconds limit = std::chrono::seconds(600))
    {
        std::vector<CText*> texts;
        for (const fs::path& f : files) {
            CText* t = m_corpus->AddText(W(f), L"", L"", false);
            EXPECT_NE(t, nullptr) << f;
            // A document that couldn't be added is left out of the result, which shifts those
            // after it. Callers that index the result therefore check its size first.
            if (t)
                texts.push_back(t);
        }
        const Clock::time_point until = Clock::now() + limit;
        while (Clock::now() < until) {
            // Finished jobs are taken over by this call, made on the test's own thread, so it must
            // be repeated for the manager to become idle; sleeping alone would not do.
            m_manager->ProcessFinishedConversions();
            if (m_manager->IsIdle())
                break;
            ::usleep(5000);
        }
        // Reached by the break or by the time limit; this tells them apart.
        EXPECT_TRUE(m_manager->IsIdle());
        return texts;
    }

    // Compares each converted text with the independent reading of its source for the mode (of
    // readFrom instead, when given).
    void ExpectSameWords(const std::vector<std::pair<std::string, CText*>>& pairs, const fs::path& readFrom = {})
    {
        const fs::path manifest = m_tmp.Path() / "manifest.tsv";
        {
            // The inner block closes the file before the script is started, so the script finds it
            // complete.
            std::ofstream out(manifest, std::ios::binary);
            for (const auto& [mode, text] : pairs) {
                // An unconverted text ends the comparison here, before the script is run with an
                // empty path.
                ASSERT_FALSE(text->GetConvertedFilename().empty()) << zToUTF8(text->GetFilename());
                // Each row holds the mode, the source to read and the converted file, separated by
                // tabs, so the paths must not contain tabs or line breaks.
                out << mode << '\t' << (readFrom.empty() ? zToUTF8(text->GetFilename()) : readFrom.string()) << '\t'
                    << zToUTF8(text->GetConvertedFilename()) << '\n';
            }
        }
        int status = 0;
        const std::string report =
            RunCommand("/usr/bin/python3 " + Quote(std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/compare_words.py") +
                           " " + Quote(manifest.string()) + " 2>&1",
                       &status);
        EXPECT_EQ(status, 0) << report;
        // Prints the report's last line only. Searching from size - 2 steps over the final '\n':
        // in "a\nb\n" the search starts at 2, finds the break at 1 and prints "b\n". A report of
        // one line gives npos + 1, which is 0, and is printed whole.
        std::printf("%s", report.substr(report.rfind('\n', report.size() - 2) + 1).c_str());
    }

    static TempFolder* s_tmp;
    static fs::path s_docs;
    static bool s_bMade;
    // Members are destroyed in reverse order, so the manager goes before the corpus and both
    // before the folder their files are in.
    TempFolder m_tmp;
    std::unique_ptr<CCorpus> m_corpus;
    std::unique_ptr<zcCorpusManager> m_manager;
};

TempFolder* CorpusDocuments::s_tmp = nullptr;
fs::path CorpusDocuments::s_docs;
bool CorpusDocuments::s_bMade = false;

// Every language of the handbook: its pages converted on the queue read as Python reads them.
TEST_F(CorpusDocuments, HandbookPagesInEveryLanguage)
{
    std::vector<fs::path> pages;
    size_t languages = 0;
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(kHandbook))
        if (e.is_directory())
            folders.push_back(e.path());
    // The order of directory_iterator is unspecified; sorting here and below makes each run choose
    // the same pages.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        std::vector<fs::path> here;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".html")
                here.push_back(e.path());
        std::sort(here.begin(), here.end());
        // A folder without pages, such as one of images, is not counted as a language.
        if (here.empty())
            continue;
        ++languages;
        // The first pages of each language, and every page of the English one.
        const size_t take = folder.filename() == "en-US" ? here.size() : std::min<size_t>(here.size(), 12);
        pages.insert(pages.end(), here.begin(), here.begin() + static_cast<std::ptrdiff_t>(take));
    }
    // Keeps the test from passing on an installation that holds only a few of the translations.
    ASSERT_GE(languages, 26u);
    const std::vector<CText*> texts = Convert(pages);
    std::vector<std::pair<std::string, CText*>> pairs;
    for (CText* t : texts)
        pairs.emplace_back("html", t);
    ExpectSameWords(pairs);
}

TEST_F(CorpusDocuments, AWindows1252PageIsReadInItsCharacterSet)
{
    const fs::path page = s_docs / "pages" / "cp1252.html";
    const std::vector<CText*> texts = Convert({page});
    ASSERT_EQ(texts.size(), 1u);
    ExpectSameWords({{"html", texts[0]}});
    std::ifstream in(zToUTF8(texts[0]->GetConvertedFilename()), std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // The page's typographic quotes came through as the characters they are.
    EXPECT_EQ(text.find("\xef\xbf\xbd"), std::string::npos);
}

TEST_F(CorpusDocuments, TheReferencePDF)
{
    // A missing converter is a failure of the test, not a reason to skip it.
    ASSERT_TRUE(zIsPDFConverterPresent());
    const std::vector<CText*> texts = Convert({kReferencePDF});
    ASSERT_EQ(texts.size(), 1u);
    ExpectSameWords({{"pdf", texts[0]}});
}

TEST_F(CorpusDocuments, OfficeFilesAndEbooks)
{
    const fs::path office = s_docs / "office";
    const fs::path ebooks = s_docs / "ebooks";
    // The first part is the comparison mode; empty means the file isn't compared with itself as
    // source. The order counts: positions 1 and 2 are compared with the .docx below, and the first
    // three are searched for leftover marks.
    const std::vector<std::pair<std::string, fs::path>> docs = {
        {"docx", office / "reference.docx"}, {"", office / "reference.doc"}, {"", office / "reference.rtf"},
        {"odt", office / "reference.odt"},   {"epub", ebooks / "handbook.epub"}};
    std::vector<fs::path> files;
    for (const auto& d : docs)
        files.push_back(d.second);
    const std::vector<CText*> texts = Convert(files);
    // The texts are matched to docs by position, so none may be missing.
    ASSERT_EQ(texts.size(), docs.size());
    std::vector<std::pair<std::string, CText*>> pairs;
    for (size_t i = 0; i < docs.size(); ++i)
        if (!docs[i].first.empty())
            pairs.emplace_back(docs[i].first, texts[i]);
    ExpectSameWords(pairs);
    // The .doc and .rtf were written from the same chapter as the .docx: their words are also
    // those docx2txt reads from the .docx (catdoc and unrtf also print field codes, picture notes and
    // headings of their own, 6 and 11 words in 100 here).
    const fs::path manifest = m_tmp.Path() / "same.tsv";
    {
        std::ofstream out(manifest, std::ios::binary);
        // The .doc and the .rtf, each paired with the .docx as its source.
        for (size_t i : {size_t(1), size_t(2)}) {
            ASSERT_FALSE(texts[i]->GetConvertedFilename().empty()) << zToUTF8(texts[i]->GetFilename());
            out << "docx\t" << (office / "reference.docx").string() << '\t'
                << zToUTF8(texts[i]->GetConvertedFilename()) << '\n';
        }
    }
    int status = 0;
    const std::string report = RunCommand(
        "/usr/bin/python3 " + Quote(std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/compare_words.py") + " " +
            Quote(manifest.string()) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << report;
    // No cell or paragraph marks of the word processor are left.
    for (size_t i = 0; i < 3; ++i) {
        std::ifstream in(zToUTF8(texts[i]->GetConvertedFilename()), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_EQ(text.find('\a'), std::string::npos);
    }
}

// The other e-book kinds hold the same chapter: their words are those of the EPUB's text.
TEST_F(CorpusDocuments, MobiFB2AndCHMHoldTheChapter)
{
    const fs::path ebooks = s_docs / "ebooks";
    const std::vector<CText*> texts =
        Convert({ebooks / "handbook.epub", ebooks / "handbook.mobi", ebooks / "handbook.fb2", s_docs / "chm" / "handbook.chm"});
    ASSERT_EQ(texts.size(), 4u);
    std::vector<std::pair<std::string, CText*>> pairs;
    // Each book's words against the chapter page they were made from.
    for (CText* t : texts)
        pairs.emplace_back("book", t);
    // With readFrom given, the page replaces each book's own path in the manifest, so the script
    // never has to open the book formats.
    ExpectSameWords(pairs, s_docs / "chm" / "page.html");
}

TEST_F(CorpusDocuments, SubtitlesKeepTheirTextLines)
{
    const std::vector<CText*> texts = Convert({s_docs / "subtitles" / "talk.srt"});
    ASSERT_EQ(texts.size(), 1u);
    std::ifstream got(zToUTF8(texts[0]->GetConvertedFilename()), std::ios::binary);
    std::ifstream want(s_docs / "subtitles" / "talk.expected", std::ios::binary);
    std::string g(std::istreambuf_iterator<char>(got), {}), w(std::istreambuf_iterator<char>(want), {});
    // Line breaks are taken out on both sides, so wrapping and blank lines don't matter, while
    // every other character, blanks included, must agree in order.
    g.erase(std::remove(g.begin(), g.end(), '\n'), g.end());
    w.erase(std::remove(w.begin(), w.end(), '\n'), w.end());
    EXPECT_EQ(g, w);
}

// Hostile names in office files too: quotes, a command substitution, a leading "-", Greek and Han.
TEST_F(CorpusDocuments, HostileFileNamesConvertAndRunNothing)
{
    const fs::path work = m_tmp.Path() / "work";
    fs::create_directories(work);
    // If a shell ever expanded this name, "touch x" would leave a file x in the current folder.
    // The escaped bytes are the UTF-8 of two Greek letters and one Han character.
    const std::string name = "-a \"q\" $(touch x) \xce\x95\xce\xbb\xe4\xb8\xad";
    const fs::path docx = work / (name + ".docx");
    const fs::path pdf = work / (name + ".pdf");
    fs::copy_file(s_docs / "office" / "reference.docx", docx);
    fs::copy_file(kReferencePDF, pdf);
    const fs::path before = fs::current_path();
    // A relative "x" would land in the current folder, so the conversion runs where the check
    // below looks for it.
    fs::current_path(work);
    const std::vector<CText*> texts = Convert({docx, pdf});
    // Put back before the assertions, since a failing ASSERT leaves the test and the folder
    // belongs to the whole process.
    fs::current_path(before);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_FALSE(fs::exists(work / "x"));
    ExpectSameWords({{"docx", texts[0]}, {"pdf", texts[1]}});
}

// A truncated PDF and a text file named ".docx": one warning each, no copy, no cache entry.
TEST_F(CorpusDocuments, BrokenDocumentsFailWithOneWarningAndNoCacheEntry)
{
    std::ifstream pdfIn(kReferencePDF, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(pdfIn), {});
    const fs::path cut = m_tmp.Path() / "cut.pdf";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is converted.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    const fs::path fake = m_tmp.Path() / "notes.docx";
    std::ofstream(fake, std::ios::binary) << "only some plain text\n";
    // Must exist before the conversion starts, or an early warning would be missed.
    WarningCatcher warnings;
    const std::vector<CText*> texts = Convert({cut, fake});
    ASSERT_EQ(texts.size(), 2u);
    for (CText* t : texts)
        EXPECT_EQ(t->GetConvertedFilename(), L"");
    EXPECT_TRUE(m_manager->GetTextCache()->GetEntries().empty());
    const std::vector<std::string> shown = warnings.Get();
    size_t aboutCut = 0, aboutFake = 0;
    for (const std::string& w : shown) {
        // Adds 1 for each warning that names the file, so a repeated warning shows as 2.
        aboutCut += w.find(cut.string()) != std::string::npos;
        aboutFake += w.find(fake.string()) != std::string::npos;
    }
    // The word-processor job is tried four times, the PDF once; each file is told once.
    EXPECT_EQ(aboutCut, 1u);
    EXPECT_EQ(aboutFake, 1u);
}

// Puts a script that only sleeps in the place of soffice and calls the converter directly, without
// the manager, so a single attempt and a single warning are expected.
TEST_F(CorpusDocuments, AnOfficeConverterThatHangsIsKilledAtItsLimit)
{
    const fs::path bin = m_tmp.Path() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "soffice") << "#!/bin/sh\nsleep 120\n";
    // Without the execute permission the search through PATH would pass over the script and could
    // find a real soffice.
    fs::permissions(bin / "soffice", fs::perms::owner_all);
    ScopedEnv env;
    // The script's folder comes first so that it is the soffice found; the system folders stay for
    // the sleep it calls.
    env.Set("PATH", bin.string() + ":/usr/bin:/bin");
    // The limit has to be far below the script's 120 seconds, or the script could end by itself.
    zSetConverterTimeLimits(0, 800);
    WarningCatcher warnings;
    EXPECT_FALSE(zWordToText(W(s_docs / "office" / "reference.docx"), W(m_tmp.Path() / "out.txt")));
    // The limits are not tied to an object of this test, so they are raised again at once, before
    // an ASSERT below can leave the test.
    zSetConverterTimeLimits(0, 300 * 1000);
    // Ended at the limit, not by the converter's own end.
    const std::vector<std::string> shown = warnings.Get();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("stopped after its time limit"), std::string::npos) << shown[0];
}

// A bold word followed by a plain blank: the tag, the word, the closing tag, then the blank.
TEST_F(CorpusDocuments, TheFormattedModeClosesStylesBeforeTheBlank)
{
    const fs::path html = m_tmp.Path() / "styles.html";
    std::ofstream(html, std::ios::binary) << "<html><body><p><b>bold</b> plain <i>slanted</i> <u>under</u></p>"
                                             "<p>second<br>line</p></body></html>";
    // soffice makes the .docx from HTML, so the styles are known exactly. It gets a profile folder
    // of its own inside the test's folder, apart from the user's, and names the result after the
    // input: styles.html becomes the styles.docx read below.
    const int rc = std::system(("soffice -env:UserInstallation=file://" + (m_tmp.Path() / "profile").string() +
                                " --headless --norestore '--infilter=HTML (StarWriter)' --convert-to 'docx:MS Word 2007 XML'"
                                " --outdir " + Quote(m_tmp.Path().string()) + " " + Quote(html.string()) + " > /dev/null 2>&1")
                                   .c_str());
    ASSERT_EQ(rc, 0);
    const fs::path out = m_tmp.Path() / "styles.txt";
    ASSERT_TRUE(zWordToText(W(m_tmp.Path() / "styles.docx"), W(out), true));
    std::ifstream in(out, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // One string holds the whole run, so a blank drawn into the tag, as in "<b>bold </b>plain",
    // fails.
    EXPECT_NE(text.find("<b>bold</b> plain <i>slanted</i> <u>under</u>"), std::string::npos) << text;
    EXPECT_NE(text.find("second<br>line"), std::string::npos) << text;
    EXPECT_NE(text.find("<p>"), std::string::npos) << text;
}

TEST_F(CorpusDocuments, TheFormattedModeKeepsOnlyItsTags)
{
    const fs::path out = m_tmp.Path() / "formatted.txt";
    ASSERT_TRUE(zWordToText(W(s_docs / "office" / "reference.docx"), W(out), true));
    std::ifstream in(out, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("<p>"), std::string::npos);
    // Group 1 is the slash of a closing tag and group 2 the name, so "<p>" and "</p>" are both
    // checked as "p".
    const std::regex tag("<(/?)([a-z]+)>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        EXPECT_TRUE(name == "b" || name == "i" || name == "u" || name == "p" || name == "br") << name;
    }
}

// The media probe records the bitrate ffprobe prints for a video made by ffmpeg.
TEST_F(CorpusDocuments, TheMediaProbeRecordsTheBitrate)
{
    const fs::path clip = s_docs / "media" / "clip.mp4";
    ASSERT_TRUE(fs::exists(clip));
    // ffprobe writes its description of the file to standard error, so without the redirection
    // there would be nothing to search.
    const std::string printed = RunCommand("ffprobe " + Quote(clip.string()) + " 2>&1");
    std::smatch m;
    // From "bitrate: 512 kb/s" the group takes "512", the text the stored property must equal.
    ASSERT_TRUE(std::regex_search(printed, m, std::regex("bitrate: *([^ ]+) kb/s"))) << printed;
    // Switched on before the clip is added, so that its processing already includes the probe.
    m_manager->SetProbesMedia(true);
    Convert({clip});
    EXPECT_EQ(zGetFileProperty(W(clip), L"bitrate"), zFromUTF8(m[1].str()));
}

}  // namespace
