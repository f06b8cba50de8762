// The converters' own rules: the meta charset declaration, pages in their declared character set,
// subtitles, and PDF conversions that fail, hang or meet hostile file names.
#include "Shared/corpus/converters.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Shared/htmlview/htmltotext.h"
#include "quendle/base/log.h"
#include "quendle/text/encoding.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace fs = std::filesystem;

namespace {

// Runs the HTML, subtitle and PDF converters on strings and on small files in a temporary folder,
// and compares the output byte for byte where it is known. The PDF tests start an external
// program, either the real pdftotext or a shell script put in its place. The converter path, its
// time limits and the visible warning handler are shared by the whole process, so the fixture and
// WarningCatcher reset them when a test ends. The reference PDF belongs to an installed Debian
// package, and the fixture's tests are skipped without it.
constexpr const char* kReferencePDF = "/usr/share/doc/debian-reference-en/docs/debian-reference.en.pdf";

std::wstring W(const fs::path& p)
{
    return zFromUTF8(p.string());
}

// The stream is a temporary, so the file is flushed and closed before the path is returned.
// Callers can open or run the file at once.
fs::path Write(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

std::string ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects the visible warnings given while it lives.
class WarningCatcher
{
public:
    // The handler keeps a pointer to this object, so the catcher must stay where it is and outlive
    // any conversion that may warn. Only one should live at a time, since the destructor installs
    // an empty handler and not the previous one.
    WarningCatcher()
    {
        zSetVisibleWarningHandler([this](const std::wstring& w) {
            // The same mutex guards the handler and Get, so a warning may also arrive from a
            // thread other than the test's.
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

TEST(HTMLCharset, FindsTheDeclarationInEitherOrder)
{
    // The charset comes back in lower case whatever the page writes, as in ISO-8859-1 to
    // iso-8859-1. Single quotes, double quotes and none are all accepted around the attributes. An
    // empty string means that the line holds no content-type declaration, and the short form with
    // only a charset attribute counts as none.
    const struct
    {
        const wchar_t* line;
        const wchar_t* charset;
    } cases[] = {
        {L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">", L"windows-1252"},
        {L"  <META HTTP-EQUIV='content-type' CONTENT='text/html;charset=ISO-8859-1' />", L"iso-8859-1"},
        {L"<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">", L"utf-8"},
        {L"<meta content=\"text/html; charset=windows-1252\" http-equiv=\"Content-Type\">", L"windows-1252"},
        {L"<meta content='text/html; charset=koi8-r' http-equiv='content-type'/>", L"koi8-r"},
        // Not a content-type declaration, or none at all.
        {L"<meta http-equiv=\"refresh\" content=\"5; url=x\">", L""},
        {L"<meta charset=\"utf-8\">", L""},
        {L"<p>charset=windows-1252</p>", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zFindHTMLCharsetDeclaration(c.line), c.charset) << zToUTF8(c.line);
}

TEST(HTMLCharset, TheFirstDeclarationGivesTheEncodingAndAnUnknownOneTheDefault)
{
    TempFolder tmp;
    // The second page declares two sets, and the earlier iso-8859-1 wins. The third declares none
    // and the last names an unknown set, so both get the default passed by the caller, UTF-8.
    const struct
    {
        std::string page;
        int encoding;
    } cases[] = {
        {"<html>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n",
         zENCODING_WINDOWS1252},
        {"<html><head>\n<meta content=\"text/html; charset=iso-8859-1\" http-equiv=\"Content-Type\">\n<meta "
         "http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n",
         zENCODING_ISO8859_1},
        {"<html>no declaration\n<p>x\n", zENCODING_UTF8},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-unheard-of\">\n", zENCODING_UTF8},
    };
    for (const auto& c : cases) {
        const fs::path p = Write(tmp.Path() / "page.html", c.page);
        int bom = 0;
        // Opened without a given encoding, so that only the byte-order mark, if there is one, and
        // the declaration can decide.
        zTEXT_HANDLE h = zOpenTextFile(W(p), bom, zENCODING_NONE);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(zGetHTMLFileCharset(h, bom, zENCODING_UTF8), c.encoding) << c.page;
        // Each round writes the same page.html again, so the handle is closed before the next one
        // starts.
        zCloseTextFile(h);
    }
}

// A windows-1252 page (made by iconv) is read in its declared set; a UTF-8 page with a byte-order
// mark keeps its marks whatever it declares.
TEST(HTMLToTextFile, ReadsThePageInItsDeclaredCharacterSet)
{
    TempFolder tmp;
    // The literal is split before the 5 because a hex escape takes in every hex digit that
    // follows, and "\xac5" would be read as one number. The script holds a "<b>" in a string,
    // which must disappear with the rest of the script and not be parsed as a tag.
    const std::string body = "<p>caf\xc3\xa9 na\xc3\xafve \xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x82\xac""5<br>"
                             "<script>var s = \"<b>\";</script>end</p>\n";
    const fs::path utf8 = Write(tmp.Path() / "page.utf8.html",
                                "<html><head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                "charset=windows-1252\">\n</head><body>\n" +
                                    body + "</body></html>\n");
    const fs::path cp1252 = tmp.Path() / "page.html";
    ASSERT_EQ(std::system(("iconv -f UTF-8 -t WINDOWS-1252 '" + utf8.string() + "' > '" + cp1252.string() + "'").c_str()),
              0);
    // Makes sure that iconv really produced the single byte E9 for "é". Without this, a page left
    // in UTF-8 would test something else.
    ASSERT_NE(ReadBytes(cp1252).find("caf\xe9"), std::string::npos);
    const fs::path out = tmp.Path() / "out.txt";
    ASSERT_TRUE(zHTMLToText(W(cp1252), W(out)));
    // Block elements (html, head, body, p) part words with a blank as well.
    const std::string expected = " \n\n \n\r\ncaf\xc3\xa9 na\xc3\xafve \xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x82\xac""5\r\nend \n \n";
    EXPECT_EQ(ReadBytes(out), expected);

    // These bytes are UTF-8 while the page still declares windows-1252. Getting the same output as
    // before shows that the mark outranks the declaration; otherwise each accented letter would
    // come out as two characters.
    const fs::path bom = Write(tmp.Path() / "bom.html", "\xEF\xBB\xBF" + ReadBytes(utf8));
    ASSERT_TRUE(zHTMLToText(W(bom), W(out)));
    EXPECT_EQ(ReadBytes(out), expected);

    // A missing source and a folder given as the source both return false.
    EXPECT_FALSE(zHTMLToText(W(tmp.Path() / "missing.html"), W(out)));
    EXPECT_FALSE(zHTMLToText(W(tmp.Path()), W(tmp.Path() / "dir.txt")));
}

// The page copies of the corpus: block elements part words, inline ones do not.
TEST(HTMLToTextFile, BlockElementsPartWordsInPageCopies)
{
    // Headings, definition terms and table cells give a blank at their edges, while p, li and br
    // start a new line. Span and b add nothing, so "para", "glued" and "on" run together. The
    // "</h1>" inside the script gives no blank either, which is why "a" and "b" join to "ab", and
    // tags in capitals work the same.
    const struct
    {
        const wchar_t* html;
        const wchar_t* text;
    } cases[] = {
        {L"<h1 class=\"t\">Title</h1><dl><dt>term</dt><dd>def</dd></dl>", L" Title term def "},
        {L"<p class=\"x\">para<span>glued</span><b>on</b>", L"\r\nparagluedon"},
        {L"<ul><li>one</li><li>two</li></ul>x<br/>y", L" \r\none \r\ntwo x\r\ny"},
        {L"a<script>x</h1>y</script>b<TABLE><TR><TH>h</TH></TR></TABLE>", L"ab \r\n h "},
    };
    for (const auto& c : cases) {
        zcHTMLToTextParser parser;
        // Block breaks are switched on before the parsing starts, and Finish comes before the text
        // is fetched.
        parser.SetBlockBreaks(true);
        parser.Reset();
        parser.Parse(c.html, std::wcslen(c.html));
        parser.Finish();
        std::wstring out;
        parser.GetText(out);
        EXPECT_EQ(out, c.text) << zToUTF8(c.html);
    }
}

TEST(Subtitles, CueNumbersAndTimeLinesAreDropped)
{
    // A line of digits is dropped only as the number of a cue, with the time line after it. "1984"
    // is followed by an empty line, so it is kept as spoken text. A byte-order mark in front of
    // the first number does not hide it, and CR LF line ends come out as a plain LF.
    const struct
    {
        const wchar_t* srt;
        const wchar_t* text;
    } cases[] = {
        {L"1\r\n00:00:01,000 --> 00:00:02,500\r\nHello there.\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n"
         L"Two\r\nlines\r\n",
         L"Hello there.\n\nTwo\nlines\n"},
        // A line of digits that is no cue number stays; so does the text after a missing number.
        {L"\xFEFF""7\n00:01:00,000 --> 00:01:01,000\n1984\n\n00:01:02,000 --> 00:01:03,000\nno number\n",
         L"1984\n\nno number\n"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zSRTStringToText(c.srt), c.text) << zToUTF8(c.srt);
}

TEST(Subtitles, FileToFile)
{
    TempFolder tmp;
    const fs::path srt = Write(tmp.Path() / "a.srt", "1\n00:00:01,000 --> 00:00:02,000\n\xce\xb1\xce\xb2\n");
    ASSERT_TRUE(zSRTToText(W(srt), W(tmp.Path() / "a.txt")));
    // The Greek letters pass through as the same UTF-8 bytes, and the target gets no byte-order
    // mark.
    EXPECT_EQ(ReadBytes(tmp.Path() / "a.txt"), "\xce\xb1\xce\xb2\n");
    EXPECT_FALSE(zSRTToText(W(tmp.Path() / "none.srt"), W(tmp.Path() / "b.txt")));
}

class PDFConversion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, but TearDown still runs afterwards.
        if (!fs::exists("/usr/bin/pdftotext") || !fs::exists(kReferencePDF))
            GTEST_SKIP() << "pdftotext or the reference PDF is not installed";
        zInitPDFConverter(L"/usr/bin/pdftotext");
    }
    void TearDown() override
    {
        // Some tests point the converter at a script in the temporary folder, which vanishes with
        // the fixture, and one shortens the limits. Both are put back here so that later tests do
        // not inherit them.
        zInitPDFConverter(L"/usr/bin/pdftotext");
        zSetConverterTimeLimits(120 * 1000, 300 * 1000);
    }
    TempFolder m_tmp;
};

// Quotes, a command substitution, a leading "-" and non-Latin letters in the name: the file
// converts and nothing the name spells is run.
TEST_F(PDFConversion, AHostileFileNameConvertsAndRunsNothing)
{
    const fs::path work = m_tmp.Path() / "work";
    fs::create_directories(work);
    const fs::path pdf = work / "-a \"q\" $(touch x) `touch y` \xce\x95\xce\xbb\xe4\xb8\xad.pdf";
    fs::copy_file(kReferencePDF, pdf);
    const fs::path before = fs::current_path();
    // The commands in the name use relative paths, so a shell that ran them would create x and y
    // in the current folder. Moving to the work folder puts them where the checks below look.
    fs::current_path(work);
    const fs::path out = work / "-out $(touch x).txt";
    const bool ok = zPDFToText(W(pdf), W(out));
    // Goes back before the assertion, because a failing ASSERT leaves the function at once and the
    // process would stay in a folder that is about to be deleted.
    fs::current_path(before);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(fs::exists(work / "x"));
    EXPECT_FALSE(fs::exists(work / "y"));
    // The return value alone does not show that the right file was read; a word from the reference
    // document does.
    EXPECT_NE(ReadBytes(out).find("Debian"), std::string::npos);
}

// A truncated PDF and a text file named ".pdf" fail with one warning each naming the file; no
// target is left.
TEST_F(PDFConversion, ABrokenFileFailsWithOneWarning)
{
    const std::string whole = ReadBytes(kReferencePDF);
    // The first 2000 bytes keep the PDF header but lose the end of the file, where a PDF normally
    // has its cross-reference data.
    const fs::path cut = Write(m_tmp.Path() / "cut.pdf", whole.substr(0, 2000));
    const fs::path text = Write(m_tmp.Path() / "text.pdf", "just some text\n");
    for (const fs::path& bad : {cut, text}) {
        // A new catcher for each file starts from an empty list, so the count of one applies to
        // this conversion alone.
        WarningCatcher warnings;
        const fs::path out = m_tmp.Path() / "out.txt";
        EXPECT_FALSE(zPDFToText(W(bad), W(out))) << bad;
        EXPECT_FALSE(fs::exists(out));
        const std::vector<std::string> shown = warnings.Get();
        ASSERT_EQ(shown.size(), 1u) << bad;
        EXPECT_NE(shown[0].find(bad.string()), std::string::npos) << shown[0];
    }
}

// A converter that exits 0 without writing the target is no success.
TEST_F(PDFConversion, ExitZeroWithoutATargetIsAFailure)
{
    // The script reports success and writes only to the error stream, so the missing target is the
    // one sign of failure.
    const fs::path fake = Write(m_tmp.Path() / "fake-pdftotext", "#!/bin/sh\necho 'all fine' >&2\nexit 0\n");
    // A newly written file has no execute permission, and the script could not be started without
    // it.
    fs::permissions(fake, fs::perms::owner_all);
    zInitPDFConverter(W(fake));
    WarningCatcher warnings;
    EXPECT_FALSE(zPDFToText(zFromUTF8(kReferencePDF), W(m_tmp.Path() / "out.txt")));
    EXPECT_EQ(warnings.Get().size(), 1u);
}

TEST_F(PDFConversion, AHangingConverterIsKilledAtItsLimit)
{
    const fs::path fake = Write(m_tmp.Path() / "hang-pdftotext", "#!/bin/sh\nsleep 60\n");
    fs::permissions(fake, fs::perms::owner_all);
    zInitPDFConverter(W(fake));
    // The limit is in milliseconds: 400 against a script that sleeps for 60 seconds, so the time
    // limit is what ends the conversion.
    zSetConverterTimeLimits(400, 0);
    WarningCatcher warnings;
    EXPECT_FALSE(zPDFToText(zFromUTF8(kReferencePDF), W(m_tmp.Path() / "out.txt")));
    const std::vector<std::string> shown = warnings.Get();
    ASSERT_EQ(shown.size(), 1u);
    // The warning has to name the time limit, so that a hanging converter can be told from a
    // broken PDF.
    EXPECT_NE(shown[0].find("time limit"), std::string::npos) << shown[0];
}

TEST(PDFConverterPath, OnlyAnExistingProgramIsTaken)
{
    // Whether a converter is present depends on the machine and on earlier tests, so the test
    // compares with the state before the call. A path that does not exist must neither add a
    // converter nor drop the present one.
    const bool before = zIsPDFConverterPresent();
    zInitPDFConverter(L"/nonexistent/pdftotext");
    EXPECT_EQ(zIsPDFConverterPresent(), before);
}

}  // namespace
