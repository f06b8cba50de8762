// Adding one file to the corpus: what a page says of itself, the values the text is added with,
// and the crawler's downloads.
#include "corpus/shell/addfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/filetypes.h"
#include "Shared/http/http.h"
#include "Shared/http/httpjobs.h"
#include "corpus/shell/controller.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace fs = std::filesystem;

namespace {

// Supplies texts and pages as real files, since the functions under test take paths. The path
// comes back as the wide string those functions expect.
class AddFileTest : public ::testing::Test
{
protected:
    // For bytes with zeros in them: a string made from the bare pointer would end at the first
    // zero, so the size is passed along.
    std::wstring Write(const std::string& name, const char* bytes, size_t size)
    {
        return Write(name, std::string(bytes, size));
    }
    std::wstring Write(const std::string& name, const std::string& bytes)
    {
        const fs::path p = m_tmp.Path() / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned. Binary mode keeps the bytes as given.
        std::ofstream(p, std::ios::binary) << bytes;
        return zFromUTF8(p.string());
    }
    // One folder per test, as the test library makes a new fixture for each; a name may be reused
    // within a test, which overwrites the file.
    TempFolder m_tmp;
};

} // namespace

// Lines decide the outcome. With the title element on line one and og:title on line two, the first
// line already gives "Site"; with both on one line, og:title is preferred and gives "The article".
// A title whose text starts on the next line matches neither.
TEST_F(AddFileTest, APageGivesItsDateTitleAndAddressLineByLine)
{
    struct Case
    {
        const char* what;
        std::string page;
        // Empty for a page that was already on disk. When it is not empty it wins over the page's
        // canonical link.
        const wchar_t* url;  // given by the caller
        const wchar_t *date, *title, *address;
    };
    const Case cases[] = {
        {"published time only, followed by a time",
         "<html><head>\n<meta property=\"article:published_time\" content=\"2021-03-04T10:11:12+00:00\">\n"
         "<title>News</title>\n</head>",
         L"", L"2021-03-04", L"News", L""},
        {"both times: the modified one",
         "<meta property=\"article:published_time\" content=\"2020/01/02\">"
         "<meta property=\"article:modified_time\" content=\"2021/05/06\">\n<title>T</title>",
         L"", L"2021/05/06", L"T", L""},
        {"a date that does not start with 1 to 9 is none", "<meta property=\"article:modified_time\" content=\"0999-01-01\">",
         L"", L"", L"", L""},
        {"only an h1: its text, references replaced", "<body>\n<h1 class=\"x\">Big &amp; small</h1>\n</body>", L"", L"",
         L"Big & small", L""},
        {"og:title before the title element",
         "<title>Site</title>\n<meta property=\"og:title\" content=\"The article\">", L"", L"", L"Site", L""},
        {"og:title and title on one line: og:title",
         "<title>Site</title><meta property=\"og:title\" content=\"The article\">", L"", L"", L"The article", L""},
        {"a local page takes its canonical link",
         "<link rel=\"canonical\" href=\"https://example.org/a\">\n<title>A</title>", L"", L"", L"A",
         L"https://example.org/a"},
        {"a download keeps its own address", "<link rel=\"canonical\" href=\"https://example.org/a\">", L"http://mirror/a",
         L"", L"", L"http://mirror/a"},
        {"a canonical link that is no web address is not taken",
         "<link rel=\"canonical\" href=\"file:///etc/passwd\">\n<link rel=\"canonical\" href=\"javascript:x\">", L"", L"", L"",
         L""},
        {"a title split over lines is no title", "<title>\nSplit\n</title>", L"", L"", L"", L""},
    };
    // The rows share one file name, so each page replaces the one before it and is scanned before
    // the next is written.
    for (const Case& c : cases) {
        const zsPageMetadata m = zScanPageMetadata(Write("p.html", c.page), c.url);
        EXPECT_EQ(m.sDate, c.date) << c.what;
        EXPECT_EQ(m.sTitle, c.title) << c.what;
        EXPECT_EQ(m.sURL, c.address) << c.what;
    }
    // This path was never written. The scan has to come back with empty fields instead of failing.
    const zsPageMetadata none = zScanPageMetadata(zFromUTF8((m_tmp.Path() / "missing.html").string()), L"http://x/");
    EXPECT_EQ(none.sTitle, L"");
    EXPECT_EQ(none.sURL, L"http://x/") << "an unreadable page keeps the given address";
}

// Two pages, one per declared encoding: a scan with one fixed encoding would get one of the titles
// wrong.
TEST_F(AddFileTest, APageIsReadInTheEncodingItDeclares)
{
    // "Café" in windows-1252: read as UTF-8 its é would be lost.
    const std::wstring path = Write("latin.html", "<html><head><meta http-equiv=\"Content-Type\" "
                                                  "content=\"text/html; charset=windows-1252\">\n"
                                                  "<title>Caf\xE9</title></head>");
    EXPECT_EQ(zScanPageMetadata(path, L"").sTitle, L"Caf\u00e9");
    const std::wstring utf8 = Write("utf8.html", "<meta charset=\"utf-8\">\n<title>\xCE\x9B\xCE\xB5\xCE\xBE\xCE\xB9\xCE\xBA\xCF\x8C</title>");
    EXPECT_EQ(zScanPageMetadata(utf8, L"").sTitle, L"\u039b\u03b5\u03be\u03b9\u03ba\u03cc");
}

TEST_F(AddFileTest, TheValuesATextIsAddedWith)
{
    // A fixed time makes the result exact. Years in std::tm count from 1900 and months from 0, so
    // 126 and 11 are 2026 and December; the other fields are padded to two digits, as 7 becomes
    // 07.
    std::tm now{};
    now.tm_year = 126;
    now.tm_mon = 11;
    now.tm_mday = 9;
    now.tm_hour = 7;
    now.tm_min = 5;
    now.tm_sec = 3;
    EXPECT_EQ(zCorpusDateAdded(now), L"2026-12-09 07h05:03");
    // A plain text: its name without extension, no date, no address; language and direction
    // from its characters.
    const zsAddedFile text = zDescribeAddedFile(Write("shalom.txt", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D\n"), L"", now);
    EXPECT_EQ(text.sTitle, L"shalom");
    EXPECT_EQ(text.sDate, L"");
    EXPECT_EQ(text.sURL, L"");
    EXPECT_EQ(text.sEncoding, L"utf-8");
    EXPECT_EQ(text.sLanguage, L"he");
    EXPECT_TRUE(text.bRTL);
    EXPECT_EQ(text.sDateAdded, L"2026-12-09 07h05:03");
    // A page without a title of its own gets its file name too; only a "text/html" name is scanned.
    EXPECT_EQ(zDescribeAddedFile(Write("bare.html", "<p>x</p>"), L"", now).sTitle, L"bare");
    // The file does hold a title element, but its .txt name keeps it from being scanned, so the
    // title falls back to "page".
    EXPECT_EQ(zDescribeAddedFile(Write("page.txt", "<title>Not read</title>"), L"", now).sTitle, L"page");
}

// The names without a folder are not created by this test, so their answers have to come from the
// extension: a.pdf is no binary type even though there is nothing to read. The written files have
// an extension the table lacks, or none, and are judged by their bytes.
TEST_F(AddFileTest, BinaryTypesByTheirMIMETypeOrByContentWhenTheExtensionIsUnknown)
{
    // Sizes are passed where the bytes contain zeros: 6 for the mark and two UTF-16 letters, 9 for
    // four bytes and "index". The mark is a literal of its own because the letter a after \xFE
    // would be read as one more hex digit.
    const std::pair<std::wstring, bool> cases[] = {
        {L"a.jpg", true},  {L"a.PNG", true},  {L"a.mp3", true}, {L"a.mp4", true}, {L"a.zip", true},
        {L"a.gz", true},   {L"a.exe", true},  {L"a.txt", false}, {L"a.html", false}, {L"a.xml", false},
        {L"a.pdf", false},
        // No extension the table knows: the content decides.
        {Write("README", "plain words\n"), false},
        {Write("tang300", "\xFF\xFE" "a\0b\0", 6), false},  // UTF-16 with its mark: text
        {Write("words.dat", std::string("\0\0\0\2index", 9)), true},
        {Write("noext", ""), false},
        {zFromUTF8((m_tmp.Path() / "missing").string()), true},  // unreadable
    };
    for (const auto& [path, binary] : cases)
        EXPECT_EQ(zGetBinaryMimeTypes(path), binary) << zToUTF8(path);
}

// OnURLRetrieved takes the download, then whether to add it to the corpus, then whether to add
// every type. The calls go through these flags with a failed download, a picture and a text, and
// the warnings are compared at the end.
TEST_F(AddFileTest, TheControllerAddsAFileOnceAndTellsWhatADownloadCouldNotAdd)
{
    std::vector<std::wstring> warnings;
    // The handler writes into the local vector, so it is taken out again before the test ends.
    zSetVisibleWarningHandler([&](const std::wstring& w) { warnings.push_back(w); });
    CController c;
    const std::wstring page = Write("news.html", "<meta property=\"article:modified_time\" content=\"2024-02-03\">\n"
                                                 "<title>Today</title>\n");
    EXPECT_EQ(c.AddAFile(page, L""), nullptr) << "no corpus yet";
    c.InitModel();
    CText* t = c.AddAFile(page, L"https://example.org/news");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetName(), L"Today");
    EXPECT_EQ(t->GetDate(), L"2024-02-03");
    EXPECT_EQ(t->GetSourceURL(), L"https://example.org/news");
    // The controller uses the current time here, so just the shape of the stamp can be checked;
    // the exact value is tested with a fixed time above.
    EXPECT_TRUE(std::regex_match(zToUTF8(t->GetDateAdded()), std::regex(R"(\d{4}-\d\d-\d\d \d\dh\d\d:\d\d)")))
        << zToUTF8(t->GetDateAdded());
    EXPECT_EQ(c.AddAFile(page, L""), nullptr) << "the corpus holds it already";
    EXPECT_EQ(c.GetCurrentCorpus()->GetNumTexts(), 1u);

    // DoWork is never called on this object, so it has no saved file, which is what marks a
    // download as failed.
    zcWorkGetURL failed(L"http://example.org/gone", L"", 0, false, 5);
    c.OnURLRetrieved(failed, false, true);
    zcWorkGetURL picture(L"http://example.org/p.jpg", L"", 0, false, 5);
    // Setting the saved file by hand stands for a finished download. The .jpg name makes it a
    // binary type.
    picture.m_sSavedFile = Write("p.jpg", "\xFF\xD8\xFF\xE0");
    c.OnURLRetrieved(picture, false, false);
    EXPECT_TRUE(warnings.empty()) << "nothing is added or told without add-to-corpus";
    c.OnURLRetrieved(failed, true, true);  // told even with every type added
    // The picture is refused without the last flag and the count stays at 1; the next call passes
    // the flag and the same file is accepted.
    c.OnURLRetrieved(picture, true, false);
    EXPECT_EQ(c.GetCurrentCorpus()->GetNumTexts(), 1u);
    c.OnURLRetrieved(picture, true, true);
    EXPECT_EQ(c.GetCurrentCorpus()->GetNumTexts(), 2u) << "with every type added";
    // A text needs no every-type flag: it is the third text, at index 2, and adds no warning.
    zcWorkGetURL text(L"http://example.org/t.txt", L"", 0, false, 5);
    text.m_sSavedFile = Write("t.txt", "words\n");
    c.OnURLRetrieved(text, true, false);
    ASSERT_EQ(c.GetCurrentCorpus()->GetNumTexts(), 3u);
    EXPECT_EQ(c.GetCurrentCorpus()->GetText(2)->GetSourceURL(), L"http://example.org/t.txt");
    zSetVisibleWarningHandler(nullptr);
    // One warning from the failed download and one from the refused picture. The picture accepted
    // afterwards and the text left none.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], L"Skipping file: Failed to download file:http://example.org/gone");
    EXPECT_EQ(warnings[1], L"File was downloaded to disk, but not added to the corpus (non-text filetype or unknown "
                           L"filetype (image/jpeg) (http://example.org/p.jpg))");
}

// Compares the scan with a separate implementation in Python over a large set of real pages, so a
// rule misread in one of the two shows up as a difference.
TEST(AddFileReference, TheHandbooksPagesGiveWhatTheReferenceScanFinds)
{
    // The installed handbook's pages in four scripts, against the same rules applied by Python.
    std::string list;
    // dpkg -L prints one installed path per line. Its error output is dropped, so a missing
    // package shows as an empty list, which is caught below.
    if (FILE* p = popen("dpkg -L debian-handbook 2>/dev/null", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, p)) {
            // fgets keeps the line break. Searching for ".html\n" therefore matches just at the
            // end of a path, and the last character is cut off before the path is quoted for the
            // shell.
            const std::string s(line);
            for (const char* lang : {"/html/en-US/", "/html/el-GR/", "/html/ja-JP/", "/html/ar-MA/"})
                if (s.find(lang) != std::string::npos && s.find(".html\n") != std::string::npos)
                    list += " '" + s.substr(0, s.size() - 1) + "'";
        }
        pclose(p);
    }
    ASSERT_FALSE(list.empty()) << "debian-handbook is installed by scripts/install-deps";
    // All pages go to the script in one run. The single quotes keep the shell from splitting or
    // expanding the paths.
    const std::string command = "/usr/bin/python3 '" + std::string(ZD_PAGE_METADATA_SCRIPT) + "'" + list;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    size_t pages = 0, titled = 0;
    std::string out;
    char buf[65536];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    // The output has been read to its end before this, so the script is not cut off while writing;
    // a status other than 0 means that it failed and its lines cannot be relied on.
    ASSERT_EQ(pclose(p), 0);
    size_t at = 0;
    while (at < out.size()) {
        // Without a last line break end is npos: substr then takes the rest, and at moves to the
        // end of the output, which stops the loop.
        const size_t end = out.find('\n', at);
        const std::wstring line = zFromUTF8(out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end + 1;
        std::vector<std::wstring> f;
        // Splits at tabs and keeps empty fields, so a page without a date still gives four: path,
        // nothing, title, address. The part after the last tab is stored before the loop breaks.
        for (size_t from = 0;;) {
            const size_t tab = line.find(L'\t', from);
            f.push_back(line.substr(from, tab == std::wstring::npos ? std::wstring::npos : tab - from));
            if (tab == std::wstring::npos)
                break;
            from = tab + 1;
        }
        ASSERT_EQ(f.size(), 4u) << zToUTF8(line);
        // No address is given, so the one found must come from the page itself, as it does in the
        // script.
        const zsPageMetadata m = zScanPageMetadata(f[0], L"");
        EXPECT_EQ(m.sDate, f[1]) << zToUTF8(f[0]);
        EXPECT_EQ(m.sTitle, f[2]) << zToUTF8(f[0]);
        EXPECT_EQ(m.sURL, f[3]) << zToUTF8(f[0]);
        ++pages;
        // The comparison adds 0 or 1. The two counts must be equal at the end, so a page without a
        // title fails the test even if both scans agree on it.
        titled += !f[2].empty();
    }
    // A lower bound, so that a list that has shrunk to a few pages does not pass unnoticed.
    EXPECT_GE(pages, 400u);
    EXPECT_EQ(titled, pages) << "every handbook page has a title";
}

namespace {

// Python's own web server over a folder on 127.0.0.1, on a port of its choosing.
class PythonWebServer
{
public:
    // Starts the server in a child process and returns once its first line of output has been
    // read, so the port is known and requests can be made. When something fails the port stays 0,
    // which the test checks before going on.
    explicit PythonWebServer(const fs::path& folder)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // Standard output and error both go into the pipe, and -u keeps Python from holding
            // the line with the port in a buffer, where the parent would wait for it.
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            // The server serves its working folder. _exit is used on failure because a plain exit
            // would run the test program's own exit handlers in the child.
            if (chdir(folder.c_str()) != 0)
                _exit(127);
            // Port 0 lets the system pick a free one, so test runs side by side do not collide.
            execl("/usr/bin/python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "0", (char*)nullptr);
            _exit(127);
        }
        // The parent has to close its copy of the write end: otherwise read below would not see
        // the end of the pipe if the child died before printing.
        close(out[1]);
        // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1)
            line += c;
        // Kept open as long as the server runs, since it goes on writing its request log into this
        // pipe and would fail on a closed one.
        m_nOut = out[0];
        const size_t at = line.find(" port ");
        // " port " is six characters long, and atoi stops at the space after the number, so the
        // line above gives 41234.
        if (at != std::string::npos)
            m_nPort = std::atoi(line.c_str() + at + 6);
    }
    // Waits for the child after the signal, so the port is free once the object is gone; the test
    // of a failed download depends on that.
    ~PythonWebServer()
    {
        // Covers a failed pipe or fork, where the id is -1: kill with -1 would signal every
        // process it may reach.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_nOut >= 0)
            close(m_nOut);
    }
    // The path is given without a leading slash, as one is put in here.
    std::wstring Url(const std::string& path) const
    {
        return zFromUTF8("http://127.0.0.1:" + std::to_string(m_nPort) + "/" + path);
    }
    int Port() const { return m_nPort; }

private:
    pid_t m_pid = -1;
    int m_nOut = -1;
    int m_nPort = 0;
};

} // namespace

TEST_F(AddFileTest, DownloadsFromAWebServerAreAddedAsTheFlagsSay)
{
    // Downloads go to a folder of their own, so that a saved file cannot overwrite the one being
    // served.
    const fs::path site = m_tmp.Path() / "site", saved = m_tmp.Path() / "saved";
    fs::create_directories(site);
    fs::create_directories(saved);
    std::ofstream(site / "page.html", std::ios::binary)
        << "<html><head><meta charset=\"utf-8\">\n<title>\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1</title>\n"
           "<link rel=\"canonical\" href=\"https://example.org/page\">\n</head><body>words</body></html>\n";
    // The length is spelled out because the bytes contain zeros: 8 for the signature, 4 for the
    // chunk length and 4 for IHDR make 16.
    std::ofstream(site / "dot.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    PythonWebServer server(site);
    ASSERT_GT(server.Port(), 0);
    ASSERT_TRUE(CURLInit());
    std::vector<std::wstring> warnings;
    zSetVisibleWarningHandler([&](const std::wstring& w) { warnings.push_back(w); });
    CController c;
    c.InitModel();
    CCorpus& corpus = *c.GetCurrentCorpus();
    // DoWork is called directly, without a job queue, so the result can be read as soon as this
    // returns. The caller keeps the object, because OnURLRetrieved is given it several times.
    auto download = [&](const std::wstring& url) {
        auto work = std::make_unique<zcWorkGetURL>(url, zFromUTF8(saved.string()), 0, true, 5);
        work->DoWork();
        return work;
    };
    auto png = download(server.Url("dot.png"));
    ASSERT_FALSE(png->m_sSavedFile.empty()) << "libcurl " << png->m_nResult;
    c.OnURLRetrieved(*png, false, true);
    EXPECT_EQ(corpus.GetNumTexts(), 0u) << "add to corpus off";
    // The same download is offered three times with different flags; the corpus takes it the third
    // time, and just this middle call leaves a warning.
    c.OnURLRetrieved(*png, true, false);
    EXPECT_EQ(corpus.GetNumTexts(), 0u) << "a picture without every type";
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"(image/png) (" + server.Url("dot.png") + L")"), std::wstring::npos);
    c.OnURLRetrieved(*png, true, true);
    EXPECT_EQ(corpus.GetNumTexts(), 1u) << "every type";

    auto page = download(server.Url("page.html"));
    c.OnURLRetrieved(*page, true, false);
    ASSERT_EQ(corpus.GetNumTexts(), 2u);
    EXPECT_EQ(corpus.GetText(1)->GetName(), L"\u03a3\u03bf\u03c6\u03af\u03b1");
    EXPECT_EQ(corpus.GetText(1)->GetSourceURL(), server.Url("page.html")) << "the download's own address";

    // Nothing listens on a port the server has just given up.
    int port = 0;
    {
        // Lives just for this block. Its destructor waits for the process to end, so the port
        // copied out of the block is no longer listened on.
        PythonWebServer other(site);
        port = other.Port();
    }
    auto failed = download(zFromUTF8("http://127.0.0.1:" + std::to_string(port) + "/gone.html"));
    EXPECT_TRUE(failed->m_sSavedFile.empty());
    // The every-type flag does not help a download without a saved file: it is told as the second
    // warning and the count stays at 2.
    c.OnURLRetrieved(*failed, true, true);
    zSetVisibleWarningHandler(nullptr);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1], L"Skipping file: Failed to download file:" + failed->m_sURL);
    EXPECT_EQ(corpus.GetNumTexts(), 2u);
    CURLDone();
}
