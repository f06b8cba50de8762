// The text, headword and index exporters on the sample dictionary, compared with the entries
// counted straight from the sample file's text.
#include <algorithm>

#include "export_fixture.h"
#include "quendle/export/textexport.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/filter.h"
#include "quendle/runtime/progress.h"

namespace {

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Passes entries whose headword starts with the letter.
struct zcInitialFilter : zcFilter
{
    explicit zcInitialFilter(wchar_t c) : m_c(c) {}
    const zGUID& GetGUID() const override { static zGUID g{}; return g; }
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override
    {
        // The cast is unchecked, so this filter may only be given entry nodes.
        auto* e = static_cast<zcEntry*>(node);
        // A backward search from position 0 can match only the first character; an empty headword
        // gives npos and does not pass.
        return e->GetLemmaSignL().rfind(m_c, 0) == 0;
    }
    std::wstring GetFilterString() override { return L"initial"; }
    bool RequiresLoadedEntries() override { return false; }
    wchar_t m_c;
};

// An export procedure's request for the path.
zsExportRequest* Request(const std::wstring& path)
{
    // The one static request is overwritten by the next call, so the returned pointer serves one
    // export at a time and must not be deleted.
    static zsExportRequest request;
    request = {path, nullptr};
    return &request;
}

// Update returns false, which asks the export to stop, once the countdown reaches zero. With 3,
// the first two calls leave 2 and 1 and let it go on, and the third leaves 0 and cancels.
struct zcCancelAfter : zcProgress
{
    int n;
    explicit zcCancelAfter(int after) : n(after) {}
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    bool Update(int, const std::wstring&) override { return --n > 0; }
    bool ShouldUpdate() override { return true; }
};

using TextExport = ExportSampleTest;

TEST_F(TextExport, HeadwordsAreTheSampleFilesCompleteEntries)
{
    std::wstring path = Path("hw.txt");
    ASSERT_EQ(Export_LemmaSigns(doc.get(), SExportOptions{}, Request(path)), 0);
    std::vector<std::string> expected;
    for (const auto& e : sample)
        if (!e.bIncomplete)
            expected.push_back(e.Headword());
    // Repeated headwords stay in both lists, so losing one of two equal entries would fail here as
    // well.
    EXPECT_EQ(Sorted(zTestLines(zTestReadFile(path))), Sorted(expected));
}

TEST_F(TextExport, IncompleteEntriesOnlyWhenAskedAndFilterApplies)
{
    zcEntry* apple = FindEntry(L"apple");
    ASSERT_TRUE(apple);
    apple->SetIncomplete(true);
    std::wstring path = Path("hw.txt");
    SExportOptions options;
    ASSERT_EQ(Export_LemmaSigns(doc.get(), options, Request(path)), 0);
    auto lines = zTestLines(zTestReadFile(path));
    // Marking apple takes away exactly one line. This holds as long as the sample has no
    // incomplete entries of its own.
    EXPECT_EQ(lines.size(), sample.size() - 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "apple"), 0);

    options.bIncludeIncomplete = true;
    ASSERT_EQ(Export_LemmaSigns(doc.get(), options, Request(path)), 0);
    EXPECT_EQ(zTestLines(zTestReadFile(path)).size(), sample.size());

    // The section's current filter: only with bUseFilter.
    zcInitialFilter filter(L'b');
    doc->SetFilter(0, &filter);
    options.bUseFilter = true;
    ASSERT_EQ(Export_LemmaSigns(doc.get(), options, Request(path)), 0);
    // The filter is set on section 0 only, so entries of other sections count whatever their first
    // letter, while those of section 0 must start with b.
    size_t expected = 0;
    for (const auto& e : sample)
        if (e.nSection != 0 || e.sLemma.rfind("b", 0) == 0)
            ++expected;
    EXPECT_EQ(zTestLines(zTestReadFile(path)).size(), expected);
    // The filter lives on this function's stack while the document belongs to the fixture, so the
    // pointer is taken back before the filter goes out of scope.
    doc->SetFilter(0, nullptr);
}

TEST_F(TextExport, TextHasOneLinePerEntryLedByItsHeadword)
{
    std::wstring path = Path("text.txt");
    ASSERT_EQ(Export_Text(doc.get(), SExportOptions{}, Request(path)), 0);
    std::vector<std::string> lines;
    for (const auto& l : zTestLines(zTestReadFile(path)))
        if (!l.empty())
            lines.push_back(l);
    ASSERT_EQ(lines.size(), sample.size());
    // Every sample entry has a line that starts with its headword (section order may differ
    // from file order, so match as sets).
    std::vector<std::string> leads, expected;
    for (const auto& e : sample)
        expected.push_back(e.sLemma);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // The headword has to stand at the very start of the line. Matches are not removed from
        // the list, so entries that share a headword can all find it.
        auto it = std::find_if(expected.begin(), expected.end(), [&](const std::string& h) {
            return line.rfind(h, 0) == 0;
        });
        ASSERT_NE(it, expected.end()) << line;
    }
    // A sample definition text reaches the output.
    auto pos = sample[0].sBody.find("Text=\"");
    if (pos != std::string::npos) {
        // The 6 skips the characters of Text=" up to the value, and the search for the closing
        // quote starts there too. For Text="laven" at position 0 the value starts at 6, the quote
        // is at 11, and the length is 11 - 0 - 6 = 5.
        std::string def = sample[0].sBody.substr(pos + 6, sample[0].sBody.find('"', pos + 6) - pos - 6);
        // The sample body is raw XML, so its escapes are resolved before the search; that works on
        // wide text, hence the conversion from UTF-8 and back.
        EXPECT_NE(zTestReadFile(path).find(zToUTF8(zUnescapeXMLCharacters(zFromUTF8(def)))), std::string::npos);
    }
}

// The sample's style set separates the fields as a printed dictionary does: senses numbered, the
// example after a colon and its translation after a dash, the cross-reference after an arrow;
// an entry with one sense has no number.
TEST_F(TextExport, TheSampleReadsLikeADictionary)
{
    std::wstring path = Path("text.txt");
    ASSERT_EQ(Export_Text(doc.get(), SExportOptions{}, Request(path)), 0);
    const std::vector<std::string> lines = zTestLines(zTestReadFile(path));
    // Gives the first line with this lead, or an empty string if there is none. The space at the
    // end of "apple " keeps out longer headwords that begin with the same letters.
    const auto line = [&](const std::string& lead) {
        for (const auto& l : lines)
            if (l.rfind(lead, 0) == 0)
                return l;
        return std::string();
    };
    EXPECT_EQ(line("apple "), "apple 1. noun laven: We talked about the apple for a long time. \u2013 Ve dorla laven "
                              "kosallin. 2. noun vadaenor \u2192 compare bread");
    EXPECT_EQ(line("laven "), "laven noun apple \u2192 see apple");
}

TEST_F(TextExport, IndexSortedByAttributeHasARowPerValue)
{
    zcElement* example = doc->GetDTD()->GetElementByID(ELEMID_EXAMPLE);
    ASSERT_TRUE(example);
    SExportOptions options;
    options.pAttrSortBy = example->FindAttributeByName(L"Sentence");
    ASSERT_TRUE(options.pAttrSortBy);
    std::wstring path = Path("index.txt");
    ASSERT_EQ(Export_Index(doc.get(), options, Request(path)), 0);
    size_t expected = 0, values = 0;
    // The + requires at least one character, so an empty Sentence does not count as a value, and
    // [^>]* keeps the match inside one Example tag.
    std::regex sentence("<Example [^>]*Sentence=\"[^\"]+\"");
    for (const auto& e : sample) {
        auto n = (size_t)std::distance(std::sregex_iterator(e.sBody.begin(), e.sBody.end(), sentence),
                                       std::sregex_iterator());
        // An entry with three sentences gives three rows, and one without any still gives a single
        // row with its headword; values counts only the sentences.
        expected += std::max<size_t>(n, 1);
        values += n;
    }
    auto lines = zTestLines(zTestReadFile(path));
    EXPECT_EQ(lines.size(), expected);
    // Rows with a value show it before the headword.
    EXPECT_EQ((size_t)std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.find('\t') != std::string::npos; }),
              values);
    // Guards against a pattern that matches next to nothing, which would make the comparisons
    // above prove little.
    EXPECT_GT(values, 50u);

    // Without a sort-by: the headwords.
    ASSERT_EQ(Export_Index(doc.get(), SExportOptions{}, Request(path)), 0);
    EXPECT_EQ(zTestLines(zTestReadFile(path)).size(), sample.size());
}

TEST_F(TextExport, FailedOrCancelledExportLeavesTheOldFile)
{
    std::wstring path = Path("keep.txt");
    { std::ofstream(std::filesystem::path(path)) << "old"; }
    std::wstring bad = Path("no/such/folder/x.txt");
    EXPECT_EQ(Export_Text(doc.get(), SExportOptions{}, Request(bad)), -1);
    EXPECT_EQ(Export_Text(nullptr, SExportOptions{}, Request(path)), -1);
    EXPECT_EQ(Export_Text(doc.get(), SExportOptions{}, nullptr), -1);
    // A cancelled export must leave the target alone as well. The null document and this call both
    // name the path of the old file, so the one check at the end covers the two.
    zcCancelAfter cancel(3);
    EXPECT_FALSE(zExportTextFile(doc.get(), path, nullptr, SExportOptions{}, {}, &cancel));
    EXPECT_EQ(zTestReadFile(path), "old");
}

}  // namespace
