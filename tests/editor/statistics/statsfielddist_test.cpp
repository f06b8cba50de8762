// The field distribution report: plot width, entry columns, initial letters, the alphabet ruler,
// the strip colours read back from the PNG pictures by Python, and the rows of a section table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "editor/statistics/statsfielddist.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/user.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"
#include "statsdoc.h"

namespace fs = std::filesystem;
using namespace statstest;

namespace
{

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

// Python decodes every strip picture of the page: one line per picture, "width height" and the
// six-digit colour of each column, or "rows differ" when the 16 rows are not the same.
std::vector<std::string> DecodedStrips(const std::string& page)
{
    const fs::path dir = fs::temp_directory_path() / ("zd-fielddist-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "page.html") << page;
    std::ofstream(dir / "decode.py") << R"PY(
import base64, io, re, sys
from PIL import Image
page = open(sys.argv[1], encoding='utf-8').read()
for src in re.findall(r'<img [^>]*src="data:image/png;base64,([^"]*)"', page):
    im = Image.open(io.BytesIO(base64.b64decode(src))).convert('RGB')
    w, h = im.size
    rows = [[im.getpixel((x, y)) for x in range(w)] for y in range(h)]
    if any(r != rows[0] for r in rows):
        print('rows differ')
        continue
    print(w, h, ' '.join('%02x%02x%02x' % p for p in rows[0]))
)PY";
    std::istringstream lines(Capture(std::string(ZD_PYTHON3) + " '" + (dir / "decode.py").string() + "' '" + (dir / "page.html").string() + "'"));
    fs::remove_all(dir);
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    return out;
}

}  // namespace

TEST(FieldDistribution, PlotWidthAndColumns)
{
    const std::pair<long long, int> widths[] = {{0, 1400}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {1400, 1399}, {1401, 1400}, {1000000, 1400}};
    for (const auto& [n, w] : widths)
        EXPECT_EQ(zStatsPlotWidth(n), w) << n << " entries";
    // One entry: everything in column 0. Four entries in three columns: 0, 2/3, 4/3 and 2.
    EXPECT_EQ(zStatsPlotColumn(0, 1, 2), 0u);
    const unsigned four[] = {0, 0, 1, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(zStatsPlotColumn(i, 4, 3), four[i]) << i;
    // The last entry of a large section lands in the last column, never past it.
    EXPECT_EQ(zStatsPlotColumn(999999, 1000000, 1400), 1399u);
    EXPECT_EQ(zStatsPlotColumn(0, 1000000, 1400), 0u);
}

TEST(FieldDistribution, InitialLetters)
{
    struct Case
    {
        const wchar_t* lemma;
        wchar_t previous;
        wchar_t letter;
    } cases[] = {
        {L"apple", L'A', L'A'},
        {L"\u00c9COLE", L'A', L'C'},   // an accented capital, then C
        {L"\u00e9cole", L'B', L'C'},   // lower case is upper-cased first
        {L"2024", L'K', L'K'},         // digits only: the entry before's letter
        {L"2024", L'A', L'A'},         // ... and "A" for the first entry
        {L"", L'M', L'M'},
        {L"\u03b1\u03b2", L'Q', L'Q'},  // no Latin letter at all
        {L"-zebra", L'A', L'Z'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zStatsInitialLetter(c.lemma, c.previous), c.letter) << zToUTF8(c.lemma);
    EXPECT_EQ(zStatsInitialLetter(nullptr, L'D'), L'D');
}

TEST(FieldDistribution, AlphabetRulerOfOneNoneAndThree)
{
    zStatsLetterCounts counts{};
    counts[0] = 1;
    counts[2] = 3;
    std::string page;
    zStatsPlotAlphabet(page, counts, 400);
    const std::string box = "<span style=\"max-width:%1px;overflow:hidden;padding:0;margin:0;display:inline-block;"
                            "min-width:%1px;width:%1px;font-size:0.6em;border:0;background-color:#C0C0C0;\">%2</span>";
    auto Box = [&](const char* width, const char* letter) {
        return std::regex_replace(std::regex_replace(box, std::regex("%1"), width), std::regex("%2"), letter);
    };
    EXPECT_EQ(page, Box("100", "A") + Box("300", "C")) << "B has width 0 and no box; A and C are grey";

    // Letters at even places have no grey; widths add up to W with truncated starts.
    counts = {};
    counts[1] = 1;
    counts[3] = 2;
    page.clear();
    zStatsPlotAlphabet(page, counts, 10);
    EXPECT_NE(page.find("width:3px;font-size:0.6em;border:0;\">B</span>"), std::string::npos) << page;
    EXPECT_NE(page.find("width:7px;font-size:0.6em;border:0;\">D</span>"), std::string::npos) << page;
    EXPECT_EQ(page.find("C0C0C0"), std::string::npos);

    page.clear();
    zStatsPlotAlphabet(page, zStatsLetterCounts{}, 400);
    EXPECT_EQ(page, "") << "no entries: no ruler";
}

TEST(FieldDistribution, StripColoursReadBackFromThePictures)
{
    struct Case
    {
        std::vector<long long> columns;
        uint32_t base;
        std::string colours;
    } cases[] = {
        {{4, 2}, 0xFF0000, "ff0000 ff6767"},
        {{1, 0, 3}, 0xFF0000, "ff8989 ffffff ff0000"},
        {{1, 1000}, 0xFF0000, "ffcdcd ff0000"},
        {{0, 0, 0}, 0x0000FF, "ffffff ffffff ffffff"},  // a user who stamped nothing: all white
        {{5, 1}, 0x00FF00, "00ff00 a4ffa4"},  // 1 / 5 * 205 + 50 = 91: shade 164
    };
    std::string page;
    for (const Case& c : cases)
        zStatsPlotDistribution(page, c.columns, c.base);
    const std::vector<std::string> strips = DecodedStrips(page);
    ASSERT_EQ(strips.size(), std::size(cases)) << page.substr(0, 400);
    for (size_t i = 0; i < strips.size(); ++i)
        EXPECT_EQ(strips[i], std::to_string(cases[i].columns.size()) + " 16 " + cases[i].colours);
    // The same colours without the picture.
    EXPECT_EQ(zStatsStripColours({4, 2}, 0xFF0000), (std::vector<uint32_t>{0xFF0000, 0xFF6767}));
    page.clear();
    zStatsPlotDistribution(page, {7}, 0xFF0000);
    EXPECT_EQ(page, "") << "fewer than two columns: no strip";
}

namespace
{

// The rows of a section table, one word each: R ruler, E:name element, A:name attribute,
// U:name user, S spacer.
std::vector<std::string> RowKinds(const std::string& table)
{
    std::vector<std::string> kinds;
    const std::regex row("<tr><td[^>]*><font>(.*?)</font></td><td[^>]*><font>(.*?)</font></td></tr>");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it) {
        const std::string first = (*it)[1], second = (*it)[2];
        if (second == "&nbsp;")
            kinds.push_back(first == "&nbsp;" ? "S" : "R");
        else if (second.rfind("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;", 0) == 0)
            kinds.push_back("U:" + second.substr(36));
        else if (second.rfind("&nbsp;&nbsp;&nbsp;", 0) == 0)
            kinds.push_back("A:" + second.substr(18));
        else
            kinds.push_back("E:" + second);
    }
    return kinds;
}

struct FieldDistDoc : ::testing::Test
{
    zsSmallDoc d{1};
    zcAttribute* created = nullptr;
    zcAttribute* changed = nullptr;
    std::vector<uint32_t> users;

    void Stamps()
    {
        zcElement* lemma = d.Elem(ELEMID_ENTRY);
        created = zCreateAttribute(d.doc.get(), lemma, L"CreatedBy", ATTRDEF_USERCREATED, ATTR_NDATA);
        changed = zCreateAttribute(d.doc.get(), lemma, L"ChangedBy", ATTRDEF_USERCHANGED, ATTR_NDATA);
        ASSERT_TRUE(created && changed);
        for (const wchar_t* name : {L"anna", L"bert", L"cora"}) {
            zcUser* u = d.doc->GetUserManager()->AddUser(name, L"pw", L"", L"");
            ASSERT_NE(u, nullptr);
            users.push_back(u->GetID());
        }
    }
};

}  // namespace

TEST_F(FieldDistDoc, RulerRowsFollowStructureAndAttributeParity)
{
    Stamps();
    d.Entry(0, L"a");
    std::string page;
    ASSERT_TRUE(zStatsFieldDistributionSection(page, d.doc.get(), static_cast<zcLanguage*>(d.Section(0))));
    const std::vector<std::string> kinds = RowKinds(page);
    // Lemma is at structure index 2 (even: a ruler before it), Sense at 3 (none), References at
    // 4; attributes at odd indexes (1, 3, 5) are followed by a ruler; the user rows follow the
    // stamp attributes, one per user.
    const std::vector<std::string> head = {
        "R",          "R",          "E:Lemma",      "A:LemmaSign", "A:HomNum",    "R",
        "A:Incomplete", "A:Pronunciation", "R",     "A:Etymology", "A:CreatedBy", "R",
        "U:anna",     "U:bert",     "U:cora",       "A:ChangedBy", "U:anna",      "U:bert",
        "U:cora",     "S",          "E:Sense",      "A:POS",       "A:Usage",     "R",
        "S",          "R",          "E:References", "S",           "E:Subentry",  "A:LemmaSign",
        "S"};
    ASSERT_GE(kinds.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + (long)head.size()), head);
    EXPECT_EQ(page.find("E:Database"), std::string::npos);
    for (const std::string& k : kinds)
        EXPECT_TRUE(k != "E:Database" && k != "E:Section") << "special element types get no strips";
}

TEST_F(FieldDistDoc, StripsCountInstancesAttributesAndStamps)
{
    Stamps();
    // Four entries in three columns (0, 0, 1, 2): senses in entries 0 and 3 (two in entry 3), a
    // part of speech only in entry 3; entries stamped by anna, anna, cora and nobody.
    zcEntry* e[4];
    const wchar_t* words[] = {L"alpha", L"beta", L"\u00c9CRU", L"2024"};
    for (int i = 0; i < 4; ++i)
        e[i] = d.Entry(0, words[i]);
    d.Child(e[0], ELEMID_SENSE);
    d.Child(e[3], ELEMID_SENSE);
    d.Child(e[3], ELEMID_SENSE)->SetAttributeDeprecatedByString(d.Attr(ELEMID_SENSE, L"POS"), L"noun", false);
    e[0]->SetAttributeI(created, (int)users[0]);
    e[1]->SetAttributeI(created, (int)users[0]);
    e[2]->SetAttributeI(created, (int)users[2]);
    std::string page;
    ASSERT_TRUE(zStatsFieldDistributionSection(page, d.doc.get(), static_cast<zcLanguage*>(d.Section(0))));
    // The ruler: alpha A, beta B, ECRU C, 2024 C again; starts 0, 0, 1 of W = 3: A gets no box.
    EXPECT_NE(page.find("width:2px;font-size:0.6em;border:0;background-color:#C0C0C0;\">C</span>"), std::string::npos)
        << page.substr(0, 1500);
    EXPECT_EQ(page.find(">A</span>"), std::string::npos);
    const std::vector<std::string> strips = DecodedStrips(page);
    const std::vector<std::string> kinds = RowKinds(page);
    std::map<std::string, std::string> byRow;
    size_t strip = 0;
    for (const std::string& k : kinds)
        if (k[0] != 'R' && k[0] != 'S' && strip < strips.size())
            byRow[k + (byRow.count(k) ? "#2" : "")] = strips[strip++];
    EXPECT_EQ(strip, strips.size());
    EXPECT_EQ(byRow["E:Lemma"], "3 16 ff0000 ff6767 ff6767") << "each entry counts itself: 2, 1, 1";
    EXPECT_EQ(byRow["A:LemmaSign"], "3 16 00ff00 67ff67 67ff67");
    EXPECT_EQ(byRow["E:Sense"], "3 16 ff6767 ffffff ff0000");
    EXPECT_EQ(byRow["A:POS"], "3 16 ffffff ffffff 00ff00");
    EXPECT_EQ(byRow["A:CreatedBy"], "3 16 00ff00 67ff67 ffffff");
    EXPECT_EQ(byRow["U:anna"], "3 16 0000ff ffffff ffffff");
    EXPECT_EQ(byRow["U:bert"], "3 16 ffffff ffffff ffffff") << "a user who stamped nothing";
    EXPECT_EQ(byRow["U:cora"], "3 16 ffffff 0000ff ffffff");
    EXPECT_EQ(byRow["U:anna#2"], "3 16 ffffff ffffff ffffff") << "nobody changed an entry";
}

TEST_F(FieldDistDoc, EmptySectionAndWholePage)
{
    std::string page;
    ASSERT_TRUE(zStatsFieldDistributionSection(page, d.doc.get(), static_cast<zcLanguage*>(d.Section(0))));
    EXPECT_EQ(RowKinds(page), (std::vector<std::string>{"R"})) << "no entries: the ruler row only";
    EXPECT_EQ(page.find("<span"), std::string::npos) << "and the ruler is empty";

    zsSmallDoc two(2);
    two.Entry(0, L"x");
    two.Entry(1, L"y");
    const std::string whole = zStatsFieldDistributionPage(two.doc.get());
    EXPECT_EQ(whole.rfind("</body></html>"), whole.size() - 14);
    size_t tables = 0;
    for (size_t at = 0; (at = whole.find("border:1px solid blue", at)) != std::string::npos; ++at)
        ++tables;
    EXPECT_EQ(tables, 2u) << "one table per section";
    EXPECT_EQ(whole.find("&nbsp "), std::string::npos);
}

namespace
{
// A progress display whose user pressed Cancel at the first chance.
struct zcCancelAtOnce : zcProgress
{
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int, const std::wstring&) override
    {
        ++updates;
        return false;
    }
    bool ShouldUpdate() override { return true; }
    int updates = 0;
};
}  // namespace

TEST_F(FieldDistDoc, CancelShowsNothing)
{
    d.Entry(0, L"a");
    d.Entry(0, L"b");
    zcCancelAtOnce cancel;
    EXPECT_EQ(zStatsFieldDistributionPage(d.doc.get(), &cancel), "");
    EXPECT_EQ(cancel.updates, 1);
}

TEST(FieldDistribution, SaveWritesTheWholePageOrReportsAndLeavesNothing)
{
    const fs::path dir = fs::temp_directory_path() / ("zd-fielddist-save-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string page = "<html><body>" + std::string(100000, 'x') + "</body></html>";
    std::wstring error;
    const fs::path file = dir / "StatsFieldDistribution.html";
    ASSERT_TRUE(zStatsSaveFieldDistribution(file.wstring(), page, error));
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), page);
    EXPECT_TRUE(error.empty());

    const fs::path missing = dir / "no-such-folder" / "report.html";
    EXPECT_FALSE(zStatsSaveFieldDistribution(missing.wstring(), page, error));
    EXPECT_NE(error.find(L"could not be saved"), std::wstring::npos);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    // A failed replacement leaves the file there as it was: a folder in the way of the rename.
    const fs::path blocked = dir / "blocked.html";
    fs::create_directories(blocked / "inside");
    error.clear();
    EXPECT_FALSE(zStatsSaveFieldDistribution(blocked.wstring(), page, error));
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path() == file || entry.path() == blocked) << "left behind: " << entry.path();
    fs::remove_all(dir);
}
