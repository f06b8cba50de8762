// The report bodies on real data: the two-section FreeDict dictionary of the census tests, its
// entries stamped by three users (the fixture script writes the stamps, the test adds the
// accounts), exported as native XML and counted again by Python: the field distribution's strips
// pixel by pixel (pictures decoded with PIL, the page parsed by html5lib), the character rows of
// the headword field and of the text against collections.Counter with unicodedata's names, and
// the entity table against a regular expression over the exported texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "editor/statistics/statsfielddist.h"
#include "editor/statistics/statsreports.h"
#include "quendle/intl/unicodedb.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace
{

// Runs a shell command and returns what it printed, read in blocks until the pipe ends. Error
// output is included only if the command itself adds 2>&1. A pipe that cannot be opened gives an
// empty string, and the exit status is dropped, so callers judge by the text.
std::string Capture(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    ::pclose(pipe);
    return out;
}

// Quotes a path for the shell, so that spaces in it do not split the argument. The path itself
// must contain no single quote.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// Builds the dictionary once for all tests of the suite, which only read it. Whatever goes wrong
// on the way is noted in s_sMissing, and SetUp turns that note into a failure of each test, so no
// test body runs on a half-built document.
class FreeDictReports : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const char* f : {"/usr/share/dictd/freedict-nld-eng.index", "/usr/share/dictd/freedict-eng-nld.index"})
            if (!fs::exists(f))
                s_sMissing = std::string(f) + " is missing (scripts/install-deps installs it)";
        if (!s_sMissing.empty())
            return;
        // The process ID keeps test programs that run side by side out of each other's folder.
        s_Dir = fs::temp_directory_path() / ("zd-stats-reports-" + std::to_string(::getpid()));
        fs::create_directories(s_Dir);
        const fs::path made = s_Dir / "made.xml";
        std::system((std::string(ZD_PYTHON3) + " " + Q(Data() / "make_freedict_sections.py") + " --users '" +
                     ZD_SOURCE_DIR + "/data/samples/sample.xml' " + Q(made))
                        .c_str());
        s_pDoc = std::make_unique<zcDocument>();
        s_pDoc->CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = s_pDoc.get();
        r.pErrors = &errors;
        if (zReadNativeXMLFile(r, made.wstring()) != 0) {
            s_sMissing = "the made dictionary could not be read";
            return;
        }
        zcUserManager* users = s_pDoc->GetUserManager();
        for (const auto& [id, name] : Users())
            if (!users->AddUserLoad(id, name, "", L"", L""))
                s_sMissing = "the accounts could not be added";
        // The export comes last: Python counts from this file and the reports from the document,
        // so a change made to the document after it would show up as a difference.
        if (!zWriteNativeXMLFile(s_pDoc.get(), Export().wstring()))
            s_sMissing = "the dictionary could not be exported";
    }
    static void TearDownTestSuite()
    {
        s_pDoc.reset();
        // s_Dir is still empty when the set-up stopped at a missing index file; then there is
        // nothing to remove.
        if (!s_Dir.empty())
            fs::remove_all(s_Dir);
    }
    void SetUp() override
    {
        if (!s_sMissing.empty())
            GTEST_FAIL() << s_sMissing;
        // Makes the shared document the application's current one for the length of a test;
        // TearDown takes it away again, so the application does not hold it when the suite frees
        // it.
        zApp()->AppSetDoc(Doc());
    }
    void TearDown() override { zApp()->AppSetDoc(nullptr); }

    // The IDs must be those the fixture script stamps on the entries. The field distribution test
    // also passes these pairs to its Python script.
    static std::vector<std::pair<uint32_t, std::wstring>> Users() { return {{1, L"anna"}, {2, L"bert"}, {3, L"cora"}}; }
    static fs::path Data() { return fs::path(ZD_SOURCE_DIR) / "tests/editor/statistics/data"; }
    static fs::path Export() { return s_Dir / "export.xml"; }
    static zcDocument* Doc() { return s_pDoc.get(); }

    static inline std::string s_sMissing;
    static inline fs::path s_Dir;
    static inline std::unique_ptr<zcDocument> s_pDoc;
};

}  // namespace

TEST_F(FreeDictReports, FieldDistributionStripsEqualPythonsCountPerColumn)
{
    const std::string page = zStatsFieldDistributionPage(Doc());
    EXPECT_LT(page.size(), 10u << 20) << "the page must stay small enough for the web view";
    const fs::path file = s_Dir / "fielddist.html";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(file, std::ios::binary) << page;
    std::string users;
    // Gives " anna=1 bert=2 cora=3", one argument per user.
    for (const auto& [id, name] : Users())
        users += " " + zToUTF8(name) + "=" + std::to_string(id);
    // Error output is merged in, so a Python traceback lands in out and is shown by the checks
    // below.
    const std::string out =
        Capture(std::string(ZD_PYTHON3) + " " + Q(Data() / "fielddist_reference.py") + " " + Q(Export()) + " " + Q(file) + users + " 2>&1");
    std::istringstream lines(out);
    std::string first;
    std::getline(lines, first);
    // The script's first line is "rows" and a number; the lines after it are differences. Without
    // that first line the script did not get through, and its output is the message.
    ASSERT_EQ(first.rfind("rows ", 0), 0u) << out.substr(0, 3000);
    // Per section: a strip per element type and attribute, and three user rows per stamp.
    int strips = 0;
    zcDTD* dtd = Doc()->GetDTD();
    // Special elements get no strips. Any other adds one for itself and one per attribute, so an
    // element with 4 attributes adds 5.
    for (unsigned k = 0; k < dtd->GetNumElements(); ++k)
        if (!zIsSpecialElement(dtd->GetElement(k)->GetID()))
            strips += 1 + (int)dtd->GetElement(k)->GetNumAttributes();
    // Two sections, each with all strips plus three user rows for each of two stamps: 100 strips
    // would make 2 * (100 + 6) = 212 rows. The 5 skips "rows ".
    EXPECT_EQ(std::atoi(first.c_str() + 5), 2 * (strips + 2 * 3)) << out.substr(0, 3000);
    // Past the first line and its line break nothing may follow.
    EXPECT_EQ(out.substr(first.size() + 1), "") << "differences:\n" << out.substr(0, 3000);
}

namespace
{
// The rows of one field of the characters page as "count<TAB>code point<TAB>name" lines.
std::string CharacterLines(const std::string& rows)
{
    std::string out;
    // The heading row has no number in its first cell and so does not match.
    const std::regex row(R"(<tr><td>(\d+)</td><td>[^<]*</td><td align="right">x([0-9A-F]+)</td><td>([^<]*)</td></tr>)");
    // Rows are kept in page order, so comparing the lines checks the sorting too. The code point
    // is turned from hexadecimal into decimal, as Python's ord gives it: x0041 becomes 65.
    for (auto it = std::sregex_iterator(rows.begin(), rows.end(), row); it != std::sregex_iterator(); ++it)
        out += (*it)[1].str() + "\t" + std::to_string(std::stoul((*it)[2].str(), nullptr, 16)) + "\t" + (*it)[3].str() + "\n";
    return out;
}
}  // namespace

TEST_F(FreeDictReports, CharacterRowsOfTheHeadwordAndTheTextEqualPythonsCounter)
{
    ASSERT_TRUE(LoadUnicodeDB(L"/nonexistent-folder"));  // the installed Unicode data
    zcElement* lemma = Doc()->GetDTD()->GetElementByID(ELEMID_ENTRY);
    std::string headword, text;
    ASSERT_TRUE(zStatsAppendCharacterRows(headword, Doc(), 0, 2, 0, lemma, lemma->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN),
                                          L"Lemma::LemmaSign", nullptr));
    // Without an element and an attribute the rows are those of the running text, which the script
    // below gathers from the elements declared with #PCDATA.
    ASSERT_TRUE(zStatsAppendCharacterRows(text, Doc(), 1, 2, 0, nullptr, nullptr, L"text", nullptr));
    EXPECT_EQ(headword.rfind("<tr><td>&nbsp;</td><td><b>Lemma::LemmaSign</b></td><td>Unicode U+</td></tr>", 0), 0u);
    const fs::path script = s_Dir / "chars.py";
    // The script sorts by falling count and then by code point, so characters with equal counts
    // have one fixed order that the page must share. Each of the two lists is closed with a line
    // "--".
    std::ofstream(script) << R"PY(
import collections, re, sys, unicodedata, xml.etree.ElementTree as ET
text = open(sys.argv[1], encoding='utf-8').read()
pcdata = set(re.findall(r'<!ELEMENT (\S+) \(#PCDATA', text))
db = ET.fromstring(text.encode('utf-8')).find('Database')
heads, texts = collections.Counter(), collections.Counter()
for el in db.iter():
    if el.tag == 'Lemma':
        heads.update(el.get('LemmaSign', ''))
    if el.tag in pcdata:
        texts.update(el.text or '')
        for c in el:
            texts.update(c.tail or '')
for counter in (heads, texts):
    for ch, n in sorted(counter.items(), key=lambda kv: (-kv[1], ord(kv[0]))):
        print('%d\t%d\t%s' % (n, ord(ch), unicodedata.name(ch, '')))
    print('--')
)PY";
    const std::string python = Capture(std::string(ZD_PYTHON3) + " " + Q(script) + " " + Q(Export()));
    const size_t split = python.find("--\n");
    ASSERT_NE(split, std::string::npos) << python;
    EXPECT_EQ(CharacterLines(headword), python.substr(0, split));
    // The length leaves out both separators of 3 characters: with lists of 40 and 100 characters
    // the output has 146, split is 40, and 146 - 40 - 6 = 100.
    EXPECT_EQ(CharacterLines(text), python.substr(split + 3, python.size() - split - 6));
    const std::string lines = CharacterLines(text);
    // One line per distinct character. This also rules out that the two sides agree only because
    // both are empty.
    EXPECT_GT(std::count(lines.begin(), lines.end(), '\n'), 60) << "Latin letters, IPA and punctuation";
}

TEST_F(FreeDictReports, EntityTableEqualsARegularExpressionOverTheTexts)
{
    std::string page;
    zStatsAppendEntities(page, Doc());
    std::string ours;
    const std::regex row(R"(<tr><td[^>]*><font[^>]*>&amp;([^;<]+);</font></td><td[^>]*><font[^>]*>(\d+)</font>)");
    // Rows with a count of 0 are passed over, because the script lists only entities it found. It
    // sorts them by name, so the table's rows have to come in that order as well.
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it)
        if ((*it)[2].str() != "0")
            ours += (*it)[1].str() + "\t" + (*it)[2].str() + "\n";
    const fs::path script = s_Dir / "entities.py";
    // The XML parser has already decoded the export once, so an "&amp;eacute;" in the file is seen
    // here as "&eacute;" and counted under "eacute". Attribute values, texts and the texts after
    // child elements are all searched.
    std::ofstream(script) << R"PY(
import collections, re, sys, xml.etree.ElementTree as ET
db = ET.fromstring(open(sys.argv[1], encoding='utf-8').read().encode('utf-8')).find('Database')
found = collections.Counter()
for el in db.iter():
    for v in list(el.attrib.values()) + [el.text or '', el.tail or '']:
        found.update(m[1:-1] for m in re.findall(r'&[^&; ]+;', v))
for name in sorted(found):
    print('%s\t%d' % (name, found[name]))
)PY";
    EXPECT_EQ(ours, Capture(std::string(ZD_PYTHON3) + " " + Q(script) + " " + Q(Export())));
    // The function adds a bare table, without a page around it: the string starts with the table
    // tag and its last 8 characters are "</table>".
    EXPECT_EQ(page.rfind("<table border=1 cellspacing=0 cellpadding=2>", 0), 0u);
    EXPECT_EQ(page.substr(page.size() - 8), "</table>");
}
